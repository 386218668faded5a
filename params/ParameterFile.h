#pragma once
// .relvo7 parameter files: one section [RELVO7config], one line "register=value"
// per item in tree order, one-decimal values in tenths (ValueToRegister), read
// and written by the profile rules of ProfileText. "Zapisz do pliku" and
// "Wczytaj z pliku" of the parameters dialog are SaveToFile and LoadFromFile
// (file dialog, messages); relvo7ctl uses the functions under them.
//
// A save builds the whole new text (the existing file's other lines and
// sections kept) and replaces the file in one rename, so an interrupted save
// never leaves a half-written file. A load that cannot read the file, or finds
// no [RELVO7config] section, is an error and changes nothing.
#include "ParameterTree.h"
#include "ProfileText.h"

#include <QDate>
#include <QString>

#include <string>

namespace relvo7::params {

inline constexpr qint64 kMaxParameterFileBytes = 1 << 20; // larger is not a parameter file

// "%.4d%.2d%.2d" of a date: the name the save dialog proposes (".relvo7" added).
QString DefaultParameterFileName(const QDate& date);

// The text a save of the tree into a file holding `existing` produces.
std::string ComposeParameterFile(const ParameterTree& tree, std::string_view existing);

// Writes the tree to path (keeping what else the file holds) and, on success,
// clears the changed mark of every item stored. false with a reason otherwise.
bool SaveParameterFile(ParameterTree& tree, const QString& path, QString& error);

// Reads a file for loading: false with the message to show when it cannot be
// read, is too large or has no [RELVO7config] section.
bool ReadParameterFile(const QString& path, ProfileText& file, QString& error);
// The same check on bytes already read (relvo7ctl, the fuzz target).
bool ParseParameterFile(std::string_view bytes, const QString& nameForMessages, ProfileText& file, QString& error);

// The value of a register in the file: its leading integer, or the fallback
// when the key is missing or empty.
int32_t ReadFileValue(const ProfileText& file, int reg, int32_t fallback);

// The load rules: every item takes the file's value (missing keys keep the
// current one, ranges are not checked); an item is marked exactly when its
// register value changed. Returns how many changed.
int ApplyParameterFile(ParameterTree& tree, const ProfileText& file);

// The dialog's buttons: file dialog (through fileDialogs()), then save or
// load with the messages through prompt(). true when the file was written /
// loaded.
bool SaveToFile(ParameterTree& tree, const QDate& today = QDate::currentDate());
bool LoadFromFile(ParameterTree& tree);

} // namespace relvo7::params
