// The database dialog over a span of days: the chooser and several selected
// days make one chart read off the window thread, with the alarms of every
// day (dated), the cursor's recorded sample, the summary; a single day leaves
// the span; the chart saved as PNG and PDF.
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "BrowserFixtures.h"
#include "CDataDlg.h"
#include "CGraphMix.h"
#include "CXDBListCtrl.h"
#include "HistoryTestSupport.h"
#include "SpanDates.h"
#include "relvo7link.h"
#include "settings/ShellTestFixture.h"

namespace relvo7::history::ui {
namespace {

DayDate daysAgo(int n) {
    const QDate d = QDate::currentDate().addDays(-n);
    return {d.day(), d.month(), d.year()};
}

// Days 1, 2 and 4 before today recorded (3 missing), 1 500 samples at 2 s from
// 06:00, iF1 rising through each day, an alarm (bit 3) at 06:10 of each.
class DataDlgSpanTest : public test::ShellTest {
protected:
    void SetUp() override {
        test::ShellTest::SetUp();
        for (int ago : {1, 2, 4}) {
            std::vector<_tagSTRUCT_DATA> samples;
            for (int i = 0; i < 1500; ++i) {
                _tagSTRUCT_DATA d = test::sampleAt(6 * 3600 + 2 * i, 1, i >= 300 && i < 310 ? 1u << 3 : 0);
                d.values[0] = d.values[1] = d.values[2] = 100 + i / 10 + 10 * ago;
                samples.push_back(d);
            }
            test::writeDayFile(folder / dayFileName(daysAgo(ago), 0), daysAgo(ago), samples, dll_nVerDll);
        }
    }
    std::unique_ptr<CDataDlg> dialog() {
        return std::make_unique<CDataDlg>(DataDlgOptions{folder.path(), dll_nVerDll, false, {}});
    }
    static void waitForSpan(CDataDlg& d) {
        QSignalSpy shown(&d, &CDataDlg::spanShownChanged);
        if (d.spanLoading()) ASSERT_TRUE(shown.wait(30000));
        ASSERT_TRUE(d.spanShown());
    }
    static int drawnPixels(const QImage& image) {
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) != 0;
        return drawn;
    }
    test::ScratchFolder folder;
};

TEST_F(DataDlgSpanTest, TheLastSevenDaysAsOneChartWithDatedAlarmsAndASummary) {
    auto d = dialog();
    d->SetQuantity(1, 1); // iF1
    d->control<QComboBox>(1201)->setCurrentIndex(1);
    d->OnSpanChoice(1); // "Ostatnie 7 dni"
    waitForSpan(*d);
    ASSERT_EQ(d->span()->files().size(), 3u);
    EXPECT_EQ(d->span()->days(), 7);
    EXPECT_EQ(d->chart().view().extent(), 7 * 86400.0);
    EXPECT_TRUE(d->chart().caption().startsWith(QStringLiteral("Zakres: ") +
                                                QString::fromStdString(dateText(daysAgo(6)))));
    EXPECT_GT(drawnPixels(d->chart().layers().layer(0)), 50);

    // Each day's alarm, oldest first, with its date.
    auto* history = d->control<CXListCtrl>(1128);
    ASSERT_EQ(history->GetItemCount(), 3);
    EXPECT_EQ(history->GetItemText(0, 2), QString::fromStdString(dateText(daysAgo(4))).left(6) + "06:10:00");
    // Double-click: the view centred on the alarm, the tool kept.
    d->OnHistoryDoubleClick(2);
    const ChartView& v = d->chart().view();
    EXPECT_NEAR(v.ViewStart() + v.span() / 2, 5 * 86400 + 6 * 3600 + 600, 1.0);
    EXPECT_EQ(d->chart().MouseMode(), MouseModeZoom);

    // The cursor reads the sample recorded at its time, on the right day.
    d->chart().SetMouseMode(MouseModeCursor);
    d->chart().view().setView(5 * 86400 + 6 * 3600, 5 * 86400 + 6 * 3600 + 600);
    d->chart().ShowView();
    const int x = v.x(5 * 86400 + 6 * 3600 + 301);
    QTest::mousePress(&d->chart(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 100));
    const auto readout = d->chart().readout();
    ASSERT_EQ(readout.size(), 1u);
    EXPECT_EQ(readout[0].second, QStringLiteral("iF1 12.5")); // sample 150 of the day 1 ago: 100 + 15 + 10

    // Summary: iF1 over the three days, the motor ran through each recording,
    // each day's protection alarm (bit 3) a trip.
    auto* summary = d->control<QTableWidget>(1206);
    ASSERT_EQ(summary->rowCount(), 1);
    EXPECT_EQ(summary->item(0, 1)->text(), QStringLiteral("11.0"));
    EXPECT_EQ(summary->item(0, 2)->text(), QStringLiteral("28.9"));
    EXPECT_EQ(d->control<QLabel>(1207)->text(), QStringLiteral("Rozruchy: 0   Wyłączenia: 3   Czas pracy: 2 h 29 min"));

    // A single day leaves the span: the day chart as before.
    d->OpenRow(0);
    EXPECT_FALSE(d->spanShown());
    EXPECT_EQ(d->chart().view().extent(), 86400.0);
    EXPECT_EQ(d->control<CXListCtrl>(1128)->GetItemCount(), 1);
}

TEST_F(DataDlgSpanTest, SeveralSelectedDaysMakeTheSpanFromTheFirstToTheLast) {
    auto d = dialog();
    auto* files = d->control<CXDBListCtrl>(1129);
    ASSERT_EQ(files->rowCount(), 3);
    files->selectRow(0);
    files->selectionModel()->select(files->model()->index(2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    d->ShowSelectedDays();
    waitForSpan(*d);
    EXPECT_EQ(d->span()->firstDay(), daysAgo(4));
    EXPECT_EQ(d->span()->days(), 4);
}

TEST_F(DataDlgSpanTest, TheChartSavedAsPngAndPdf) {
    auto d = dialog();
    d->SetQuantity(1, 1);
    d->ShowSpan(daysAgo(4), daysAgo(1));
    waitForSpan(*d);
    const QString png = QString::fromStdString(folder / "chart.png");
    EXPECT_EQ(d->SaveChartPicture(png), QString());
    QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), d->chart().width());
    EXPECT_GT(picture.height(), d->chart().height());
    // The channel's colour is in the picture (its line and its legend).
    const QRgb colour = d->chart().channelColor(1);
    int coloured = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) coloured += (picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    EXPECT_GT(coloured, 100);
    const QString pdf = QString::fromStdString(folder / "chart.pdf");
    EXPECT_EQ(d->SaveChartPicture(pdf), QString());
    const auto bytes = test::readBytes(pdf.toStdString());
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");
    // A folder that is not there: the reason, and nothing written.
    EXPECT_FALSE(d->SaveChartPicture(QString::fromStdString(folder / "none/chart.png")).isEmpty());
}

} // namespace
} // namespace relvo7::history::ui
