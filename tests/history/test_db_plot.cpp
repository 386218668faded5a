// relvo7ctl db plot: a span of small day files drawn to a PNG of the
// expected size whose pixels show each channel's colour, a PDF, the summary
// printed, and the usage and file errors.
#include <gtest/gtest.h>

#include <QImage>

#include "BrowserFixtures.h"
#include "ChildProcess.h"
#include "RecorderSettings.h"

namespace relvo7 {
namespace {

using test::ChildProcess;

// Two days (the 11th missing) of 1 000 samples at 5 s: iF1 ramps, iF2 is flat.
class DbPlot : public ::testing::Test {
protected:
    void SetUp() override {
        for (int day : {10, 12}) {
            std::vector<_tagSTRUCT_DATA> samples;
            for (int i = 0; i < 1000; ++i) {
                _tagSTRUCT_DATA d = test::sampleAt(8 * 3600 + 5 * i);
                d.values[0] = 100 + i / 5;
                d.values[1] = 150;
                samples.push_back(d);
            }
            test::writeDayFile(folder / (std::to_string(day) + "122026.db"), {day, 12, 2026}, samples);
        }
    }
    test::ScratchFolder folder;
};

int pixelsOf(const QImage& image, uint32_t colorRef) {
    const QRgb colour = qRgb(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

TEST_F(DbPlot, ASpanAsAPictureOfTheExpectedSizeShowingTheChannels) {
    ChildProcess p({RELVO7CTL, "db", "plot", "--dir", folder.path(), "--from", "2026-12-10", "--to", "12.12.2026",
                    "--channels", "iF1,iF2", "--marker", "iF1=25", "--size", "630x300", "--out", folder / "week.png"});
    ASSERT_EQ(p.wait(), 0) << p.text();
    EXPECT_NE(p.text().find("span 10.12.2026 - 12.12.2026: 2 files, 2000 samples"), std::string::npos) << p.text();
    EXPECT_NE(p.text().find("iF1: min 10.0, max 29.9, mean "), std::string::npos) << p.text();
    // Above 25 A: from sample 755 of each day to the day's last, 244 steps of 5 s a day.
    EXPECT_NE(p.text().find("above the marker 0 h 40 min"), std::string::npos) << p.text();
    QImage image(QString::fromStdString(folder / "week.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 630); // 60 columns of 10 px and the margins
    EXPECT_GT(image.height(), 300);
    const RecorderSettings defaults;
    // Each channel's line (and its legend swatch): the flat one is a line on two days.
    EXPECT_GT(pixelsOf(image, defaults.channelColor[0]), 300);
    EXPECT_GT(pixelsOf(image, defaults.channelColor[1]), 300);
    EXPECT_EQ(pixelsOf(image, defaults.channelColor[2]), 0); // no third channel

    ChildProcess pdf({RELVO7CTL, "db", "plot", folder / "12122026.db", folder / "10122026.db", "--out", folder / "d.pdf"});
    ASSERT_EQ(pdf.wait(), 0) << pdf.text();
    const auto bytes = test::readBytes(folder / "d.pdf");
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");
}

TEST_F(DbPlot, ErrorsAreSaid) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* says;
    } cases[] = {
        {{"--dir", folder.path(), "--from", "2026-12-10", "--out", folder / "x.png"}, 2, "--to"},
        {{"--dir", folder.path(), "--from", "2026-02-30", "--to", "2026-12-12", "--out", folder / "x.png"}, 2, "--from"},
        {{folder / "10122026.db", "--channels", "xyz", "--out", folder / "x.png"}, 2, "xyz"},
        {{folder / "10122026.db"}, 2, "--out"},
        {{folder / "missing.db", "--out", folder / "x.png"}, 3, "no valid day file"},
        {{folder / "10122026.db", "--out", folder / "no/such/x.png"}, 1, "x.png"},
    };
    for (const Case& c : cases) {
        // Through a shell, for the error text on standard error.
        std::string command = std::string("exec ") + RELVO7CTL + " db plot";
        for (const std::string& a : c.args) command += " '" + a + "'";
        ChildProcess p({"/bin/sh", "-c", command + " 2>&1"});
        EXPECT_EQ(p.wait(), c.exit) << p.text();
        EXPECT_NE(p.text().find(c.says), std::string::npos) << p.text();
    }
}

} // namespace
} // namespace relvo7
