/*
 * Shows a frameless, always-on-top welcome picture for a fixed time, once the start-up checks
 * pass. run() does the checks first, then centres the window on its screen, then starts a
 * single-shot timer that accepts the dialog. Enter and Escape are swallowed in keyPressEvent, so
 * they cannot end the dialog.
 */
#include "CInitialDlg.h"

#include "DataFolders.h"
#include "WelcomeChecks.h"

#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace relvo7 {

namespace {
constexpr int kWidth = 500;
constexpr int kHeight = 190;
} // namespace

CInitialDlg::CInitialDlg(QWidget* parent, int milliseconds)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_milliseconds(milliseconds)
{
    setObjectName(QStringLiteral("131"));
    setWindowTitle(WelcomeTexts::Title);
    setFixedSize(kWidth, kHeight);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("1032"));
    m_picture->setPixmap(QIcon(QStringLiteral(":/app/bitmap174.svg")).pixmap(kWidth, kHeight));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture);
}

void CInitialDlg::placeOnScreen()
{
    // Before the window has a screen, the primary screen is used instead. With no screen at all,
    // the window keeps its current position.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Centres the fixed 500×190 size in the available area. For example, an area at 0,0 of
    // 1920×1040 gives the position 710,425.
    move(area.x() + area.width() / 2 - kWidth / 2, area.y() + area.height() / 2 - kHeight / 2);
}

bool CInitialDlg::run()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    const QSize size = primary ? primary->size() : QSize();
    // The checks get the primary screen's full size, not its available area, plus the data root.
    // With no primary screen, the invalid QSize passes -1 for both sizes. A failed check returns
    // false without showing the picture.
    if (!RunWelcomeChecks(size.width(), size.height(), DataRootFolder()))
        return false;
    placeOnScreen();
    // The timer is tied to the dialog, so it is dropped if the dialog is destroyed first.
    QTimer::singleShot(m_milliseconds, this, &QDialog::accept);
    return exec() == QDialog::Accepted;
}

void CInitialDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape do nothing here: the dialog ends by its timer.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace relvo7
