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
// An empty file serves plain HTTP without passwords, as no file does.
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
    bool tls() const { return !certPem.empty(); }
};

// The YAML text; files it names are read from `dir` unless absolute. Throws
// ConfigError "line N: reason" (or the file that cannot be read).
WebConfig parseWebConfig(const std::string& yaml, const std::filesystem::path& dir);

// Reads and parses the file. Throws ConfigError "PATH, line N: reason".
WebConfig loadWebConfig(const std::string& path);

} // namespace relvo7::exporter
