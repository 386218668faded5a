// libFuzzer target: register blocks of any value, as relays on a plant's
// lines may answer them, through the exporter's decoding and its Prometheus
// text. The text must stay well formed: every sample line is a known family
// name, labels in braces and a number that parses whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MetricsText.h"
#include "RelayDecoder.h"

using namespace relvo7::exporter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t version = 10 + data[0] % 46; // every accepted version
    RelayDecoder decoder(version);
    size_t at = 1;
    uint8_t block[64];
    for (const auto& b : decoder.blocks()) {
        std::memset(block, 0, sizeof block);
        const size_t n = std::min<size_t>(2u * b.count, size > at ? size - at : 0);
        if (n) std::memcpy(block, data + at, n);
        at += n;
        decoder.decode(b, block);
    }
    RelayStatus status;
    status.name = "r";
    status.line = "tcp:127.0.0.1:502";
    status.up = true;
    status.version = version;
    status.reading = decoder.reading();
    const std::string text = metricsText({status});

    size_t lineStart = 0;
    while (lineStart < text.size()) {
        const size_t end = text.find('\n', lineStart);
        if (end == std::string::npos) std::abort(); // every line ends with a newline
        const std::string line = text.substr(lineStart, end - lineStart);
        lineStart = end + 1;
        if (line.rfind("# ", 0) == 0) continue;
        const size_t open = line.find('{'), close = line.rfind('}');
        if (line.rfind("relvo7_", 0) != 0 || open == std::string::npos || close == std::string::npos || close < open)
            std::abort();
        const std::string value = line.substr(close + 2);
        char* stop = nullptr;
        std::strtod(value.c_str(), &stop);
        if (value.empty() || *stop != '\0') std::abort();
    }
    return 0;
}
