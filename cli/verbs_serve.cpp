// serve: a Prometheus exporter for a whole plant. Polls every relay it is
// given (TCP relays and gateways, RS-485 buses with several addresses) and
// answers GET /metrics until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <cmath>
#include <iostream>
#include <sstream>

#include "MetricsServer.h"
#include "MetricsText.h"
#include "PlantPoller.h"
#include "RegularFile.h"
#include "RelayConfig.h"
#include "WebConfig.h"
#include "Verb.h"

namespace relvo7::cli {
namespace {

using namespace relvo7::exporter;

// Relays from the --config file come first, then each --relay in the order given, and checkRelays
// sees the combined list; any ConfigError, including one prefixed with the file's path, is
// reported as a UsageError.
std::vector<RelaySpec> relaysFromArgs(const Args& args) {
    std::vector<RelaySpec> relays;
    try {
        if (auto file = args.value("--config")) {
            // The file is read with a 16 MiB limit (16 << 20 bytes).
            const RegularFileRead text = readRegularFile(*file, 16 << 20);
            if (!text.ok()) throw UsageError("cannot read the configuration file '" + *file + "': " + text.problem);
            try {
                relays = parseConfigText(text.bytes);
            } catch (const ConfigError& e) {
                throw ConfigError(*file + ", " + e.what());
            }
        }
        for (const auto& given : args.values("--relay")) relays.push_back(parseRelay(given));
        checkRelays(relays);
    } catch (const ConfigError& e) {
        throw UsageError(e.what());
    }
    return relays;
}

// Without --interval the poll period is 1000 ms; otherwise the text must parse entirely as a
// finite number of seconds from 0 to 3600, so "2.5" gives 2500 ms and "2s" is refused.
std::chrono::milliseconds intervalFromArgs(const Args& args) {
    const auto text = args.value("--interval");
    if (!text) return std::chrono::milliseconds(1000);
    char* end = nullptr;
    const double seconds = std::strtod(text->c_str(), &end);
    // The empty check is needed because strtod on "" leaves end at the terminator and returns 0,
    // which would pass every other test.
    if (text->empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 3600)
        throw UsageError("--interval must be seconds from 0 to 3600, not '" + *text + "'");
    // Rounded to whole milliseconds, so 0.0004 s becomes 0 ms.
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

// Gives "1 relay" for one and "N relays" for any other count, including 0.
std::string relayCount(size_t n) { return std::to_string(n) + (n == 1 ? " relay" : " relays"); }

// Builds the status page from a poller snapshot: a header, then one line per relay with its name,
// line and address, followed by its version when up or its last error when down.
std::string statusText(const std::vector<RelayStatus>& relays) {
    std::ostringstream o;
    o << "relvo7ctl serve: " << relayCount(relays.size()) << "; Prometheus metrics at /metrics\n\n";
    for (const auto& r : relays) {
        o << r.name << "  " << r.line << "@" << int(r.address) << "  ";
        if (r.up) o << "up, version " << r.version << "\n";
        else o << "down: " << r.lastError << "\n";
    }
    return o.str();
}

// Every option is parsed before signals are blocked, the server is bound or polling starts, so a
// usage error ends the run with nothing started.
int runServe(const Args& args) {
    if (!args.positional().empty()) throw UsageError("serve takes no arguments; relays are given with --relay");
    const std::vector<RelaySpec> relays = relaysFromArgs(args);
    ListenAddress listen;
    try {
        if (auto text = args.value("--listen")) listen = parseListen(*text);
    } catch (const ConfigError& e) {
        throw UsageError(e.what());
    }
    WebConfig web;
    try {
        if (auto file = args.value("--web.config.file")) web = loadWebConfig(*file);
    } catch (const ConfigError& e) {
        throw UsageError(e.what());
    }
    PollerOptions options;
    options.interval = intervalFromArgs(args);
    options.timeout = std::chrono::milliseconds(args.integer("--timeout", 500, 10, 60000));

    // Every thread started from here on inherits the blocked signals; this
    // thread alone waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // This mask must be set before the poller and server create their threads; a thread created
    // earlier could take SIGINT with its default action and end the process without stopping them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN); // a scraper that hangs up must not end the exporter

    // Polling starts only after the server has bound, so a failed bind returns without any relay
    // having been polled.
    PlantPoller poller(relays, options);
    const std::string protection = describeProtection(web);
    // Both callbacks hold the poller by reference, which is why the server is stopped before the
    // poller at the end.
    MetricsServer server([&poller] { return metricsText(poller.snapshot()); },
                         [&poller] { return statusText(poller.snapshot()); }, std::move(web));
    std::string error;
    // A negative result means the bind failed, and error holds the reason.
    const int port = server.start(listen.host, listen.port, error);
    if (port < 0) {
        std::cerr << "relvo7ctl serve: " << error << "\n";
        return ExitFailure;
    }
    poller.start();
    // The address as bound, so "0:9727" or a host name shows what it became.
    // What is enforced, in full: an operator sees at once a protection missing.
    std::cout << "relvo7ctl serve: " << relayCount(relays.size()) << ", metrics at " << (server.tls() ? "https" : "http")
              << "://" << server.address() << "/metrics"
              << (server.everyAddress() ? " (every address of this machine)" : "") << "; " << protection << std::endl;

    int signalNumber = 0;
    // Waits for SIGINT or SIGTERM; the signal's number is not used.
    sigwait(&stopSignals, &signalNumber);
    server.stop();
    poller.stop();
    return ExitOk;
}

// Registered at static initialisation; the option list names every flag serve accepts.
const VerbRegistrar serveVerb(
    {"serve",
     "serve --relay NAME=CONN... | --config FILE [--web.config.file FILE]",
     "Prometheus exporter: polls many relays, serves http://127.0.0.1:9727/metrics "
     "(CONN: tcp:HOST[:PORT][@ADDR] or serial:DEV[,baud=N,parity=P,stop=N][@ADDR]; "
     "--listen HOST:PORT or [IPV6]:PORT, --interval S (1), --timeout MS (500), "
     "--web.config.file FILE: TLS and basic-auth users as Prometheus exporters read them)",
     {"--relay", "--config", "--listen", "--interval", "--timeout", "--web.config.file"},
     {},
     false,
     runServe});

} // namespace
} // namespace relvo7::cli
