// The database dialog offscreen, against day files the real recorder wrote:
// the list with today's recording, opening a day into the chart and the
// history, following the recording, deleting the shown file, the interval
// rule, channel show/hide without redrawing, hiding on close (the export: test_data_dlg_export).
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QApplication>

#include "BrowserFixtures.h"
#include "BrowserTexts.h"
#include "CDataDlg.h"
#include "CGraphMix.h"
#include "CXDBListCtrl.h"
#include "HistoryTestSupport.h"
#include "Recorder.h"
#include "RecorderClock.h"
#include "SharedState.h"
#include "relvo7link.h"
#include "settings/ShellTestFixture.h"

namespace relvo7::history::ui {
namespace {

class DataDlgTest : public test::ShellTest {
protected:
    void SetUp() override {
        test::ShellTest::SetUp();
        clearMeasurements();
        PanelConnected.store(1);
        MeasurementsComplete.store(1); // a polling cycle that has read every block
    }
    void TearDown() override {
        recorder.reset();
        clearMeasurements();
        PanelConnected.store(0);
        MeasurementsComplete.store(0);
        test::ShellTest::TearDown();
    }

    // The real recorder on a fast clock at 10 Dec 2026 `hour`:00:00, recording.
    void startRecording(int hour) {
        clock = std::make_unique<FastRecorderClock>(LocalTime{2026, 12, 10, hour, 0, 0}, 1000.0);
        RecorderConfig c;
        c.folder = folder.path();
        c.dataVersion = dll_nVerDll;
        c.clock = clock.get();
        c.onRecordWritten = [this](uint64_t n) { written.store(n); };
        recorder = std::make_unique<Recorder>(c);
        recorder->launch();
        ASSERT_TRUE(test::eventually([] { return RecordingThreadRunning.load() == 1; }));
        recorder->record();
    }
    void waitForRecords(uint64_t n) {
        ASSERT_TRUE(test::eventually([&] { return written.load() >= n; }));
    }
    std::unique_ptr<CDataDlg> dialog() {
        auto d = std::make_unique<CDataDlg>(DataDlgOptions{folder.path(), dll_nVerDll, false, {}});
        d->AttachRecorder(recorder.get());
        return d;
    }

    test::ScratchFolder folder;
    std::unique_ptr<FastRecorderClock> clock;
    std::unique_ptr<Recorder> recorder;
    std::atomic<uint64_t> written{0};
};

TEST_F(DataDlgTest, OpensARecordedDayIntoTheChartAndTheHistory) {
    MeasurementBlock[0].store(245); // 24.5 A
    MeasurementBlock[2].store(300);
    AlarmMask.store(1u << 3);
    startRecording(8);
    waitForRecords(20);
    recorder->stop();
    ASSERT_EQ(folder.names(), (std::vector<std::string>{"10122026.db"}));

    auto d = dialog();
    ASSERT_EQ(d->list().rows().size(), 1u);
    auto* files = d->control<CXDBListCtrl>(1129);
    EXPECT_EQ(files->GetItemText(0, 0), QStringLiteral("10122026.db"));
    EXPECT_EQ(files->GetItemText(0, 1), QStringLiteral("10.12.2026"));
    EXPECT_EQ(files->GetItemText(0, 2), QStringLiteral("08:00:00"));

    d->OpenRow(0);
    ASSERT_GE(d->loaded().samples().size(), 20u);
    auto* history = d->control<CXListCtrl>(1128);
    ASSERT_EQ(history->GetItemCount(), 1); // active throughout: listed once
    EXPECT_EQ(history->GetItemText(0, 0), QString::fromUtf16(dll_nErrInfo[3].pszText));
    EXPECT_EQ(history->GetItemText(0, 2), QStringLiteral("08:00:00"));

    // Phases 1 and 3 share the larger maximum; the Max fields show their own.
    d->SetQuantity(1, 1);
    d->SetQuantity(2, 3);
    EXPECT_EQ(d->control<QLineEdit>(1107)->text(), QStringLiteral("24.5"));
    EXPECT_EQ(d->control<QLineEdit>(1108)->text(), QStringLiteral("30"));
    const QImage layer = d->chart().layers().layer(0);
    int drawn = 0;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x) drawn += qAlpha(layer.pixel(x, y)) != 0;
    EXPECT_GT(drawn, 0);

