#pragma once
// The property grid of the parameters dialog: a tree view of the parameter
// tree (groups in catalogue order, only group 1 expanded, no header row, the
// name column 80 % of the width, the grid's own colours) with the value
// delegate, and the description area under it showing the chosen row.
#include <QWidget>

#include "ParameterTree.h"

class QTreeView;

namespace relvo7::params::ui {

class DescriptionPane;
class ParameterGridModel;
class ValueDelegate;

class ParameterGrid : public QWidget {
    Q_OBJECT
public:
    ParameterGrid(ParameterTree& tree, QWidget* parent = nullptr);
    ~ParameterGrid() override;

    QTreeView* view() const { return m_view; }
    ParameterGridModel* model() const { return m_model; }
    ValueDelegate* delegate() const { return m_delegate; }
    DescriptionPane* description() const { return m_description; }

    void expandAllGroups();
    void collapseAllGroups();
    // No editing while a transfer owns the values (an open editor is closed).
    void setReadOnly(bool readOnly);
    void refresh();

    // Chooses the row of a register (and shows its description).
    void selectRegister(int reg);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitNameColumn();
    void showDescription();

    QTreeView* m_view = nullptr;
    ParameterGridModel* m_model = nullptr;
    ValueDelegate* m_delegate = nullptr;
    DescriptionPane* m_description = nullptr;
};

} // namespace relvo7::params::ui
