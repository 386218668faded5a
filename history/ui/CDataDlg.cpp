/*
 * A Qt window for recorded day files. Its left column holds the recorder buttons and interval
 * setting, the list of day files with delete and export, the alarm history and a summary. Its
 * right column holds the chart tools, a CGraphMix chart and five channel rows, each with a
 * quantity combo, Max field, colour swatch, visibility box and marker field. Controls are
 * registered by numeric id in buildControls and wired there. OnInitDialog then loads the recorder
 * settings from the profile and fills the columns and combos. Opening a row loads it into
 * m_loaded, then runs rebuildHistory, recomputeScales, rebuildChart, updateSummary and Redraw in
 * that order; while a span of days is shown (m_spanShown with m_span), those same methods read the
 * span instead. Closing only hides the window, so its state survives to the next showing.
 */
#include "CDataDlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "AlarmHistory.h"
#include "SpanTexts.h"
#include "QuantityChoice.h"
#include "SpanDates.h"
#include "BrowserTexts.h"
#include "CColorRect.h"
#include "CGraphMix.h"
#include "CIconButton.h"
#include "CXDBListCtrl.h"
#include "DatabaseIcons.h"
#include "DayFileExport.h"
#include "ExportProgressRunner.h"
#include "FileDialogs.h"
#include "IconResources.h"
#include "Prompt.h"
#include "Recorder.h"
#include "RecorderButtons.h"
#include "RecorderStart.h"
#include "SharedState.h"
#include "SpreadsheetExport.h"
#include "relvo7link.h"
#include "settings/PasswordGuard.h"
#include "settings/SettingsStore.h"

namespace relvo7::history::ui {

namespace {

// u8 passes the size, so the whole std::string is converted rather than stopping at a NUL; u16
// turns a null pointer into an empty string.
QString t(const char* utf8) { return QString::fromUtf8(utf8); }
QString u8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString u16(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

// Red is read from the low byte, green from the next and blue from the third; the top byte is
// ignored.
QColor fromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
uint32_t toColorRef(const QColor& c) { return rgbColor(uint32_t(c.red()), uint32_t(c.green()), uint32_t(c.blue())); }

// The chart's size: 60 columns of 14 px and 10 rows of 33 px where the
// screen has room; on a smaller screen (1024 x 768) narrower columns and
// lower rows, so the whole window fits without scrolling.
constexpr QSize kChartSize(880, 360);
constexpr int kLeftColumnWidth = 390; // list, span choice and alarm history
// Example: a screen 1920 wide gives 1920 - 390 - 70 = 1460, clamped to 880, then rounded so the
// part past 30 px is a multiple of 60: 30 + 14 * 60 = 870. A 1024 x 768 screen gives 564, which
// rounds to 510, and a height of 300.
QSize chartSizeFor(const QRect& screen) {
    const int width = std::clamp(screen.width() - kLeftColumnWidth - 70, 30 + 60 * 8, kChartSize.width());
    const int height = screen.height() >= 900 ? kChartSize.height() : 300;
    return {30 + (width - 30) / 60 * 60, height};
}
QRect availableScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, 1920 x 1080 is assumed.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}

// Ids of the five channel rows' controls; index k belongs to channel k + 1. reg makes each id its
// widget's object name and its m_controls key.
constexpr int kCombos[5] = {1130, 1131, 1132, 1133, 1134};
constexpr int kMaxFields[5] = {1107, 1108, 1109, 1110, 1111};
constexpr int kSwatches[5] = {1141, 1142, 1143, 1144, 1145};
constexpr int kEnables[5] = {1160, 1161, 1162, 1163, 1164};

// The dividers are copied on the first call only; every later call returns the same static array.
const int32_t* measureDividers() {
    static int32_t d[kDayFileValueCount];
    static bool filled = false;
    if (!filled) {
        for (int i = 0; i < kDayFileValueCount; ++i) d[i] = dll_nMeasureInfo[i].nDivider;
        filled = true;
    }
    return d;
}

} // namespace

// m_list is built from m_options.folder and dataVersion, so m_options must already be set; members
// are initialised in declaration order, not in the order of this list.
CDataDlg::CDataDlg(DataDlgOptions options, QWidget* parent)
    : QDialog(parent), m_options(std::move(options)), m_list(m_options.folder, m_options.dataVersion) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(t(kTitle));
    // OnInitDialog works on the controls, so buildControls must run first.
    buildControls();
    OnInitDialog();
    startToolHooks();
}

// cancelSpanLoad runs before any member is destroyed.
CDataDlg::~CDataDlg() { cancelSpanLoad(); }

