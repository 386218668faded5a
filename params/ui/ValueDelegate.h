#pragma once
// The value cell of the parameter grid: draws the value 3 pixels in from both
// sides on one line, vertically centred, with an ellipsis when it is cut (and
// then offers the full value as a tooltip); bold red while the item is marked
// changed (the model's font and colour). Draws the grid lines. Edits happen in
// a line edit; when it closes (Enter, Tab, focus leaving, another row chosen)
// the text goes to the item's check through the model. A refused text keeps
// the editor open with that text: the keys are held back, and an editor that
// was closed by other means opens again on the same row with the refused text.
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QLineEdit;
class QTreeView;

namespace relvo7::params::ui {

class ValueDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ValueDelegate(QTreeView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Rows tall enough for the font's descent above the grid line ("i_S").
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Whether the value text of a row does not fit its cell (the tooltip rule).
    bool valueIsCut(const QStyleOptionViewItem& option, const QModelIndex& index) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // The item's check of the editor's text; false = refused.
    bool check(QLineEdit* editor, const QModelIndex& index) const;
    void reopen(const QModelIndex& index, const QString& refusedText) const;

    QTreeView* m_view;
    mutable bool m_checking = false; // the item's message is up
    mutable QPersistentModelIndex m_refusedIndex;
    mutable QString m_refusedText;
};

} // namespace relvo7::params::ui
