#pragma once
// The demo run ("-demo"): a simulated relay playing its motor scenario on a
// free loopback port, and a throw-away folder for the run that holds its
// profile, its "relvo_settings" and "relvo_db"; Qt's own per-user settings
// (the file dialogs' history) go there too. The current folder is the user's
// documents folder, so the journal's and the export's file questions propose
// a place where what the user saves outlives the demo. The folder starts
// with one generated earlier day: `relvo7ctl db demo-day`, started in the
// background, records yesterday's demo into it in a few seconds. At the end the
// generator is stopped, the profile, data folder and current folder point back
// at the user's, and the folder is removed. The user's files are not touched.
// QtCore only.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "RelaySimulator.h"
#include "SettingsRecord.h"

namespace relvo7::panel::ui {

class DemoSession {
public:
    // `generator`: the day generator's program; empty = relvo7ctl beside this program.
    explicit DemoSession(QString generator = {});
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    sim::RelaySimulator& simulator() { return *simulator_; }
    QString folder() const { return folder_.path(); }
    QString databaseFolder() const;

    // The generated day: called on the window thread once its file is in the
    // database folder (its name), or with "" when it could not be made.
    void onDayReady(std::function<void(const QString&)> ready) { ready_ = std::move(ready); }

private:
    void startDayGenerator(const QString& program);

    QTemporaryDir folder_;
    QString previousProfile_;
    QByteArray previousDataDir_;
    bool hadDataDir_ = false;
    QString previousCurrent_;
    std::unique_ptr<sim::RelaySimulator> simulator_;
    std::unique_ptr<QProcess> generator_;
    std::function<void(const QString&)> ready_;
    int port_ = -1;
};

// The live settings record for the demo: defaults, Modbus TCP to 127.0.0.1 on
// `port`, address 1, automatic connection on, no password.
void prepareDemoSettings(SettingsRecord& record, int port);

} // namespace relvo7::panel::ui
