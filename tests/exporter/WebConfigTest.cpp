// The web configuration file: what it turns into, and each way it is refused
// with the line at fault. Certificates are stand-ins here (only their PEM
// form is looked at when the file is read); the program test serves real ones.
#include <gtest/gtest.h>

#include <crypt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "PasswordCheck.h"
#include "WebConfig.h"

using namespace relvo7::exporter;
namespace fs = std::filesystem;

namespace {

std::string bcrypt(const std::string& password, const char* prefix = "$2b$") {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    crypt_data data{};
    crypt_gensalt_rn(prefix, 4, nullptr, 0, salt, sizeof salt); // cost 4: quick for tests
    return crypt_r(password.c_str(), salt, &data);
}

class WebConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_);
        std::ofstream(dir_ / "server.crt") << "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
        std::ofstream(dir_ / "server.key") << "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n";
        fs::permissions(dir_ / "server.key", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        std::ofstream(dir_ / "open.key") << "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n";
        fs::permissions(dir_ / "open.key", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        std::ofstream(dir_ / "empty.crt");
        fs::create_directories(dir_ / "folder.crt");
        ::mkfifo((dir_ / "fifo.key").c_str(), 0600);
    }
    void TearDown() override { fs::remove_all(dir_); }
    WebConfig parse(const std::string& yaml) { return parseWebConfig(yaml, dir_); }
    // The reason the text is refused for, or "" when it is taken.
    std::string refusal(const std::string& yaml) {
        try {
            parse(yaml);
            return "";
        } catch (const ConfigError& e) {
            return e.what();
        }
    }
    const fs::path dir_ = fs::temp_directory_path() / ("relvo7_webconfig_" + std::to_string(getpid()));
};