void CDataDlg::buildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The whole page sits in a scroll area. OnInitDialog gives the page its design size as its
    // minimum, so a smaller window scrolls instead of squeezing the controls.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    outer->addWidget(m_scroll);
    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("page"));
    m_scroll->setWidget(m_page);

    // Registration lets the wiring below and the other methods reach each control by its id.
    auto reg = [this](int id, QWidget* w) {
        w->setObjectName(QString::number(id));
        m_controls.insert(id, w);
        return w;
    };
    auto iconButton = [&](int id, int icon, const char* tip) {
        auto* b = new CIconButton;
        reg(id, b);
        b->SetIconPaths(databaseIconPath(icon), QSize(32, 32));
        b->SetTooltip(t(tip));
        b->setFixedSize(40, 40);
        return b;
    };
    auto button = [&](int id, const char* text) {
        auto* b = new QPushButton(t(text));
        reg(id, b);
        // With autoDefault off, Enter in the interval or marker fields does not click a push
        // button of the dialog.
        b->setAutoDefault(false);
        return b;
    };

    auto* columns = new QHBoxLayout(m_page);

    // Left: recorder, list of files, alarm history.
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 0);
    auto* recorderRow = new QHBoxLayout;
    recorderRow->addWidget(iconButton(1138, IconRecord, kTipRecord));
    recorderRow->addWidget(iconButton(1001, IconPause, kTipPause));
    recorderRow->addWidget(iconButton(1002, IconStop, kTipStop));
    recorderRow->addSpacing(12);
    auto* settingsBox = new QGridLayout;
    settingsBox->addWidget(new QLabel(t(kIntervalLabel)), 0, 0);
    m_interval = new QLineEdit;
    reg(1015, m_interval);
    // The validator takes zero to ten digits. onIntervalEdited clamps the value, and an interval
    // left empty becomes "1" when editing finishes.
    m_interval->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}")), this));
    m_interval->setMaximumWidth(80);
    settingsBox->addWidget(m_interval, 0, 1);
    settingsBox->addWidget(button(1140, kSave), 0, 2);
    m_autoRecord = new QCheckBox(t(kAutoRecord));
    reg(1146, m_autoRecord);
    settingsBox->addWidget(m_autoRecord, 1, 0, 1, 3);
    recorderRow->addLayout(settingsBox);
    recorderRow->addStretch(1);
    left->addLayout(recorderRow);

    auto* listGroup = new QGroupBox(t(kGroupList));
    auto* listLayout = new QVBoxLayout(listGroup);
    buildSpanControls(listLayout);
    m_files = new CXDBListCtrl;
    reg(1129, m_files);
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection); // several days make a span
    listLayout->addWidget(m_files);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(button(1147, kRefresh));
    listButtons->addWidget(button(1039, kDelete));
    listButtons->addWidget(button(1050, kDeleteAll));
    listButtons->addWidget(button(1169, kExport));
    listLayout->addLayout(listButtons);
    left->addWidget(listGroup, 1);

    auto* historyGroup = new QGroupBox(t(kGroupHistory));
    auto* historyLayout = new QVBoxLayout(historyGroup);
    m_history = new CXListCtrl;
    reg(1128, m_history);
    historyLayout->addWidget(m_history);
    left->addWidget(historyGroup, 1);
    auto* summaryGroup = new QGroupBox(t(kGroupSummary));
    auto* summaryLayout = new QVBoxLayout(summaryGroup);
    summaryLayout->addWidget(buildSummary());
    left->addWidget(summaryGroup, 0);

    // Right: chart buttons, the chart, the channel rows, Zakończ.
    auto* right = new QVBoxLayout;
    columns->addLayout(right, 1);
    auto* chartButtons = new QHBoxLayout;
    chartButtons->addWidget(iconButton(1008, IconCursor, kTipCursor));
    chartButtons->addWidget(iconButton(1003, IconZoom, kTipZoom));
    chartButtons->addWidget(iconButton(1004, IconZoomRectangle, kTipZoomRect));
    chartButtons->addSpacing(12);
    chartButtons->addWidget(iconButton(1005, IconWholeDay, kTipWholeDay));
    chartButtons->addWidget(iconButton(1006, IconPanLeft, kTipPanLeft));
    chartButtons->addWidget(iconButton(1007, IconPanRight, kTipPanRight));
    chartButtons->addStretch(1);
    chartButtons->addWidget(button(1208, kSavePicture));
    chartButtons->addWidget(button(1209, kPrint));
    right->addLayout(chartButtons);
    m_chart = new CGraphMix(chartSizeFor(availableScreen()));
    // The chart goes into m_controls directly, without reg, so it keeps its own object name.
    m_controls.insert(1149, m_chart);
    right->addWidget(m_chart, 0, Qt::AlignLeft);

    auto* rows = new QGridLayout;
    rows->addWidget(new QLabel(t(kLabelChannels)), 0, 0);
    rows->addWidget(new QLabel(t(kLabelMax)), 0, 1);
    rows->addWidget(new QLabel(t(kLabelColour)), 0, 2);
    rows->addWidget(new QLabel(t(kLabelMarker)), 0, 4);
    for (int k = 0; k < 5; ++k) {
        m_combos[k] = new QComboBox;
        reg(kCombos[k], m_combos[k]);
        // On the 510-wide chart of a 1024 x 768 screen this minimum is 510 - 260 = 250 px; on wide
        // screens it stops at 480.
        m_combos[k]->setMinimumWidth(std::min(480, m_chart->width() - 260));
        m_combos[k]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_combos[k]->setMaxVisibleItems(20);
        m_maxFields[k] = new QLineEdit;
        reg(kMaxFields[k], m_maxFields[k]);
        m_maxFields[k]->setReadOnly(true);
        m_maxFields[k]->setMaximumWidth(100);
        m_swatches[k] = new CColorRect;
        reg(kSwatches[k], m_swatches[k]);
        m_swatches[k]->setFixedSize(40, 20);
        // The filter turns a double click on a swatch into a colour choice; see eventFilter.
        m_swatches[k]->installEventFilter(this);
        m_enables[k] = new QCheckBox;
        reg(kEnables[k], m_enables[k]);
        m_markers[k] = new QLineEdit;
        reg(1210 + k, m_markers[k]);
        m_markers[k]->setMaximumWidth(70);
        m_markers[k]->setToolTip(t(kTipMarker));
        m_markers[k]->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,7}([.,]\\d{0,3})?")), this));
        // editingFinished also fires when focus leaves an unchanged field. The modified flag
        // limits updateSummary to real edits and is reset so the next focus change does not run it
        // again.
        connect(m_markers[k], &QLineEdit::editingFinished, this, [this, k] {
            if (m_markers[k]->isModified()) m_markers[k]->setModified(false), updateSummary();
        });
        rows->addWidget(m_combos[k], k + 1, 0);
        rows->addWidget(m_maxFields[k], k + 1, 1);
        rows->addWidget(m_swatches[k], k + 1, 2);
        rows->addWidget(m_enables[k], k + 1, 3);
        rows->addWidget(m_markers[k], k + 1, 4);
    }
    rows->setColumnStretch(0, 1);
    right->addLayout(rows);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(button(1116, kClose));
    right->addLayout(closeRow);
    right->addStretch(1);

    // Wiring.
    auto clicked = [this](int id, auto slot) {
        // Every id given here must name a QAbstractButton; the cast yields null for anything else.
        connect(qobject_cast<QAbstractButton*>(control(id)), &QAbstractButton::clicked, this, slot);
    };
    clicked(1138, &CDataDlg::OnRecord);
    clicked(1001, &CDataDlg::OnPause);
    clicked(1002, &CDataDlg::OnStop);
    clicked(1140, &CDataDlg::OnSave);
    clicked(1147, &CDataDlg::RefreshList);
    clicked(1039, &CDataDlg::DeleteSelected);
    clicked(1050, &CDataDlg::DeleteAll);
    // When a span is shown, all of its day files are exported together; otherwise the one selected
    // row's file is exported.
    clicked(1169, [this] {
        // A span shown: its day files, in one export (what was left out of
        // them is reported at the end of it).
        if (m_spanShown && m_span && !m_span->files().empty()) {
            std::vector<std::string> names;
            for (const SpanFile& f : m_span->files()) names.push_back(f.fileName);
            ExportDayFiles(names);
            return;
        }
        const int row = selectedRow();
        if (row >= 0) {
            const DatabaseRow& r = m_list.rows()[static_cast<size_t>(row)];
            ExportDayFile(u8(m_list.pathOf(r)), u8(r.fileName));
        }
    });
    clicked(1116, [this] { hide(); });
    clicked(1208, &CDataDlg::SaveChartPictureAs);
    clicked(1209, &CDataDlg::PrintChart);
    clicked(1008, [this] { m_chart->SetMouseMode(MouseModeCursor); });
    clicked(1003, [this] { m_chart->SetMouseMode(MouseModeZoom); });
    clicked(1004, [this] { m_chart->SetMouseMode(MouseModeRectangle); });
    // The active mouse tool is the checked one of the three.
    const std::pair<int, int> tools[] = {{1008, MouseModeCursor}, {1003, MouseModeZoom}, {1004, MouseModeRectangle}};
    // The three tools are checkable, and mouseModeChanged sets each one's check by comparing its
    // mode with the chart's new mode.
    for (const auto& [id, mode] : tools) control<CIconButton>(id)->setCheckable(true);
    connect(m_chart, &CGraphMix::mouseModeChanged, this, [this, tools](int mode) {
        for (const auto& [id, toolMode] : tools) control<CIconButton>(id)->setChecked(toolMode == mode);
    });
    // The lines are rebuilt for the new view before Redraw paints them.
    clicked(1005, [this] { m_chart->ShowWholeDay(), rebuildChart(), m_chart->Redraw(); });
    clicked(1006, [this] { m_chart->PanLeft(), rebuildChart(), m_chart->Redraw(); });
    clicked(1007, [this] { m_chart->PanRight(), rebuildChart(), m_chart->Redraw(); });
    connect(m_chart, &CGraphMix::viewChanged, this, [this] { rebuildChart(), m_chart->Redraw(); });
    connect(m_interval, &QLineEdit::textEdited, this, &CDataDlg::onIntervalEdited);
    connect(m_interval, &QLineEdit::editingFinished, this, [this] {
        if (m_interval->text().isEmpty()) m_interval->setText(QStringLiteral("1"));
    });
    // Changing automatic recording only enables Save; nothing is stored until OnSave.
    connect(m_autoRecord, &QCheckBox::clicked, this, [this] { control(1140)->setEnabled(true); });
    for (int k = 0; k < 5; ++k) {
        // activated is emitted for a user's choice only, not for setCurrentIndex. The combo index
        // goes unchanged to SetQuantity for channel k + 1.
        connect(m_combos[k], &QComboBox::activated, this, [this, k](int index) { SetQuantity(k + 1, index); });
        connect(m_enables[k], &QCheckBox::clicked, this, [this, k](bool on) {
            m_chart->SetChannelVisible(k + 1, on);
            m_chart->Redraw();
        });
    }
    connect(m_files, &QTableWidget::itemSelectionChanged, this, &CDataDlg::onListSelection);
    // With several rows selected, a double click shows them as a span; otherwise the clicked row
    // opens alone.
    connect(m_files, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (selectedRows().size() > 1) ShowSelectedDays();
        else OpenRow(row);
    });
    m_files->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_files, &QWidget::customContextMenuRequested, this, &CDataDlg::onListContextMenu);
    connect(m_history, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OnHistoryDoubleClick(row); });
}

