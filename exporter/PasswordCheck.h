#pragma once
// Basic-auth passwords against bcrypt hashes (libcrypt). bcrypt is slow on
// purpose (tens of milliseconds at cost 10) and Prometheus sends the same
// password with every scrape, so a pair that bcrypt accepted is remembered:
// per user, an HMAC-SHA256 of name and password under a key drawn at start
// (nothing remembered can be reversed or checked offline, and a wrong password
// never matches it), compared in constant time. remembered() is the cheap
// check the HTTP thread makes; verify() runs bcrypt and belongs on a worker
// (PasswordPool). An unknown user costs a bcrypt too, so timing does not tell names.
#include <array>
#include <map>
#include <mutex>
#include <string>

namespace relvo7::exporter {

class PasswordCheck {
public:
    explicit PasswordCheck(std::map<std::string, std::string> users); // name -> bcrypt hash
    bool required() const { return !users_.empty(); }
    // Whether this pair was accepted by verify() before (and the user still has that password).
    bool remembered(const std::string& user, const std::string& password) const;
    // bcrypt; a pair accepted is remembered. Passwords holding a NUL byte are refused.
    bool verify(const std::string& user, const std::string& password);
    // remembered() or else verify().
    bool check(const std::string& user, const std::string& password);

private:
    using Digest = std::array<unsigned char, 32>;
    Digest digest(const std::string& user, const std::string& password) const;

    const std::map<std::string, std::string> users_;
    std::array<unsigned char, 32> key_{};
    mutable std::mutex mutex_;
    std::map<std::string, Digest> matched_;
};

} // namespace relvo7::exporter
