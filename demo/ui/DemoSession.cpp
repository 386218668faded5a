#include "DemoSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>
#include <unistd.h>

#include "FileDialogs.h"
#include "settings/SettingsStore.h"

namespace relvo7::panel::ui {

namespace {
constexpr const char* kDataDirVariable = "RELVO7_DATA_DIR";
}

DemoSession::DemoSession(QString generator)
    : folder_(QDir(QDir::tempPath()).filePath(QStringLiteral("cpl_relvo7-demo-XXXXXX"))), previousProfile_(ProfileFilePath()), previousDataDir_(qgetenv(kDataDirVariable)),
      hadDataDir_(qEnvironmentVariableIsSet(kDataDirVariable)), previousCurrent_(QDir::currentPath()) {
    if (!folder_.isValid()) return;
    const QDir root(folder_.path());
    if (!root.mkpath(QStringLiteral("relvo_settings")) || !root.mkpath(QStringLiteral("relvo_db"))) return;
    SetProfileFilePath(root.filePath(QStringLiteral("demo-profile.conf")));
    // Qt's own per-user settings too (the file dialogs keep their folder
    // history in QtProject.conf).
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder_.path());
    qputenv(kDataDirVariable, QFile::encodeName(folder_.path()));
    // What the user saves (the journal's report, a workbook) is proposed in
    // the user's documents, never in this folder, which goes at the end.
    QDir::setCurrent(UserDocumentsFolder());

    sim::SimOptions options;
    options.demoScenario = true;
    simulator_ = std::make_unique<sim::RelaySimulator>(options);
    port_ = simulator_->startTcp("127.0.0.1", 0);
    if (port_ > 0)
        startDayGenerator(generator.isEmpty()
                              ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("relvo7ctl"))
                              : generator);
}

DemoSession::~DemoSession() {
    if (generator_) {
        generator_->disconnect();
        if (generator_->state() != QProcess::NotRunning) {
            generator_->kill(); // our own child; it writes nowhere but the folder removed below
            generator_->waitForFinished(5000);
        }
        generator_.reset();
    }
    simulator_.reset();
    SetProfileFilePath(previousProfile_);
    // Qt's default for per-user settings on this platform.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    if (hadDataDir_)
        qputenv(kDataDirVariable, previousDataDir_);
    else
        qunsetenv(kDataDirVariable);
    QDir::setCurrent(previousCurrent_);
    // folder_ goes last, with everything in it.
}

QString DemoSession::databaseFolder() const { return QDir(folder_.path()).filePath(QStringLiteral("relvo_db")); }

void DemoSession::startDayGenerator(const QString& program) {
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "cpl_relvo7 -demo: %s not found, no earlier day in the database\n", qPrintable(program));
        return;
    }
    generator_ = std::make_unique<QProcess>();
    generator_->setProgram(program);
    generator_->setArguments({QStringLiteral("db"), QStringLiteral("demo-day"), databaseFolder()});
    generator_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Behind the panel: the window thread and the polling come first.
    generator_->setChildProcessModifier([] { (void)::nice(10); });
    QObject::connect(generator_.get(), &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
        const QString name = QString::fromLocal8Bit(generator_->readAllStandardOutput()).trimmed();
        const bool made = status == QProcess::NormalExit && code == 0 && !name.isEmpty();
        if (ready_) ready_(made ? name : QString());
    });
    generator_->start();
}

void prepareDemoSettings(SettingsRecord& record, int port) {
    record = DefaultSettingsRecord();
    AssignSettingsText(record.szPortName, std::u16string_view(kModbusTcpPortName));
    record.nIpAddress = 0x7F000001u;
    record.nTcpPort = static_cast<uint32_t>(port);
    record.nDeviceAddress = 1;
    record.bAutoConnect = 1;
    record.bPassword = 0;
    record.bAutoStart = 0;
}

} // namespace relvo7::panel::ui
