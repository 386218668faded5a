// db plot: the chart of a day or a span of days as a PNG or PDF picture,
// without a window (Qt's offscreen platform), the same picture the database
// window saves: title, relay, span, the channels with their scales, and the
// span's summary, which is also printed.
#include <QGuiApplication>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>

#include "ChartPicture.h"
#include "RecorderSettings.h"
#include "SpanDates.h"
#include "SpanPlot.h"
#include "SummaryText.h"
#include "TextCodec.h"
#include "Verb.h"
#include "relvo7link.h"

namespace relvo7::cli {
namespace {

using namespace relvo7::history;

// Reads a required date option; a missing option and a text that parses as no date are both usage
// errors, so a span never starts or ends on a default day.
DayDate dateOption(const Args& args, const char* option) {
    const std::optional<std::string> text = args.value(option);
    if (!text) throw UsageError(std::string("db plot needs ") + option + " DATE with --dir");
    const std::optional<DayDate> d = parseDate(*text);
    if (!d) throw UsageError(std::string(option) + " takes YYYY-MM-DD or DD.MM.YYYY: " + *text);
    return *d;
}

// Compares the code exactly with each quantity's code converted to UTF-8 and returns the first
// index that matches; an unknown code is a usage error.
int quantityOf(const std::string& code) {
    for (int q = 0; q < kDayFileValueCount; ++q)
        if (toUtf8(dll_nMeasureInfo[q].pszCode) == code) return q;
    throw UsageError("no quantity with the code " + code + " (see relvo7ctl db dump)");
}

// Empty pieces are dropped, so "iF1,,iF2" gives two codes and "," gives none, which the caller
// refuses.
std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::stringstream s(text);
    for (std::string part; std::getline(s, part, by);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Builds a SpanPlotRequest from the options, draws it into a picture, prints the span's summary
// and then saves the picture; every usage error throws before a day file is read.
int runDbPlot(const Args& args) {
    const std::optional<std::string> out = args.value("--out");
    if (!out) throw UsageError("db plot needs --out FILE.png or FILE.pdf");
    SpanPlotRequest r;
    r.dataVersion = dll_nVerDll;
    std::vector<std::string> refused;
    if (const std::optional<std::string> dir = args.value("--dir")) {
        if (!args.positional().empty()) throw UsageError("db plot takes FILEs or --dir with --from/--to, not both");
        r.firstDay = dateOption(args, "--from");
        const DayDate last = dateOption(args, "--to");
        if (daysBetween(r.firstDay, last) < 0) throw UsageError("--to is before --from");
        // daysBetween counts whole days, so the +1 makes the span inclusive: --from equal to --to
        // plots one day.
        r.days = daysBetween(r.firstDay, last) + 1;
        r.files = spanFiles(*dir, dll_nVerDll, r.firstDay, last, false);
    } else {
        if (args.positional().empty()) throw UsageError("db plot needs day FILEs or --dir DIR --from DATE --to DATE");
        // Named files that are not valid day files are gathered in refused and reported below
        // instead of stopping the plot.
        r.files = spanFilesOf(args.positional(), dll_nVerDll, &refused);
        if (r.files.empty()) {
            std::cerr << "db plot: no valid day file among those named\n";
            // Exit 3, the same status as when no day file could be read.
            return 3;
        }
        r.firstDay = r.files.front().date;
        // The span runs from the date of the first returned file to that of the last, so days
        // between them without a file still count in days.
        r.days = daysBetween(r.firstDay, r.files.back().date) + 1;
    }
    for (const std::string& f : refused) std::cerr << "db plot: " << f << ": not a valid day file, left out\n";

    const std::vector<std::string> codes = split(args.value("--channels").value_or("iF1,iF2,iF3"), ',');
    // Each code takes one slot of r.quantities, in the order given.
    if (codes.empty() || codes.size() > kChannelCount) throw UsageError("--channels takes one to five codes, e.g. iF1,iS1,tOP");
    for (size_t k = 0; k < codes.size(); ++k) r.quantities[k] = quantityOf(codes[k]);
    for (const std::string& marker : args.values("--marker")) {
        const auto eq = marker.find('=');
        if (eq == std::string::npos) throw UsageError("--marker takes CODE=VALUE, e.g. iF1=24.5");
        const int q = quantityOf(marker.substr(0, eq));
        char* end = nullptr;
        const double v = std::strtod(marker.c_str() + eq + 1, &end);
        // Nothing after the '=' or text after the number is refused, so "iF1=" and "iF1=24.5x" are
        // both usage errors.
        if (end == marker.c_str() + eq + 1 || *end != 0) throw UsageError("--marker: not a number: " + marker);
        bool found = false;
        for (size_t k = 0; k < kChannelCount; ++k)
            if (r.quantities[k] == q) r.upperMarkers[k] = static_cast<int32_t>(std::lround(v * dll_nMeasureInfo[q].nDivider)), found = true;
        if (!found) throw UsageError("--marker " + marker + ": the quantity is not among --channels");
    }
    if (const std::optional<std::string> size = args.value("--size")) {
        int w = 0, h = 0;
        char tail = 0;
        // The %c catches anything after the height: "800x400" converts two fields and passes,
        // "800x400px" converts three and "800" converts one, and both are refused.
        if (std::sscanf(size->c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 300 || h < 150 || w > 8000 || h > 4000)
            throw UsageError("--size takes WIDTHxHEIGHT of the chart, 300x150 to 8000x4000");
        r.chart = QSize(w, h);
    }
    // The channel colours are those of default-constructed recorder settings.
    r.colours = RecorderSettings{}.channelColor;
    r.relay = args.value("--relay").value_or("");

    // Fonts and images need a Gui application; no display is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv are locals that live as long as app, which QGuiApplication requires; a
    // QT_QPA_PLATFORM already set in the environment is kept.
    int argc = 1;
    char name[] = "relvo7ctl";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    int32_t dividers[kDayFileValueCount];
    // The raw-to-display divider of every quantity, in quantity order, for plotSpan.
    for (int q = 0; q < kDayFileValueCount; ++q) dividers[q] = dll_nMeasureInfo[q].nDivider;
    SpanPlot plot;
    plotSpan(r, dividers, plot);
    // Day files that plotSpan could not read are named here, but the picture is still drawn from
    // the others.
    for (const std::string& f : plot.span.unreadable()) std::cerr << "db plot: " << f << ": damaged, left out\n";

    const SpanSummary& s = plot.span.summary();
    // The last day printed is firstDay plus days − 1: a three-day span starting on day D ends on
    // D+2.
    std::cout << "span " << dateText(plot.span.firstDay()) << " - "
              << dateText(addDays(plot.span.firstDay(), plot.span.days() - 1)) << ": " << plot.span.files().size()
              << " files, " << plot.span.samples() << " samples, " << plot.span.alarms().size() << " alarms\n";
    for (size_t k = 0; k < codes.size(); ++k) {
        const ChannelSummary& c = s.channels[k];
        const int32_t d = dll_nMeasureInfo[r.quantities[k]].nDivider;
        std::cout << codes[k] << ": ";
        // A channel with no values in the whole span prints "no values" instead of min, max and
        // mean.
        if (!c.any) std::cout << "no values";
        else std::cout << "min " << displayValue(c.min, d) << ", max " << displayValue(c.max, d) << ", mean " << displayValue(c.mean, d);
        // Time above the marker is printed only for channels whose raw marker is nonzero.
        if (r.upperMarkers[k]) std::cout << ", above the marker " << durationText(c.secondsAbove);
        std::cout << "\n";
    }
    std::cout << "motor: " << s.motor.starts << " starts, " << s.motor.trips << " trips, " << durationText(s.motor.secondsRun)
              << " run\n";
    // An empty string from saveChartPicture means the picture was saved.
    const std::string error = saveChartPicture(plot.picture, *out);
    if (!error.empty()) {
        std::cerr << "db plot: " << *out << ": " << error << "\n";
        return ExitFailure;
    }
    std::cout << "wrote " << *out << " (" << plot.picture.width() << "x" << plot.picture.height() << ")\n";
    // The picture is written even when no day file was read; exit 3 then still tells that it holds
    // no data.
    return plot.span.files().empty() ? 3 : ExitOk;
}

const VerbRegistrar dbPlotVerb(
    {"db plot",
     "db plot FILE...|--dir DIR --from DATE --to DATE --out OUT.png|OUT.pdf",
     "the chart of days as a PNG or PDF picture and their summary; --channels iF1,iS1,... --marker CODE=VALUE "
     "--size WxH --relay TEXT (exit 3 when no day file could be read)",
     {"--out", "--dir", "--from", "--to", "--channels", "--marker", "--size", "--relay"}, {}, false, runDbPlot});

} // namespace
} // namespace relvo7::cli
