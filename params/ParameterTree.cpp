/*
 * Builds the tree for one software version from the catalogue and walks it group by group, item by
 * item, for lookups, counts, the factory restore and the redraw hook. Each item is owned through a
 * unique_ptr held by its group, so an item reference stays valid while the tree lives, even after
 * the tree is moved. RestoreFactorySettings puts the warning question in front of the restore.
 */
#include "ParameterTree.h"

#include "ParamCatalogue.h"
#include "ParameterTexts.h"
#include "Prompt.h"

namespace relvo7::params {

int ParameterTree::itemCount() const
{
    int n = 0;
    for (const auto& g : m_groups)
        n += g->GetSubItemsCount();
    return n;
}

// Linear search over every item. The first item with that register is returned, so if two items
// share a register, the later one is never found.
CValueMinMaxSubProp* ParameterTree::findItem(int reg)
{
    for (auto& g : m_groups)
        for (int j = 0; j < g->GetSubItemsCount(); ++j)
            if (g->GetSubItem(j).GetRegister() == reg)
                return &g->GetSubItem(j);
    return nullptr;
}

// Reuses the non-const search, which only reads, and hands the result back as a const pointer.
const CValueMinMaxSubProp* ParameterTree::findItem(int reg) const
{
    return const_cast<ParameterTree*>(this)->findItem(reg);
}

void ParameterTree::forEachItem(const std::function<void(CValueMinMaxSubProp&)>& f)
{
    for (auto& g : m_groups)
        for (int j = 0; j < g->GetSubItemsCount(); ++j)
            f(g->GetSubItem(j));
}

void ParameterTree::forEachItem(const std::function<void(const CValueMinMaxSubProp&)>& f) const
{
    for (const auto& g : m_groups)
        for (int j = 0; j < g->GetSubItemsCount(); ++j)
            f(g->GetSubItem(j));
}

bool ParameterTree::HasUnsavedChanges() const
{
    bool unsaved = false;
    // Once one unsaved item is found, IsUnsaved is no longer called, but the walk still visits
    // every item.
    forEachItem([&](const CValueMinMaxSubProp& item) { unsaved = unsaved || item.IsUnsaved(); });
    return unsaved;
}

int ParameterTree::changedCount() const
{
    int n = 0;
    forEachItem([&](const CValueMinMaxSubProp& item) { n += item.IsChanged() ? 1 : 0; });
    return n;
}

int ParameterTree::restoreFactoryValues()
{
    int changed = 0;
    forEachItem([&](CValueMinMaxSubProp& item) {
        // Comparing register values before and after means an item already at its factory value
        // keeps its marks and is not counted. For example, with a default of 40, a value of 40 is
        // left alone, while a value of 35 becomes 40, gets the changed mark and adds 1.
        const int32_t before = item.registerValue();
        item.setValue(item.defaultValue());
        if (item.registerValue() != before) {
            // The second true makes SetChanged call the hook set by setRedrawHook, so the grid
            // repaints the row.
            item.SetChanged(true, true);
            ++changed;
        }
    });
    return changed;
}

void ParameterTree::setRedrawHook(const std::function<void(const CValueMinMaxSubProp&)>& hook)
{
    // Only items present now get the hook, so call this after the tree is built.
    forEachItem([&](CValueMinMaxSubProp& item) { item.setRedrawHook(hook); });
}

ParameterTree BuildParameterTree(unsigned version)
{
    ParameterTree tree(version);
    for (const ParamGroup* g : groupsForVersion(version)) {
        // The group numbered 1 is the only one that starts expanded.
        auto group = std::make_unique<ParameterGroup>(g->number, QString::fromUtf16(g->name), g->number == 1);
        for (const VersionedEntry& e : entriesOfGroup(*g, version)) {
            // Integer entries take the catalogue default as it stands. Every other kind is
            // converted as one-decimal.
            const ItemValue def = e.entry->kind == ParamKind::Integer
                                      ? ItemValue::ofInteger(e.defaultValue)
                                      : RegisterToValue(ItemKind::OneDecimal, e.defaultValue);
            auto item = std::make_unique<CValueMinMaxSubProp>(e.entry->reg, def, e.min, e.max,
                                                              QString::fromUtf16(e.entry->name),
                                                              QString::fromUtf16(e.entry->description));
            item->Enable(e.editable);
            group->AddSubItem(std::move(item));
        }
        tree.AddProperty(std::move(group));
    }
    return tree;
}

bool RestoreFactorySettings(ParameterTree& tree)
{
    const PromptButton answer = prompt().ask({QString::fromUtf16(texts::kCaptionWarning), QString::fromUtf16(texts::kFactoryQuestion),
                                              PromptIcon::Warning, PromptYes | PromptNo, PromptNo});
    // No is the default, so only an explicit Yes restores anything.
    if (answer != PromptYes)
        return false;
    // The count is dropped, so true is returned even when no value changed.
    tree.restoreFactoryValues();
    return true;
}

} // namespace relvo7::params