void CDataDlg::OnInitDialog() {
    // 1. Design size, for scrolling; the icon.
    m_page->ensurePolished();
    // The layout is activated first so that sizeHint covers every control.
    m_page->layout()->activate();
    m_designSize = m_page->sizeHint();
    m_page->setMinimumSize(m_designSize);
    // The same design size plus 4 px is the starting size that placeOnScreen later fits to the
    // screen.
    resize(m_designSize + QSize(4, 4));
    setWindowIcon(QIcon(icons::path(icons::Program)));

    // 2. Colours.
    applyColours();

    // 3. Icon buttons.
    for (int id : {1138, 1001, 1002, 1008, 1003, 1004, 1005, 1006, 1007}) {
        auto* b = control<CIconButton>(id);
        b->SetBkColor(m_background);
        b->SetButtonCursor(QCursor(Qt::PointingHandCursor));
    }

    // 4. Recorder settings, colours, chart channels, click zoom.
    const QByteArray pdb = LoadProfileBinary(QStringLiteral("pdb"));
    m_settings = decodeRecorderSettings(reinterpret_cast<const uint8_t*>(pdb.constData()), size_t(pdb.size()));
    for (int k = 0; k < 5; ++k) {
        m_swatches[k]->SetColor(fromColorRef(m_settings.channelColor[size_t(k)]));
        m_chart->SetChannelColor(k + 1, m_swatches[k]->GetColor().rgb(), false);
    }
    m_chart->SetChannelScale({}, {});
    m_chart->SetChannelDivisors({1, 1, 1, 1, 1});
    m_chart->SetMouseMode(MouseModeZoom);

    // 5. Interval and automatic recording.
    m_interval->setText(QString::number(m_settings.intervalSeconds));
    // Only the stored value 1 turns automatic recording on.
    m_autoRecord->setChecked(m_settings.autoRecord == 1);
    // Save waits for a change. Delete and Export wait for a selection, which onListSelection
    // checks.
    control(1140)->setEnabled(false);
    control(1039)->setEnabled(false);
    control(1169)->setEnabled(false);

    // 6. Columns and channel rows.
    // The layout's widths, widened where the desktop's font would cut a date or a time.
    const QFontMetrics metrics(m_files->font());
    // A column is at least 70 px (date) or 60 px (time), or the width of a sample text plus 16 px
    // where the font is wider.
    const int dateWidth = std::max(70, metrics.horizontalAdvance(QStringLiteral("00.00.0000")) + 16);
    const int timeWidth = std::max(60, metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 16);
    QFont bold = m_files->font();
    bold.setBold(true); // the running recording's row is drawn bold
    const int nameWidth =
        std::max(130, QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(kRecordingRowName)) + 16);
    m_files->InsertColumn(0, t(kColName), Qt::AlignLeft, nameWidth);
    m_files->InsertColumn(1, t(kColDate), Qt::AlignCenter, dateWidth);
    m_files->InsertColumn(2, t(kColTime), Qt::AlignCenter, std::max(70, timeWidth));
    m_history->InsertColumn(0, t(kColName), Qt::AlignLeft, 230);
    m_history->InsertColumn(1, t(kColCode), Qt::AlignCenter, 40);
    m_history->InsertColumn(2, t(kColTime), Qt::AlignCenter, timeWidth);
    m_files->setMinimumWidth(130 + dateWidth + std::max(70, timeWidth) + 24);
    m_history->setMinimumWidth(230 + 40 + timeWidth + 24);
    for (int k = 0; k < 5; ++k) {
        // Item 0 is the "no quantity" entry, so item q + 1 is measure q; quantities() subtracts
        // the 1 again.
        m_combos[k]->addItem(t(kNoQuantityText));
        for (int q = 0; q < kDayFileValueCount; ++q) {
            const _tagSTRUCT_MEASURE_INFO& m = dll_nMeasureInfo[q];
            m_combos[k]->addItem(u8(quantityChoiceText(m)));
        }
        m_combos[k]->setCurrentIndex(0);
        m_enables[k]->setChecked(true);
    }

    // 7. Recorder buttons and the list.
    updateRecorderButtons();
    RefreshList();
}

