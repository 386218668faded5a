#include "PasswordCheck.h"

#include <crypt.h>
#include <gnutls/crypto.h>

#include <memory>

namespace relvo7::exporter {

namespace {

// A well-formed hash nobody's password matches: the cost of an unknown user.
const char* const kNobody = "$2y$10$nobodynobodynobodynobOFT1bAn/6tgjfdyfGjzcN7voEwTRxvG6";

bool sameBytes(const void* a, const void* b, size_t n) {
    unsigned char diff = 0;
    for (size_t i = 0; i < n; ++i) diff |= static_cast<const unsigned char*>(a)[i] ^ static_cast<const unsigned char*>(b)[i];
    return diff == 0;
}

} // namespace

PasswordCheck::PasswordCheck(std::map<std::string, std::string> users) : users_(std::move(users)) {}

bool PasswordCheck::check(const std::string& user, const std::string& password) {
    Digest digest{};
    gnutls_hash_fast(GNUTLS_DIG_SHA256, password.data(), password.size(), digest.data());
    const auto known = users_.find(user);
    if (known != users_.end()) {
        std::lock_guard lock(mutex_);
        const auto last = matched_.find(user);
        if (last != matched_.end() && sameBytes(last->second.data(), digest.data(), digest.size())) return true;
    }
    const std::string& hash = known != users_.end() ? known->second : std::string(kNobody);
    auto data = std::make_unique<crypt_data>(); // about 32 kB: not on the server thread's stack
    const char* out = crypt_r(password.c_str(), hash.c_str(), data.get());
    const bool ok = known != users_.end() && out && std::string(out).size() == hash.size() &&
                    sameBytes(out, hash.data(), hash.size());
    if (ok) {
        std::lock_guard lock(mutex_);
        matched_[user] = digest;
    }
    return ok;
}

} // namespace relvo7::exporter
