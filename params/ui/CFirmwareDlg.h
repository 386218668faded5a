#pragma once
// "Wersja RELVO-7": the choice of the relay software version for the
// parameters dialog when the panel is not connected. The list 1170 holds the
// link library's versions (10 to 55) with the highest chosen; the dialog stays
// on top, has no close box and ignores Enter and Escape, so button 1172 "ОK"
// is the only way out. Run modally; m_nVersion holds the choice after OK.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace relvo7::params::ui {

class CFirmwareDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFirmwareDlg(QWidget* parent = nullptr);

    int m_nVersion = 0;

    QComboBox* list() const { return m_list; }
    QPushButton* confirmButton() const { return m_confirm; }

public slots:
    void accept() override {} // Enter does nothing
    void reject() override {} // nor does Escape
    void onConfirm();         // button 1172

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QComboBox* m_list;
    QPushButton* m_confirm;
    QLabel* m_text;
};

// The static text: the choice line, two line breaks, the press line and "ОK" in quotes.
QString FirmwareStaticText();

} // namespace relvo7::params::ui