void CDataDlg::applyColours() {
    const SettingsRecord& s = Settings();
    // Style 1 takes the colours stored in the settings; any other style takes the application
    // palette's colours.
    if (s.bGraphicStyle == 1) {
        m_background = fromColorRef(s.clrBackground);
        m_text = fromColorRef(s.clrText);
    } else {
        m_background = QApplication::palette().color(QPalette::Button);
        m_text = QApplication::palette().color(QPalette::WindowText);
    }
    QPalette p = palette();
    p.setColor(QPalette::Window, m_background);
    p.setColor(QPalette::WindowText, m_text);
    setPalette(p);
    setAutoFillBackground(true);
    // The page is the scroll area's widget and paints its own background, so it needs the same
    // palette and fill.
    m_page->setPalette(p);
    m_page->setAutoFillBackground(true);
}

void CDataDlg::AttachRecorder(Recorder* recorder) {
    m_recorder = recorder;
    // A newly attached recorder starts with the dialog's current settings.
    if (m_recorder) m_recorder->applySettings(m_settings);
    updateRecorderButtons();
}

// A window already shown is only brought forward, with no password asked. Otherwise the password
// is checked, and an attached recorder whose thread is not running is started. If that start
// fails, the window still opens and the result reports it.
CDataDlg::OpenResult CDataDlg::OpenFromPanel(Prompt& prompt) {
    if (isVisible()) {
        showNormal();
        raise();
        activateWindow();
        return OpenResult::Shown;
    }
    if (!PasswordGuard(PasswordScopeDatabase)) return OpenResult::Refused;
    OpenResult result = OpenResult::Shown;
    if (m_recorder && RecordingThreadRunning.load() == 0 && !relvo7::startRecorder(*m_recorder, prompt))
        result = OpenResult::ShownRecorderImpossible;
    updateRecorderButtons();
    RefreshList(); // today's recording and files finished meanwhile
    placeOnScreen();
    show();
    return result;
}

