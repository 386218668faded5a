/*
 * Parses two request headers and compresses text. acceptsGzip splits Accept-Encoding on commas and
 * lets refused judge each item's q parameter. basicCredentials decodes the base64 of a Basic value
 * by hand. gzipText compresses in one deflate call. The helpers trim only spaces and tabs and
 * compare without case by OR-ing 0x20.
 */
#include "HttpEncoding.h"

#include <zlib.h>

#include <stdexcept>

namespace relvo7::exporter {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

// "q=0", "q=0.0", "q=0.000": the client refuses the coding.
bool refused(std::string_view params) {
    while (!params.empty()) {
        const auto semi = params.find(';');
        const std::string_view p = trim(params.substr(0, semi));
        params = semi == std::string_view::npos ? std::string_view{} : params.substr(semi + 1);
        // Only a parameter starting with q= counts, and the first one decides: "q=0.5;q=0" is not
        // refused.
        if (p.size() < 2 || (p[0] | 0x20) != 'q' || p[1] != '=') continue;
        const std::string_view q = trim(p.substr(2));
        // After a leading '0', only '0' and '.' may follow: "0.000" refuses, while "0.001" and "1"
        // do not.
        if (q.empty() || q[0] != '0') return false;
        for (char c : q.substr(1))
            if (c != '.' && c != '0') return false;
        return true;
    }
    return false;
}

} // namespace

bool acceptsGzip(std::string_view acceptEncoding) {
    bool star = false, gzip = false, gzipRefused = false;
    while (!acceptEncoding.empty()) {
        const auto comma = acceptEncoding.find(',');
        const std::string_view item = acceptEncoding.substr(0, comma);
        acceptEncoding = comma == std::string_view::npos ? std::string_view{} : acceptEncoding.substr(comma + 1);
        const auto semi = item.find(';');
        const std::string_view coding = trim(item.substr(0, semi));
        const bool no = semi != std::string_view::npos && refused(item.substr(semi + 1));
        // A refused gzip outweighs any accepting item, so "gzip, gzip;q=0" gives false. A refused
        // "*" is simply ignored.
        if (equalsNoCase(coding, "gzip") || equalsNoCase(coding, "x-gzip")) (no ? gzipRefused : gzip) = true;
        else if (coding == "*" && !no) star = true;
    }
    return !gzipRefused && (gzip || star);
}

std::string gzipText(std::string_view text) {
    z_stream z{};
    // windowBits 15 + 16: a gzip header and trailer; level 1: fastest.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib: cannot start compressing");
    // deflateBound is the largest size the whole input can grow to, so one Z_FINISH call must end
    // the stream.
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // deflateEnd runs before the throw, so zlib's state is released either way.
    if (rc != Z_STREAM_END) throw std::runtime_error("zlib: compressing failed");
    return out;
}

namespace {
// 0..63 for a base64 letter, -1 for anything else.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
} // namespace

bool basicCredentials(std::string_view authorization, std::string& user, std::string& password) {
    authorization = trim(authorization);
    if (authorization.size() < 6 || !equalsNoCase(authorization.substr(0, 5), "basic") ||
        (authorization[5] != ' ' && authorization[5] != '\t'))
        return false;
    std::string_view coded = trim(authorization.substr(6));
    size_t padding = 0;
    while (!coded.empty() && coded.back() == '=' && padding < 2) coded.remove_suffix(1), ++padding;
    // The letters plus padding must fill whole 4-letter groups: "QQ==" passes, but "QQ" and "QQ="
    // do not.
    if (coded.empty() || (coded.size() + padding) % 4 != 0 || coded.size() % 4 == 1) return false;
    std::string plain;
    unsigned bits = 0, count = 0;
    for (const char c : coded) {
        const int v = base64Value(c);
        if (v < 0) return false;
        // Bits gather six at a time, and each full byte is taken from the top. "QQ==" gives 12
        // bits, which yield one byte 0x41 ('A') with 4 bits left over.
        bits = (bits << 6) | unsigned(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            plain += char((bits >> count) & 0xff);
        }
    }
    if ((bits & ((1u << count) - 1)) != 0) return false; // bits after the last byte must be zero
    const size_t colon = plain.find(':');
    // The user ends at the first ':', so the password may itself hold ':'.
    if (colon == std::string::npos || plain.find('\0') != std::string::npos) return false;
    user = plain.substr(0, colon);
    password = plain.substr(colon + 1);
    return true;
}

} // namespace relvo7::exporter
