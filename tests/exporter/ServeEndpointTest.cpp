// relvo7ctl serve's endpoint as a plant network meets it: HTTPS with
// basic-auth passwords scraped by a real Prometheus (certificates made here
// with openssl), curl without a password or without trust in the CA, client
// certificates, and what is refused at start-up with its line. The relay
// behind it is a dead address: the page is served all the same.
#include <gtest/gtest.h>

#include <crypt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "HttpProbe.h"
#include "ServeProcess.h"

using namespace std::chrono_literals;
using relvo7::test::freePort;
using relvo7::test::Process;
using relvo7::test::run;
namespace fs = std::filesystem;

namespace {

const std::string kGhost = "ghost=tcp:127.0.0.1:1"; // nothing listens there

std::string bcrypt(const std::string& password) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    crypt_data data{};
    crypt_gensalt_rn("$2y$", 4, nullptr, 0, salt, sizeof salt);
    return crypt_r(password.c_str(), salt, &data);
}

// The port in serve's first line after `scheme://HOST:`, or -1.
int portAfter(const std::string& line, const std::string& prefix) {
    const auto at = line.find(prefix);
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + prefix.size());
}

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

class ServeEndpoint : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_); }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // A CA, a server certificate for 127.0.0.1 and a client certificate, all signed by the CA.
    void makeCertificates() {
        const std::string script =
            "cd " + shellQuoted(dir_.string()) + " && "
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
            "  -subj /CN=relvo7-test-ca -keyout ca.key -out ca.crt && "
            "for who in server client; do "
            "  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 "
            "    -addext subjectAltName=IP:127.0.0.1 -keyout $who.key -out $who.csr && "
            "  openssl x509 -req -in $who.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 "
            "    -copy_extensions copy -out $who.crt || exit 1; "
            "done 2>&1; echo exit=$?";
        const std::string out = run(script);
        ASSERT_NE(out.find("exit=0"), std::string::npos) << out;
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    std::string serveOutput(const std::string& args) {
        return run(std::string(RELVO7CTL_PATH) + " serve " + args + " 2>&1; echo \"exit=$?\"");
    }

    const fs::path dir_ = fs::temp_directory_path() / ("relvo7_endpoint_" + std::to_string(getpid()));
};