void CDataDlg::ExportDayFile(const QString& path, const QString& fileName) {
    exportFiles(QFileInfo(path).absolutePath().toStdString(), {fileName.toStdString()});
}

void CDataDlg::ExportDayFiles(const std::vector<std::string>& names) { exportFiles(m_options.folder, names); }

// The save folder is remembered between exports: first the options' folder, then Documents, and
// after any export that produced a file, that file's folder.
void CDataDlg::exportFiles(const std::string& folder, const std::vector<std::string>& names) {
    // The save dialog opens where the last export went, at first in Documents.
    if (m_exportFolder.isEmpty()) m_exportFolder = m_options.exportFolder;
    if (m_exportFolder.isEmpty()) m_exportFolder = UserDocumentsFolder();
    SpreadsheetExport::Setup setup;
    setup.databaseFolder = folder;
    setup.saveFolder = m_exportFolder.toStdString();
    setup.dataVersion = m_options.dataVersion;
    setup.columns = measureExportColumns();
    ExportProgressRunner runner(this);
    setup.runner = &runner;
    setup.openFile = [this](const std::string& p) { m_openFile(QString::fromStdString(p)); };
    SpreadsheetExport exporter(std::move(setup));
    // One name takes the single-file Export; any other count takes the multi-file one.
    const ExportOutcome outcome = names.size() == 1 ? exporter.Export(names[0]) : exporter.Export(names);
    if (!outcome.output.empty()) m_exportFolder = QFileInfo(QString::fromStdString(outcome.output)).absolutePath();
}

void CDataDlg::placeOnScreen() {
    // The first showing: the whole window on the screen, title bar included.
    if (m_placed) return;
    m_placed = true;
    const QRect screen = availableScreen();
    const QSize frame(24, 40); // title bar and borders the window manager adds
    // Example: a 1304 x 904 window on an available 1024 x 768 is cut to 1000 x 728. It is then
    // placed at the screen's left and top, since (1024 - 1000 - 24) / 2 and (768 - 728 - 40) / 2
    // are both 0.
    const QSize size = (m_designSize + QSize(4, 4)).boundedTo(screen.size() - frame);
    resize(size);
    move(screen.left() + std::max(0, (screen.width() - size.width() - frame.width()) / 2),
         screen.top() + std::max(0, (screen.height() - size.height() - frame.height()) / 2));
}

void CDataDlg::updateRecorderButtons() {
    RecorderButtons b;
    // Without a running recorder thread, b keeps its default-constructed flags.
    if (m_recorder && RecordingThreadRunning.load() == 1) b = recorderButtons(m_recorder->RecordingFlags.load());
    control(1138)->setEnabled(b.record);
    control(1001)->setEnabled(b.pause);
    control(1002)->setEnabled(b.stop);
}

void CDataDlg::OnRecord() {
    if (!m_recorder) return;
    m_recorder->record();
    updateRecorderButtons();
    // The recording's file appears in the list once the recorder has made it.
    QTimer::singleShot(1500, this, [this] {
        if (m_recorder && m_recorder->TempFileOpen.load() == 1) RefreshList();
    });
}

void CDataDlg::OnPause() {
    if (!m_recorder) return;
    m_recorder->togglePause();
    updateRecorderButtons();
}

