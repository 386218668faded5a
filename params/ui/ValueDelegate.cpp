/*
 * Draws the grid's cells and runs its value editing. Group rows are left to the base painter,
 * while item rows get the value drawn by hand, the name drawn in the model's colour, and grid
 * lines. Each edit happens in a QLineEdit whose events this delegate filters. Enter/Tab and an
 * ordinary close both pass the text through check(), which calls the model's setData with
 * m_checking set; while it is set, focus loss and hiding of the editor and repeated setModelData
 * calls are ignored. A text refused on close is brought back by reopen(), which leaves the row and
 * text for setEditorData to use.
 */
#include "ValueDelegate.h"

#include "ParameterGridModel.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>

namespace relvo7::params::ui {

namespace {
constexpr int kValueMargin = 3; // pixels left free on both sides of the value
// Dynamic property on the editor holding its row's register, so the key filter can find the row
// again with indexOf().
const char* const kRegisterProperty = "relvo7Register";

QFont fontOf(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QVariant f = index.data(Qt::FontRole);
    // The model's font (bold for changed values) is resolved against the view's font, so any
    // attribute it leaves unset comes from the option.
    return f.isValid() ? qvariant_cast<QFont>(f).resolve(option.font) : option.font;
}

// Only item rows have a valid parent; group rows are top level.
bool isItemRow(const QModelIndex& index) { return index.parent().isValid(); }
} // namespace

ValueDelegate::ValueDelegate(QTreeView* view) : QStyledItemDelegate(view), m_view(view) {}

void ValueDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Group rows get the style's default drawing and, because of the return, no grid lines.
    if (!isItemRow(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (index.column() == ParameterGridModel::ValueColumn) {
        painter->save();
        // The value cell skips the style's selection highlight and is always filled with the grid
        // background.
        painter->fillRect(option.rect, gridColours::background);
        painter->setFont(fontOf(option, index));
        painter->setPen(qvariant_cast<QColor>(index.data(Qt::ForegroundRole)));
        const QRect cell = option.rect.adjusted(kValueMargin, 0, -kValueMargin, 0);
        const QString text =
            QFontMetrics(painter->font()).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, cell.width());
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();
    } else {
        QStyleOptionViewItem named = option;
        // The name cell keeps the style's drawing, with only the text colour taken from the model,
        // which is grey for a disabled item.
        named.palette.setColor(QPalette::Text, qvariant_cast<QColor>(index.data(Qt::ForegroundRole)));
        QStyledItemDelegate::paint(painter, named, index);
    }
    // Grid lines under each row and between the two columns.
    painter->save();
    painter->setPen(gridColours::lines);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    // Only the name column draws its right edge, which forms the line between the two columns.
    if (index.column() == ParameterGridModel::NameColumn)
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

QSize ValueDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The grid line takes the row's last pixel: the text's full height, an
    // underscore included, stands above it with a pixel to spare each side.
    size.setHeight(std::max(size.height(), QFontMetrics(fontOf(option, index)).height() + 4));
    return size;
}

bool ValueDelegate::valueIsCut(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Uses the same room as the painted cell, so the tooltip appears when the drawn value has been
    // shortened.
    const int room = option.rect.width() - 2 * kValueMargin;
    return QFontMetrics(fontOf(option, index)).horizontalAdvance(index.data(Qt::DisplayRole).toString()) > room;
}

bool ValueDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                              const QModelIndex& index)
{
    // Only tooltip events on item rows are handled here; everything else, including group rows,
    // goes to the base.
    if (event->type() != QEvent::ToolTip || !isItemRow(index))
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The full text only when the cell cuts it.
    if (valueIsCut(option, index))
        QToolTip::showText(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view, option.rect);
    else
        QToolTip::hideText();
    // Returning true in both branches keeps the base from showing the model's tooltip for a value
    // that fits.
    return true;
}

QWidget* ValueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setObjectName(QStringLiteral("valueEditor"));
    if (const auto* model = qobject_cast<const ParameterGridModel*>(index.model()))
        if (const CValueMinMaxSubProp* item = model->itemAt(index))
            editor->setProperty(kRegisterProperty, item->GetRegister());
    // The filter receives the editor's keys, focus loss and hide before the line edit does.
    editor->installEventFilter(const_cast<ValueDelegate*>(this));
    return editor;
}

void ValueDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        return;
    // reopen() sets this marker just before calling edit(). The new editor starts with the refused
    // text instead of the stored value, and the marker is cleared so a later editor on that row
    // starts normally.
    if (m_refusedIndex.isValid() && m_refusedIndex == index) {
        line->setText(m_refusedText);
        m_refusedIndex = QPersistentModelIndex();
        return;
    }
    line->setText(index.data(Qt::EditRole).toString());
}

bool ValueDelegate::check(QLineEdit* editor, const QModelIndex& index) const
{
    auto* model = const_cast<QAbstractItemModel*>(index.model());
    // Without a model there is nothing to check, and the text counts as accepted.
    if (!model)
        return true;
    // Set only while setData runs, which is when the item may show its message and take the focus.
    m_checking = true;
    const bool accepted = model->setData(index, editor->text(), Qt::EditRole);
    m_checking = false;
    return accepted;
}

void ValueDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    // Without this, a second close during the item's message would send the text twice.
    if (!line || m_checking)
        return; // asked again while the item's message is up: nothing happens
    // The text is kept before the check so that reopen() still has it once this editor is gone.
    const QString text = line->text();
    if (!check(line, index))
        reopen(index, text); // the view closes this editor; the row gets a new one
}

void ValueDelegate::reopen(const QModelIndex& index, const QString& refusedText) const
{
    // The persistent index follows the row through model changes and becomes invalid if the row is
    // removed, which the posted call checks.
    const QPersistentModelIndex row(index);
    // The zero-time call runs after the view has finished closing the current editor, so edit()
    // opens a fresh one that setEditorData fills from the markers.
    QTimer::singleShot(0, m_view, [this, row, refusedText] {
        if (!row.isValid())
            return;
        m_refusedIndex = row;
        m_refusedText = refusedText;
        m_view->setCurrentIndex(row);
        m_view->edit(row);
        // Cleared again in case edit() opened no editor, for example because the row is no longer
        // editable.
        m_refusedIndex = QPersistentModelIndex();
    });
}

bool ValueDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (!editor)
        return QStyledItemDelegate::eventFilter(object, event);
    // The item's message box takes the focus: that is not the end of the edit.
    if (m_checking && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
        return true;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // These keys are consumed here, so the view's own commit and move never run. The row is
        // found through the register stored on the editor.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            const auto* model = qobject_cast<const ParameterGridModel*>(m_view->model());
            const QModelIndex index =
                model ? model->indexOf(editor->property(kRegisterProperty).toInt()) : QModelIndex();
            // An editor whose register matches no row falls back to the base handling.
            if (!index.isValid())
                return QStyledItemDelegate::eventFilter(object, event);
            if (!check(editor, index)) {
                // Focus is given back because the item's message may have taken it.
                editor->setFocus();
                editor->selectAll();
                return true; // refused: the editor stays, with the refused text
            }
            // Only closeEditor is emitted, not commitData, because setData has already run; NoHint
            // keeps the view from moving to another cell.
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace relvo7::params::ui
