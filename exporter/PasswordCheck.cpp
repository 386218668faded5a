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

PasswordCheck::PasswordCheck(std::map<std::string, std::string> users) : users_(std::move(users)) {
    gnutls_rnd(GNUTLS_RND_KEY, key_.data(), key_.size());
}

PasswordCheck::Digest PasswordCheck::digest(const std::string& user, const std::string& password) const {
    // The name's length first: "ab"+"c" and "a"+"bc" are different pairs.
    std::string message = std::to_string(user.size()) + ":" + user + password;
    Digest out{};
    gnutls_hmac_fast(GNUTLS_MAC_SHA256, key_.data(), key_.size(), message.data(), message.size(), out.data());
    return out;
}

bool PasswordCheck::remembered(const std::string& user, const std::string& password) const {
    if (!users_.contains(user)) return false;
    const Digest d = digest(user, password);
    std::lock_guard lock(mutex_);
    const auto last = matched_.find(user);
    return last != matched_.end() && sameBytes(last->second.data(), d.data(), d.size());
}

bool PasswordCheck::verify(const std::string& user, const std::string& password) {
    const auto known = users_.find(user);
    const std::string& hash = known != users_.end() ? known->second : std::string(kNobody);
    auto data = std::make_unique<crypt_data>(); // about 32 kB: not on a small thread stack
    const char* out = crypt_r(password.c_str(), hash.c_str(), data.get());
    // crypt_r reads up to a NUL: "s3cret\0junk" must not pass as "s3cret".
    const bool ok = known != users_.end() && password.find('\0') == std::string::npos && out &&
                    std::string(out).size() == hash.size() && sameBytes(out, hash.data(), hash.size());
    if (ok) {
        const Digest d = digest(user, password);
        std::lock_guard lock(mutex_);
        matched_[user] = d;
    }
    return ok;
}

bool PasswordCheck::check(const std::string& user, const std::string& password) {
    return remembered(user, password) || verify(user, password);
}

} // namespace relvo7::exporter