void CDataDlg::OnStop() {
    if (!m_recorder) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_recorder->stop(); // until the day file is finished
    QApplication::restoreOverrideCursor();
    updateRecorderButtons();
    // Both are taken before RefreshList, which may reload the recording, so the same view can be
    // restored on the finished file.
    const bool showedRecording = m_loaded.fileName() == kTempDayFileName;
    const ChartView view = m_chart->view();
    RefreshList();
    if (!showedRecording) return;
    // The recording shown is a finished day now: the chart shows that file,
    // under its name, at the same view (no longer "in progress").
    const auto& rows = m_list.rows();
    const std::string day = dateText(m_loaded.date());
    const std::string firstTime =
        m_loaded.samples().empty() ? std::string("00:00:00") : sampleTimeText(m_loaded.samples().front().time);
    // The finished day is found by its date and the time of the recording's first sample; a
    // recording without samples looks for "00:00:00".
    for (size_t row = 0; row < rows.size(); ++row)
        if (!rows[row].recording && rows[row].date == day && rows[row].time == firstTime) {
            OpenRow(static_cast<int>(row));
            m_chart->view().setView(view.ViewStart(), view.ViewEnd());
            m_chart->ShowView();
            rebuildChart();
            m_chart->Redraw();
            return;
        }
    clearShownDay(); // the recording's file is gone and no finished day took its place
}

void CDataDlg::onIntervalEdited() {
    const QString text = m_interval->text();
    if (!text.isEmpty()) {
        const QString clamped = QString::number(clampInterval(text.toULongLong()));
        // The text is rewritten only when clamping changed it, so ordinary typing keeps the cursor
        // where it is.
        if (clamped != text) m_interval->setText(clamped);
    }
    control(1140)->setEnabled(true);
}

void CDataDlg::OnSave() {
    // Save is disabled first and enabled again only when writing the profile fails. The settings
    // are applied only after a successful write, or at once when saveToProfile is off.
    control(1140)->setEnabled(false);
    RecorderSettings s = m_settings;
    for (int k = 0; k < 5; ++k) s.channelColor[size_t(k)] = toColorRef(m_swatches[k]->GetColor());
    s.intervalSeconds = clampInterval(m_interval->text().toULongLong());
    // The field shows the clamped value that was stored.
    m_interval->setText(QString::number(s.intervalSeconds));
    s.autoRecord = m_autoRecord->isChecked() ? 1 : 0;
    const auto bytes = encodeRecorderSettings(s);
    if (m_options.saveToProfile &&
        !SaveProfileBinary(QStringLiteral("pdb"),
                           QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())))) {
        prompt().ask({t(kCaptionError), t(kSaveFailed), PromptIcon::Warning, PromptOk, PromptOk});
        control(1140)->setEnabled(true);
        return;
    }
    m_settings = s;
    if (m_recorder) m_recorder->applySettings(s); // the next wait uses the new interval
}

void CDataDlg::RecordingFileStarted() {
    // If the chart was showing the recording, it moves on to the new recording row after the
    // refresh.
    const bool showedRecording = m_loaded.fileName() == kTempDayFileName;
    RefreshList();
    if (!showedRecording) return;
    const auto& rows = m_list.rows();
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row].recording) {
            OpenRow(static_cast<int>(row));
            return;
        }
}

void CDataDlg::RefreshList() {
    const bool recordingRuns = m_recorder && m_recorder->TempFileOpen.load() == 1;
    m_list.refresh(prompt(), recordingRuns);
    showListRows();
    // Today's recording, when open, takes in what was written since.
    if (!m_spanShown && m_loaded.fileName() == kTempDayFileName && m_loaded.loadNew()) {
        rebuildHistory();
        recomputeScales();
        rebuildChart();
        updateSummary();
        m_chart->Redraw();
    }
}

void CDataDlg::showListRows() {
    m_files->DeleteAllItems();
    int i = 0;
    for (const DatabaseRow& r : m_list.rows()) {
        m_files->InsertItem(i, u8(r.name), r.itemData);
        m_files->SetItemText(i, 1, u8(r.date));
        m_files->SetItemText(i, 2, u8(r.time));
        if (r.recording) {
            // All three cells of the recording row are drawn bold.
            QFont bold = m_files->font();
            bold.setBold(true);
            for (int c = 0; c < 3; ++c)
                if (QTableWidgetItem* item = m_files->item(i, c)) item->setFont(bold);
        }
        ++i;
    }
    // Rebuilding the list drops the selection, so the buttons that depend on it are checked again.
    onListSelection();
}

std::vector<int> CDataDlg::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : m_files->selectionModel()->selectedRows())
        if (i.row() < static_cast<int>(m_list.rows().size())) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int CDataDlg::selectedRow() const {
    const QList<QTableWidgetItem*> items = m_files->selectedItems();
    if (items.isEmpty()) return -1;
    // This is the row of the first selected item, which need not be the lowest selected row; -1
    // when nothing valid is selected.
    const int row = items.first()->row();
    return row < static_cast<int>(m_list.rows().size()) ? row : -1;
}

void CDataDlg::onListSelection() {
    const int row = selectedRow();
    // Export stays available while a span is shown even without a selected row.
    control(1169)->setEnabled(row >= 0 || m_spanShown);
    control(1039)->setEnabled(row >= 0 && DatabaseList::canDelete(m_list.rows()[size_t(row)]));
}

