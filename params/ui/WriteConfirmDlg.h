#pragma once
// The question before a write of the parameters dialog reaches the relay:
// one row per register whose value changes (register, name, the relay's value
// now, the new value), the values that stop the motor or take its protection
// away in bold red with the reason, and how many are written unchanged.
// "Anuluj" is the default: nothing is sent unless the user says so.
#include "WritePlan.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace relvo7::params::ui {

class WriteConfirmDlg : public QDialog {
    Q_OBJECT
public:
    WriteConfirmDlg(const WritePlan& plan, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    QPushButton* writeButton() const { return m_write; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QTableWidget* m_table;
    QPushButton* m_write;
    QPushButton* m_cancel;
};

} // namespace relvo7::params::ui
