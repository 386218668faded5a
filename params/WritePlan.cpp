/*
 * Rates the risk of each planned write from its register, the relay's current value and the new
 * value, and turns a WritePlan into the Polish text of the write confirmation. Change lines read
 * "name: before → new", with values formatted by the item's kind. WritePlanText lists only the
 * writes that change something, each with its warning, and then adds the counts of unchanged and
 * risky writes.
 */
#include "WritePlan.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace relvo7::params {

namespace {

bool isOneOf(int reg, std::initializer_list<int> regs) { return std::find(regs.begin(), regs.end(), reg) != regs.end(); }

// The protections' "Rodzaj pracy" registers (0: protection off), the
// insulation check (rid) and the contactor check (CCi).
constexpr std::initializer_list<int> kProtectionSwitches = {157, 161, 164, 167, 172, 176, 179,
                                                            182, 185, 186, 220, 201, 230};

} // namespace

// The checks run in order and the first match wins. An unchanged value is never risky, so relay 0
// and new 0 at register 152 gives None. An unknown relay value always counts as a change.
WriteRisk RiskOf(int reg, std::optional<int32_t> relayValue, int32_t newValue)
{
    if (relayValue && *relayValue == newValue)
        return WriteRisk::None; // the relay already works so
    if (reg == 152 && newValue == 0)
        return WriteRisk::MotorCannotStart;
    if (isOneOf(reg, kProtectionSwitches) && newValue == 0)
        return WriteRisk::ProtectionOff;
    if (isOneOf(reg, {192, 195}) && newValue == 0)
        return WriteRisk::SensorOff;
    if (isOneOf(reg, {191, 221}) && newValue == 0)
        return WriteRisk::RemoteControlOff;
    if (reg == 216 && newValue == 0)
        return WriteRisk::LinkOff;
    if (reg == 211 && newValue == 1)
        return WriteRisk::FactoryReset;
    // Flagged only when the value goes from 0, or from unknown, to non-zero. Changing 1 to 2 is
    // not flagged.
    if (isOneOf(reg, {224, 228}) && newValue != 0 && (!relayValue || *relayValue == 0))
        return WriteRisk::AnalogControl;
    return WriteRisk::None;
}

QString RiskText(WriteRisk risk)
{
    switch (risk) {
    case WriteRisk::MotorCannotStart: return QStringLiteral("RELVO nie włączy silnika (prąd znamionowy 0)");
    case WriteRisk::ProtectionOff: return QStringLiteral("zabezpieczenie wyłączone");
    case WriteRisk::SensorOff: return QStringLiteral("kontrola temperatury czujnika wyłączona");
    case WriteRisk::RemoteControlOff: return QStringLiteral("zdalne sterowanie silnikiem wyłączone");
    case WriteRisk::LinkOff: return QStringLiteral("RELVO przestanie się komunikować; panel straci połączenie");
    case WriteRisk::FactoryReset:
        return QStringLiteral("RELVO przywróci ustawienia fabryczne (prąd znamionowy 0: nie włączy silnika)");
    case WriteRisk::AnalogControl: return QStringLiteral("wejście analogowe będzie wyłączać silnik");
    case WriteRisk::None: break;
    }
    // None gives an empty string, and WritePlanText then adds no warning.
    return QString();
}

int WritePlan::changeCount() const
{
    return int(std::count_if(writes.begin(), writes.end(), [](const PlannedWrite& w) { return w.changes(); }));
}

int WritePlan::riskCount() const
{
    return int(std::count_if(writes.begin(), writes.end(),
                             [](const PlannedWrite& w) { return w.risk != WriteRisk::None; }));
}

QString ShownValue(const CValueMinMaxSubProp& item, int32_t registerValue)
{
    // A one-decimal register value of 125 shows as "12.5" and -9 as "-0.9". Other kinds show as
    // whole numbers.
    return item.kind() == ItemKind::OneDecimal ? QString::asprintf("%.1f", registerValue / 10.0)
                                               : QString::number(registerValue);
}

namespace {
QString ChangeLineNamed(const PlannedWrite& w, const QString& name)
{
    // An unknown relay value shows as "?", as in "[152] ind: ? → 40".
    const QString before = w.relayValue ? ShownValue(*w.item, *w.relayValue) : QStringLiteral("?");
    return QStringLiteral("%1: %2 → %3").arg(name, before, ShownValue(*w.item, w.newValue));
}
} // namespace

QString ChangeLine(const PlannedWrite& w) { return ChangeLineNamed(w, w.item->displayedName()); }

QString ShortChangeLine(const PlannedWrite& w)
{
    // "[152] ind : Prąd ..." -> "[152] ind"
    return ChangeLineNamed(w, w.item->displayedName().section(QStringLiteral(" : "), 0, 0).trimmed());
}

QString WritePlanCaption() { return QStringLiteral("Zapis parametrów do urządzenia"); }

QString WritePlanText(const WritePlan& plan)
{
    QStringList lines;
    lines << QStringLiteral("W urządzeniu (adres %1) zmienią się parametry (wartość w urządzeniu → nowa):")
                 .arg(plan.deviceAddress);
    for (const PlannedWrite& w : plan.writes) {
        // Writes that change nothing are left out of the list and only counted below.
        if (!w.changes())
            continue;
        lines << ChangeLine(w) + (w.risk == WriteRisk::None ? QString()
                                                            : QStringLiteral("   ◄ UWAGA: ") + RiskText(w.risk));
    }
    if (plan.changeCount() == 0)
        lines << QStringLiteral("(żaden: urządzenie ma już wszystkie te wartości)");
    // Example: 12 writes with 3 changes gives 9 unchanged.
    if (const int same = int(plan.writes.size()) - plan.changeCount(); same > 0)
        lines << QStringLiteral("Zapisanych bez zmiany (urządzenie ma już te wartości): %1.").arg(same);
    // Any write carrying a warning adds this closing note once, however many there are.
    if (plan.riskCount() > 0)
        lines << QStringLiteral("Wartości oznaczone UWAGA zatrzymują silnik lub wyłączają jego ochronę.");
    lines << QStringLiteral("Czy zapisać?");
    // Lines are joined with CR LF.
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace relvo7::params
