/*
 * Gathers a plain-text report of the program, Qt, operating system, kernel, host, processor,
 * screens, and the settings and database folders, then shows it in a read-only dialog.
 * SystemInfoText builds the report. The constructor calls it, puts the text in an unwrapped box
 * sized to its lines, and adds an OK button that accepts.
 */
#include "SystemInfoDlg.h"

#include "DataFolders.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace relvo7 {

namespace {

// Returns the text after the colon of the first 'model name' line among the first 64 lines of
// /proc/cpuinfo, reading each line up to 4096 bytes. Without the file or such a line, it falls
// back to the CPU architecture name.
QString ProcessorName()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Bounded: the first lines name the processor.
        for (int i = 0; i < 64 && !cpuinfo.atEnd(); ++i) {
            const QByteArray line = cpuinfo.readLine(4096);
            if (line.startsWith("model name")) {
                const int colon = line.indexOf(':');
                if (colon >= 0)
                    return QString::fromUtf8(line.mid(colon + 1)).trimmed();
            }
        }
    }
    return QSysInfo::currentCpuArchitecture();
}

} // namespace

QString SystemInfoDlg::SystemInfoText()
{
    QStringList lines;
    lines << QStringLiteral("Program: %1 %2").arg(QCoreApplication::applicationName(), QCoreApplication::applicationFilePath());
    lines << QStringLiteral("Wersja Qt: %1").arg(QString::fromLatin1(qVersion()));
    lines << QStringLiteral("System operacyjny: %1").arg(QSysInfo::prettyProductName());
    lines << QStringLiteral("Jądro: %1 %2").arg(QSysInfo::kernelType(), QSysInfo::kernelVersion());
    lines << QStringLiteral("Komputer: %1").arg(QSysInfo::machineHostName());
    // The two-string arg fills %1 and %2, and the following int arg fills %3.
    lines << QStringLiteral("Procesor: %1 (%2, wątki: %3)")
                 .arg(ProcessorName(), QSysInfo::currentCpuArchitecture())
                 .arg(QThread::idealThreadCount());
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Screens are numbered from 1, in the order QGuiApplication lists them.
    for (int i = 0; i < screens.size(); ++i) {
        const QScreen* s = screens[i];
        lines << QStringLiteral("Ekran %1: %2, %3 x %4, %5 dpi")
                     .arg(i + 1)
                     .arg(s->name())
                     .arg(s->size().width())
                     .arg(s->size().height())
                     .arg(qRound(s->logicalDotsPerInch()));
    }
    lines << QStringLiteral("Profil ustawień: %1").arg(ProfileFilePath());
    lines << QStringLiteral("Katalog ustawień: %1").arg(SettingsFolderPath());
    lines << QStringLiteral("Katalog bazy danych: %1").arg(DatabaseFolderPath());
    return lines.join(QLatin1Char('\n'));
}

SystemInfoDlg::SystemInfoDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Informacje systemowe"));
    const QString info = SystemInfoText();
    auto* text = new QPlainTextEdit(info, this);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // As large as its lines, no larger: ten lines need no full screen.
    const QFontMetrics metrics(text->font());
    int widest = 0;
    const QStringList lines = info.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // Width is the widest line plus two average characters, and height is one line more than the
    // line count. With a 600-pixel widest line, 7-pixel characters, 12 lines at 16 pixels, frame 1
    // and margin 4, the minimum is 614+10 by 208+10, that is 624 x 218.
    const QSize content(widest + 2 * metrics.averageCharWidth(), (int(lines.size()) + 1) * metrics.lineSpacing());
    const QSize frame(2 * text->frameWidth() + 2 * int(text->document()->documentMargin()),
                      2 * text->frameWidth() + 2 * int(text->document()->documentMargin()));
    // The minimum is capped at 1000 x 600, so larger content scrolls inside the box.
    text->setMinimumSize((content + frame).boundedTo(QSize(1000, 600)));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // Opened at that natural size, centred on the window that opened it.
    adjustSize();
}

} // namespace relvo7