void CDataDlg::onListContextMenu(const QPoint& at) {
    QTableWidgetItem* item = m_files->itemAt(at);
    // The menu opens only on a selected item. Delete acts through selectedRow, while Export uses
    // the clicked row.
    if (!item || !item->isSelected()) return;
    const int row = item->row();
    QMenu menu(this);
    QAction* refresh = menu.addAction(t(kRefresh));
    QAction* remove = menu.addAction(t(kDelete));
    remove->setEnabled(DatabaseList::canDelete(m_list.rows()[size_t(row)]));
    menu.addSeparator();
    QAction* exportRow = menu.addAction(t(kExportMenu));
    QAction* chosen = menu.exec(m_files->viewport()->mapToGlobal(at));
    if (chosen == refresh) {
        RefreshList();
    } else if (chosen == remove) {
        DeleteSelected();
    } else if (chosen == exportRow) {
        const DatabaseRow& r = m_list.rows()[size_t(row)];
        ExportDayFile(u8(m_list.pathOf(r)), u8(r.fileName));
    }
}

void CDataDlg::DeleteSelected() {
    const int row = selectedRow();
    if (row < 0) return;
    // The list is redrawn only after a successful delete, but the shown day is checked either way.
    if (m_list.deleteRow(prompt(), row)) showListRows();
    clearIfShownFileGone();
}

void CDataDlg::DeleteAll() {
    m_list.deleteAll(prompt());
    showListRows();
    clearIfShownFileGone();
}

void CDataDlg::clearIfShownFileGone() {
    // A deleted day is not shown on as if it were still there.
    if (m_loaded.loaded() && !QFileInfo::exists(u8(m_loaded.path()))) clearShownDay();
}

void CDataDlg::clearShownDay() {
    // The span is left first, and the readout is given no samples while the chart's series and
    // caption are cleared with the day.
    leaveSpan();
    m_loaded.clear();
    m_chart->SetReadoutSamples(nullptr, {});
    m_chart->ClearSeries();
    m_chart->SetCaption(QString());
    m_history->DeleteAllItems();
    for (QLineEdit* field : m_maxFields) field->clear();
    showSummary(SpanSummary{}, quantities());
    setWindowTitle(t(kTitle));
    m_chart->Redraw();
}

void CDataDlg::OpenRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_list.rows().size())) return;
    // The row is copied, so r stays valid whatever happens to m_list during the open.
    const DatabaseRow r = m_list.rows()[size_t(row)];
    leaveSpan(); // a single day: the day chart as it always was
    m_pendingSpan.reset();
    setWindowTitle(t(kTitle));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const OpenOutcome outcome = m_loaded.open(prompt(), m_list.pathOf(r), r.fileName, m_options.dataVersion);
    QApplication::restoreOverrideCursor();
    if (outcome != OpenOutcome::Loaded) {
        clearShownDay(); // nothing of the day shown before stays under the failed one's name
        return;
    }
    // The day opens at the span that holds its samples.
    if (!m_loaded.samples().empty())
        m_chart->ShowSpan(sampleSecond(m_loaded.samples().front()), sampleSecond(m_loaded.samples().back()));
    rebuildHistory();
    recomputeScales();
    rebuildChart();
    // The recording row is captioned with its list name, finished days with their file name.
    m_chart->SetCaption(t(kCaptionPrefix) + u8(r.recording ? r.name : r.fileName));
    updateSummary();
    m_chart->Redraw();
}

void CDataDlg::rebuildHistory() {
    m_history->DeleteAllItems();
    m_historySeconds.clear();
    int i = 0;
    if (m_spanShown && m_span) {
        // Every alarm of the span, with its date.
        for (const SpanAlarm& a : m_span->alarms()) {
            const _tagSTRUCT_ERR_INFO& e = dll_nErrInfo[a.bit];
            m_history->InsertItem(i, u16(e.pszText), a.bit);
            m_history->SetItemText(i, 1, u16(e.pszCode));
            // The time column shows the first six characters of the date text followed by the
            // time. m_historySeconds stays parallel to the rows for OnHistoryDoubleClick.
            m_history->SetItemText(i, 2, u8(dateText(a.date)).left(6) + u8(a.time));
            m_historySeconds.push_back(a.second);
            ++i;
        }
        m_history->resizeColumnToContents(2);
        return;
    }
    // For a single day, no seconds are kept; a double click parses the row's time text instead.
    for (const AlarmOnset& a : alarmOnsets(m_loaded.samples())) {
        const _tagSTRUCT_ERR_INFO& e = dll_nErrInfo[a.bit];
        m_history->InsertItem(i, u16(e.pszText), a.bit);
        m_history->SetItemText(i, 1, u16(e.pszCode));
        m_history->SetItemText(i, 2, u8(a.time));
        ++i;
    }
}

ChannelQuantities CDataDlg::quantities() const {
    ChannelQuantities q;
    // Combo index 0 is the "no quantity" entry, so it maps to -1.
    for (int k = 0; k < 5; ++k) q[size_t(k)] = m_combos[k]->currentIndex() - 1; // "Nie" = -1
    return q;
}

void CDataDlg::recomputeScales() {
    // Scales and divisors are reset before the early returns, so the chart never keeps the
    // previous day's scaling.
    m_chart->SetChannelScale({}, {});
    m_chart->SetChannelDivisors({1, 1, 1, 1, 1});
    if (m_spanShown && m_span) {
        if (m_span->samples() == 0) return;
        m_scales = m_span->scales(measureDividers());
    } else {
        if (m_loaded.samples().empty()) return; // the Max fields keep their values
        m_scales = m_loaded.lines().scales(quantities(), measureDividers());
    }
    if (m_scales.maxFields)
        for (int k = 0; k < 5; ++k) m_maxFields[k]->setText(QString::number(double((*m_scales.maxFields)[size_t(k)]), 'g', 7));
    m_chart->SetChannelScale(m_scales.maxima, m_scales.minima);
    m_chart->SetChannelDivisors(m_scales.divisors);
}

