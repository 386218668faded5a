/*
 * Presents the parameter tree to a Qt view in two levels. data() and flags() read each item live
 * through itemAt(), and setData() hands an edit to the item, repainting the row only when the item
 * accepts it. A redraw hook installed on the tree sends changes made by the worker through a
 * queued call to itemRedrawn(), which finds the row again by register through indexOf(). The
 * destructor removes the hook again.
 */
#include "ParameterGridModel.h"

#include <QFont>
#include <QMetaObject>

namespace relvo7::params::ui {

// internalId: 0 for a group row, group index + 1 for an item row.

ParameterGridModel::ParameterGridModel(ParameterTree& tree, QObject* parent) : QAbstractItemModel(parent), m_tree(tree)
{
    // SetChanged(..., true) may come from the transfer worker: post the
    // repaint to the window thread. The tree outlives no transfer (the dialog
    // joins its worker first), and a posted call dies with this model.
    m_tree.setRedrawHook([this](const CValueMinMaxSubProp& item) {
        // The register is copied out here, so only an int is carried to the window thread and the
        // item itself is not captured.
        const int reg = item.GetRegister();
        QMetaObject::invokeMethod(this, [this, reg] { itemRedrawn(reg); }, Qt::QueuedConnection);
    });
}

ParameterGridModel::~ParameterGridModel()
{
    // Clearing the hook keeps the tree from calling a lambda that captures this model after it is
    // gone.
    m_tree.setRedrawHook({});
}

CValueMinMaxSubProp* ParameterGridModel::itemAt(const QModelIndex& index) const
{
    // Invalid indexes and group rows have no item. For an item row, the internal id minus one
    // names the group and the row names the sub-item: id 3 at row 5 gives sub-item 5 of group 2.
    if (!index.isValid() || index.internalId() == 0)
        return nullptr;
    ParameterGroup& group = m_tree.GetProperty(static_cast<int>(index.internalId() - 1));
    return &group.GetSubItem(index.row());
}

// Linear search over every item of every group, returning the first row whose register matches, or
// an invalid index when no item has that register.
QModelIndex ParameterGridModel::indexOf(int reg, int column) const
{
    for (int g = 0; g < m_tree.GetPropertyCount(); ++g) {
        const ParameterGroup& group = m_tree.GetProperty(g);
        for (int i = 0; i < group.GetSubItemsCount(); ++i)
            if (group.GetSubItem(i).GetRegister() == reg)
                return createIndex(i, column, static_cast<quintptr>(g + 1));
    }
    return {};
}

void ParameterGridModel::itemRedrawn(int reg)
{
    // The name and value cells are reported together, so the red of a changed value and the grey
    // of a disabled name are both repainted.
    const QModelIndex name = indexOf(reg, NameColumn);
    if (name.isValid())
        emit dataChanged(name, name.siblingAtColumn(ValueColumn));
}

void ParameterGridModel::refreshAll()
{
    for (int g = 0; g < m_tree.GetPropertyCount(); ++g) {
        const int n = m_tree.GetProperty(g).GetSubItemsCount();
        // Empty groups are skipped, because a range from row 0 to row −1 would be invalid. Group
        // rows themselves are never included, only their item rows in both columns.
        if (n > 0)
            emit dataChanged(createIndex(0, 0, static_cast<quintptr>(g + 1)),
                             createIndex(n - 1, ValueColumn, static_cast<quintptr>(g + 1)));
    }
}

QModelIndex ParameterGridModel::index(int row, int column, const QModelIndex& parent) const
{
    // Rejects negative rows and columns outside 0..1. For example, index(2, 1, groupIndex(0))
    // gives row 2, column 1, internal id 1.
    if (column < 0 || column > ValueColumn || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_tree.GetPropertyCount() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // An item row as parent yields nothing, which keeps the tree at two levels.
    if (parent.internalId() != 0 || parent.row() >= m_tree.GetPropertyCount())
        return {};
    if (row >= m_tree.GetProperty(parent.row()).GetSubItemsCount())
        return {};
    return createIndex(row, column, static_cast<quintptr>(parent.row() + 1));
}

QModelIndex ParameterGridModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The parent is always column 0 of the group row, matching rowCount, which gives children only
    // to column 0.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
}

int ParameterGridModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_tree.GetPropertyCount();
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return m_tree.GetProperty(parent.row()).GetSubItemsCount();
}

int ParameterGridModel::columnCount(const QModelIndex&) const { return 2; }

QVariant ParameterGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (isGroup(index)) {
        const ParameterGroup& group = m_tree.GetProperty(index.row());
        switch (role) {
        case Qt::DisplayRole:
            // The value column of a group row stays empty but still gets the group background and
            // bold font.
            return index.column() == NameColumn ? group.name() : QVariant();
        case Qt::BackgroundRole:
            return gridColours::groupBackground;
        case Qt::ForegroundRole:
            return gridColours::groupText;
        case Qt::FontRole: {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        default:
            return {};
        }
    }
    const CValueMinMaxSubProp* item = itemAt(index);
    const bool value = index.column() == ValueColumn;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Display and edit show the same formatted text, so an editor opens with the value exactly
        // as drawn.
        return value ? item->FormatProperty() : item->displayedName();
    case Qt::ToolTipRole:
        return value ? item->FormatProperty() : item->displayedName();
    case Qt::ForegroundRole:
        // A changed value is red even when its item is disabled; otherwise both columns follow the
        // item's enabled state.
        if (value && item->IsChanged())
            return gridColours::changed;
        return item->IsEnabled() ? gridColours::text : gridColours::disabled;
    case Qt::FontRole:
        if (value && item->IsChanged()) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

bool ParameterGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    CValueMinMaxSubProp* item = itemAt(index);
    // Group rows, the name column, disabled items and read-only mode are refused before the item
    // is ever asked.
    if (!item || role != Qt::EditRole || index.column() != ValueColumn || !item->IsEnabled() || m_readOnly)
        return false;
    // The item's own check decides. On refusal nothing is emitted, and the row stays as drawn.
    const bool accepted = item->OnUpdateValue(value.toString());
    if (accepted)
        emit dataChanged(index.siblingAtColumn(NameColumn), index);
    return accepted;
}

Qt::ItemFlags ParameterGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const CValueMinMaxSubProp* item = itemAt(index);
    // A disabled item stays selectable so its description can be read, but
    // is drawn grey and never opens an editor.
    if (item && item->IsEnabled() && !m_readOnly && index.column() == ValueColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace relvo7::params::ui
