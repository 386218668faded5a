// CDataDlg over a span of days: the span chooser beside the list, the span
// loaded off the window thread (busy cursor, files counted in the status
// line, a newer choice cancels the running one), and the summary table.
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <set>

#include "BrowserTexts.h"
#include "CDataDlg.h"
#include "CGraphMix.h"
#include "CXDBListCtrl.h"
#include "CXListCtrl.h"
#include "Recorder.h"
#include "SpanDates.h"
#include "SpanTexts.h"
#include "SummaryText.h"
#include "relvo7link.h"

namespace relvo7::history::ui {

namespace {
QString t(const char* utf8) { return QString::fromUtf8(utf8); }
QString u8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// A null pointer gives an empty string.
QString u16(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }
// DayDate is filled as day, month, year.
DayDate dayOf(const QDate& d) { return {d.day(), d.month(), d.year()}; }
QDate qdateOf(const DayDate& d) { return QDate(d.year, d.month, d.day); }

} // namespace

// Builds the chooser row, the from/to date row and the status label; the progress timer polls
// counters that the loader thread writes.
void CDataDlg::buildSpanControls(QVBoxLayout* listLayout) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(t(kSpanLabel)));
    m_spanChoice = new QComboBox;
    m_spanChoice->setObjectName(QStringLiteral("1201"));
    m_controls.insert(1201, m_spanChoice);
    // OnSpanChoice and ShowSelectedDays test this index order: 0 one day, 1 week, 2 month, 3
    // from-to.
    m_spanChoice->addItems({t(kSpanOneDay), t(kSpanWeek), t(kSpanMonth), t(kSpanFromTo)});
    row->addWidget(m_spanChoice, 1);
    auto* show = new QPushButton(t(kSpanShow));
    show->setObjectName(QStringLiteral("1204"));
    m_controls.insert(1204, show);
    show->setAutoDefault(false);
    show->setToolTip(t(kSpanTipShow));
    row->addWidget(show);
    listLayout->addLayout(row);
    auto* dates = new QHBoxLayout;
    auto dateEdit = [&](int id) {
        auto* e = new QDateEdit(QDate::currentDate());
        e->setObjectName(QString::number(id));
        m_controls.insert(id, e);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // The dates are editable only when the from-to entry is chosen.
        e->setEnabled(false);
        return e;
    };
    dates->addWidget(new QLabel(t(kSpanFrom)));
    m_from = dateEdit(1202);
    // From defaults to six days back, so with To on today the range holds seven days.
    m_from->setDate(QDate::currentDate().addDays(-6));
    dates->addWidget(m_from, 1);
    dates->addWidget(new QLabel(t(kSpanTo)));
    m_to = dateEdit(1203);
    dates->addWidget(m_to, 1);
    listLayout->addLayout(dates);
    m_spanStatus = new QLabel;
    m_spanStatus->setObjectName(QStringLiteral("1205"));
    m_controls.insert(1205, m_spanStatus);
    m_spanStatus->setWordWrap(true);
    listLayout->addWidget(m_spanStatus);

    // activated fires for user choices only, not for index changes made in code.
    connect(m_spanChoice, &QComboBox::activated, this, &CDataDlg::OnSpanChoice);
    connect(show, &QPushButton::clicked, this, &CDataDlg::ShowSelectedDays);
    m_spanProgress = new QTimer(this);
    m_spanProgress->setInterval(100);
    connect(m_spanProgress, &QTimer::timeout, this, [this] {
        // Every 100 ms the status shows the done and total counts written by the loader thread.
        m_spanStatus->setText(t(kSpanLoading).arg(m_spanDone.load()).arg(m_spanTotal.load()));
    });
}

