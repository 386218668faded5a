/*
 * Converts between panel values and register numbers, parses what a user types into a value cell,
 * and implements the item that holds one register's value. An item's kind is fixed by its factory
 * value, and its current value lives in two atomics, one per kind; FormatProperty, the register
 * conversions and the range check use the one that matches the kind. OnUpdateValue ties the parts
 * together: it parses the editor text with TypedInteger or TypedDecimal and checks it against the
 * bounds. A refused value gets a range message through the prompt; an accepted one is stored and
 * marked changed, which calls the redraw hook.
 */
#include "ParameterItem.h"

#include "ParameterTexts.h"
#include "Prompt.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace relvo7::params {

int32_t ValueToRegister(const ItemValue& value)
{
    switch (value.kind) {
    case ItemKind::Integer:
        return value.integer;
    case ItemKind::OneDecimal: {
        // Rounded to hundredths, then cut to tenths: every tenth 0.0..600.0
        // comes back as its own number of tenths.
        double v = static_cast<double>(value.decimal);
        // NaN and infinities have no tenths, so they map to 0.
        if (!std::isfinite(v))
            return 0;
        // For 3.7f, which is stored as 3.70000005, this gives 370.5; it is cut to 370 hundredths
        // below and then to 37 tenths.
        v = (v + 0.005) * 100.0;
        // Past the int32 range of hundredths the result clamps to max/10 or min/10 (214748364 or
        // -214748364), so the cast below stays defined.
        if (v >= 2147483647.0 || v <= -2147483648.0)
            return v > 0 ? std::numeric_limits<int32_t>::max() / 10 : std::numeric_limits<int32_t>::min() / 10;
        const int32_t hundredths = static_cast<int32_t>(v);
        // Hundredths go back to tenths through double, and the last cast cuts toward zero: 457
        // hundredths give 45.
        return static_cast<int32_t>(static_cast<double>(hundredths) / 100.0 * 10.0);
    }
    case ItemKind::Other:
        break;
    }
    return 0;
}

ItemValue RegisterToValue(ItemKind kind, int32_t registerValue)
{
    switch (kind) {
    case ItemKind::Integer:
        return ItemValue::ofInteger(registerValue);
    case ItemKind::OneDecimal:
        return ItemValue::ofDecimal(static_cast<float>(registerValue) / 10.0f);
    case ItemKind::Other:
        break;
    }
    return ItemValue::other();
}

static qsizetype skipBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'))
        ++i;
    return i;
}

int32_t LeadingInteger(QStringView text)
{
    qsizetype i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    int64_t v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        v = v * 10 + (text[i].unicode() - u'0');
        // Capping at 2^31 keeps v inside int64 however many digits follow. It is also the exact
        // magnitude of INT32_MIN, so "-2147483648" and any longer negative number end at
        // INT32_MIN.
        if (v > 2147483648LL)
            v = 2147483648LL; // saturate; keeps reading the digits
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int32_t>::max())
        v = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

std::optional<int32_t> TypedInteger(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    if (i == t.size())
        return std::nullopt;
    // Any character after the sign that is not a digit refuses the whole text, so "12a" and "1 2"
    // both give nullopt.
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < u'0' || t[j] > u'9')
            return std::nullopt;
    return LeadingInteger(t); // saturates past the 32-bit bounds, so stays out of every range
}

std::optional<float> TypedDecimal(QStringView text)
{
    const QStringView t = text.trimmed();
    // number gets an ASCII copy of the text for std::from_chars, which reads only char ranges and
    // takes no leading '+'. That is why a plus is dropped and a minus kept.
    std::string number;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        if (t[i] == u'-')
            number += '-';
        ++i;
    }
    bool digits = false, separator = false;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            number += static_cast<char>(c);
            digits = true;
        } else if ((c == u'.' || c == u',') && !separator) {
            number += '.';
            separator = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    float out = 0.0f;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), out);
    if (r.ec == std::errc::result_out_of_range) // far beyond every range, whatever its sign
        return number[0] == '-' ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    if (r.ec != std::errc())
        return std::nullopt;
    return out;
}

// Both atomics start from the factory value, whatever its kind. The name goes through UTF-8
// because asprintf reads %s as a byte string.
CValueMinMaxSubProp::CValueMinMaxSubProp(int32_t reg, ItemValue defaultValue, int32_t min, int32_t max,
                                         const QString& name, const QString& description)
    : m_nRegister(reg), m_nMin(min), m_nMax(max), m_default(defaultValue), m_integer(defaultValue.integer),
      m_decimal(defaultValue.decimal), m_displayedName(QString::asprintf("[%d] %s", reg, name.toUtf8().constData())),
      m_description(description)
{
}

ItemValue CValueMinMaxSubProp::value() const
{
    ItemValue v = m_default;
    v.integer = m_integer.load();
    v.decimal = m_decimal.load();
    return v;
}

