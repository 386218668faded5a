/*
 * Turns the exporter's YAML web configuration into a WebConfig. parseWebConfig sends the top-level
 * keys to parseTls and parseUsers, which fill one shared WebConfig and read the named PEM files
 * from the configuration's folder. Each problem is thrown through fail as ConfigError "line N:
 * reason". loadWebConfig reads the file, parses it, test-loads a TLS key pair with GnuTLS, and
 * puts the path in front of any error. describeProtection turns a finished WebConfig back into one
 * line of text.
 */
#include "WebConfig.h"

#include <crypt.h>
#include <gnutls/gnutls.h>
#include <yaml-cpp/yaml.h>

#include <cstdio>

#include "RegularFile.h"

namespace relvo7::exporter {

namespace {

// yaml-cpp counts lines from 0, so 1 is added to match what an editor shows.
[[noreturn]] void fail(const YAML::Mark& at, const std::string& reason) {
    throw ConfigError("line " + std::to_string(at.line + 1) + ": " + reason);
}
[[noreturn]] void fail(const YAML::Node& at, const std::string& reason) { fail(at.Mark(), reason); }

// Throws at `key` when a map gives one key twice (yaml-cpp keeps both and a
// later one would silently replace the first).
void refuseDuplicateKeys(const YAML::Node& map) {
    // Maps each key's text to the line where it first appeared, so the error can point at both
    // places.
    std::map<std::string, int> seen;
    for (const auto& kv : map) {
        // Keys that are not scalars are not compared; the callers reject them later as unknown
        // keys.
        if (!kv.first.IsScalar()) continue;
        const auto [at, fresh] = seen.emplace(kv.first.Scalar(), kv.first.Mark().line + 1);
        if (!fresh)
            fail(kv.first, "'" + kv.first.Scalar() + "' is given twice (first on line " + std::to_string(at->second) + ")");
    }
}

// A missing value ("key:" alone) has no useful position of its own, so it is reported at the key;
// a list or map is reported where the value is.
std::string scalar(const YAML::Node& key, const YAML::Node& value) {
    if (!value.IsScalar()) fail(value.IsNull() ? key : value, key.Scalar() + " needs a value");
    return value.Scalar();
}

// A PEM file named at `at`: read and checked for its kind ("CERTIFICATE", "PRIVATE KEY").
std::string pemFile(const std::filesystem::path& dir, const YAML::Node& key, const YAML::Node& at, const char* kind) {
    const std::string name = scalar(key, at);
    // An absolute name is used as given; a relative one is joined to the configuration's folder.
    const std::filesystem::path path = std::filesystem::path(name).is_absolute() ? std::filesystem::path(name) : dir / name;
    // Reads at most 1 MiB (1 << 20 bytes).
    const RegularFileRead file = readRegularFile(path.string(), 1 << 20);
    if (!file.ok()) fail(at, "cannot read '" + path.string() + "': " + file.problem);
    // Any kind other than "CERTIFICATE" is treated as a key and gets the permission check.
    const bool isKey = std::string(kind) != "CERTIFICATE";
    // Refused, not only warned about: anyone on the machine could have copied
    // it and be taken for this server, and a warning in a service log goes unread.
    if (isKey && (file.mode & 0004)) {
        // Only the "others may read" bit (0004) is tested. Example: mode 0644 is refused with the
        // text "0644", while 0640 passes.
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", file.mode);
        fail(at, "the private key '" + path.string() + "' can be read by every user of this machine (mode " + mode +
                     "); make it readable to its owner and group only (chmod o-rw)");
    }
    // Only a text check: some "-----BEGIN " and the kind anywhere in the file. For example, "RSA
    // PRIVATE KEY" also contains "PRIVATE KEY". The real parsing happens later in checkKeyPair.
    if (file.bytes.find("-----BEGIN ") == std::string::npos || file.bytes.find(kind) == std::string::npos)
        fail(at, "'" + path.string() + "' holds no PEM " + (isKey ? "key" : "certificate"));
    return file.bytes;
}

// Joins a name to the folder the same way as pemFile, but keeps only the text, for messages.
std::string pathOf(const std::filesystem::path& dir, const std::string& name) {
    return std::filesystem::path(name).is_absolute() ? name : (dir / name).string();
}

// What the crypt library makes of the hash: a well-formed bcrypt hash
// gives back a string of its own form, a broken one the failure token "*0"/"*1".
bool bcryptHash(const std::string& hash) {
    // A bcrypt hash is exactly 60 characters: a 4-character version, the cost, '$', the salt, then
    // the digest.
    if (hash.size() != 60 || !(hash.starts_with("$2y$") || hash.starts_with("$2b$") || hash.starts_with("$2a$")))
        return false;
    crypt_data data{};
    // Hashes an empty password using the stored hash as the setting. The first 29 characters
    // (version, cost and salt) must come back unchanged, and the result must be 60 characters, for
    // the hash to count as accepted.
    const char* out = crypt_r("", hash.c_str(), &data);
    return out && out[0] == '$' && std::string(out).size() == 60 && std::string(out).compare(0, 29, hash, 0, 29) == 0;
}

void parseTls(const YAML::Node& node, const std::filesystem::path& dir, WebConfig& web, const YAML::Node& key) {
    if (!node.IsMap()) fail(node.IsNull() ? key : node, "tls_server_config needs cert_file and key_file");
    refuseDuplicateKeys(node);
    bool ca = false;
    YAML::Mark authAt;
    std::string auth;
    // Set before the loop: TLS 1.2 and 1.3 are allowed unless min_version: TLS13 narrows this.
    web.tlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";
    for (const auto& kv : node) {
        const std::string name = kv.first.Scalar();
        if (name == "cert_file") {
            web.certPem = pemFile(dir, kv.first, kv.second, "CERTIFICATE");
            // kv.second is known to be a scalar here, because pemFile would have thrown otherwise.
            web.certPath = pathOf(dir, kv.second.Scalar());
        } else if (name == "key_file") {
            web.keyPem = pemFile(dir, kv.first, kv.second, "PRIVATE KEY");
            web.keyPath = pathOf(dir, kv.second.Scalar());
        }
        else if (name == "client_ca_file") web.clientCaPem = pemFile(dir, kv.first, kv.second, "CERTIFICATE"), ca = true;
        else if (name == "client_auth_type") auth = scalar(kv.first, kv.second), authAt = kv.second.Mark();
        else if (name == "min_version") {
            // TLS12 keeps the default set at the top; any other value is refused.
            const std::string v = scalar(kv.first, kv.second);
            if (v == "TLS13") web.tlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3";
            else if (v != "TLS12") fail(kv.second, "min_version is TLS12 or TLS13, not '" + v + "'");
        } else if (name == "cert" || name == "key" || name == "max_version" || name == "cipher_suites" ||
                   name == "curve_preferences" || name == "prefer_server_cipher_suites" || name == "client_allowed_sans")
            fail(kv.first, name + " is not supported here (cert_file, key_file, client_ca_file, client_auth_type, "
                           "min_version)");
        else fail(kv.first, "unknown key '" + name + "' in tls_server_config");
    }
    // Checked after the loop, so the keys may come in any order.
    if (web.certPem.empty()) fail(key, "tls_server_config needs cert_file");
    if (web.keyPem.empty()) fail(key, "tls_server_config needs key_file");
    // Without client_auth_type, or with NoClientCert, clientAuth stays None, and a client CA is
    // then refused as unused.
    if (auth.empty() || auth == "NoClientCert") {
        if (ca) fail(key, "client_ca_file needs client_auth_type RequireAndVerifyClientCert or VerifyClientCertIfGiven");
    } else if (auth == "RequireAndVerifyClientCert" || auth == "VerifyClientCertIfGiven") {
        if (!ca) fail(authAt, auth + " needs client_ca_file");
        // Both accepted modes need client_ca_file; only the name chooses between checking when
        // given and requiring.
        web.clientAuth = auth == "VerifyClientCertIfGiven" ? ClientAuth::VerifyIfGiven : ClientAuth::RequireAndVerify;
    } else {
        fail(authAt, "client_auth_type is NoClientCert, VerifyClientCertIfGiven or RequireAndVerifyClientCert, not '" +
                         auth + "'");
    }
}

// Fills web.users; a map of users is required even when TLS is also configured.
void parseUsers(const YAML::Node& node, WebConfig& web, const YAML::Node& key) {
    // Empty: a file cut after this line would otherwise serve without passwords.
    if (node.IsNull() || (node.IsMap() && node.size() == 0))
        fail(key, "basic_auth_users names no user (give users with their bcrypt hashes, or remove the key)");
    // A scalar or a list here is reported at its own position.
    if (!node.IsMap()) fail(node, "basic_auth_users is a map of user names to bcrypt hashes");
    refuseDuplicateKeys(node);
    for (const auto& kv : node) {
        const std::string user = kv.first.Scalar();
        // A colon is refused because HTTP Basic credentials split the user name from the password
        // at the first ':'.
        if (user.empty() || user.find(':') != std::string::npos) fail(kv.first, "a user name is not empty and has no ':'");
        const std::string hash = scalar(kv.first, kv.second);
        if (!bcryptHash(hash)) fail(kv.second, "the password of '" + user + "' is not a bcrypt hash ($2y$, $2b$ or $2a$)");
        // No overwrite is possible, because duplicate names were already refused.
        web.users[user] = hash;
    }
}

} // namespace

// yaml-cpp syntax errors are turned into ConfigError with the same "line N" form used by fail.
WebConfig parseWebConfig(const std::string& yaml, const std::filesystem::path& dir) {
    YAML::Node root;
    try {
        root = YAML::Load(yaml);
    } catch (const YAML::Exception& e) {
        throw ConfigError("line " + std::to_string(e.mark.line + 1) + ": " + e.msg);
    }
    WebConfig web;
    bool plainAllowed = false;
    // An empty document loads as null and passes this check; the final rule below is what refuses
    // it.
    if (!root.IsNull() && !root.IsMap())
        fail(root, "the web configuration is a map (tls_server_config, basic_auth_users)");
    try {
        // A null root has nothing to iterate, so the loop below simply does not run.
        if (root.IsMap()) refuseDuplicateKeys(root);
        for (const auto& kv : root) {
            // A key that is not a scalar gets an empty name and lands in the unknown-key error.
            const std::string name = kv.first.IsScalar() ? kv.first.Scalar() : std::string();
            if (name == "tls_server_config") parseTls(kv.second, dir, web, kv.first);
            else if (name == "basic_auth_users") parseUsers(kv.second, web, kv.first);
            else if (name == "allow_plain_http") {
                const std::string v = scalar(kv.first, kv.second);
                if (v != "true" && v != "false") fail(kv.second, "allow_plain_http is true or false, not '" + v + "'");
                // Only the exact texts "true" and "false" are accepted; "yes" or "True" are
                // refused.
                plainAllowed = v == "true";
            } else if (name == "http_server_config") fail(kv.first, "http_server_config is not supported here");
            else fail(kv.first, "unknown key '" + name + "' (tls_server_config, basic_auth_users)");
        }
    } catch (const YAML::Exception& e) {
        // Catches yaml-cpp errors raised while walking nodes, for example when reading a scalar
        // from a map.
        throw ConfigError("line " + std::to_string(e.mark.line + 1) + ": " + e.msg);
    }
    // Plain HTTP with no passwords is allowed only when the file asks for it explicitly.
    if (!web.tls() && web.users.empty() && !plainAllowed)
        throw ConfigError("names nothing to enforce (no tls_server_config, no basic_auth_users); "
                          "'allow_plain_http: true' serves plain HTTP without passwords on purpose");
    return web;
}

std::string describeProtection(const WebConfig& web) {
    std::string out;
    if (web.tls()) {
        // Only the default priority string contains "VERS-TLS1.2", so its absence means
        // min_version was TLS13.
        out = web.tlsPriorities.find("VERS-TLS1.2") != std::string::npos ? "TLS 1.2 or later" : "TLS 1.3";
        if (web.clientAuth == ClientAuth::RequireAndVerify) out += ", client certificates required (signed by the configured CA)";
        else if (web.clientAuth == ClientAuth::VerifyIfGiven) out += ", client certificates checked when given";
        else out += ", no client certificates";
    } else {
        out = "plain HTTP";
    }
    if (web.users.empty()) return out + ", no passwords";
    // "user " for one name, "users " otherwise.
    out += ", passwords of user" + std::string(web.users.size() == 1 ? " " : "s ");
    bool first = true;
    // std::map iterates in sorted order, so users b and a are listed as "passwords of users a, b".
    for (const auto& [user, hash] : web.users) out += (first ? "" : ", ") + user, first = false;
    return out;
}

namespace {

// GnuTLS loads the pair as the server will: a key that is not the
// certificate's, or either one broken inside its PEM form, is found here.
void checkKeyPair(const WebConfig& web) {
    // Set-up failure is reported as a ConfigError, like every other problem here.
    gnutls_certificate_credentials_t credentials = nullptr;
    if (gnutls_certificate_allocate_credentials(&credentials) != GNUTLS_E_SUCCESS)
        throw ConfigError("cannot set up TLS credentials");
    // The datums only point into web's strings, which live longer than this function.
    const gnutls_datum_t cert{reinterpret_cast<unsigned char*>(const_cast<char*>(web.certPem.data())), unsigned(web.certPem.size())};
    const gnutls_datum_t key{reinterpret_cast<unsigned char*>(const_cast<char*>(web.keyPem.data())), unsigned(web.keyPem.size())};
    const int result = gnutls_certificate_set_x509_key_mem2(credentials, &cert, &key, GNUTLS_X509_FMT_PEM, nullptr, 0);
    // Freed before the result is looked at, so both error paths below leave nothing allocated.
    gnutls_certificate_free_credentials(credentials);
    if (result == GNUTLS_E_CERTIFICATE_KEY_MISMATCH)
        throw ConfigError("the key '" + web.keyPath + "' does not belong to the certificate '" + web.certPath + "'");
    // Any other negative result (a broken PEM, a key type GnuTLS rejects) is reported with
    // GnuTLS's own text.
    if (result < 0)
        throw ConfigError("the certificate '" + web.certPath + "' and key '" + web.keyPath +
                          "' cannot be loaded: " + gnutls_strerror(result));
}

} // namespace

// The configuration file is capped at 1 MiB, like the PEM files.
WebConfig loadWebConfig(const std::string& path) {
    const RegularFileRead file = readRegularFile(path, 1 << 20);
    if (!file.ok()) throw ConfigError("cannot read the web configuration file '" + path + "': " + file.problem);
    WebConfig web;
    try {
        web = parseWebConfig(file.bytes, std::filesystem::path(path).parent_path());
        // The key-pair check happens only here, so parseWebConfig alone accepts a key that does
        // not match its certificate.
        if (web.tls()) checkKeyPair(web);
    } catch (const ConfigError& e) {
        const std::string why = e.what();
        throw ConfigError(path + (why.starts_with("line ") ? ", " : ": ") + why);
    }
    return web;
}

} // namespace relvo7::exporter