QWidget* CDataDlg::buildSummary() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_summary = new QTableWidget(0, 5);
    m_summary->setObjectName(QStringLiteral("1206"));
    m_controls.insert(1206, m_summary);
    m_summary->setHorizontalHeaderLabels(
        {t(kSummaryChannel), t(kSummaryMin), t(kSummaryMax), t(kSummaryMean), t(kSummaryAbove)});
    m_summary->verticalHeader()->hide();
    m_summary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_summary->setSelectionMode(QAbstractItemView::NoSelection);
    m_summary->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The header, five 20-pixel rows and a small margin, so all five channels fit without
    // scrolling.
    m_summary->setFixedHeight(m_summary->horizontalHeader()->sizeHint().height() + 5 * 20 + 4);
    m_summary->verticalHeader()->setDefaultSectionSize(20);
    layout->addWidget(m_summary);
    m_motorSummary = new QLabel;
    m_motorSummary->setObjectName(QStringLiteral("1207"));
    m_controls.insert(1207, m_motorSummary);
    layout->addWidget(m_motorSummary);
    return box;
}

void CDataDlg::OnSpanChoice(int index) {
    // Only from-to enables the date edits; one day and from-to load nothing here and wait for
    // ShowSelectedDays.
    const bool fromTo = index == 3;
    m_from->setEnabled(fromTo);
    m_to->setEnabled(fromTo);
    const QDate today = QDate::currentDate();
    // Week covers today and six days back, month today and 29 days back: 7 and 30 days.
    if (index == 1) ShowSpan(dayOf(today.addDays(-6)), dayOf(today));
    else if (index == 2) ShowSpan(dayOf(today.addDays(-29)), dayOf(today));
}

void CDataDlg::ShowSelectedDays() {
    const int choice = m_spanChoice->currentIndex();
    if (choice == 3) {
        QDate from = m_from->date(), to = m_to->date();
        // A reversed range is swapped rather than rejected.
        if (to < from) std::swap(from, to);
        ShowSpan(dayOf(from), dayOf(to));
        return;
    }
    if (choice != 0) {
        // Week and month are recomputed from today.
        OnSpanChoice(choice);
        return;
    }
    // The days selected in the list: from the earliest to the latest.
    std::optional<DayDate> first, last;
    for (int row : selectedRows()) {
        const std::optional<DayDate> d = parseDate(m_list.rows()[size_t(row)].date);
        // Rows whose date cannot be parsed are skipped; with none selected or none parsed, nothing
        // is shown.
        if (!d) continue;
        if (!first || earlier(*d, *first)) first = d;
        if (!last || earlier(*last, *d)) last = d;
    }
    if (first) ShowSpan(*first, *last);
}

void CDataDlg::ShowSpan(const DayDate& first, const DayDate& last) {
    // Any running load is cancelled and joined first, so at most one loader thread exists.
    cancelSpanLoad();
    const bool recordingRuns = m_recorder && m_recorder->TempFileOpen.load() == 1;
    std::vector<SpanFile> files = spanFiles(m_options.folder, m_options.dataVersion, first, last, recordingRuns);
    // Remembered so updateSummary can load the same range again after markers or channels change.
    m_pendingSpan = {first, last};
    LoadedSpan::Options o;
    o.dataVersion = m_options.dataVersion;
    o.quantities = quantities();
    // Quantities and markers are read here on the window thread; the thread receives its own copy
    // of the options.
    o.upperMarkers = markerValues();
    o.cancel = &m_spanCancel;
    // Runs on the loader thread and only stores into the counters the timer reads.
    o.progress = [this](int done, int total) {
        m_spanDone = done;
        m_spanTotal = total;
    };
    // Reset before the thread starts, so the new load does not see the previous cancel.
    m_spanCancel = false;
    m_spanDone = 0;
    m_spanTotal = static_cast<int>(files.size());
    // The busy cursor is undone by exactly one restore, in cancelSpanLoad or spanLoaded, whichever
    // joins the thread.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_spanProgress->start();
    // Both ends count: the same day gives 1, and a Monday to a Sunday gives 7.
    const int days = daysBetween(first, last) + 1;
    m_spanLoader = std::thread([this, files = std::move(files), first, days, o] {
        auto span = std::make_shared<LoadedSpan>();
        const bool complete = span->load(files, first, days, o);
        // The result is posted to the dialog's thread; the span is shared so the queued lambda can
        // carry it.
        QMetaObject::invokeMethod(this, [this, span, complete] { spanLoaded(span, complete); }, Qt::QueuedConnection);
    });
}

