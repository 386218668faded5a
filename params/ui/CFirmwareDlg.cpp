/*
 * Lets the user pick the relay software version when no panel is connected. The constructor fills
 * the combo box from FirmwareChoices for the link library's version numbers and selects the last
 * entry. onConfirm, wired to the OK button, turns the chosen text into m_nVersion and ends the
 * dialog. closeEvent refuses every close request, and keyPressEvent swallows Escape, Return and
 * Enter before QDialog can act on them, so the button is the only exit.
 */
#include "CFirmwareDlg.h"

#include "ParameterItem.h"
#include "ParametersOpening.h"
#include "ParamsUiTexts.h"
#include "relvo7link.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace relvo7::params::ui {

QString FirmwareStaticText()
{
    // The parts are joined with \r\n line breaks; the constructor turns these into \n for the
    // label, and this function's result keeps the \r\n form.
    return QString::fromUtf16(texts::kFirmwareChoose) + QStringLiteral("\r\n\r\n") + QString::fromUtf16(texts::kFirmwarePress) +
           u'"' + QString::fromUtf16(texts::kFirmwareOk) + u'"';
}

CFirmwareDlg::CFirmwareDlg(QWidget* parent) : QDialog(parent)
{
    // On-top tool window with a title but no system menu and no close box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QString::fromUtf16(texts::kFirmwareTitle));
    setObjectName(QStringLiteral("CFirmwareDlg"));

    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("1170"));
    m_list->setEditable(false);
    m_list->setMaxVisibleItems(8);
    m_confirm = new QPushButton(QString::fromUtf16(texts::kFirmwareOk), this);
    m_confirm->setObjectName(QStringLiteral("1172"));
    // Keeps the button from becoming the default button when it takes focus, so Return cannot
    // press it even apart from keyPressEvent.
    m_confirm->setAutoDefault(false);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setText(FirmwareStaticText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_list, 0, 0);
    layout->addWidget(m_confirm, 0, 2, Qt::AlignTop);
    layout->setColumnStretch(1, 1);
    layout->addWidget(m_text, 1, 0, 1, 3);
    connect(m_confirm, &QPushButton::clicked, this, &CFirmwareDlg::onConfirm);

    // The versions, ascending, the highest chosen.
    m_list->clear();
    for (int v : FirmwareChoices(dll_nVerMinor, dll_nVerMajor))
        m_list->addItem(QString::asprintf("%d", v));
    // With an empty list this index is -1, which leaves nothing selected; onConfirm then sees -1
    // and rejects.
    m_list->setCurrentIndex(m_list->count() - 1);
    // The minimum width is the choice line's pixel width plus 40.
    setMinimumWidth(fontMetrics().horizontalAdvance(QString::fromUtf16(texts::kFirmwareChoose)) + 40);
}

void CFirmwareDlg::onConfirm()
{
    // An empty list ends the dialog with Rejected, and m_nVersion stays 0.
    if (m_list->currentIndex() < 0) {
        done(QDialog::Rejected);
        return;
    }
    // Each item text was written with "%d", so it holds only the version's digits.
    m_nVersion = LeadingInteger(m_list->currentText());
    done(QDialog::Accepted);
}

void CFirmwareDlg::closeEvent(QCloseEvent* event)
{
    // Only button 1172 leaves the dialog.
    event->ignore();
}

void CFirmwareDlg::keyPressEvent(QKeyEvent* event)
{
    // Swallowed here, Escape never reaches QDialog's reject and Enter never reaches a default
    // button; every other key goes on to QDialog.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace relvo7::params::ui