    // Double click on the history row centres the chart on the alarm; the
    // magnifier stays the tool, so a click then zooms in round it.
    for (int i = 0; i < 20; ++i) d->chart().ZoomInAt(500);
    d->OnHistoryDoubleClick(0);
    EXPECT_EQ(d->chart().MouseMode(), MouseModeZoom);
    EXPECT_NEAR(d->chart().view().ViewStart() + d->chart().view().span() / 2, 8 * 3600, 1.0);
    // With the cursor as the tool, the cursor stands on the moment.
    d->chart().SetMouseMode(MouseModeCursor);
    d->chart().ShowWholeDay();
    d->OnHistoryDoubleClick(0);
    EXPECT_EQ(d->chart().MouseMode(), MouseModeCursor);
    const ChartView& v = d->chart().view();
    EXPECT_NEAR(v.cursorTime(d->chart().cursorPoint().x), 8 * 3600, v.SecondsPerColumn() / v.geometry().columnWidth + 1);
}

TEST_F(DataDlgTest, TodaysRecordingIsListedOpenedAndFollowed) {
    startRecording(14);
    waitForRecords(5);
    auto d = dialog();
    d->RefreshList(); // as "Odśwież" and the database button do
    ASSERT_EQ(d->list().rows().size(), 1u);
    EXPECT_TRUE(d->list().rows()[0].recording);
    EXPECT_EQ(d->control<CXDBListCtrl>(1129)->GetItemText(0, 0), QString::fromUtf8(kRecordingRowName));
    // Delete is not offered for the recording.
    d->control<CXDBListCtrl>(1129)->selectRow(0);
    EXPECT_FALSE(d->control(1039)->isEnabled());
    EXPECT_TRUE(d->control(1169)->isEnabled());

    d->OpenRow(0);
    const size_t first = d->loaded().samples().size();
    EXPECT_GE(first, 5u);
    const uint64_t target = written.load() + 10;
    waitForRecords(target);
    d->RefreshList();
    EXPECT_GT(d->loaded().samples().size(), first);
    EXPECT_TRUE(prompt.shown().isEmpty());

    // Stop finishes the file; the list shows it as a day file, and the chart
    // shows that file under its own name, no longer "in progress".
    const size_t beforeStop = d->loaded().samples().size();
    d->OnStop();
    ASSERT_EQ(d->list().rows().size(), 1u);
    EXPECT_FALSE(d->list().rows()[0].recording);
    EXPECT_EQ(d->loaded().fileName(), d->list().rows()[0].fileName);
    EXPECT_GE(d->loaded().samples().size(), beforeStop);
    EXPECT_FALSE(d->chart().caption().contains(QStringLiteral("w toku"))) << d->chart().caption().toStdString();
    EXPECT_TRUE(d->control(1138)->isEnabled());
    EXPECT_FALSE(d->control(1002)->isEnabled());
}

// Nothing of a day is shown once the day is gone: chart, history, caption, Max fields.
void expectNothingShown(CDataDlg& d) {
    EXPECT_FALSE(d.loaded().loaded());
    EXPECT_EQ(d.control<CXListCtrl>(1128)->GetItemCount(), 0);
    EXPECT_TRUE(d.control<QLineEdit>(1107)->text().isEmpty());
    EXPECT_TRUE(d.chart().readout().empty());
    const QImage layer = d.chart().layers().layer(0);
    int drawn = 0;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x) drawn += qAlpha(layer.pixel(x, y)) != 0;
    EXPECT_EQ(drawn, 0);
}

