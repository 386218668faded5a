#pragma once
// The parameters of one relay software version as the parameters dialog's
// grid shows them: groups of items in catalogue order, walked by index (number
// of groups, group i, number of its items, item j). BuildParameterTree makes
// it when the dialog opens; the dialog draws one row per group and item, and
// the transfer, the .relvo7 file and the factory restore walk it in this same
// order, which is the order of every read, write, save and load.
#include "ParameterItem.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace relvo7::params {

class ParameterGroup {
public:
    ParameterGroup(int number, QString name, bool expanded) : m_number(number), m_name(std::move(name)), m_expanded(expanded) {}

    int number() const { return m_number; }       // 1..20 in the catalogue
    const QString& name() const { return m_name; }
    bool initiallyExpanded() const { return m_expanded; } // group 1 only
    int GetSubItemsCount() const { return static_cast<int>(m_items.size()); }
    CValueMinMaxSubProp& GetSubItem(int index) { return *m_items.at(static_cast<size_t>(index)); }
    const CValueMinMaxSubProp& GetSubItem(int index) const { return *m_items.at(static_cast<size_t>(index)); }
    void AddSubItem(std::unique_ptr<CValueMinMaxSubProp> item) { m_items.push_back(std::move(item)); }

private:
    int m_number;
    QString m_name;
    bool m_expanded;
    std::vector<std::unique_ptr<CValueMinMaxSubProp>> m_items;
};

class ParameterTree {
public:
    explicit ParameterTree(unsigned version) : m_version(version) {}
    ParameterTree(const ParameterTree&) = delete;
    ParameterTree& operator=(const ParameterTree&) = delete;
    ParameterTree(ParameterTree&&) = default;
    ParameterTree& operator=(ParameterTree&&) = default;

    unsigned version() const { return m_version; }
    int GetPropertyCount() const { return static_cast<int>(m_groups.size()); }
    ParameterGroup& GetProperty(int index) { return *m_groups.at(static_cast<size_t>(index)); }
    const ParameterGroup& GetProperty(int index) const { return *m_groups.at(static_cast<size_t>(index)); }
    void AddProperty(std::unique_ptr<ParameterGroup> group) { m_groups.push_back(std::move(group)); }

    int itemCount() const;
    // The item of a register, or nullptr when this version has none.
    CValueMinMaxSubProp* findItem(int reg);
    const CValueMinMaxSubProp* findItem(int reg) const;
    // Every item, group by group (convenience over the index walk).
    void forEachItem(const std::function<void(CValueMinMaxSubProp&)>& f);
    void forEachItem(const std::function<void(const CValueMinMaxSubProp&)>& f) const;

    // Any item changed and kept nowhere (not on the relay, not in a file):
    // the dialog asks before closing.
    bool HasUnsavedChanges() const;
    // Items marked changed (differing from the relay).
    int changedCount() const;

    // Every item's value becomes its factory value (register 217: the version).
    // An item whose value this changes gets the changed mark, so that a write
    // of changed parameters sends it and closing asks about it; the others
    // keep their marks. Returns how many values changed. No question here.
    int restoreFactoryValues();

    // Hands every item the hook its SetChanged(..., true) calls.
    void setRedrawHook(const std::function<void(const CValueMinMaxSubProp&)>& hook);

private:
    unsigned m_version;
    std::vector<std::unique_ptr<ParameterGroup>> m_groups;
};

// The tree for a software version (compared as unsigned): up to 12 16 groups
// (150..218), 13..19 17 groups (..221), 20 19 groups (..229), 21 and later 20
// groups (..230); the version alternatives applied; register 217 shows the
// version; register 211 editable only from 21.
ParameterTree BuildParameterTree(unsigned version);

// "Przywróć ustawienia fabryczne": asks the warning question (No by default)
// and, on Yes, restores the factory values as above. Returns false when the
// user said No.
bool RestoreFactorySettings(ParameterTree& tree);

} // namespace relvo7::params
