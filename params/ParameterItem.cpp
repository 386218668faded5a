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
        if (!std::isfinite(v))
            return 0;
        v = (v + 0.005) * 100.0;
        if (v >= 2147483647.0 || v <= -2147483648.0)
            return v > 0 ? std::numeric_limits<int32_t>::max() / 10 : std::numeric_limits<int32_t>::min() / 10;
        const int32_t hundredths = static_cast<int32_t>(v);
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
        if (v > 2147483648LL)
            v = 2147483648LL; // saturate; keeps reading the digits
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int32_t>::max())
        v = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// Leading decimal number of a text (blanks, sign, digits, point, digits,
// exponent), as the edit of a one-decimal item reads it. No number reads as 0;
// "inf" and "nan" are not numbers here.
static float LeadingDecimal(QStringView text)
{
    qsizetype i = skipBlanks(text);
    std::string number;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            number += '-';
        ++i;
    }
    auto digits = [&] {
        bool any = false;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            number += static_cast<char>(text[i].unicode());
            any = true;
        }
        return any;
    };
    bool any = digits();
    if (i < text.size() && text[i] == u'.') {
        number += '.';
        ++i;
        any = digits() || any;
    }
    if (!any)
        return 0.0f;
    if (i + 1 < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (text[j] == u'-' || text[j] == u'+')
            exponent += static_cast<char>(text[j++].unicode());
        if (j < text.size() && text[j] >= u'0' && text[j] <= u'9') {
            i = j;
            number += exponent;
            digits();
        }
    }
    float out = 0.0f;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), out);
    if (r.ec == std::errc::result_out_of_range)
        return number.find("e-") != std::string::npos ? 0.0f
                                                       : (number[0] == '-' ? -std::numeric_limits<float>::max()
                                                                           : std::numeric_limits<float>::max());
    return out;
}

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
        m_integer = value.kind == ItemKind::OneDecimal ? ValueToRegister(value) / 10 : value.integer;
        break;
    case ItemKind::OneDecimal:
        m_decimal = value.kind == ItemKind::Integer ? static_cast<float>(value.integer) : value.decimal;
        break;
    case ItemKind::Other:
        break;
    }
}

void CValueMinMaxSubProp::SetChanged(bool changed, bool redraw)
{
    m_bChanged = changed;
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
        const int32_t v = LeadingInteger(editorText);
        const bool breaksStep =
            m_nRegister == 201 && (static_cast<float>(v) / 5.0f - static_cast<float>(v / 5)) > 0.0f;
        if (breaksStep)
            message = QString::asprintf(QString::fromUtf16(texts::kRangeStepText).toUtf8().constData(), m_nMin, m_nMax);
        else if (v < m_nMin || v > m_nMax)
            message = QString::asprintf(QString::fromUtf16(texts::kRangeIntText).toUtf8().constData(), m_nMin, m_nMax);
        accepted.integer = v;
        break;
    }
    case ItemKind::OneDecimal: {
        const float v = LeadingDecimal(editorText);
        if (static_cast<float>(m_nMin) / 10.0f > v || v > static_cast<float>(m_nMax) / 10.0f)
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
