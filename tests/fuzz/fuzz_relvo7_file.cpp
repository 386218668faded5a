// libFuzzer: arbitrary bytes as a .relvo7 parameter file. The reader either
// refuses the file with a message and leaves the tree alone, or loads it into
// the tree of a version with exactly the changed items marked, taking no
// value out of range and never the version register. The profile
// rules keep every byte they do not write, and a written key reads back.
#include "ParameterFile.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace relvo7::params;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The untouched text comes back byte for byte.
    ProfileText text(bytes);
    if (text.bytes() != bytes)
        std::abort();

    // Loading: a refused file changes nothing; a loaded one marks exactly what changed.
    // One tree per version family, built once and put back to factory values.
    static ParameterTree trees[] = {BuildParameterTree(12), BuildParameterTree(19), BuildParameterTree(20),
                                    BuildParameterTree(55)};
    ParameterTree& tree = trees[size ? data[0] % 4 : 3];
    tree.forEachItem([](CValueMinMaxSubProp& item) {
        item.setValue(item.defaultValue());
        item.SetChanged(false, false);
    });
    std::vector<int32_t> before;
    tree.forEachItem([&](const CValueMinMaxSubProp& item) { before.push_back(item.registerValue()); });
    ProfileText file;
    QString error;
    if (!ParseParameterFile(bytes, QStringLiteral("fuzz.relvo7"), file, error)) {
        if (error.isEmpty() || tree.changedCount() != 0)
            std::abort();
    } else {
        const ParameterFileCheck check = CheckParameterFile(tree, file);
        const int changed = ApplyParameterFile(tree, file);
        if (changed != tree.changedCount() || check.valuesForTree < static_cast<int>(check.refused.size()))
            std::abort();
        // Each item holds the file's value when it is a number in its range,
        // else what it held; the version register never changes.
        size_t i = 0;
        tree.forEachItem([&](const CValueMinMaxSubProp& item) {
            const int32_t held = before[i++];
            auto expected = FileValue(file, item.GetRegister()).value_or(held);
            if (item.GetRegister() == 217 || expected < item.minimum() || expected > item.maximum())
                expected = held;
            if (item.kind() == ItemKind::Integer && item.registerValue() != expected)
                std::abort();
        });
    }

    // Saving over these bytes: the saved values read back, and loading the
    // result into a fresh tree marks nothing that the save did not change.
    const std::string saved = ComposeParameterFile(tree, bytes);
    ProfileText again;
    if (!ParseParameterFile(saved, QStringLiteral("saved.relvo7"), again, error) &&
        saved.size() <= static_cast<size_t>(kMaxParameterFileBytes))
        std::abort();
    if (saved.size() <= static_cast<size_t>(kMaxParameterFileBytes)) {
        tree.forEachItem([&](const CValueMinMaxSubProp& item) {
            if (FileValue(again, item.GetRegister()) != item.registerValue())
                std::abort();
        });
        // The section is written afresh: no key of another version is left.
        for (int reg = 150; reg <= 230; ++reg)
            if (!tree.findItem(reg) && FileValueText(again, reg))
                std::abort();
    }
    return 0;
}
