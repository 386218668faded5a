/*
 * Applies the password rules to a SettingsRecord and guards protected actions: PasswordGuard lets
 * an action through unless protection is on and its scope bit is set, and otherwise asks the
 * program-wide PasswordEntry once through CheckPassword. Until setPasswordEntry installs an entry,
 * a built-in one that always cancels is used, so guarded actions are refused.
 */
#include "PasswordGuard.h"

#include "SettingsStore.h"

#include <algorithm>
#include <atomic>

namespace relvo7 {

NewPasswordCheck CheckNewPassword(const QString& password, const QString& repeat, bool showCharacters)
{
    if (password.size() < kPasswordMinLength)
        return NewPasswordCheck::TooShort;
    // The length check comes first, so a short password reports TooShort even when the repeat
    // differs.
    if (!showCharacters && repeat != password)
        return NewPasswordCheck::RepeatDiffers;
    return NewPasswordCheck::Accepted;
}

QString StoredPassword(const SettingsRecord& record)
{
    return SettingsText(record.szPassword);
}

bool PasswordMatches(const SettingsRecord& record, const QString& entered)
{
    return StoredPassword(record) == entered; // QString == is exact and case-sensitive
}

bool StoreNewPassword(SettingsRecord& record, const QString& password)
{
    if (password.size() > kPasswordMaxLength)
        return false;
    return AssignSettingsText(record.szPassword, password);
}

namespace {

// Without a GUI nobody can type a password: every guarded action is refused.
class NoPasswordEntry final : public PasswordEntry {
public:
    std::optional<QString> enterPassword() override { return std::nullopt; }
};

NoPasswordEntry g_noEntry;
// Not owned: the stored pointer is never deleted and must stay valid while it is installed;
// passing nullptr goes back to g_noEntry.
std::atomic<PasswordEntry*> g_entry{nullptr};

} // namespace

PasswordEntry& passwordEntry()
{
    PasswordEntry* e = g_entry.load();
    return e ? *e : g_noEntry;
}

void setPasswordEntry(PasswordEntry* entry) { g_entry.store(entry); }

bool CheckPassword(PasswordEntry& entry, const SettingsRecord& record)
{
    const std::optional<QString> entered = entry.enterPassword();
    return entered && PasswordMatches(record, *entered);
}

bool ProtectionInForce(const SettingsRecord& record)
{
    return record.bPassword && (record.nPasswordScope & PasswordScopeAll) != 0;
}

SettingsRecord DefaultsKeepingProtection(const SettingsRecord& current)
{
    SettingsRecord r = DefaultSettingsRecord();
    r.bPassword = current.bPassword;
    r.nPasswordScope = current.nPasswordScope;
    // The whole password array is copied, not just its text, so every place matches current.
    std::copy(std::begin(current.szPassword), std::end(current.szPassword), std::begin(r.szPassword));
    return r;
}

bool PasswordGuard(PasswordScope scopeBit, PasswordEntry& entry, const SettingsRecord& record)
{
    if (!record.bPassword || !(record.nPasswordScope & scopeBit))
        return true;
    return CheckPassword(entry, record);
}

bool PasswordGuard(PasswordScope scopeBit) { return PasswordGuard(scopeBit, passwordEntry(), Settings()); }

} // namespace relvo7
