#pragma once
// .relvo7 parameter files: one section [RELVO7config], one line "register=value"
// per item in tree order, one-decimal values in tenths (ValueToRegister), read
// and written by the profile rules of ProfileText. "Zapisz do pliku" and
// "Wczytaj z pliku" of the parameters dialog are SaveToFile and LoadFromFile
// (file dialog, messages); relvo7ctl uses the functions under them.
//
// A save builds the whole new text (our section afresh with the keys of the
// tree's version, the file's other sections kept) and replaces the file in
// one rename, so an interrupted save never leaves a half-written file. A load that cannot read the file, finds
// no [RELVO7config] section or none of the tree's keys is an error and changes
// nothing.
#include "ParameterTree.h"
#include "ProfileText.h"

#include <QDate>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace relvo7::params {

inline constexpr qint64 kMaxParameterFileBytes = 1 << 20; // larger is not a parameter file

// "%.4d%.2d%.2d" of a date: the name the save dialog proposes (".relvo7" added).
QString DefaultParameterFileName(const QDate& date);

// The text a save of the tree into a file holding `existing` produces.
std::string ComposeParameterFile(const ParameterTree& tree, std::string_view existing);

// The messages of a file that cannot be saved or read ("%1" the path, "%2"
// the reason): the window's own (Polish) by default; relvo7ctl gives English ones.
struct ParameterFileTexts {
    const char16_t* saveFailed;  // %1 path, %2 reason
    const char16_t* unreadable;  // %1 path, %2 reason
    const char16_t* notSettings; // %1 path
    const char16_t* tooLarge;    // %1 path
};
const ParameterFileTexts& PanelParameterFileTexts();

// Writes the tree to path (keeping what else the file holds). On success the
// values count as kept (closing asks nothing) but the changed marks stay:
// they say what differs from the relay. false with a reason otherwise.
// Only a regular file (or none) is replaced: a FIFO or device is refused unread.
bool SaveParameterFile(ParameterTree& tree, const QString& path, QString& error,
                       const ParameterFileTexts& texts = PanelParameterFileTexts());

// Reads a file for loading: false with the message to show when it cannot be
// read, is not a regular file, is too large or has no [RELVO7config] section.
bool ReadParameterFile(const QString& path, ProfileText& file, QString& error,
                       const ParameterFileTexts& texts = PanelParameterFileTexts());
// The same check on bytes already read (relvo7ctl, the fuzz target).
bool ParseParameterFile(std::string_view bytes, const QString& nameForMessages, ProfileText& file, QString& error,
                        const ParameterFileTexts& texts = PanelParameterFileTexts());

// The text of a register's key in the file; nothing when the key is missing
// or its value empty.
std::optional<std::string> FileValueText(const ProfileText& file, int reg);
// That text as a register number (optional sign and digits, nothing else);
// nothing when missing or not a number.
std::optional<int32_t> FileValue(const ProfileText& file, int reg);

// What a file brings into a tree, looked at before anything is loaded.
struct ParameterFileCheck {
    // The file's version register (217); -1 when it is not a number.
    std::optional<int64_t> version;
    // Keys of the tree's items that the file holds, the version register aside.
    int valuesForTree = 0;
    // Values the tree's items cannot take: outside the item's range for this
    // version, or not a number at all. In tree order.
    struct Refused {
        const CValueMinMaxSubProp* item;
        std::string text;
        std::optional<int32_t> value; // nothing: not a number
    };
    std::vector<Refused> refused;
};
ParameterFileCheck CheckParameterFile(const ParameterTree& tree, const ProfileText& file);

// The load rules: an item whose key the file holds takes the file's value and
// is marked when its register value changed (an unchanged one keeps its mark:
// only the relay clears it); the items the file does not hold keep value and
// mark. The version register is never taken from a
// file, and refused values (above) are not taken. Returns how many changed.
int ApplyParameterFile(ParameterTree& tree, const ProfileText& file);

// The dialog's buttons: file dialog (through fileDialogs()), then save or
// load with the messages through prompt(). true when the file was written /
// loaded.
bool SaveToFile(ParameterTree& tree, const QDate& today = QDate::currentDate());
// A file with none of the tree's keys is a failed load; a file saved for
// another version asks first; refused values are named at the end.
bool LoadFromFile(ParameterTree& tree);

} // namespace relvo7::params
