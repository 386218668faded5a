#pragma once
// The parameter tree as the grid of the parameters dialog shows it: one
// top-level row per group (catalogue order), one child row per item, the
// columns name ("[%d] %s") and value (FormatProperty). A finished edit goes to
// the item's own check (OnUpdateValue), which decides and tells the user; the
// model only reports what the item says. Items change from a transfer worker
// too: their redraw hook posts here, and the row is repainted on the window
// thread.
#include "ParameterTree.h"

#include <QAbstractItemModel>
#include <QColor>

namespace relvo7::params::ui {

// The grid's own colours (the same in both interface styles).
namespace gridColours {
inline const QColor background(255, 245, 214);
inline const QColor text(3, 75, 155);
inline const QColor groupBackground(157, 237, 137);
inline const QColor groupText(29, 66, 18);
inline const QColor descriptionBackground(227, 255, 234);
inline const QColor descriptionText(3, 75, 155);
inline const QColor lines(64, 125, 237);
inline const QColor changed(255, 0, 0);
inline const QColor disabled(128, 128, 128);
} // namespace gridColours

class ParameterGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, ValueColumn = 1 };

    explicit ParameterGridModel(ParameterTree& tree, QObject* parent = nullptr);
    ~ParameterGridModel() override;

    ParameterTree& tree() { return m_tree; }
    // The item of a row, nullptr for a group row.
    CValueMinMaxSubProp* itemAt(const QModelIndex& index) const;
    QModelIndex indexOf(int reg, int column = ValueColumn) const;
    QModelIndex groupIndex(int group) const { return index(group, 0); }
    bool isGroup(const QModelIndex& index) const { return index.isValid() && index.internalId() == 0; }

    // No edits while a transfer owns the values.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool readOnly() const { return m_readOnly; }

    // Repaints every row (after a file, a factory restore, a transfer).
    void refreshAll();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Value column: the text goes through the item's check; false = refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void itemRedrawn(int reg);

    ParameterTree& m_tree;
    bool m_readOnly = false;
};

} // namespace relvo7::params::ui
