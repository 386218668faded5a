// libFuzzer target: what relvo7ctl serve's endpoint reads from outside, fed
// arbitrary bytes: an Accept-Encoding header value, an Authorization header
// value, and the web configuration file's text (YAML). The headers give a
// yes or no (credentials without a NUL byte, a name without ':'); the
// configuration is refused with a ConfigError or taken with bcrypt hashes or
// allow_plain_http (the certificate files it names cannot be read from the
// empty folder used here).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "HttpEncoding.h"
#include "WebConfig.h"

using namespace relvo7::exporter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    acceptsGzip(text);
    std::string user, password;
    if (basicCredentials(text, user, password) &&
        (user.find(':') != std::string::npos || (user + password).find('\0') != std::string::npos))
        std::abort();
    try {
        const WebConfig web = parseWebConfig(text, "/nonexistent/relvo7-fuzz");
        if (web.tls()) std::abort();
        for (const auto& [user, hash] : web.users)
            if (user.empty() || hash.size() != 60 || hash.compare(0, 2, "$2") != 0) std::abort();
    } catch (const ConfigError&) {
    }
    return 0;
}