void CDataDlg::cancelSpanLoad() {
    // With no thread there is nothing to stop, and the cursor is not restored.
    if (!m_spanLoader.joinable()) return;
    m_spanCancel = true;
    // join waits until the load returns. A result it already posted still arrives, and spanLoaded
    // drops it because the thread is no longer joinable.
    m_spanLoader.join();
    m_spanProgress->stop();
    QApplication::restoreOverrideCursor();
}

void CDataDlg::spanLoaded(std::shared_ptr<LoadedSpan> span, bool complete) {
    // A cancelled load was replaced by another (or the dialog moved on): nothing to show.
    if (!complete || !m_spanLoader.joinable()) return;
    // The worker has posted its result, so this join waits only for its return; afterwards
    // cancelSpanLoad will not restore the cursor a second time.
    m_spanLoader.join();
    m_spanProgress->stop();
    QApplication::restoreOverrideCursor();
    // The same first day and length as the shown span means only a channel or marker changed, so
    // the current zoom is kept.
    const bool wasSpan = m_spanShown && m_span && m_span->firstDay() == span->firstDay() && m_span->days() == span->days();
    m_span = std::move(span);
    m_spanShown = true;
    m_loaded.clear();
    // m_spanLines gets a raw pointer while m_span owns the span; leaveSpan resets both.
    m_spanLines.reset(m_span.get());
    control(1169)->setEnabled(!m_span->files().empty()); // "Eksportuj do Excel" exports the span
    const ChartView before = m_chart->view();
    // setSpan comes first, so the setView range refers to the new span.
    m_chart->view().setSpan(m_span->days(), m_span->firstDay());
    if (wasSpan) m_chart->view().setView(before.ViewStart(), before.ViewEnd()); // a channel changed: the view stays
    else m_chart->view().ShowWholeDay();
    m_chart->ShowView();
    QString status = m_span->files().empty()
                         ? t(kSpanNoFiles)
                         : t(kSpanStatus).arg(m_span->days()).arg(m_span->files().size()).arg(m_span->samples());
    if (!m_span->unreadable().empty()) {
        QStringList names;
        for (const std::string& n : m_span->unreadable()) names << u8(n);
        status += QLatin1Char('\n') + t(kSpanSkipped).arg(names.join(QStringLiteral(", ")));
    }
    m_spanStatus->setText(status);
    setWindowTitle(t(kTitle));
    m_chart->SetCaption(spanCaption());
    // recomputeScales runs before rebuildChart; showSummary also sets m_summaryNotes, which
    // pictureContent reads.
    rebuildHistory();
    recomputeScales();
    rebuildChart();
    showSummary(m_span->summary(), m_span->quantities());
    m_chart->Redraw();
    emit spanShownChanged();
}

QString CDataDlg::spanCaption() const {
    if (!m_span) return {};
    // The last day is the first plus days minus one: a span starting on the 1st with 7 days ends
    // on the 7th.
    return t(kSpanCaption).arg(u8(dateText(m_span->firstDay())),
                               u8(dateText(addDays(m_span->firstDay(), m_span->days() - 1))));
}

void CDataDlg::leaveSpan() {
    // Cancelled even when no span is shown yet, since a first load may still be running.
    cancelSpanLoad();
    if (!m_spanShown) return;
    m_spanShown = false;
    // The lines drop their pointer before the span it points into is released.
    m_spanLines.reset(nullptr);
    m_span.reset();
    m_chart->view().setSingleDay();
    m_chart->ShowView();
    m_spanStatus->clear();
}

