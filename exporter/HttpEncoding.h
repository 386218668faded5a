#pragma once
// Compression of /metrics and the basic-auth header's decoding: gzip only, the one encoding Prometheus asks for and
// a cheap one at zlib's fastest level. Other encodings a client may ask for
// (br, deflate, zstd) are never offered: the plain text is the answer then.
#include <string>
#include <string_view>

namespace relvo7::exporter {

// Whether an Accept-Encoding header value takes gzip ("gzip", "x-gzip" or "*",
// not with q=0). Any bytes: what is not understood is not gzip.
bool acceptsGzip(std::string_view acceptEncoding);

// An Authorization header value "Basic <base64 of user:password>" split into
// its name and password. Any bytes: false for another scheme, broken base64,
// no ':' or a NUL byte anywhere (crypt would read "s3cret\0junk" as "s3cret").
bool basicCredentials(std::string_view authorization, std::string& user, std::string& password);

// The gzip stream (RFC 1952) of `text`.
std::string gzipText(std::string_view text);

} // namespace relvo7::exporter
