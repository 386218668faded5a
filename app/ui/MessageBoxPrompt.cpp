/*
 * Implements Prompt with a QMessageBox. ask runs ShowBox through RunOnGuiThread and returns its
 * answer. ShowBox builds the box with createBox, runs it, and maps the clicked button back to a
 * PromptButton through a property stored on each button. When the box closes without a button, it
 * falls back to an escape answer. createBox adds buttons in table order and parents the box to the
 * window that DialogOwner picks.
 */
#include "MessageBoxPrompt.h"

#include "DialogOwner.h"
#include "GuiThread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <array>
#include <map>
#include <memory>

namespace relvo7 {

QString PromptButtonText(PromptButton button)
{
    switch (button) {
    case PromptOk: return QStringLiteral("OK");
    case PromptCancel: return QStringLiteral("Anuluj");
    case PromptYes: return QStringLiteral("Tak");
    case PromptNo: return QStringLiteral("Nie");
    case PromptTryAgain: return QStringLiteral("Ponów próbę");
    case PromptContinue: return QStringLiteral("Kontynuuj");
    case PromptNone: break;
    }
    // PromptNone, and any value not listed in the switch, gives an empty text.
    return QString();
}

namespace {

QMessageBox::Icon BoxIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Buttons in the order the user reads them, with the role that places them.
struct ButtonRow {
    PromptButton button;
    QMessageBox::ButtonRole role;
};
// Rows are walked in this order, so this is the order in which createBox adds the buttons.
constexpr std::array kButtonRows = {
    ButtonRow{PromptOk, QMessageBox::AcceptRole},      ButtonRow{PromptYes, QMessageBox::YesRole},
    ButtonRow{PromptNo, QMessageBox::NoRole},          ButtonRow{PromptCancel, QMessageBox::RejectRole},
    ButtonRow{PromptTryAgain, QMessageBox::AcceptRole}, ButtonRow{PromptContinue, QMessageBox::AcceptRole},
};

// Texts of the message are written with "\r\n" line ends; Qt wants "\n".
QString DisplayText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

PromptButton ShowBox(const PromptRequest& request)
{
    std::unique_ptr<QMessageBox> box(MessageBoxPrompt::createBox(request));
    box->exec();
    // The answer comes from the PromptButton value stored on the button, not from its text. When
    // the box is closed without a button, the variant stays invalid.
    const QVariant chosen = box->clickedButton() ? box->clickedButton()->property("relvo7Button") : QVariant();
    if (chosen.isValid())
        return PromptButton(chosen.toUInt());
    // Closed without a button: the box's escape answer.
    if (request.buttons & PromptCancel)
        return PromptCancel;
    if (request.buttons & PromptNo)
        return PromptNo;
    // With none of Cancel, No or OK in the set (for example Yes alone), the request's
    // defaultButton is returned.
    return request.buttons & PromptOk ? PromptOk : request.defaultButton;
}

} // namespace

QMessageBox* MessageBoxPrompt::createBox(const PromptRequest& request)
{
    auto* box = new QMessageBox(BoxIcon(request.icon), request.caption, DisplayText(request.text),
                                QMessageBox::NoButton, DialogOwner());
    // An empty button set shows a single OK button.
    const unsigned buttons = request.buttons ? request.buttons : unsigned(PromptOk);
    std::map<PromptButton, QPushButton*> added;
    for (const ButtonRow& row : kButtonRows) {
        if (!(buttons & row.button))
            continue;
        QPushButton* b = box->addButton(PromptButtonText(row.button), row.role);
        b->setProperty("relvo7Button", unsigned(row.button));
        added[row.button] = b;
        // A default button that is not in the set is never matched, so the box gets no default
        // button from the request.
        if (row.button == request.defaultButton)
            box->setDefaultButton(b);
    }
    // Escape answers Cancel, else No, else OK, as closing the box does.
    for (PromptButton b : {PromptCancel, PromptNo, PromptOk}) {
        if (added.count(b)) {
            box->setEscapeButton(added[b]);
            break;
        }
    }
    return box;
}

PromptButton MessageBoxPrompt::ask(const PromptRequest& request)
{
    PromptButton answer = PromptNone;
    // The lambda writes `answer` by reference, so the returned value is the one ShowBox produced
    // inside RunOnGuiThread.
    RunOnGuiThread([&] { answer = ShowBox(request); });
    return answer;
}

bool InstallPolishTranslations(QApplication& app)
{
    // The translator is parented to the application, so an installed one lives as long as the app.
    // One that fails to load is deleted at once.
    auto* translator = new QTranslator(&app);
    // QTranslator tries names built from "qt", "_" and the Polish locale (such as qt_pl_PL, then
    // qt_pl) in Qt's translations folder.
    if (translator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(translator);
        return true;
    }
    delete translator;
    return false;
}

} // namespace relvo7
