#pragma once
// CDataDlg, "Baza danych RELVO-7": the measurement history. Created hidden
// with the panel and kept until the program ends; the panel's database button
// (1117) shows it. It drives the recorder (Record 1138, Pause 1001, Stop 1002,
// interval 1015, automatic start 1146, Save 1140), lists the day files (1129)
// with the running recording on top, opens one into the chart (1149) with up
// to five channels, their Max fields and colours, and lists the alarm history
// of the opened day (1128). The decisions are in the headless history files;
// this window shows them and forwards what the operator does.
#include <QDesktopServices>
#include <QDialog>
#include <QUrl>
#include <functional>
#include <QHash>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "ChannelScales.h"
#include "DatabaseList.h"
#include "ChartPicture.h"
#include "LoadedDay.h"
#include "LoadedSpan.h"
#include "SpanLines.h"
#include "RecorderSettings.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QTableWidget;
class QTimer;
class QVBoxLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class CColorRect;
class CIconButton;
class CXDBListCtrl;
class CXListCtrl;

namespace relvo7 {
class Prompt;
class Recorder;
} // namespace relvo7

namespace relvo7::history::ui {

class CGraphMix;

struct DataDlgOptions {
    std::string folder;       // the database folder ("relvo_db")
    uint32_t dataVersion = 0; // dll_nVerDll
    bool saveToProfile = true; // Save writes "pdb" (the demo run keeps it in memory)
    QString exportFolder;      // where the first export's save dialog opens (empty: Documents)
};

class CDataDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDataDlg(DataDlgOptions options, QWidget* parent = nullptr);
    ~CDataDlg() override;

    // The recorder whose RecordingFlags the buttons set (none: recording impossible).
    void AttachRecorder(Recorder* recorder);

    enum class OpenResult { Shown, Refused, ShownRecorderImpossible };
    // The panel's database button: restore when visible; otherwise ask the
    // password of the database scope, start the recorder when it does not run
    // (ShownRecorderImpossible: the operator gave up, the button is to be
    // disabled), set the recorder buttons and show.
    OpenResult OpenFromPanel(Prompt& prompt);

    // The export of one day file ("Eksportuj do Excel" and the context menu's
    // "Prześlij dane do Excel"): the one place the spreadsheet export plugs in.
    void ExportDayFile(const QString& path, const QString& fileName);
    // A span's day files (names in the database folder) in one export.
    void ExportDayFiles(const std::vector<std::string>& names);
    // How a written workbook is opened on the operator's Yes (the desktop's
    // handler; tests record the path instead).
    void SetFileOpener(std::function<void(const QString&)> open) { m_openFile = std::move(open); }

    // Commands, as the buttons and lists call them (tests call them too).
    void RefreshList();
    void OpenRow(int row);
    void DeleteSelected();
    void DeleteAll();
    void OnRecord();
    void OnPause();
    void OnStop();
    void OnSave();
    void SetQuantity(int channel, int comboIndex); // channel 1..5, 0 = "Nie"
    void OnHistoryDoubleClick(int row);

    // A span of days (the span chooser beside the list, or several days
    // selected in the list and "Pokaż"): read off the window thread, then the
    // chart, alarm history, scales and summary show it as one time axis.
    // Opening a single day leaves the span.
    void ShowSpan(const DayDate& first, const DayDate& last);
    void ShowSelectedDays();
    void OnSpanChoice(int index);
    bool spanLoading() const { return m_spanLoader.joinable(); }
    bool spanShown() const { return m_spanShown; }
    const LoadedSpan* span() const { return m_span.get(); }
    // The chart as a picture: "" when written to `path` (.png or .pdf), else why not.
    QString SaveChartPicture(const QString& path);
    void SaveChartPictureAs();
    void PrintChart();
    // The recorder has begun a new file (after midnight, or after Stop and
    // Record): the list takes in the finished day and the new recording, and
    // a chart that showed the running recording shows the new one.
    void RecordingFileStarted();

