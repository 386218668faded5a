#pragma once
// Compression of /metrics: gzip only, the one encoding Prometheus asks for and
// a cheap one at zlib's fastest level. Other encodings a client may ask for
// (br, deflate, zstd) are never offered: the plain text is the answer then.
#include <string>
#include <string_view>

namespace relvo7::exporter {

// Whether an Accept-Encoding header value takes gzip ("gzip", "x-gzip" or "*",
// not with q=0). Any bytes: what is not understood is not gzip.
bool acceptsGzip(std::string_view acceptEncoding);

// The gzip stream (RFC 1952) of `text`.
std::string gzipText(std::string_view text);

} // namespace relvo7::exporter
