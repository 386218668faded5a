/*
 * A simple main window built as a QDialog. It shows a title, the configured link speed and device
 * address, and buttons for settings, About and quit; F1 also opens About. Opening the settings
 * first requires passing the settings password check. After the settings dialog closes, the window
 * re-reads the record to refresh the shown values and the stay-on-top state.
 * RunPlaceholderMainWindow runs the window modally and returns 0.
 */
#include "PlaceholderMainWindow.h"

#include "CAboutDlg.h"
#include "CommandLine.h"
#include "settings/ui/CSettingsDlg.h"
#include "settings/PasswordGuard.h"
#include "settings/SettingsStore.h"
#include "StaysOnTop.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace relvo7 {

PlaceholderMainWindow::PlaceholderMainWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(ApplicationTitle());
    // Adds a minimise button and removes the context-help button that dialog windows can carry.
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/app/icon151.svg")).pixmap(48, 48));
    auto* title = new QLabel(QStringLiteral("Panel sterowania RELVO-7"), this);
    QFont f = title->font();
    f.setPointSize(14);
    f.setBold(true);
    title->setFont(f);

    m_speed = new QLabel(this);
    m_speed->setObjectName(QStringLiteral("1080"));
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("1048"));
    m_address->setReadOnly(true);
    m_address->setMaximumWidth(80);

    auto* settings = new QPushButton(QStringLiteral("Ustawienia"), this);
    settings->setObjectName(QStringLiteral("1000"));
    auto* about = new QPushButton(QStringLiteral("O programie..."), this);
    about->setObjectName(QStringLiteral("1050"));
    auto* quit = new QPushButton(QStringLiteral("Zakończ"), this);
    quit->setObjectName(QStringLiteral("1049"));
    // No button is auto-default, so giving a button focus never makes it the Enter target.
    for (QPushButton* b : {settings, about, quit})
        b->setAutoDefault(false);
    connect(settings, &QPushButton::clicked, this, &PlaceholderMainWindow::openSettings);
    connect(about, &QPushButton::clicked, this, &PlaceholderMainWindow::openAbout);
    connect(quit, &QPushButton::clicked, this, &QDialog::accept);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // With WindowShortcut context, F1 works while any widget of this window has focus. It does not
    // work from the separate dialog windows it opens.
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &PlaceholderMainWindow::openAbout);

    auto* head = new QHBoxLayout;
    head->addWidget(icon);
    head->addWidget(title, 1);
    auto* values = new QGridLayout;
    values->addWidget(m_speed, 0, 0);
    values->addWidget(m_address, 0, 1, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(settings);
    buttons->addWidget(about);
    buttons->addStretch();
    buttons->addWidget(quit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(values);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(640, 240);

    refreshFromSettings();
    applyTopMost();
}

void PlaceholderMainWindow::openSettings()
{
    // A refused or cancelled password leaves the settings closed and the window unchanged.
    if (!PasswordGuard(PasswordScopeSettings))
        return;
    {
        // The settings dialog is destroyed at the closing brace, before the settings record is
        // read again below.
        CSettingsDlg dlg(this);
        dlg.exec();
    }
    // Both calls read Settings() afresh, so a saved change to stay-on-top, speed or address shows
    // at once.
    applyTopMost();
    refreshFromSettings();
}

void PlaceholderMainWindow::openAbout()
{
    CAboutDlg dlg(this);
    dlg.exec();
}

void PlaceholderMainWindow::applyTopMost()
{
    SetStaysOnTop(this, Settings().bTopMost != 0);
}

void PlaceholderMainWindow::refreshFromSettings()
{
    m_speed->setText(SpeedLabelText(Settings().nBaudIndex));
    // The address is read through SharedLoad and shown as a plain decimal number.
    m_address->setText(QString::number(SharedLoad(Settings().nDeviceAddress)));
}

void PlaceholderMainWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape do not close the main window.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int RunPlaceholderMainWindow()
{
    PlaceholderMainWindow window;
    window.exec();
    // The window's own exec result is ignored, so this function always returns 0.
    return 0;
}

} // namespace relvo7
