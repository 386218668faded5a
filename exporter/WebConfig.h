#pragma once
// The web configuration file Prometheus exporters share (--web.config.file):
//   tls_server_config:
//     cert_file: server.crt       # PEM; relative paths are taken from the file's folder
//     key_file: server.key
//     client_ca_file: ca.crt      # optional, with client_auth_type
//     client_auth_type: RequireAndVerifyClientCert   # or VerifyClientCertIfGiven, NoClientCert
//     min_version: TLS12          # or TLS13
//   basic_auth_users:
//     prometheus: $2y$10$...      # bcrypt hashes ($2y$, $2b$, $2a$)
//   allow_plain_http: true        # only this: plain HTTP without passwords, on purpose
// A file that names nothing to enforce (empty, comments only, cut before its
// first section) is refused unless it says allow_plain_http: a protection
// never goes away because a file lost its text. A key given twice, an empty
// basic_auth_users and a private key every user may read are refused too.
#include <filesystem>
#include <map>
#include <string>

#include "RelayConfig.h" // ConfigError

namespace relvo7::exporter {

enum class ClientAuth { None, VerifyIfGiven, RequireAndVerify };

struct WebConfig {
    std::string certPem, keyPem, clientCaPem; // the files' contents
    ClientAuth clientAuth = ClientAuth::None;
    std::string tlsPriorities;                 // GnuTLS priority string
    std::map<std::string, std::string> users;  // user name -> bcrypt hash
    std::string certPath, keyPath;             // as read, for messages
    bool tls() const { return !certPem.empty(); }
};

// What the server enforces with `web`, for its start line: "TLS 1.2 or later,
// client certificates required, passwords of users a, b", or "plain HTTP, no passwords".
std::string describeProtection(const WebConfig& web);

// The YAML text; files it names are read from `dir` unless absolute. Throws
// ConfigError "line N: reason" (or the file that cannot be read).
WebConfig parseWebConfig(const std::string& yaml, const std::filesystem::path& dir);

// Reads and parses the file, and loads its certificate and key together
// with GnuTLS (a key that does not match its certificate is refused here).
// Throws ConfigError "PATH, line N: reason" or "PATH: reason".
WebConfig loadWebConfig(const std::string& path);

} // namespace relvo7::exporter
