#pragma once
// Basic-auth passwords against bcrypt hashes (libcrypt). bcrypt is slow on
// purpose (tens of milliseconds at cost 10), and Prometheus sends the same
// password with every scrape: the last password that matched is remembered
// per user as its SHA-256, so a scrape costs one bcrypt only when the password
// changes. An unknown user costs a bcrypt too, so timing does not tell names.
#include <array>
#include <map>
#include <mutex>
#include <string>

namespace relvo7::exporter {

class PasswordCheck {
public:
    explicit PasswordCheck(std::map<std::string, std::string> users); // name -> bcrypt hash
    bool required() const { return !users_.empty(); }
    bool check(const std::string& user, const std::string& password);

private:
    using Digest = std::array<unsigned char, 32>;
    const std::map<std::string, std::string> users_;
    std::mutex mutex_;
    std::map<std::string, Digest> matched_;
};

} // namespace relvo7::exporter
