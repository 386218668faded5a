// relvo7ctl serve as a user runs it: five simulated relays (two over TCP,
// three on one pty bus), /metrics over HTTP compared with what
// `relvo7ctl monitor --once --json` reads from the same relays, a relay that
// dies, and a real Prometheus scraping the exporter when it is installed.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "HttpProbe.h"
#include "RelaySimulator.h"
#include "ServeProcess.h"
#include "SimulatedBus.h"

using relvo7::sim::Protection;
using relvo7::sim::RelaySimulator;
using relvo7::sim::SimOptions;
using relvo7::sim::SimulatedBus;
using namespace std::chrono_literals;
using relvo7::test::freePort;
using relvo7::test::Process;
using relvo7::test::run;

namespace {

// The value after `"key":` following the first occurrence of `anchor`.
double jsonNumber(const std::string& json, const std::string& anchor, const std::string& key) {
    const auto at = json.find(anchor);
    if (at == std::string::npos) return std::nan("");
    const auto k = json.find("\"" + key + "\":", at);
    return k == std::string::npos ? std::nan("") : std::strtod(json.c_str() + k + key.size() + 3, nullptr);
}

double sample(const std::string& text, const std::string& series) {
    const std::string head = "\n" + series + " ";
    const auto at = ("\n" + text).find(head);
    return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + head.size() - 1, nullptr);
}

std::string get(int port, const std::string& path) {
    const auto reply = relvo7::test::httpGet(port, path);
    return reply.status == 200 ? reply.body : std::string();
}

SimOptions relayOptions(uint32_t seed, int version = 55) {
    SimOptions o;
    o.commissioned = true;
    o.seed = seed;
    o.version = version;
    return o;
}

class ServeProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ports_[0] = tcp_[0].startTcp();
        ports_[1] = tcp_[1].startTcp();
        pty_ = bus_.startPty();
        ASSERT_GT(ports_[0], 0);
        ASSERT_GT(ports_[1], 0);
        ASSERT_FALSE(pty_.empty());
        bus_.relay(3)->trip(Protection::ThermalOverload); // a relay with listed alarms
        for (RelaySimulator* s : sims()) {
            s->advanceSeconds(5); // past the motor's start, then still
            s->freeze(true);
        }
    }
    std::vector<RelaySimulator*> sims() { return {&tcp_[0], &tcp_[1], bus_.relay(1), bus_.relay(2), bus_.relay(3)}; }
    // relvo7ctl's connection options for relay i (0..4), and the serve form.
    std::string monitorTarget(int i) const {
        if (i < 2) return "--tcp 127.0.0.1:" + std::to_string(ports_[i]);
        return "--serial " + pty_ + " --address " + std::to_string(i - 1);
    }
    std::string connection(int i) const {
        if (i < 2) return "tcp:127.0.0.1:" + std::to_string(ports_[i]);
        return "serial:" + pty_ + "@" + std::to_string(i - 1);
    }
    static std::string name(int i) { return i < 2 ? "motor" + std::to_string(i + 1) : "bus" + std::to_string(i - 1); }

    // Starts relvo7ctl serve on a free port; returns the port from its first line.
    int startServe(std::unique_ptr<Process>& serve, const std::string& interval) {
        std::vector<std::string> argv = {RELVO7CTL_PATH, "serve", "--listen", "127.0.0.1:0", "--interval", interval,
                                         "--timeout", "300"};
        for (int i = 0; i < 5; ++i) argv.insert(argv.end(), {"--relay", name(i) + "=" + connection(i)});
        serve = std::make_unique<Process>(argv);
        const std::string first = serve->line();
        const auto at = first.find("http://127.0.0.1:");
        if (at == std::string::npos) return -1;
        return std::stoi(first.substr(at + 17));
    }
    // Waits until every relay is up; returns the metrics text then.
    std::string allUp(int port) {
        std::string text;
        for (int tries = 0; tries < 200; ++tries) {
            text = get(port, "/metrics");
            bool up = true;
            for (int i = 0; i < 5; ++i) up = up && sample(text, "relvo7_up{relay=\"" + name(i) + "\"}") == 1;
            if (up) return text;
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "not every relay came up:\n" << get(port, "/");
        return text;
    }

    RelaySimulator tcp_[2] = {RelaySimulator(relayOptions(1)), RelaySimulator(relayOptions(2, 12))};
    SimulatedBus bus_{{1, 2, 3}, relayOptions(20)};
    int ports_[2] = {0, 0};
    std::string pty_;
};

