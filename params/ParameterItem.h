#pragma once
// One relay parameter as the parameters dialog shows it: the value of one
// holding register with its range, factory value and changed mark. Headless:
// the dialog's grid row draws what this object says (FormatProperty, the three
// description lines, bold red while IsChanged()) and hands every finished edit
// to OnUpdateValue, which refuses a bad one with a message through the prompt.
// The transfer and the .relvo7 file move values with RegisterToValue /
// ValueToRegister, so panel, file and relay always hold the same number.
//
// Threads: the value and the mark are atomics, so the window may paint an item
// while a transfer worker sets it. Edits (OnUpdateValue) belong to the window
// thread and must not run while a transfer does.
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace relvo7::params {

enum class ItemKind { Integer, OneDecimal, Other };

// The value variant of an item: a 32-bit integer, or a float shown with one
// decimal. Other is never produced by the catalogue ("***err***", never sent).
struct ItemValue {
    ItemKind kind = ItemKind::Other;
    int32_t integer = 0;
    float decimal = 0.0f;

    static ItemValue ofInteger(int32_t v) { return {ItemKind::Integer, v, 0.0f}; }
    static ItemValue ofDecimal(float v) { return {ItemKind::OneDecimal, 0, v}; }
    static ItemValue other() { return {}; }
};

// The register number of a value: an integer as it stands; a one-decimal value
// in tenths, rounded to hundredths first and then cut (4.57 -> 45, 0.4 -> 4).
int32_t ValueToRegister(const ItemValue& value);
// A register number as a value of the given kind (37 -> 3.7 for one decimal).
ItemValue RegisterToValue(ItemKind kind, int32_t registerValue);

// Leading integer of a text: blanks, optional sign, digits; none reads as 0.
// Saturates at the 32-bit bounds.
int32_t LeadingInteger(QStringView text);

// What an edit of a value cell holds, blanks around it aside: a whole number
// (optional sign, digits; saturated at the 32-bit bounds), or a decimal
// number whose separator is a point or a comma ("4,5" as Polish users type
// it). Anything else is no number at all: nullopt, never 0.
std::optional<int32_t> TypedInteger(QStringView text);
std::optional<float> TypedDecimal(QStringView text);

class CValueMinMaxSubProp {
public:
    // Register, factory value (its kind is the item's kind for good), inclusive
    // bounds (tenths for a one-decimal item), name text and description.
    CValueMinMaxSubProp(int32_t reg, ItemValue defaultValue, int32_t min, int32_t max, const QString& name,
                        const QString& description);
    CValueMinMaxSubProp(const CValueMinMaxSubProp&) = delete;
    CValueMinMaxSubProp& operator=(const CValueMinMaxSubProp&) = delete;

    int32_t GetRegister() const { return m_nRegister; }
    ItemKind kind() const { return m_default.kind; }
    int32_t minimum() const { return m_nMin; }
    int32_t maximum() const { return m_nMax; }
    bool IsEnabled() const { return m_bEnabled; }
    void Enable(bool enabled) { m_bEnabled = enabled; }

    ItemValue value() const;
    ItemValue defaultValue() const { return m_default; }
    void setValue(const ItemValue& value); // kind is kept; no check, no mark
    int32_t registerValue() const { return ValueToRegister(value()); }
    void setRegisterValue(int32_t registerValue) { setValue(RegisterToValue(kind(), registerValue)); }

    // The changed mark: the value differs from what the relay holds. Set by
    // an accepted edit, a file that brings a new value and the factory
    // values; cleared only by a read or a write of the relay (a save to a file
    // keeps it: the relay still holds its own value).
    void SetChanged(bool changed, bool redraw);
    bool IsChanged() const { return m_bChanged.load(); }
    // Kept nowhere yet: changed since the last read, write or save to a file
    // (closing the dialog asks about these). SetChanged sets it with the mark.
    bool IsUnsaved() const { return m_bUnsaved.load(); }
    void MarkSavedToFile() { m_bUnsaved = false; }

    // "[%d] %s": register and name text, the label of the row.
    const QString& displayedName() const { return m_displayedName; }
    const QString& description() const { return m_description; }
    // "%d", "%.1f" or "***err***" of the current value.
    QString FormatProperty() const;
    // Second line of the description area: range and factory value.
    QString rangeLine() const;

    // The check of a finished edit. true: accepted (stored and marked unless
    // the text is the one shown); false: refused after the range message, the
    // value unchanged and the editor to stay open.
    bool OnUpdateValue(const QString& editorText);
    bool inMessage() const { return m_bInMessage; }

    // Called with the item when SetChanged asks for a redraw (any thread).
    void setRedrawHook(std::function<void(const CValueMinMaxSubProp&)> hook) { m_redraw = std::move(hook); }

private:
    const int32_t m_nRegister;
    const int32_t m_nMin;
    const int32_t m_nMax;
    bool m_bInMessage = false;
    std::atomic<bool> m_bChanged{false};
    std::atomic<bool> m_bUnsaved{false};
    bool m_bEnabled = true;
    const ItemValue m_default;
    std::atomic<int32_t> m_integer;
    std::atomic<float> m_decimal;
    QString m_displayedName;
    QString m_description;
    std::function<void(const CValueMinMaxSubProp&)> m_redraw;
};

} // namespace relvo7::params
