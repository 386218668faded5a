#pragma once
// A push button whose text is broken over several lines when it does not fit
// (the dialog's "text on several lines" buttons). text() stays the one text.
#include <QPushButton>

namespace relvo7::params::ui {

class WrapButton : public QPushButton {
    Q_OBJECT
public:
    WrapButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace relvo7::params::ui