TEST_F(ServeEndpoint, PrometheusScrapesOverHttpsWithAPasswordAndStrangersAreTurnedAway) {
    makeCertificates();
    write("web.yml", "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                     "basic_auth_users:\n  prometheus: " + bcrypt("scrape-secret") + "\n");
    Process serve({RELVO7CTL_PATH, "serve", "--relay", kGhost, "--listen", "127.0.0.1:0", "--web.config.file",
                   path("web.yml")});
    const std::string first = serve.line();
    EXPECT_NE(first.find("relvo7ctl serve: 1 relay, metrics at https://127.0.0.1:"), std::string::npos) << first;
    EXPECT_NE(first.find("; TLS 1.2 or later, no client certificates, passwords of user prometheus"), std::string::npos) << first;
    const int port = portAfter(first, "https://127.0.0.1:");
    ASSERT_GT(port, 0) << first;
    const std::string url = " https://127.0.0.1:" + std::to_string(port) + "/metrics";
    const std::string curl = "curl -sS --max-time 10 --cacert " + shellQuoted(path("ca.crt"));

    const std::string page = run(curl + " -u prometheus:scrape-secret" + url);
    EXPECT_NE(page.find("relvo7_up{relay=\"ghost\"} 0"), std::string::npos) << page;
    for (const char* who : {"", " -u prometheus:wrong", " -u nobody:scrape-secret"}) {
        const std::string denied = run(curl + " -D -" + who + url);
        EXPECT_EQ(denied.rfind("HTTP/1.1 401", 0), 0u) << who << "\n" << denied;
        EXPECT_NE(denied.find("WWW-Authenticate: Basic realm=\"relvo7\""), std::string::npos) << denied;
        EXPECT_EQ(denied.find("relvo7_up"), std::string::npos) << denied;
    }
    // A client that does not trust the CA ends the handshake: curl's code 60.
    const std::string stranger = run("curl -sS --max-time 10 -u prometheus:scrape-secret" + url + " 2>&1; echo exit=$?");
    EXPECT_NE(stranger.find("exit=60"), std::string::npos) << stranger;
    // Plain HTTP to the TLS port gets no page either.
    EXPECT_EQ(relvo7::test::httpGet(port, "/metrics").status, 0);

    const std::string prometheus = run("command -v prometheus");
    if (prometheus.empty()) GTEST_SKIP() << "prometheus is not installed (Debian package prometheus); scripts/deps.sh installs it";
    write("password", "scrape-secret");
    write("prometheus.yml", "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                            "scrape_configs:\n  - job_name: relvo7\n    scheme: https\n"
                            "    basic_auth:\n      username: prometheus\n      password_file: " + path("password") + "\n"
                            "    tls_config:\n      ca_file: " + path("ca.crt") + "\n"
                            "    static_configs:\n      - targets: ['127.0.0.1:" + std::to_string(port) + "']\n");
    const int webPort = freePort();
    Process server({prometheus.substr(0, prometheus.find('\n')), "--config.file=" + path("prometheus.yml"),
                    "--storage.tsdb.path=" + path("data"), "--web.listen-address=127.0.0.1:" + std::to_string(webPort),
                    "--log.level=warn"});
    // What Prometheus stored from a scrape: the dead relay's relvo7_up, which only the page has.
    std::string answer;
    for (int tries = 0; tries < 600 && answer.find("\"relay\":\"ghost\"") == std::string::npos; ++tries) {
        std::this_thread::sleep_for(100ms);
        answer = relvo7::test::httpGet(webPort, "/api/v1/query?query=relvo7_up").body;
    }
    EXPECT_NE(answer.find("\"relay\":\"ghost\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("\"0\"]"), std::string::npos) << answer;
    server.stop();
    EXPECT_EQ(serve.stop(), 0);
}

TEST_F(ServeEndpoint, ClientCertificatesSignedByTheCAAreRequiredWhenSoConfigured) {
    makeCertificates();
    write("web.yml", "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                     "  client_ca_file: ca.crt\n  client_auth_type: RequireAndVerifyClientCert\n");
    Process serve({RELVO7CTL_PATH, "serve", "--relay", kGhost, "--listen", "127.0.0.1:0", "--web.config.file",
                   path("web.yml")});
    const std::string first = serve.line();
    EXPECT_NE(first.find("client certificates required (signed by the configured CA), no passwords"), std::string::npos) << first;
    const int port = portAfter(first, "https://127.0.0.1:");
    ASSERT_GT(port, 0);
    const std::string curl = "curl -sS --max-time 10 -o /dev/null -w '%{http_code}' --cacert " + shellQuoted(path("ca.crt"));
    const std::string url = " https://127.0.0.1:" + std::to_string(port) + "/metrics";
    EXPECT_EQ(run(curl + " --cert " + path("client.crt") + " --key " + path("client.key") + url), "200");
    EXPECT_EQ(run(curl + url), "403");
    // A certificate the CA did not sign.
    run("cd " + shellQuoted(dir_.string()) + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
        "-nodes -days 2 -subj /CN=intruder -keyout intruder.key -out intruder.crt 2>/dev/null");
    EXPECT_EQ(run(curl + " --cert " + path("intruder.crt") + " --key " + path("intruder.key") + url), "403");
    EXPECT_EQ(serve.stop(), 0);
}

TEST_F(ServeEndpoint, BadFilesAreRefusedAtStartWithTheirLine) {
    write("web-hash.yml", "# users\nbasic_auth_users:\n  prometheus: not-a-hash\n");
    write("web-yaml.yml", "tls_server_config:\n  cert_file: [server.crt\n");
    write("web-cert.yml", "tls_server_config:\n  cert_file: missing.crt\n  key_file: missing.key\n");
    write("relays.conf", "a=tcp:10.0.0.1\n\nb=tcp:pump\xFFhouse\n");
    const std::pair<std::string, std::string> cases[] = {
        {"--relay " + kGhost + " --web.config.file " + path("web-hash.yml"), path("web-hash.yml") + ", line 3: "},
        {"--relay " + kGhost + " --web.config.file " + path("web-yaml.yml"), path("web-yaml.yml") + ", line "},
        {"--relay " + kGhost + " --web.config.file " + path("web-cert.yml"), path("web-cert.yml") + ", line 2: cannot read"},
        {"--relay " + kGhost + " --web.config.file " + path("none.yml"), "cannot read the web configuration file"},
        {"--config " + path("relays.conf"), path("relays.conf") + ", line 3: a connection is UTF-8 text"},
    };
    for (const auto& [args, reason] : cases) {
        SCOPED_TRACE(args);
        const std::string out = serveOutput(args + " --listen 127.0.0.1:0");
        EXPECT_NE(out.find(reason), std::string::npos) << out;
        EXPECT_NE(out.find("exit=2"), std::string::npos) << out;
    }
}

TEST_F(ServeEndpoint, FilesThatAreNotWhatTheySeemAreRefusedAtOnceWithTheirNameAndWhy) {
    makeCertificates();
    // PEM in form but not a key GnuTLS can load, and a key that is not the certificate's.
    write("fake.crt", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    write("fake.key", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    fs::permissions(dir_ / "fake.key", fs::perms::owner_read | fs::perms::owner_write);
    write("web-fake.yml", "tls_server_config:\n  cert_file: fake.crt\n  key_file: fake.key\n");
    write("web-other.yml", "tls_server_config:\n  cert_file: server.crt\n  key_file: client.key\n");
    write("web-dir.yml", "tls_server_config:\n  cert_file: " + dir_.string() + "\n  key_file: server.key\n");
    write("web-fifo.yml", "tls_server_config:\n  cert_file: server.crt\n  key_file: fifo\n");
    write("web-empty.yml", "# to be written\n");
    ::mkfifo(path("fifo").c_str(), 0600); // nothing ever writes it: reading it would wait for ever
    const std::pair<std::string, std::string> cases[] = {
        {path("web-fake.yml"), path("web-fake.yml") + ": the certificate '" + path("fake.crt") + "' and key '" +
                                   path("fake.key") + "' cannot be loaded: "},
        {path("web-other.yml"), path("web-other.yml") + ": the key '" + path("client.key") +
                                    "' does not belong to the certificate '" + path("server.crt") + "'"},
        {path("web-dir.yml"), "line 2: cannot read '" + dir_.string() + "': is a directory"},
        {path("web-fifo.yml"), "line 3: cannot read '" + path("fifo") + "': is not a regular file (a FIFO)"},
        {path("fifo"), "cannot read the web configuration file '" + path("fifo") + "': is not a regular file (a FIFO)"},
        {dir_.string(), "cannot read the web configuration file '" + dir_.string() + "': is a directory"},
        {path("web-empty.yml"), path("web-empty.yml") + ": names nothing to enforce"},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        const std::string out = serveOutput("--relay " + kGhost + " --listen 127.0.0.1:0 --web.config.file " + file);
        EXPECT_NE(out.find(reason), std::string::npos) << out;
        EXPECT_NE(out.find("exit=2"), std::string::npos) << out;
    }
    const std::string dir = serveOutput("--config " + dir_.string());
    EXPECT_NE(dir.find("cannot read the configuration file '" + dir_.string() + "': is a directory"), std::string::npos) << dir;
    EXPECT_NE(dir.find("exit=2"), std::string::npos) << dir;
}

TEST_F(ServeEndpoint, BracketedIPv6ListenAddressesAreServedAndShown) {
    Process serve({RELVO7CTL_PATH, "serve", "--relay", kGhost, "--listen", "[::1]:0"});
    const std::string first = serve.line();
    const int port = portAfter(first, "http://[::1]:");
    if (port < 0 && first.empty()) GTEST_SKIP() << "no IPv6 loopback here";
    ASSERT_GT(port, 0) << first;
    EXPECT_NE(relvo7::test::httpGet(port, "/metrics", "", "::1").body.find("relvo7_up{relay=\"ghost\"} 0"),
              std::string::npos);
    EXPECT_EQ(serve.stop(), 0);
}

} // namespace
