/*
 * Shows the parameter tree as a QTreeView over a ParameterGridModel, edited through a
 * ValueDelegate, with a DescriptionPane below it. showDescription fills the pane from the current
 * row, both when the selection moves and when the model reports changed data. The dialog controls
 * the grid through expandAllGroups, collapseAllGroups, setReadOnly, refresh and selectRegister.
 * Top-level rows are the groups, and their rows match the tree's properties by index.
 */
#include "ParameterGrid.h"

#include "DescriptionPane.h"
#include "ParameterGridModel.h"
#include "ValueDelegate.h"

#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

namespace relvo7::params::ui {

ParameterGrid::ParameterGrid(ParameterTree& tree, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("grid"));
    m_model = new ParameterGridModel(tree, this);
    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("gridView"));
    m_view->setModel(m_model);
    m_delegate = new ValueDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
    m_view->setHeaderHidden(true);
    m_view->setRootIsDecorated(true);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Any key pressed on a selected row starts an edit, as do a double click, a click on the
    // selected row and the edit key.
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_view->header()->setStretchLastSection(true);
    m_view->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->setFocusPolicy(Qt::StrongFocus);
    QPalette p = m_view->palette();
    p.setColor(QPalette::Base, gridColours::background);
    // Base and AlternateBase get the same colour, so rows never alternate.
    p.setColor(QPalette::AlternateBase, gridColours::background);
    p.setColor(QPalette::Text, gridColours::text);
    m_view->setPalette(p);

    m_description = new DescriptionPane(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_description);

    // Group rows carry their name across both columns; group 1 stays open.
    for (int g = 0; g < m_model->rowCount(); ++g) {
        // Each group row spans both columns. Its expansion comes from tree property g, so model
        // row g must be the tree's property g.
        m_view->setFirstColumnSpanned(g, QModelIndex(), true);
        m_view->setExpanded(m_model->groupIndex(g), tree.GetProperty(g).initiallyExpanded());
    }
    // Connected after setModel, because the view's selection model exists only once a model is
    // set.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &ParameterGrid::showDescription);
    // A changed value, for example after refresh, redraws the pane even when the current row stays
    // the same.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ParameterGrid::showDescription);
}

ParameterGrid::~ParameterGrid() = default;

void ParameterGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitNameColumn();
}

void ParameterGrid::fitNameColumn()
{
    // The name column takes 80% of the view's width, for example 400 of 500 pixels; the stretched
    // last section takes the rest. It is recalculated on every resize.
    m_view->header()->resizeSection(0, m_view->width() * 80 / 100);
}

void ParameterGrid::expandAllGroups() { m_view->expandAll(); }
void ParameterGrid::collapseAllGroups() { m_view->collapseAll(); }

void ParameterGrid::setReadOnly(bool readOnly)
{
    // An edit in progress ends first, through the item's check, as when the
    // user leaves the cell.
    if (readOnly && m_view->viewport()->findChild<QWidget*>(QStringLiteral("valueEditor")))
        m_view->setFocus();
    m_model->setReadOnly(readOnly);
}

void ParameterGrid::refresh()
{
    m_model->refreshAll();
    m_view->viewport()->update();
}

void ParameterGrid::selectRegister(int reg)
{
    const QModelIndex index = m_model->indexOf(reg);
    // An unknown register changes nothing.
    if (!index.isValid())
        return;
    // The group is opened first so the row is visible when it becomes current.
    m_view->expand(index.parent());
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
}

void ParameterGrid::showDescription()
{
    const QModelIndex current = m_view->currentIndex();
    // An item row fills all three lines. A group row shows only the column-0 text, and with no
    // current row the pane is cleared.
    if (const CValueMinMaxSubProp* item = m_model->itemAt(current))
        m_description->showEntry(item->displayedName(), item->rangeLine(), item->description());
    else if (current.isValid())
        m_description->showEntry(m_model->data(current.siblingAtColumn(0)).toString(), {}, {});
    else
        m_description->clear();
}

} // namespace relvo7::params::ui