TEST_F(DataDlgTest, DeletingTheShownFileOrAFailedOpeningClearsWhatWasShown) {
    const auto day = test::wanderingDay(60);
    test::writeDayFile(folder / "09122026.db", {9, 12, 2026}, day);
    test::writeDayFile(folder / "10122026.db", {10, 12, 2026}, day);
    auto d = dialog();
    ASSERT_EQ(d->list().rows().size(), 2u); // 10 December first
    auto showRow = [&](int row) {
        d->OpenRow(row);
        d->SetQuantity(1, 1);
        ASSERT_EQ(d->control<CXListCtrl>(1128)->GetItemCount(), 0); // no alarms in this day
        ASSERT_FALSE(d->control<QLineEdit>(1107)->text().isEmpty());
    };

    // "Usuń" on the day shown.
    showRow(0);
    d->control<CXDBListCtrl>(1129)->selectRow(0);
    prompt.addAnswer(PromptYes);
    d->DeleteSelected();
    EXPECT_EQ(folder.names(), std::vector<std::string>{"09122026.db"});
    expectNothingShown(*d);

    // A file spoilt after it was listed: its opening fails, the day shown before goes.
    showRow(0);
    test::writeDayFile(folder / "08122026.db", {8, 12, 2026}, day);
    d->RefreshList();
    ASSERT_EQ(d->list().rows().size(), 2u);
    test::writeBytes(folder / "08122026.db", std::vector<uint8_t>(20, 0x5a));
    prompt.clear();
    d->OpenRow(1);
    ASSERT_EQ(prompt.shown().size(), 1); // "... jest uszkodzony."
    expectNothingShown(*d);

    // "Usuń wszystkie" with a day shown.
    showRow(0);
    prompt.addAnswer(PromptYes);
    d->DeleteAll();
    expectNothingShown(*d);
}

TEST_F(DataDlgTest, CursorReadsTheRecordedSampleAtItsTimeWhateverItsHeight) {
    // 00:23:00 to 00:24:00, one sample a second: iF1 0.0 throughout, iS1 41.2,
    // tOP not counting (65535) until 00:23:30, then counting down from 90.
    std::vector<_tagSTRUCT_DATA> samples;
    for (int t = 23 * 60; t <= 24 * 60; ++t) {
        _tagSTRUCT_DATA s = test::sampleAt(t);
        s.values[4] = 412;
        s.values[29] = t < 23 * 60 + 30 ? 65535 : 90 - (t - 23 * 60 - 30);
        samples.push_back(s);
    }
    test::writeDayFile(folder / "10122026.db", {10, 12, 2026}, samples);
    auto d = dialog();
    d->show();
    d->OpenRow(0);
    // Opened at the span that holds the samples (five minutes round this minute), not the whole day.
    EXPECT_LE(d->chart().view().span(), kOpenSpanFloorSeconds);
    EXPECT_LE(d->chart().view().ViewStart(), 23 * 60);
    EXPECT_GE(d->chart().view().ViewEnd(), 24 * 60);
    d->SetQuantity(1, 1);  // iF1
    d->SetQuantity(2, 5);  // iS1
    d->SetQuantity(3, 30); // tOP
    CGraphMix& chart = d->chart();
    chart.SetMouseMode(MouseModeCursor);
    const ChartView& v = chart.view();
    auto xAt = [&](int second) {
        for (int x = v.geometry().plotLeft; x < v.geometry().plotRight; ++x)
            if (v.cursorTime(x) >= second) return x;
        return -1;
    };
    auto readAt = [&](int x, int y) {
        QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        QStringList texts;
        for (const auto& [k, text] : chart.readout()) texts << text;
        return texts;
    };
    const int x = xAt(23 * 60 + 13);
    const QStringList low = readAt(x, 300), high = readAt(x, 40);
    EXPECT_EQ(low, (QStringList{QStringLiteral("iF1 0.0"), QStringLiteral("iS1 41.2"), QStringLiteral("tOP Nie")}));
    EXPECT_EQ(high, low) << "the height of the cursor changes nothing";
    const QStringList counting = readAt(xAt(23 * 60 + 40), 200);
    ASSERT_EQ(counting.size(), 3);
    EXPECT_EQ(counting[2], QStringLiteral("tOP 80"));
    // Before the recording began: no values.
    ASSERT_LT(v.cursorTime(v.geometry().plotLeft + 1), 23 * 60);
    EXPECT_TRUE(readAt(v.geometry().plotLeft + 1, 200).isEmpty());
}