TEST_F(ServeProgram, MetricsMatchWhatMonitorReadsAndADeadRelayGoesDown) {
    // What the panel's own polling reads, relay by relay (before serve holds the bus).
    std::string monitor[5];
    for (int i = 0; i < 5; ++i) {
        monitor[i] = run(std::string(RELVO7CTL_PATH) + " monitor --once --json " + monitorTarget(i) + " 2>&1");
        ASSERT_EQ(monitor[i].rfind("{\"version\":", 0), 0u) << monitor[i];
    }
    std::unique_ptr<Process> serve;
    const int port = startServe(serve, "0.3");
    ASSERT_GT(port, 0);
    const std::string text = allUp(port);

    // Row of the measurement block, its series and the factor from the monitor's unit.
    const struct { int row; const char* series; double factor; bool fromVersion13; } rows[] = {
        {0, "relvo7_current_amperes{relay=\"R\",code=\"iF1\"}", 1, false},
        {2, "relvo7_current_amperes{relay=\"R\",code=\"iF3\"}", 1, false},
        {13, "relvo7_current_amperes{relay=\"R\",code=\"ioP\"}", 1, false},
        {17, "relvo7_voltage_volts{relay=\"R\",code=\"UL1\"}", 1, false},
        {24, "relvo7_temperature_celsius{relay=\"R\",code=\"dt2\"}", 1, false},
        {28, "relvo7_frequency_hertz{relay=\"R\",code=\"FFF\"}", 1, false},
        {32, "relvo7_insulation_resistance_ohms{relay=\"R\",code=\"rid\"}", 1e6, false},
        {33, "relvo7_heating_ratio{relay=\"R\"}", 0.01, false},
        {35, "relvo7_active_power_watts{relay=\"R\",code=\"P\"}", 1000, true},
        {46, "relvo7_power_factor_ratio{relay=\"R\",code=\"cos1\"}", 1, true},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(name(i));
        const int version = static_cast<int>(jsonNumber(monitor[i], "{", "version"));
        EXPECT_EQ(sample(text, "relvo7_device_version{relay=\"" + name(i) + "\"}"), version);
        for (const auto& r : rows) {
            std::string series = r.series;
            series.replace(series.find("\"R\""), 3, "\"" + name(i) + "\"");
            if (r.fromVersion13 && version < 13) {
                EXPECT_TRUE(std::isnan(sample(text, series))) << series;
                continue;
            }
            const double expected = jsonNumber(monitor[i], "{\"index\":" + std::to_string(r.row) + ",", "value") * r.factor;
            EXPECT_NEAR(sample(text, series), expected, 1e-9 * std::max(1.0, std::fabs(expected))) << series;
        }
        const bool motorOn = monitor[i].find("\"motor relay\":true") != std::string::npos;
        EXPECT_EQ(sample(text, "relvo7_relay_state{relay=\"" + name(i) + "\",state=\"motor_relay\"}"), motorOn ? 1 : 0);
        // The listed alarms: one series per bit of the monitor's alarm mask.
        const auto mask = static_cast<uint32_t>(jsonNumber(monitor[i], "\"alarmMask\"", "alarmMask"));
        int series = 0;
        for (size_t at = 0; (at = text.find("relvo7_alarm_active{relay=\"" + name(i) + "\"", at)) != std::string::npos; ++at)
            ++series;
        EXPECT_EQ(series, __builtin_popcount(mask));
    }
    EXPECT_EQ(monitor[4].find("\"alarmMask\":0,"), std::string::npos) << "bus3 was tripped: " << monitor[4];
    EXPECT_GT(sample(text, "relvo7_alarm_word{relay=\"bus3\"}"), 0);

    // One TCP relay dies: down at the first poll that fails, the others go on.
    // Told by the relay's own poll counters, not by time, so a slow machine cannot fail it.
    const std::string failures = "relvo7_poll_failures_total{relay=\"motor2\"}";
    const double failuresBefore = sample(get(port, "/metrics"), failures);
    tcp_[1].stop();
    std::string after;
    for (int tries = 0; tries < 1500; ++tries) { // 30 s at most
        after = get(port, "/metrics");
        if (sample(after, failures) > failuresBefore) break;
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_GT(sample(after, failures), failuresBefore);
    EXPECT_EQ(sample(after, "relvo7_up{relay=\"motor2\"}"), 0) << "the first failed poll marks it down";
    EXPECT_TRUE(std::isnan(sample(after, "relvo7_current_amperes{relay=\"motor2\",code=\"iF1\"}")));
    const double polls = sample(after, "relvo7_polls_total{relay=\"bus2\"}");
    for (int tries = 0; tries < 1500; ++tries) {
        after = get(port, "/metrics");
        if (sample(after, "relvo7_polls_total{relay=\"bus2\"}") >= polls + 2) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GE(sample(after, "relvo7_polls_total{relay=\"bus2\"}"), polls + 2);
    for (const char* relay : {"motor1", "bus1", "bus2", "bus3"})
        EXPECT_EQ(sample(after, std::string("relvo7_up{relay=\"") + relay + "\"}"), 1) << relay;
    EXPECT_NE(get(port, "/").find("motor2  tcp:127.0.0.1:" + std::to_string(ports_[1]) + "@1  down: "), std::string::npos);
    EXPECT_EQ(serve->stop(), 0);
}

TEST_F(ServeProgram, ARealPrometheusScrapesEveryRelaysPhaseCurrent) {
    const std::string prometheus = run("command -v prometheus");
    if (prometheus.empty())
        GTEST_SKIP() << "prometheus is not installed (Debian package prometheus); scripts/deps.sh installs it";
    std::unique_ptr<Process> serve;
    const int port = startServe(serve, "0.5");
    ASSERT_GT(port, 0);
    allUp(port);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("relvo7_prometheus_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream config(dir / "prometheus.yml");
        config << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                  "scrape_configs:\n  - job_name: relvo7\n    static_configs:\n"
                  "      - targets: ['127.0.0.1:" << port << "']\n";
    }
    const int webPort = freePort();
    Process server({prometheus.substr(0, prometheus.find('\n')), "--config.file=" + (dir / "prometheus.yml").string(),
                    "--storage.tsdb.path=" + (dir / "data").string(),
                    "--web.listen-address=127.0.0.1:" + std::to_string(webPort), "--log.level=warn"});

    // relvo7_current_amperes{code="iF1"}, URL-encoded.
    const std::string query = "/api/v1/query?query=relvo7_current_amperes%7Bcode%3D%22iF1%22%7D";
    std::string answer;
    int relays = 0;
    for (int tries = 0; tries < 300 && relays < 5; ++tries) {
        std::this_thread::sleep_for(100ms);
        answer = get(webPort, query);
        relays = 0;
        for (size_t at = 0; (at = answer.find("\"relay\":\"", at)) != std::string::npos; ++at) ++relays;
    }
    EXPECT_EQ(relays, 5) << answer;
    for (int i = 0; i < 5; ++i) {
        RelaySimulator* sim = sims()[static_cast<size_t>(i)];
        char shortest[32];
        const auto end = std::to_chars(shortest, shortest + sizeof shortest, sim->registerValue(100) / 10.0).ptr;
        const std::string value = "\"" + std::string(shortest, end) + "\""; // as Prometheus writes 32.1 or 32
        const auto at = answer.find("\"relay\":\"" + name(i) + "\"");
        ASSERT_NE(at, std::string::npos) << name(i);
        EXPECT_NE(answer.find(value, at), std::string::npos) << name(i) << " " << value << "\n" << answer;
    }
    server.stop();
    std::filesystem::remove_all(dir);
    EXPECT_EQ(serve->stop(), 0);
}

TEST(ServeUsage, BadRelaysAndOptionsAreUsageErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {"serve", "no relay to watch"},
        {"serve --relay a=tcp:127.0.0.1@300", "device address"},
        {"serve --relay a=tcp:127.0.0.1 --relay a=tcp:127.0.0.2", "used twice"},
        {"serve --relay a=tcp:127.0.0.1 --interval -1", "--interval"},
        {"serve --relay a=tcp:127.0.0.1 --listen :80", "--listen"},
        {"serve --config /nonexistent/relays.conf", "cannot read"},
    };
    for (const auto& [args, reason] : cases) {
        SCOPED_TRACE(args);
        const std::string out = run(std::string(RELVO7CTL_PATH) + " " + args + " 2>&1; echo \"exit=$?\"");
        EXPECT_NE(out.find(reason), std::string::npos) << out;
        EXPECT_NE(out.find("exit=2"), std::string::npos) << out;
    }
}

TEST(ServeUsage, ConfigFileRelaysAndAPortInUse) {
    RelaySimulator sim;
    const int relayPort = sim.startTcp();
    ASSERT_GT(relayPort, 0);
    const std::string file = std::filesystem::temp_directory_path() / ("relvo7_serve_" + std::to_string(getpid()) + ".conf");
    std::ofstream(file) << "# one relay\nfan = tcp:127.0.0.1:" << relayPort << "@1\n";
    Process serve({RELVO7CTL_PATH, "serve", "--config", file, "--listen", "127.0.0.1:0", "--interval", "0.2"});
    const std::string first = serve.line();
    const auto at = first.find("http://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << first;
    const int port = std::stoi(first.substr(at + 17));
    std::string text;
    for (int tries = 0; tries < 100 && sample(text, "relvo7_up{relay=\"fan\"}") != 1; ++tries) {
        std::this_thread::sleep_for(50ms);
        text = get(port, "/metrics");
    }
    EXPECT_EQ(sample(text, "relvo7_up{relay=\"fan\"}"), 1);

    // A second exporter on the same port fails with the reason and exit status 1.
    const std::string out = run(std::string(RELVO7CTL_PATH) + " serve --relay a=tcp:127.0.0.1:" +
                                std::to_string(relayPort) + " --listen 127.0.0.1:" + std::to_string(port) +
                                " 2>&1; echo \"exit=$?\"");
    EXPECT_NE(out.find("cannot listen on 127.0.0.1:" + std::to_string(port)), std::string::npos) << out;
    EXPECT_NE(out.find("exit=1"), std::string::npos) << out;
    EXPECT_EQ(serve.stop(), 0);
    std::filesystem::remove(file);
}

} // namespace