std::array<std::optional<int32_t>, 5> CDataDlg::markerValues() const {
    std::array<std::optional<int32_t>, 5> markers{};
    const ChannelQuantities q = quantities();
    for (size_t k = 0; k < 5; ++k) {
        bool ok = false;
        // A comma is accepted as the decimal point. The value is scaled by the quantity's divider
        // and rounded: "12,5" with divider 10 gives 125.
        const double v = m_markers[k]->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        // Unparseable text or a channel without a valid quantity leaves that marker empty.
        if (!ok || q[k] < 0 || q[k] >= kDayFileValueCount) continue;
        markers[k] = static_cast<int32_t>(std::lround(v * dll_nMeasureInfo[q[k]].nDivider));
    }
    return markers;
}

void CDataDlg::updateSummary() {
    // A span reads its files again (the marker or a channel changed); a day
    // is summarised from its file at once.
    if (m_spanShown || m_spanLoader.joinable()) {
        // While a load runs or a span is shown, the pending range is loaded again; with no pending
        // range nothing happens.
        if (m_pendingSpan) ShowSpan(m_pendingSpan->first, m_pendingSpan->second);
        return;
    }
    if (!m_loaded.loaded()) {
        // With no day loaded, the summary is empty apart from the current channel names.
        showSummary(SpanSummary{}, quantities());
        return;
    }
    LoadedSpan day;
    LoadedSpan::Options o;
    o.dataVersion = m_options.dataVersion;
    o.quantities = quantities();
    o.upperMarkers = markerValues();
    // One thread, as this load runs on the window thread and blocks it until the file has been
    // read.
    o.threads = 1;
    SpanFile file{m_loaded.path(), m_loaded.fileName(), m_loaded.date(), 0};
    // The loaded day is summarised as a span of one, starting at its own date.
    day.load({file}, m_loaded.date(), 1, o);
    showSummary(day.summary(), o.quantities);
}

void CDataDlg::showSummary(const SpanSummary& s, const ChannelQuantities& q) {
    // Rows are rebuilt from empty, and only channels with a valid quantity get a row. Row numbers
    // can therefore differ from channel numbers, while the cells still read channels[k].
    m_summary->setRowCount(0);
    for (size_t k = 0; k < 5; ++k) {
        if (q[k] < 0 || q[k] >= kDayFileValueCount) continue;
        const _tagSTRUCT_MEASURE_INFO& m = dll_nMeasureInfo[q[k]];
        const ChannelSummary& c = s.channels[k];
        const int row = m_summary->rowCount();
        m_summary->insertRow(row);
        auto cell = [&](int column, const QString& text) {
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            m_summary->setItem(row, column, item);
        };
        // The code, then the unit in brackets when the unit text is non-empty.
        cell(0, u16(m.pszCode) + (m.pszUnit && *m.pszUnit ? QStringLiteral(" [%1]").arg(u16(m.pszUnit)) : QString()));
        // Min, max and mean stay blank when the channel had no samples.
        cell(1, c.any ? u8(displayValue(c.min, m.nDivider)) : QString());
        cell(2, c.any ? u8(displayValue(c.max, m.nDivider)) : QString());
        cell(3, c.any ? u8(displayValue(c.mean, m.nDivider)) : QString());
        // The time above the marker is shown only for channels whose marker field has text.
        cell(4, !m_markers[k]->text().isEmpty() ? u8(durationText(c.secondsAbove)) : QString());
    }
    m_motorSummary->setText(u8(motorNote(s.motor)));
    // Kept for pictureContent, which adds these notes to the chart picture.
    m_summaryNotes = summaryNotes(s, q, markerSet());
}

std::array<bool, 5> CDataDlg::markerSet() const {
    std::array<bool, 5> set{};
    // Any text counts as set, even text that markerValues cannot parse.
    for (size_t k = 0; k < 5; ++k) set[k] = !m_markers[k]->text().isEmpty();
    return set;
}

} // namespace relvo7::history::ui
