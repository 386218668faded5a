// Developer hooks of the parameters dialog, switched on by environment
// variables (never by the operator), for pictures and end-to-end runs of the
// real program under Xvfb:
//   RELVO7_PARAMS_PRESS_MS=<ms>    press "Parametry RELVO" this long after start;
//   RELVO7_PARAMS_EDIT=<reg>=<text> once the dialog has read the relay (or at
//                                  once offline), type text into the register's
//                                  value editor and press Enter;
//   RELVO7_PARAMS_SHOT=<file.png>  then grab the dialog into the file;
//   RELVO7_PARAMS_WRITE=1          then write the changed parameters
//                                  (the question before the write is
//                                  grabbed into RELVO7_PARAMS_CONFIRM_SHOT
//                                  when set, then confirmed);
//   RELVO7_PARAMS_VERSION_SHOT=<file.png>  offline: grab the version choice
//                                  into the file before confirming it.
// The dialog's completion messages are answered with OK meanwhile, and the
// version choice is confirmed with its preselected version.
#include "ParametersLauncher.h"

#include "CFirmwareDlg.h"
#include "ParameterGrid.h"
#include "ParameterGridModel.h"
#include "ParameterTexts.h"
#include "WriteConfirmDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

namespace relvo7::params::ui {

namespace {
bool isCompletionText(const QString& text)
{
    // The end of a write goes on with how many were written and which failed.
    for (const char16_t* done : {texts::kReadDoneText, texts::kWriteDoneText})
        if (text.startsWith(QString::fromUtf16(done)))
            return true;
    return false;
}

void answerCompletionMessages(QObject* owner)
{
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && isCompletionText(box->text()) && box->defaultButton())
            box->defaultButton()->click();
        if (auto* question = qobject_cast<WriteConfirmDlg*>(modal); question && question->isVisible()) {
            const QString shot = qEnvironmentVariable("RELVO7_PARAMS_CONFIRM_SHOT");
            if (!shot.isEmpty()) {
                const bool saved = question->grab().save(shot);
                std::fprintf(stderr, "write question screenshot %s: %s\n", saved ? "saved" : "NOT saved", qPrintable(shot));
            }
            question->writeButton()->click();
        }
        if (auto* choice = qobject_cast<CFirmwareDlg*>(modal); choice && choice->isVisible()) {
            const QString shot = qEnvironmentVariable("RELVO7_PARAMS_VERSION_SHOT");
            if (!shot.isEmpty()) {
                const bool saved = choice->grab().save(shot);
                std::fprintf(stderr, "version choice screenshot %s: %s\n", saved ? "saved" : "NOT saved", qPrintable(shot));
            }
            choice->confirmButton()->click();
        }
    });
    timer->start(200);
}

void typeInto(CSettDevDlg* dlg, const QString& edit)
{
    const int reg = edit.section(u'=', 0, 0).toInt();
    const QString text = edit.section(u'=', 1);
    ParameterGrid* grid = dlg->grid();
    grid->selectRegister(reg);
    grid->view()->edit(grid->model()->indexOf(reg));
    auto* editor = grid->view()->viewport()->findChild<QLineEdit*>(QStringLiteral("valueEditor"));
    if (!editor) {
        std::fprintf(stderr, "parameters hook: register %d cannot be edited\n", reg);
        return;
    }
    editor->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    grid->view()->setFocus();
    grid->selectRegister(reg); // its description stays in view
}

void afterRead(CSettDevDlg* dlg)
{
    const QString edit = qEnvironmentVariable("RELVO7_PARAMS_EDIT");
    if (!edit.isEmpty())
        typeInto(dlg, edit);
    QTimer::singleShot(500, dlg, [dlg] {
        const QString shot = qEnvironmentVariable("RELVO7_PARAMS_SHOT");
        if (!shot.isEmpty()) {
            const bool saved = dlg->grab().save(shot);
            std::fprintf(stderr, "parameters screenshot %s: %s\n", saved ? "saved" : "NOT saved", qPrintable(shot));
        }
        if (qEnvironmentVariableIntValue("RELVO7_PARAMS_WRITE") == 1)
            dlg->OnWriteAll();
    });
}
} // namespace

void ParametersLauncher::startToolHooks()
{
    bool ok = false;
    const int pressMs = qEnvironmentVariableIntValue("RELVO7_PARAMS_PRESS_MS", &ok);
    if (!ok)
        return;
    answerCompletionMessages(this);
    connect(this, &ParametersLauncher::opened, this, [](CSettDevDlg* dlg) {
        if (!dlg->m_bConnected) {
            QTimer::singleShot(300, dlg, [dlg] { afterRead(dlg); });
            return;
        }
        auto first = std::make_shared<bool>(true);
        connect(dlg, &CSettDevDlg::transferFinished, dlg, [dlg, first](TransferJob job, TransferEnd end) {
            std::fprintf(stderr, "parameters hook: %s ended (%d)\n", job == TransferJob::Read ? "read" : "transfer",
                         static_cast<int>(end));
            if (job == TransferJob::Read && *first) {
                *first = false;
                afterRead(dlg);
            }
        });
    });
    QTimer::singleShot(pressMs, this, [this] { press(); });
}

} // namespace relvo7::params::ui
