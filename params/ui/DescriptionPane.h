#pragma once
// The description area under the parameter grid, six text lines high: for the
// chosen item, from the top, its displayed name in bold on one line, its range
// and factory value in bold on one line ("[%d - %d] : [%d]" or
// "[%.1f - %.1f] : [%.1f]", from the item), then the description broken at
// word boundaries, cut with an ellipsis where it does not fit. A group row
// shows its name only.
#include <QFrame>
#include <QString>

namespace relvo7::params::ui {

class DescriptionPane : public QFrame {
    Q_OBJECT
public:
    explicit DescriptionPane(QWidget* parent = nullptr);

    void showEntry(const QString& name, const QString& rangeLine, const QString& description);
    void clear() { showEntry({}, {}, {}); }

    const QString& nameLine() const { return m_name; }
    const QString& rangeLine() const { return m_range; }
    const QString& description() const { return m_description; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QString m_range;
    QString m_description;
};

} // namespace relvo7::params::ui
