#include "DemoRun.h"

#include "CCPL_RELVO7Dlg.h"
#include "CDataDlg.h"
#include "DemoSession.h"
#include "PowerChoices.h"
#include "Prompt.h"
#include "RecorderSettings.h"
#include "settings/SettingsStore.h"

namespace relvo7::panel::ui {

int RunDemoPanel() {
    DemoSession demo;
    if (!demo.ok()) {
        prompt().error(QStringLiteral("Nie można uruchomić symulatora RELVO-7 na adresie 127.0.0.1."));
        return 1;
    }
    prepareDemoSettings(Settings(), demo.port());
    // The demo's own (temporary) profile: three different powers to watch,
    // automatic recording every second into the demo's database.
    savePowerChoices({0, 1, 2});
    RecorderSettings recording;
    recording.autoRecord = 1;
    recording.intervalSeconds = 1;
    const auto pdb = encodeRecorderSettings(recording);
    SaveProfileBinary(QStringLiteral("pdb"), QByteArray(reinterpret_cast<const char*>(pdb.data()), int(pdb.size())));
    PanelWindowOptions options;
    options.demo = true;
    options.savePowerChoices = false;
    CCPL_RELVO7Dlg panel(options);
    // Yesterday's day arrives a few seconds after the panel: an open list takes it in.
    demo.onDayReady([&panel](const QString&) {
        if (panel.dataDlg() && panel.dataDlg()->isVisible()) panel.dataDlg()->RefreshList();
    });
    if (!panel.isClosed()) panel.exec();
    return 0;
}

} // namespace relvo7::panel::ui