TEST_F(DataDlgTest, TheActiveMouseToolIsTheCheckedButton) {
    auto d = dialog();
    auto checked = [&] {
        QList<int> ids;
        for (int id : {1008, 1003, 1004})
            if (d->control<QAbstractButton>(id)->isChecked()) ids << id;
        return ids;
    };
    EXPECT_EQ(checked(), QList<int>{1003}); // click zoom at the start
    d->control<QAbstractButton>(1008)->click();
    EXPECT_EQ(checked(), QList<int>{1008});
    EXPECT_EQ(d->chart().MouseMode(), MouseModeCursor);
    d->control<QAbstractButton>(1008)->click(); // pressed again: stays the tool
    EXPECT_EQ(checked(), QList<int>{1008});
    d->control<QAbstractButton>(1004)->click();
    EXPECT_EQ(checked(), QList<int>{1004});
    // Centring on an alarm keeps the tool the user chose.
    d->chart().CenterOn(8, 0, 0);
    EXPECT_EQ(checked(), QList<int>{1004});
}

TEST_F(DataDlgTest, AtMidnightTheListRollsOverAndTheShownRecordingIsTheNewDays) {
    // Recording from 10 December 23:59:58 on a clock the test moves.
    ManualRecorderClock manual(LocalTime{2026, 12, 10, 23, 59, 58});
    RecorderConfig c;
    c.folder = folder.path();
    c.dataVersion = dll_nVerDll;
    c.clock = &manual;
    std::atomic<int> files{0}; // files whose first record is written
    c.onRecordWritten = [&](uint64_t n) {
        written.store(n);
        if (n == 1) ++files;
    };
    recorder = std::make_unique<Recorder>(c);
    recorder->launch();
    ASSERT_TRUE(test::eventually([] { return RecordingThreadRunning.load() == 1; }));
    recorder->record();
    waitForRecords(1);
    auto d = dialog();
    d->RefreshList();
    ASSERT_EQ(d->list().rows().size(), 1u);
    d->OpenRow(0); // "Bieżący zapis" of 10 December
    ASSERT_TRUE(d->loaded().loaded());

    // The recorder finishes the day and begins the next.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(test::eventually([&] { return manual.inStep(); }));
        manual.advance(std::chrono::milliseconds(1000));
    }
    ASSERT_TRUE(test::eventually([&] {
        const auto names = folder.names();
        return std::find(names.begin(), names.end(), "10122026.db") != names.end() && files.load() == 2;
    }));
    d->RecordingFileStarted(); // as the panel passes on the new file's first record
    ASSERT_EQ(d->list().rows().size(), 2u);
    EXPECT_TRUE(d->list().rows()[0].recording);
    EXPECT_EQ(d->list().rows()[0].date, "11.12.2026");
    EXPECT_EQ(d->list().rows()[1].fileName, "10122026.db");
    ASSERT_FALSE(d->loaded().samples().empty());
    EXPECT_EQ(d->loaded().fileName(), kTempDayFileName);
    EXPECT_EQ(d->loaded().samples().front().time.wHour, 0) << "the new day's recording";
    EXPECT_TRUE(prompt.shown().isEmpty());
    recorder.reset(); // before the clock it waits on
}