    // Controls by identifier, for tests.
    QWidget* control(int id) const { return m_controls.value(id, nullptr); }
    template <class T> T* control(int id) const { return qobject_cast<T*>(control(id)); }
    CGraphMix& chart() { return *m_chart; }
    const LoadedDay& loaded() const { return m_loaded; }
    const DatabaseList& list() const { return m_list; }
    ChannelQuantities quantities() const;
    QSize designSize() const { return m_designSize; }

signals:
    void spanShownChanged();

public slots:
    void accept() override {} // Enter does nothing
    void reject() override {} // Escape does nothing

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void OnInitDialog();
    void applyColours();
    void updateRecorderButtons();
    void showListRows();
    void onListSelection();
    void onListContextMenu(const QPoint& at);
    void onIntervalEdited();
    void onSwatchDoubleClick(int channel);
    void recomputeScales();
    void rebuildChart();
    void rebuildHistory();
    // Nothing shown: no samples, chart, history, caption or Max values (after
    // a failed opening, and when the file shown has been deleted).
    void clearShownDay();
    void clearIfShownFileGone();
    void updateReadoutSource();
    int selectedRow() const;
    void updateScrollSteps();
    void placeOnScreen();
    void startToolHooks(); // DataDlgToolHooks.cpp
    void exportFiles(const std::string& folder, const std::vector<std::string>& names);
    std::vector<int> selectedRows() const;
    // DataDlgSpan.cpp
    void buildSpanControls(QVBoxLayout* listLayout);
    QWidget* buildSummary();
    void spanLoaded(std::shared_ptr<LoadedSpan> span, bool complete);
    void cancelSpanLoad();
    void leaveSpan();
    QString spanCaption() const;
    std::array<std::optional<int32_t>, 5> markerValues() const;
    void updateSummary();
    void showSummary(const SpanSummary& summary, const ChannelQuantities& quantities);
    std::array<bool, 5> markerSet() const;
    // DataDlgPicture.cpp
    ChartPictureContent pictureContent() const;

    DataDlgOptions m_options;
    Recorder* m_recorder = nullptr;
    QHash<int, QWidget*> m_controls;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_page = nullptr;
    QSize m_designSize;
    bool m_placed = false;
    CGraphMix* m_chart = nullptr;
    CXDBListCtrl* m_files = nullptr;
    CXListCtrl* m_history = nullptr;
    std::array<QComboBox*, 5> m_combos{};
    std::array<QLineEdit*, 5> m_maxFields{};
    std::array<CColorRect*, 5> m_swatches{};
    std::array<QCheckBox*, 5> m_enables{};
    std::array<QLineEdit*, 5> m_markers{};
    QComboBox* m_spanChoice = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLabel* m_spanStatus = nullptr;
    QTimer* m_spanProgress = nullptr;
    QTableWidget* m_summary = nullptr;
    QLabel* m_motorSummary = nullptr;
    QLineEdit* m_interval = nullptr;
    QCheckBox* m_autoRecord = nullptr;

    DatabaseList m_list;
    LoadedDay m_loaded;
    // The span shown (m_spanShown), its lines, and the one being read.
    std::shared_ptr<LoadedSpan> m_span;
    SpanLines m_spanLines;
    bool m_spanShown = false;
    std::optional<std::pair<DayDate, DayDate>> m_pendingSpan;
    std::thread m_spanLoader;
    std::atomic<bool> m_spanCancel{false};
    std::atomic<int> m_spanDone{0}, m_spanTotal{0};
    std::vector<int> m_historySeconds; // span second of each alarm row
    std::vector<std::string> m_summaryNotes; // the summary shown, as pictures carry it
    ChannelScales m_scales;
    RecorderSettings m_settings;
    QColor m_background, m_text;
    QString m_exportFolder; // where the last export went
    std::function<void(const QString&)> m_openFile = [](const QString& p) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(p));
    };
};

} // namespace relvo7::history::ui
