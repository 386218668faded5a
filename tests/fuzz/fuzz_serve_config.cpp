// libFuzzer target: relvo7ctl serve's configuration text, connection strings
// and listen address, fed arbitrary bytes. Whatever comes in is refused with
// a ConfigError or accepted as relays that obey the rules: a label-safe name,
// an address 1..247, a line key, and the same relay when written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "RelayConfig.h"

using namespace relvo7::exporter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto relays = parseConfigText(text);
        for (const auto& r : relays) {
            if (r.name.empty() || r.name.size() > 64 || r.address < 1 || r.address > 247) std::abort();
            if (r.line.key().empty()) std::abort();
            const RelaySpec again = parseRelay(r.name + "=" + r.connection);
            if (!(again.line == r.line) || again.address != r.address || again.name != r.name) std::abort();
        }
        try {
            checkRelays(relays);
        } catch (const ConfigError&) {
        }
    } catch (const ConfigError&) {
    }
    try {
        const ListenAddress listen = parseListen(text);
        if (listen.port < 0 || listen.port > 65535 || listen.host.empty()) std::abort();
    } catch (const ConfigError&) {
    }
    return 0;
}
