/*
 * Builds the confirmation dialog for a WritePlan in its constructor: a read-only table with one
 * row per write that changes a value, notes about unchanged writes and risky values, and write and
 * cancel buttons wired to accept and reject. The accessors expose the table and buttons; the
 * caller learns the answer from whether the dialog was accepted.
 */
#include "WriteConfirmDlg.h"

#include "ScreenFit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace relvo7::params::ui {

namespace {
// Cells can be selected but not edited; the tooltip carries the whole text because the table does
// not wrap and long values are clipped.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setToolTip(text);
    return item;
}
} // namespace

WriteConfirmDlg::WriteConfirmDlg(const WritePlan& plan, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WriteConfirmDlg"));
    setWindowTitle(WritePlanCaption());

    auto* heading = new QLabel(
        QStringLiteral("W urządzeniu (adres %1) zmienią się parametry:").arg(plan.deviceAddress), this);
    heading->setWordWrap(true);

    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("changes"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Parametr"), QStringLiteral("W urządzeniu"),
                                        QStringLiteral("Nowa wartość"), QStringLiteral("Uwaga")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    QFont bold = font();
    bold.setBold(true);
    for (const PlannedWrite& w : plan.writes) {
        if (!w.changes())
            continue;
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0, cell(w.item->displayedName()));
        // An empty relayValue means the device's present value is unknown, shown as "?".
        m_table->setItem(row, 1, cell(w.relayValue ? ShownValue(*w.item, *w.relayValue) : QStringLiteral("?")));
        m_table->setItem(row, 2, cell(ShownValue(*w.item, w.newValue)));
        m_table->setItem(row, 3, cell(RiskText(w.risk)));
        // Any risk other than None turns all four cells of the row bold red, the same red as the
        // risk label.
        if (w.risk != WriteRisk::None) {
            for (int c = 0; c < 4; ++c) {
                m_table->item(row, c)->setFont(bold);
                m_table->item(row, c)->setForeground(QColor(200, 0, 0));
            }
        }
    }
    QHeaderView* header = m_table->horizontalHeader();
    // Only the name column stretches; the value and note columns keep their content width.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);

    QStringList notes;
    // With nothing changing only this note appears; the unchanged count below is shown only when
    // some writes do change, e.g. 5 writes with 2 changes reports 3.
    if (plan.changeCount() == 0)
        notes << QStringLiteral("Żadna wartość się nie zmieni: urządzenie ma już wszystkie te wartości.");
    if (const int same = int(plan.writes.size()) - plan.changeCount(); same > 0 && plan.changeCount() > 0)
        notes << QStringLiteral("Zapisanych bez zmiany (urządzenie ma już te wartości): %1.").arg(same);
    auto* note = new QLabel(notes.join(QLatin1Char('\n')), this);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);
    note->setVisible(!notes.isEmpty());

    auto* risk = new QLabel(
        QStringLiteral("UWAGA: wartości zaznaczone na czerwono (%1) zatrzymują silnik lub wyłączają jego ochronę.")
            .arg(plan.riskCount()),
        this);
    risk->setObjectName(QStringLiteral("risk"));
    risk->setWordWrap(true);
    risk->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0); font-weight: bold;"));
    risk->setVisible(plan.riskCount() > 0);

    auto* question = new QLabel(QStringLiteral("Czy zapisać te wartości do urządzenia?"), this);
    m_write = new QPushButton(QStringLiteral("Zapisz do urządzenia"), this);
    m_write->setObjectName(QStringLiteral("write"));
    m_cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // Write is not auto-default while Cancel is default and focused, so pressing Enter cancels
    // rather than sending.
    m_write->setAutoDefault(false);
    m_cancel->setDefault(true);
    m_cancel->setFocus();
    connect(m_write, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(question, 1);
    buttons->addWidget(m_write);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_table, 1);
    layout->addWidget(note);
    layout->addWidget(risk);
    layout->addLayout(buttons);

    // As tall as the rows need, never beyond the screen (1024 x 768 included):
    // the table scrolls.
    const int rowsHeight = m_table->verticalHeader()->defaultSectionSize() * (m_table->rowCount() + 1);
    // The extra row in rowsHeight stands for the header: 25 px rows and 10 changes give 275 px,
    // plus the rest of the dialog's hint outside the table, plus 8 px.
    const int wanted = rowsHeight + sizeHint().height() - m_table->sizeHint().height() + 8;
    // Floors of 720 wide and 300 tall apply before FitSize limits the size to ScreenArea(parent).
    resize(FitSize(QSize(qMax(720, sizeHint().width()), qMax(300, wanted)), ScreenArea(parent)));
}

} // namespace relvo7::params::ui
