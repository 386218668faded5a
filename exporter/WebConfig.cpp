#include "WebConfig.h"

#include <crypt.h>
#include <yaml-cpp/yaml.h>

#include <fstream>
#include <iterator>

namespace relvo7::exporter {

namespace {

[[noreturn]] void fail(const YAML::Mark& at, const std::string& reason) {
    throw ConfigError("line " + std::to_string(at.line + 1) + ": " + reason);
}
[[noreturn]] void fail(const YAML::Node& at, const std::string& reason) { fail(at.Mark(), reason); }

// The whole file, or false when it cannot be read (an empty file is read).
bool readWhole(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string scalar(const YAML::Node& key, const YAML::Node& value) {
    if (!value.IsScalar()) fail(value.IsNull() ? key : value, key.Scalar() + " needs a value");
    return value.Scalar();
}

// A PEM file named at `at`: read and checked for its kind ("CERTIFICATE", "PRIVATE KEY").
std::string pemFile(const std::filesystem::path& dir, const YAML::Node& key, const YAML::Node& at, const char* kind) {
    const std::string name = scalar(key, at);
    const std::filesystem::path path = std::filesystem::path(name).is_absolute() ? std::filesystem::path(name) : dir / name;
    std::string text;
    if (!readWhole(path, text)) fail(at, "cannot read '" + path.string() + "'");
    if (text.find("-----BEGIN ") == std::string::npos || text.find(kind) == std::string::npos)
        fail(at, "'" + path.string() + "' holds no PEM " + (std::string(kind) == "CERTIFICATE" ? "certificate" : "key"));
    return text;
}

// What the crypt library makes of the hash: a well-formed bcrypt hash
// gives back a string of its own form, a broken one the failure token "*0"/"*1".
bool bcryptHash(const std::string& hash) {
    if (hash.size() != 60 || !(hash.starts_with("$2y$") || hash.starts_with("$2b$") || hash.starts_with("$2a$")))
        return false;
    crypt_data data{};
    const char* out = crypt_r("", hash.c_str(), &data);
    return out && out[0] == '$' && std::string(out).size() == 60 && std::string(out).compare(0, 29, hash, 0, 29) == 0;
}

void parseTls(const YAML::Node& node, const std::filesystem::path& dir, WebConfig& web, const YAML::Node& key) {
    if (!node.IsMap()) fail(node.IsNull() ? key : node, "tls_server_config needs cert_file and key_file");
    bool ca = false;
    YAML::Mark authAt;
    std::string auth;
    web.tlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";
    for (const auto& kv : node) {
        const std::string name = kv.first.Scalar();
        if (name == "cert_file") web.certPem = pemFile(dir, kv.first, kv.second, "CERTIFICATE");
        else if (name == "key_file") web.keyPem = pemFile(dir, kv.first, kv.second, "PRIVATE KEY");
        else if (name == "client_ca_file") web.clientCaPem = pemFile(dir, kv.first, kv.second, "CERTIFICATE"), ca = true;
        else if (name == "client_auth_type") auth = scalar(kv.first, kv.second), authAt = kv.second.Mark();
        else if (name == "min_version") {
            const std::string v = scalar(kv.first, kv.second);
            if (v == "TLS13") web.tlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3";
            else if (v != "TLS12") fail(kv.second, "min_version is TLS12 or TLS13, not '" + v + "'");
        } else if (name == "cert" || name == "key" || name == "max_version" || name == "cipher_suites" ||
                   name == "curve_preferences" || name == "prefer_server_cipher_suites" || name == "client_allowed_sans")
            fail(kv.first, name + " is not supported here (cert_file, key_file, client_ca_file, client_auth_type, "
                           "min_version)");
        else fail(kv.first, "unknown key '" + name + "' in tls_server_config");
    }
    if (web.certPem.empty()) fail(key, "tls_server_config needs cert_file");
    if (web.keyPem.empty()) fail(key, "tls_server_config needs key_file");
    if (auth.empty() || auth == "NoClientCert") {
        if (ca) fail(key, "client_ca_file needs client_auth_type RequireAndVerifyClientCert or VerifyClientCertIfGiven");
    } else if (auth == "RequireAndVerifyClientCert" || auth == "VerifyClientCertIfGiven") {
        if (!ca) fail(authAt, auth + " needs client_ca_file");
        web.clientAuth = auth == "VerifyClientCertIfGiven" ? ClientAuth::VerifyIfGiven : ClientAuth::RequireAndVerify;
    } else {
        fail(authAt, "client_auth_type is NoClientCert, VerifyClientCertIfGiven or RequireAndVerifyClientCert, not '" +
                         auth + "'");
    }
}

void parseUsers(const YAML::Node& node, WebConfig& web) {
    if (node.IsNull()) return;
    if (!node.IsMap()) fail(node, "basic_auth_users is a map of user names to bcrypt hashes");
    for (const auto& kv : node) {
        const std::string user = kv.first.Scalar();
        if (user.empty() || user.find(':') != std::string::npos) fail(kv.first, "a user name is not empty and has no ':'");
        const std::string hash = scalar(kv.first, kv.second);
        if (!bcryptHash(hash)) fail(kv.second, "the password of '" + user + "' is not a bcrypt hash ($2y$, $2b$ or $2a$)");
        web.users[user] = hash;
    }
}

} // namespace

WebConfig parseWebConfig(const std::string& yaml, const std::filesystem::path& dir) {
    YAML::Node root;
    try {
        root = YAML::Load(yaml);
    } catch (const YAML::Exception& e) {
        throw ConfigError("line " + std::to_string(e.mark.line + 1) + ": " + e.msg);
    }
    WebConfig web;
    if (root.IsNull()) return web;
    if (!root.IsMap()) fail(root, "the web configuration is a map (tls_server_config, basic_auth_users)");
    try {
        for (const auto& kv : root) {
            const std::string name = kv.first.IsScalar() ? kv.first.Scalar() : std::string();
            if (name == "tls_server_config") parseTls(kv.second, dir, web, kv.first);
            else if (name == "basic_auth_users") parseUsers(kv.second, web);
            else if (name == "http_server_config") fail(kv.first, "http_server_config is not supported here");
            else fail(kv.first, "unknown key '" + name + "' (tls_server_config, basic_auth_users)");
        }
    } catch (const YAML::Exception& e) {
        throw ConfigError("line " + std::to_string(e.mark.line + 1) + ": " + e.msg);
    }
    return web;
}

WebConfig loadWebConfig(const std::string& path) {
    std::string text;
    if (!readWhole(path, text)) throw ConfigError("cannot read the web configuration file '" + path + "'");
    try {
        return parseWebConfig(text, std::filesystem::path(path).parent_path());
    } catch (const ConfigError& e) {
        throw ConfigError(path + ", " + e.what());
    }
}

} // namespace relvo7::exporter
