// db demo-day: a day of the simulated relay's demo, recorded in seconds by the
// panel's polling cycle and the real recorder (demo/DemoDay.h). The demo run
// of the program starts it in the background for its throw-away database.
#include <ctime>
#include <iostream>

#include "DemoDay.h"
#include "Verb.h"

namespace relvo7::cli {
namespace {

// "DD.MM.YYYY"; a date the calendar does not have is a usage error.
DayDate parseDate(const std::string& text) {
    int d = 0, m = 0, y = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d.%d.%d%c", &d, &m, &y, &tail) != 3)
        throw UsageError("--date takes DD.MM.YYYY");
    std::tm t{};
    t.tm_mday = d;
    t.tm_mon = m - 1;
    t.tm_year = y - 1900;
    t.tm_hour = 12;
    std::tm check = t;
    if (y < 1980 || y > 2999 || ::timegm(&check) == -1 || check.tm_mday != d || check.tm_mon != m - 1)
        throw UsageError("--date: no such day: " + text);
    return {d, m, y};
}

// The calendar day before today's local date (not 24 hours ago, which is two
// days back just after a 23-hour day).
DayDate yesterday() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    ::localtime_r(&now, &t);
    t.tm_mday -= 1;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    ::mktime(&t); // normalises the 0th of a month
    return {t.tm_mday, t.tm_mon + 1, t.tm_year + 1900};
}

int runDemoDay(const Args& args) {
    if (args.positional().size() != 1) throw UsageError("db demo-day takes the folder");
    panel::DemoDayOptions options;
    options.folder = args.positional()[0];
    options.date = args.value("--date") ? parseDate(*args.value("--date")) : yesterday();
    options.intervalSeconds = static_cast<int>(args.integer("--interval", 1, 1, 3600));
    const auto result = panel::RecordDemoDay(options);
    if (!result.ok) {
        std::cerr << "relvo7ctl db demo-day: " << result.error << "\n";
        return ExitFailure;
    }
    std::cout << result.fileName << "\n";
    return ExitOk;
}

const VerbRegistrar demoDayVerb({"db demo-day", "db demo-day DIR [--date DD.MM.YYYY] [--interval S]",
                                 "a full day of the simulated relay's demo scenario recorded into DIR in seconds "
                                 "(default: yesterday, a sample every second)",
                                 {"--date", "--interval"}, {}, false, runDemoDay});

} // namespace
} // namespace relvo7::cli