TEST_F(DataDlgTest, IntervalIsKeptWithinOneSecondAndADay) {
    auto d = dialog();
    auto* interval = d->control<QLineEdit>(1015);
    EXPECT_EQ(interval->text(), QStringLiteral("1"));
    EXPECT_FALSE(d->control(1140)->isEnabled());
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {{"0", "1"}, {"90000", "86400"}, {"600", "600"}};
    for (const Case& c : cases) {
        interval->clear();
        QTest::keyClicks(interval, QString::fromLatin1(c.typed));
        EXPECT_EQ(interval->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    EXPECT_TRUE(d->control(1140)->isEnabled());
    d->OnSave();
    EXPECT_FALSE(d->control(1140)->isEnabled());
}

TEST_F(DataDlgTest, ShowingChannelsAndMovingTheCursorOnlyCompose) {
    MeasurementBlock[0].store(100);
    startRecording(10);
    waitForRecords(5);
    recorder->stop();
    auto d = dialog();
    d->show();
    d->OpenRow(0);
    d->SetQuantity(1, 1);
    CGraphMix& chart = d->chart();
    chart.SetMouseMode(MouseModeCursor);
    const int grids = chart.gridDraws(), lines = chart.lineBuilds();
    d->control<QCheckBox>(1160)->click();
    EXPECT_FALSE(chart.channelVisible(1));
    QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
    QTest::mouseMove(&chart, QPoint(320, 120));
    QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(320, 120));
    chart.repaint();
    EXPECT_EQ(chart.cursorPoint(), (ChartPoint{320, 120})); // follows the held button
    EXPECT_EQ(chart.gridDraws(), grids);
    EXPECT_EQ(chart.lineBuilds(), lines);

    // A click in zoom mode changes the view: grid and lines are drawn again.
    chart.SetMouseMode(MouseModeZoom);
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
    EXPECT_LT(chart.view().span(), 86400);
    EXPECT_GT(chart.gridDraws(), grids);
    EXPECT_GT(chart.lineBuilds(), lines);
}

void turnWheel(QWidget* w, QPoint at, int delta, Qt::KeyboardModifiers keys);

TEST_F(DataDlgTest, OnlyTheLayersOfChangedChannelsAreDrawnAgain) {
    test::writeDayFile(folder / "10122026.db", {10, 12, 2026}, test::wanderingDay(60));
    auto d = dialog();
    d->show();
    d->OpenRow(0);
    CGraphMix& chart = d->chart();
    d->SetQuantity(1, 1);  // iF1
    d->SetQuantity(2, 21); // a quantity of no group, negative values
    auto draws = [&] {
        std::array<int, 5> n{};
        for (int k = 1; k <= 5; ++k) n[size_t(k - 1)] = chart.layerDraws(k);
        return n;
    };
    auto more = [](std::array<int, 5> before, std::initializer_list<int> channels) {
        for (const int k : channels) ++before[size_t(k - 1)];
        return before;
    };
    // Another quantity on channel 3 draws channel 3 only.
    std::array<int, 5> before = draws();
    d->SetQuantity(3, 21);
    EXPECT_EQ(draws(), more(before, {3}));
    // A colour: that channel only.
    before = draws();
    dialogs.addColorAnswer(0x00030201);
    QTest::mouseDClick(d->control(1142), Qt::LeftButton); // channel 2's swatch
    EXPECT_EQ(draws(), more(before, {2}));
    // A view change: every channel with a line, not the empty ones.
    before = draws();
    turnWheel(&chart, QPoint(400, 100), 120, Qt::ControlModifier); // zoom in
    EXPECT_LT(chart.view().span(), 86400);
    EXPECT_EQ(draws(), more(before, {1, 2, 3}));
}

// Sends a wheel turn at `at` over the chart.
void turnWheel(QWidget* w, QPoint at, int delta, Qt::KeyboardModifiers keys) {
    QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton, keys,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

TEST_F(DataDlgTest, RectangleZoomWheelPanAndCtrlWheelZoom) {
    auto d = dialog();
    d->show();
    CGraphMix& chart = d->chart();
    const ChartGeometry& g = chart.view().geometry();
    chart.SetMouseMode(MouseModeRectangle);
    // Drag from column 10 to column 20 (four hours of the whole day).
    const int x1 = g.plotLeft + 10 * g.columnWidth, x2 = g.plotLeft + 20 * g.columnWidth;
    QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(x1, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(x1 + 1, 60), QPointF(chart.mapToGlobal(QPoint(x1 + 1, 60))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &move);
    QMouseEvent move2(QEvent::MouseMove, QPointF(x2, 200), QPointF(chart.mapToGlobal(QPoint(x2, 200))),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &move2);
    // The rectangle starts where the button went down, not where the mouse first moved.
    EXPECT_EQ(chart.zoomRectangle(), QRect(QPoint(x1, 50), QPoint(x2, 200)));
    const QImage withRectangle = chart.composed();
    int edge = 0; // the rectangle's dotted left edge
    for (int y = 51; y < 200; ++y) edge += withRectangle.pixel(x1, y) == qRgb(0, 0, 0);
    EXPECT_GT(edge, 30);
    QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(x2, 200));
    EXPECT_TRUE(chart.zoomRectangle().isEmpty());
    EXPECT_NEAR(chart.view().ViewStart(), 4 * 3600, 1440 / g.columnWidth + 1);
    EXPECT_NEAR(chart.view().ViewEnd(), 8 * 3600, 1440 / g.columnWidth + 1);

    const double start = chart.view().ViewStart(), span = chart.view().span();
    turnWheel(&chart, QPoint(300, 100), -120, Qt::NoModifier); // down: later
    EXPECT_DOUBLE_EQ(chart.view().ViewStart(), start + chart.view().SecondsPerColumn());
    turnWheel(&chart, QPoint(300, 100), 120, Qt::NoModifier);  // up: back
    EXPECT_DOUBLE_EQ(chart.view().ViewStart(), start);
    turnWheel(&chart, QPoint(300, 100), 120, Qt::ControlModifier);
    EXPECT_NEAR(chart.view().span(), span / 1.3, 1e-6);
    turnWheel(&chart, QPoint(300, 100), 120, Qt::ShiftModifier); // other keys: nothing
    EXPECT_NEAR(chart.view().span(), span / 1.3, 1e-6);
    // The right button zooms out again.
    QTest::mouseClick(&chart, Qt::RightButton, Qt::NoModifier, QPoint(300, 100));
    EXPECT_NEAR(chart.view().span(), span, 1.0);
}

TEST_F(DataDlgTest, SmallWindowScrollsByATenthOfTheHiddenPart) {
    auto d = dialog();
    d->show();
    d->resize(600, 400);
    auto* area = d->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->verticalScrollBar()->maximum() > 0; }, 5000));
    QApplication::processEvents();
    const int hidden = area->verticalScrollBar()->maximum();
    EXPECT_EQ(hidden, d->designSize().height() - area->viewport()->height());
    EXPECT_EQ(area->verticalScrollBar()->singleStep(), hidden / 10);
    EXPECT_EQ(area->horizontalScrollBar()->pageStep(), area->horizontalScrollBar()->maximum() / 10);
}

TEST_F(DataDlgTest, CloseHides) {
    auto d = dialog();
    d->show();
    d->close();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->control<QComboBox>(1130)->count(), 50);
    EXPECT_EQ(d->control<QComboBox>(1130)->itemText(1),
              QString::fromUtf8("Wartość skuteczna prądu fazowego F1, iF1, A"));
    // A quantity without a code: no empty part between the commas.
    EXPECT_EQ(d->control<QComboBox>(1130)->itemText(34), QString::fromUtf8("Grzanie, %"));
}

} // namespace
} // namespace relvo7::history::ui