void CValueMinMaxSubProp::setValue(const ItemValue& value)
{
    switch (kind()) {
    case ItemKind::Integer:
        // A one-decimal value given to an integer item goes through its tenths and loses the
        // fraction: 4.57 -> 45 -> 4.
        m_integer = value.kind == ItemKind::OneDecimal ? ValueToRegister(value) / 10 : value.integer;
        break;
    case ItemKind::OneDecimal:
        // An integer given to a one-decimal item is read as whole units, so 5 becomes 5.0, not
        // 0.5.
        m_decimal = value.kind == ItemKind::Integer ? static_cast<float>(value.integer) : value.decimal;
        break;
    case ItemKind::Other:
        break;
    }
}

void CValueMinMaxSubProp::SetChanged(bool changed, bool redraw)
{
    m_bChanged = changed;
    m_bUnsaved = changed;
    if (redraw && m_redraw)
        m_redraw(*this);
}

QString CValueMinMaxSubProp::FormatProperty() const
{
    switch (kind()) {
    case ItemKind::Integer:
        return QString::asprintf("%d", m_integer.load());
    case ItemKind::OneDecimal:
        return QString::asprintf("%.1f", static_cast<double>(m_decimal.load()));
    case ItemKind::Other:
        break;
    }
    return QStringLiteral("***err***");
}

QString CValueMinMaxSubProp::rangeLine() const
{
    switch (kind()) {
    case ItemKind::Integer:
        return QString::asprintf("[%d - %d] : [%d]", m_nMin, m_nMax, m_default.integer);
    case ItemKind::OneDecimal:
        // Bounds are kept in tenths and shown in units, so 0 and 6000 print as 0.0 and 600.0; the
        // factory value is already in units.
        return QString::asprintf("[%.1f - %.1f] : [%.1f]", m_nMin / 10.0, m_nMax / 10.0,
                                 static_cast<double>(m_default.decimal));
    case ItemKind::Other:
        break;
    }
    return QString();
}

bool CValueMinMaxSubProp::OnUpdateValue(const QString& editorText)
{
    if (editorText == FormatProperty())
        return true; // the text shown: nothing to do, no mark

    QString message;
    ItemValue accepted = m_default;
    switch (kind()) {
    case ItemKind::Integer: {
        // Text that is not a whole number is refused like a number out of
        // range (register 201 with its step message), never read as 0.
        const std::optional<int32_t> typed = TypedInteger(editorText);
        const int32_t v = typed.value_or(0);
        // Only register 201 has the step rule. A value passes when v/5 has no fraction: 15 passes,
        // while 12 (2.4 - 2 = 0.4) gets the step message, as does a text that is no number. Once
        // the step message is chosen, the range test is skipped.
        const bool breaksStep =
            m_nRegister == 201 && (!typed || (static_cast<float>(v) / 5.0f - static_cast<float>(v / 5)) > 0.0f);
        if (breaksStep)
            message = QString::asprintf(QString::fromUtf16(texts::kRangeStepText).toUtf8().constData(), m_nMin, m_nMax);
        else if (!typed || v < m_nMin || v > m_nMax)
            message = QString::asprintf(QString::fromUtf16(texts::kRangeIntText).toUtf8().constData(), m_nMin, m_nMax);
        accepted.integer = v;
        break;
    }
    case ItemKind::OneDecimal: {
        // "4,5" is 4.5 as "4.5" is; anything else that is not a number is refused.
        const std::optional<float> typed = TypedDecimal(editorText);
        const float v = typed.value_or(0.0f);
        // Bounds are inclusive and compared in units: with 0 and 6000, 600.0 is accepted and 600.1
        // refused.
        if (!typed || static_cast<float>(m_nMin) / 10.0f > v || v > static_cast<float>(m_nMax) / 10.0f)
            message = QString::asprintf(QString::fromUtf16(texts::kRangeDecimalText).toUtf8().constData(), m_nMin / 10.0,
                                        m_nMax / 10.0);
        // Kept as the tenths it is written and saved as, so the row never
        // shows a number the relay and the file do not get (4.57 shows 4.5).
        accepted = RegisterToValue(ItemKind::OneDecimal, ValueToRegister(ItemValue::ofDecimal(v)));
        break;
    }
    case ItemKind::Other:
        return false;
    }

    if (!message.isEmpty()) {
        if (m_bInMessage)
            return true; // asked again while our own message is up: nothing happens
        // The flag stays set for as long as the modal prompt is open, so a second OnUpdateValue
        // during that time returns at the check above instead of opening another message.
        m_bInMessage = true;
        prompt().ask({QString::fromUtf16(texts::kApplicationTitle), message, PromptIcon::None, PromptOk, PromptOk});
        m_bInMessage = false;
        return false;
    }
    setValue(accepted);
    SetChanged(true, true);
    return true;
}

} // namespace relvo7::params