TEST_F(WebConfigFile, TlsAndUsersAreTakenWithPathsFromTheFilesFolder) {
    const std::string hashY = bcrypt("scrape", "$2y$"), hashB = bcrypt("other");
    const WebConfig web = parse("tls_server_config:\n  cert_file: server.crt\n  key_file: " + (dir_ / "server.key").string() +
                                "\n  min_version: TLS13\nbasic_auth_users:\n  prometheus: " + hashY +
                                "\n  grafana: '" + hashB + "'\n");
    EXPECT_TRUE(web.tls());
    EXPECT_NE(web.certPem.find("BEGIN CERTIFICATE"), std::string::npos);
    EXPECT_NE(web.keyPem.find("BEGIN PRIVATE KEY"), std::string::npos);
    EXPECT_EQ(web.tlsPriorities, "NORMAL:-VERS-ALL:+VERS-TLS1.3");
    EXPECT_EQ(web.clientAuth, ClientAuth::None);
    ASSERT_EQ(web.users.size(), 2u);
    EXPECT_EQ(web.users.at("prometheus"), hashY);

    const WebConfig client = parse("tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                                   "  client_ca_file: server.crt\n  client_auth_type: RequireAndVerifyClientCert\n");
    EXPECT_EQ(client.clientAuth, ClientAuth::RequireAndVerify);
    EXPECT_FALSE(client.clientCaPem.empty());

    const WebConfig plain = parse("# on purpose, for the loopback only\nallow_plain_http: true\n");
    EXPECT_FALSE(plain.tls());
    EXPECT_TRUE(plain.users.empty());
    EXPECT_EQ(describeProtection(plain), "plain HTTP, no passwords");
    EXPECT_EQ(describeProtection(web), "TLS 1.3, no client certificates, passwords of users grafana, prometheus");
    EXPECT_EQ(describeProtection(client), "TLS 1.2 or later, client certificates required (signed by the configured CA), no passwords");
}

TEST_F(WebConfigFile, AProtectionNeverDisappearsQuietly) {
    const std::string tls = "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n";
    const std::string user = "  prometheus: " + bcrypt("scrape") + "\n";
    const struct { std::string yaml; std::string reason; } cases[] = {
        {"", "names nothing to enforce"},
        {"# TLS and passwords to come\n\n", "names nothing to enforce"},
        {"allow_plain_http: false\n", "names nothing to enforce"},
        {"allow_plain_http: yes please\n", "line 1: allow_plain_http is true or false"},
        {tls + "basic_auth_users:\n", "line 4: basic_auth_users names no user"},  // a file cut short
        {tls + "basic_auth_users: {}\n", "line 4: basic_auth_users names no user"},
        {"basic_auth_users:\n" + user + user, "line 3: 'prometheus' is given twice (first on line 2)"},
        {tls + "  cert_file: server.crt\n", "line 4: 'cert_file' is given twice (first on line 2)"},
        {"basic_auth_users:\n" + user + tls + tls, "line 6: 'tls_server_config' is given twice"},
        {"tls_server_config:\n  cert_file: server.crt\n  key_file: open.key\n",
         "line 3: the private key '" + (dir_ / "open.key").string() + "' can be read by every user of this machine (mode 0604)"},
        {"tls_server_config:\n  cert_file: folder.crt\n  key_file: server.key\n", "folder.crt': is a directory"},
        {"tls_server_config:\n  cert_file: server.crt\n  key_file: fifo.key\n", "fifo.key': is not a regular file (a FIFO)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaml);
        EXPECT_NE(refusal(c.yaml).find(c.reason), std::string::npos) << refusal(c.yaml);
    }
}

TEST_F(WebConfigFile, EveryFaultIsRefusedWithItsLine) {
    const std::string tls = "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n";
    const struct { std::string yaml; const char* reason; } cases[] = {
        {"tls_server_config:\n  cert_file: [server.crt\n", "line 3"},  // YAML that does not parse
        {"- a\n- b\n", "line 1: the web configuration is a map"},
        {"tls_server_config:\n  cert_file: server.crt\n", "line 1: tls_server_config needs key_file"},
        {"tls_server_config:\n  cert_file: nowhere.crt\n  key_file: server.key\n", "line 2: cannot read"},
        {"tls_server_config:\n  cert_file: empty.crt\n  key_file: server.key\n", "line 2: "},
        {"tls_server_config:\n  cert_file: server.key\n  key_file: server.key\n", "holds no PEM certificate"},
        {tls + "  min_version: TLS10\n", "line 4: min_version is TLS12 or TLS13"},
        {tls + "  cipher_suites: [x]\n", "line 4: cipher_suites is not supported"},
        {tls + "  client_auth_type: RequireAndVerifyClientCert\n", "line 4: RequireAndVerifyClientCert needs client_ca_file"},
        {tls + "  client_auth_type: Sometimes\n", "line 4: client_auth_type is"},
        {tls + "  client_ca_file: server.crt\n", "needs client_auth_type"},
        {tls + "  cert_fiel: x\n", "line 4: unknown key 'cert_fiel'"},
        {"basic_auth_users:\n  a: plain-text\n", "line 2: the password of 'a' is not a bcrypt hash"},
        {"basic_auth_users:\n  a: $1$abc$defghijklmnopqrstuvwxyz\n", "line 2: the password of 'a'"},
        {"basic_auth_users:\n  a:\n", "line 2: a needs a value"},
        {"basic_auth_users: [a]\n", "line 1: basic_auth_users is a map"},
        {"\nbasic_auth_user:\n  a: b\n", "line 2: unknown key 'basic_auth_user'"},
        {"http_server_config:\n  http2: true\n", "line 1: http_server_config is not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaml);
        EXPECT_NE(refusal(c.yaml).find(c.reason), std::string::npos) << refusal(c.yaml);
    }
    // A damaged hash (the right form, the wrong alphabet) is found by libcrypt itself.
    std::string broken = bcrypt("x");
    broken[10] = '!';
    EXPECT_NE(refusal("basic_auth_users:\n  a: " + broken + "\n").find("line 2"), std::string::npos);
}

TEST_F(WebConfigFile, LoadingNamesTheFile) {
    const fs::path file = dir_ / "web.yml";
    std::ofstream(file) << "basic_auth_users:\n  a: nope\n";
    try {
        loadWebConfig(file.string());
        ADD_FAILURE() << "taken";
    } catch (const ConfigError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(file.string() + ", line 2: ", 0), 0u) << e.what();
    }
    const std::pair<std::string, std::string> unreadable[] = {
        {(dir_ / "missing.yml").string(), "No such file or directory"},
        {dir_.string(), "is a directory"},
        {(dir_ / "fifo.key").string(), "is not a regular file (a FIFO)"}, // refused at once, not waited on
    };
    for (const auto& [path, reason] : unreadable) {
        try {
            loadWebConfig(path);
            ADD_FAILURE() << path << " taken";
        } catch (const ConfigError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot read the web configuration file '" + path + "': " + reason);
        }
    }
}

TEST(PasswordCheck, TheRightPasswordOfAKnownUserOnly) {
    PasswordCheck check({{"prometheus", bcrypt("scrape", "$2y$")}, {"grafana", bcrypt("look")}});
    EXPECT_TRUE(check.required());
    EXPECT_TRUE(check.check("prometheus", "scrape"));
    EXPECT_TRUE(check.check("prometheus", "scrape")); // remembered, still right
    EXPECT_FALSE(check.check("prometheus", "scrape "));
    EXPECT_FALSE(check.check("prometheus", "look"));
    EXPECT_TRUE(check.check("grafana", "look"));
    EXPECT_FALSE(check.check("nobody", "scrape"));
    EXPECT_FALSE(check.check("", ""));
    EXPECT_FALSE(PasswordCheck({}).required());
}

} // namespace
