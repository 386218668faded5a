// A developer hook of the database dialog, switched on by environment
// variables (never by the operator), for the picture in docs/:
//   RELVO7_DATABASE_SCREENSHOT=<file.png>  after RELVO7_DATABASE_SCREENSHOT_DELAY_MS
//   (default 3000) show the dialog, open the newest finished day file with
//   three channels (iF1, iS1, tOP), zoom to about half an hour around the
//   alarm of row RELVO7_DATABASE_SCREENSHOT_ALARM (default 0) of the history,
//   and save the window's picture. The panel's own hook ends the program.
//   RELVO7_DATABASE_SCREENSHOT_LATER=<file.png>,<ms>  save another picture that
//   much later (after a tool such as xdotool has used the mouse on the window).
#include <QComboBox>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "CDataDlg.h"
#include "CGraphMix.h"
#include "CXListCtrl.h"

namespace relvo7::history::ui {

void CDataDlg::startToolHooks() {
    const QString shot = qEnvironmentVariable("RELVO7_DATABASE_SCREENSHOT");
    if (shot.isEmpty()) return;
    bool ok = false;
    int delay = qEnvironmentVariableIntValue("RELVO7_DATABASE_SCREENSHOT_DELAY_MS", &ok);
    if (!ok) delay = 3000;
    const int alarm = qEnvironmentVariableIntValue("RELVO7_DATABASE_SCREENSHOT_ALARM");
    QTimer::singleShot(delay, this, [this, shot, alarm] {
        updateRecorderButtons(); // as the panel's button leaves them
        placeOnScreen();
        show();
        RefreshList();
        for (int row = 0; row < static_cast<int>(m_list.rows().size()); ++row)
            if (!m_list.rows()[size_t(row)].recording) {
                OpenRow(row);
                break;
            }
        SetQuantity(1, 1);  // iF1
        SetQuantity(2, 5);  // iS1
        SetQuantity(3, 30); // tOP
        for (int i = 0; i < 15; ++i) m_chart->ZoomInAt(m_chart->width() / 2);
        OnHistoryDoubleClick(alarm);
        if (m_history->GetItemCount() > alarm) {
            m_history->selectRow(alarm);
            m_history->scrollToItem(m_history->item(alarm, 0));
        }
        QTimer::singleShot(500, this, [this, shot] {
            const bool saved = grab().save(shot);
            std::fprintf(stderr, "database screenshot %s: %s\n", saved ? "saved" : "NOT saved", qPrintable(shot));
        });
        const QStringList later = qEnvironmentVariable("RELVO7_DATABASE_SCREENSHOT_LATER").split(QLatin1Char(','));
        if (later.size() == 2)
            QTimer::singleShot(later[1].toInt(), this, [this, file = later[0]] {
                const bool saved = grab().save(file);
                std::fprintf(stderr, "database screenshot %s: %s\n", saved ? "saved" : "NOT saved", qPrintable(file));
            });
    });
}

} // namespace relvo7::history::ui