void CDataDlg::updateReadoutSource() {
    std::array<ReadoutQuantity, 5> readout;
    const ChannelQuantities q = quantities();
    for (size_t k = 0; k < 5; ++k) {
        // Channels without a valid quantity keep a default-constructed readout.
        if (q[k] < 0 || q[k] >= kDayFileValueCount) continue;
        const _tagSTRUCT_MEASURE_INFO& m = dll_nMeasureInfo[q[k]];
        readout[k] = {q[k], u16(m.pszCode).toStdString(), m.nDivider};
    }
    if (m_spanShown && m_span) {
        // The lambda holds its own shared_ptr, so the span outlives any replacement of m_span for
        // as long as the chart keeps the callback.
        std::shared_ptr<const LoadedSpan> span = m_span;
        m_chart->SetReadoutSource([span](double t) { return span->sampleAt(t); }, readout);
        return;
    }
    m_chart->SetReadoutSamples(m_loaded.loaded() ? &m_loaded.samples() : nullptr, readout);
}

void CDataDlg::rebuildChart() {
    updateReadoutSource();
    if (m_spanShown && m_span) {
        for (int k = 0; k < 5; ++k) m_chart->SetChannelColor(k + 1, m_swatches[k]->GetColor().rgb(), false);
        m_chart->RebuildLines(m_spanLines, m_span->quantities()); // the channels read, until a new reading ends
        return;
    }
    if (m_loaded.samples().empty()) {
        m_chart->ClearSeries();
        return;
    }
    for (int k = 0; k < 5; ++k) m_chart->SetChannelColor(k + 1, m_swatches[k]->GetColor().rgb(), false);
    m_chart->RebuildLines(m_loaded.lines(), quantities());
}

void CDataDlg::SetQuantity(int channel, int comboIndex) {
    if (channel < 1 || channel > 5) return;
    QComboBox* box = m_combos[channel - 1];
    if (box->currentIndex() != comboIndex) box->setCurrentIndex(comboIndex);
    m_enables[channel - 1]->setChecked(true);
    m_chart->SetChannelVisible(channel, true);
    // While a span is shown or still loading, only updateSummary runs; the span lines are not
    // rebuilt here.
    if (m_spanShown || m_spanLoader.joinable()) {
        updateSummary(); // the span is read again with the new channel
        return;
    }
    updateSummary();
    recomputeScales();
    rebuildChart();
    m_chart->Redraw();
}

void CDataDlg::OnHistoryDoubleClick(int row) {
    if (row < 0 || row >= m_history->GetItemCount()) return;
    if (m_spanShown) {
        if (row >= static_cast<int>(m_historySeconds.size())) return;
        m_chart->CenterOnSecond(m_historySeconds[size_t(row)]); // the mouse tool stays
        rebuildChart();
        m_chart->Redraw();
        return;
    }
    // A time text that does not parse leaves the chart as it is.
    const std::optional<TimeOfDay> time = parseHistoryTime(m_history->GetItemText(row, 2).toStdString());
    if (!time) return;
    m_chart->CenterOn(time->hour, time->minute, time->second); // the mouse tool stays
    rebuildChart();
    m_chart->Redraw();
}

void CDataDlg::onSwatchDoubleClick(int channel) {
    CColorRect* swatch = m_swatches[channel - 1];
    // A cancelled colour dialog keeps the old colour, yet the chart is still repainted and Save is
    // enabled.
    if (const auto chosen = fileDialogs().chooseColor(toColorRef(swatch->GetColor())))
        swatch->SetColor(fromColorRef(*chosen));
    m_chart->SetChannelColor(channel, swatch->GetColor().rgb(), false);
    control(1140)->setEnabled(true);
    rebuildChart();
    m_chart->Redraw();
}

bool CDataDlg::eventFilter(QObject* watched, QEvent* event) {
    // A double click on a swatch is consumed; every other event goes on to QDialog.
    if (event->type() == QEvent::MouseButtonDblClick)
        for (int k = 0; k < 5; ++k)
            if (watched == m_swatches[k]) {
                onSwatchDoubleClick(k + 1);
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

void CDataDlg::closeEvent(QCloseEvent* event) {
    // Closing hides: the data, the selection and the chart stay for the next showing.
    event->ignore();
    hide();
}

void CDataDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The call is queued, so the steps are computed after the scroll bars' ranges have followed
    // the new size.
    QMetaObject::invokeMethod(this, &CDataDlg::updateScrollSteps, Qt::QueuedConnection);
}

void CDataDlg::updateScrollSteps() {
    // A line or page step moves a tenth of the hidden part.
    for (QScrollBar* bar : {m_scroll->horizontalScrollBar(), m_scroll->verticalScrollBar()}) {
        // Example: a bar whose maximum is 450 gets steps of 45 px; a maximum under 10 still gets
        // 1.
        const int step = std::max(1, bar->maximum() / 10);
        bar->setSingleStep(step);
        bar->setPageStep(step);
    }
}

} // namespace relvo7::history::ui
