// params read / diff / write / show / factory: the relay's configuration and
// .relvo7 files from a terminal, by the same item, tree, transfer and file
// rules as the parameters dialog. Exit 0 done, 1 link, device or file failure
// (a file of another software version without --any-version, a write stopped
// at a failing register), 2 usage, 5 (diff) relay and file differ.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "Connection.h"
#include "DeviceLink.h"
#include "Json.h"
#include "LinkOptions.h"
#include "ParameterFile.h"
#include "ParamCatalogue.h"
#include "ParameterTransfer.h"
#include "Verb.h"
#include "WritePlan.h"
#include "relvo7link.h"

namespace relvo7::cli {
namespace {

using namespace relvo7::params;

constexpr int ExitDiffers = 5;

// Writes "relvo7ctl VERB: reason" to standard error and returns ExitFailure, so each verb can end
// a failure path with a single `return fail(...)`.
int fail(const std::string& verb, const std::string& reason) {
    std::cerr << "relvo7ctl " << verb << ": " << reason << "\n";
    return ExitFailure;
}

// Every text from the catalogue and from files goes through this, so names with Polish letters
// reach the terminal and JSON as UTF-8.
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

// "tnt : Prąd znamionowy PP [A]" -> name "tnt : Prąd znamionowy PP", unit "A".
struct NameAndUnit {
    std::string name, unit;
};
// Drops everything up to and including the first ']' of the displayed name. If what is left ends
// in "[...]", the bracket is cut off as the unit and a trailing comma is taken off the name. For
// example, "Prąd, [A]" gives name "Prąd" and unit "A" (open = 6, mid(7, 9 - 6 - 2 = 1)). A '[' at
// position 0 or no closing bracket leaves the whole text as the name with no unit.
NameAndUnit splitUnit(const CValueMinMaxSubProp& item) {
    QString text = item.displayedName().section(QLatin1Char(']'), 1).trimmed();
    if (text.endsWith(QLatin1Char(']'))) {
        const qsizetype open = text.lastIndexOf(QLatin1Char('['));
        if (open > 0) {
            QString name = text.left(open).trimmed();
            if (name.endsWith(QLatin1Char(','))) name.chop(1);
            return {utf8(name), utf8(text.mid(open + 1, text.size() - open - 2))};
        }
    }
    return {utf8(text), ""};
}

// A register value shown as the item shows it: "5.7" for 57 tenths.
std::string shown(const CValueMinMaxSubProp& item, int32_t registerValue) {
    // OneDecimal items hold tenths in the register. 57 is shown as "5.7" and -5 as "-0.5". Every
    // other kind is printed as the plain integer.
    if (item.kind() == ItemKind::OneDecimal) return utf8(QString::asprintf("%.1f", registerValue / 10.0));
    return std::to_string(registerValue);
}
// The unit follows after a space ("5.7 A"), except "%" which is joined to the number ("50%"). An
// item without a unit gives only the number.
std::string withUnit(const CValueMinMaxSubProp& item, int32_t registerValue) {
    const std::string unit = splitUnit(item).unit;
    return shown(item, registerValue) + (unit.empty() || unit == "%" ? unit : " " + unit);
}
// Both bounds are inclusive and compared in raw register units, not in the shown decimal form.
bool inRange(const CValueMinMaxSubProp& item, int32_t registerValue) {
    return registerValue >= item.minimum() && registerValue <= item.maximum();
}

// Texts for the standard Modbus exception codes 1 to 4, given as a suffix; any other code adds
// nothing.
std::string exceptionName(uint32_t code) {
    switch (code) {
    case 1: return " (illegal function)";
    case 2: return " (illegal data address)";
    case 3: return " (illegal data value: the relay refuses this value)";
    case 4: return " (device failure)";
    default: return "";
    }
}
// The device's exception code is asked for only when the call ended in an exception reply; other
// results are described by the link's own text alone.
std::string linkReason(int rc) {
    std::string r = describeLinkResult(rc);
    if (rc == MODBUS_ERR_EXCEPTION) r += exceptionName(MODBUS_GetDeviceError());
    return r;
}

// Identifies the relay and reads every parameter of its version.
struct RelayRead {
    // Stays false until every register of the tree has been read.
    bool ok = false;
    std::string error;
    // Stays 0 when the relay was not accepted.
    uint32_t version = 0;
    // Is null when identification failed. After a failing read it holds a partly filled tree, and
    // ok is false.
    std::unique_ptr<ParameterTree> tree;
};
// Identification comes first, so the tree is built for the version the relay reports. Then every
// item of every group is read one register at a time. The first failing register stops the read
// with its number and name, and nothing after it is tried.
RelayRead readRelay(const LinkTarget& target) {
    RelayRead out;
    panel::RealLink identifyLink;
    const panel::IdentifyResult id = panel::identifyRelay(identifyLink, target.address, target.retries);
    if (!id.accepted) {
        // Tells two cases apart: a relay that answered with a version outside
        // dll_nVerMinor..dll_nVerMajor, and a relay that did not answer at all, which comes with
        // the last link result.
        out.error = id.answered ? "the relay reports software version " + std::to_string(id.version) +
                                      ", outside the accepted " + std::to_string(dll_nVerMinor) + " to " +
                                      std::to_string(dll_nVerMajor)
                                : "no answer from the relay at address " + std::to_string(target.address) + " (" +
                                      describeLinkResult(id.lastResult) + ")";
        return out;
    }
    out.version = id.version;
    out.tree = std::make_unique<ParameterTree>(BuildParameterTree(id.version));
    LibraryLink link;
    // Captures target by reference; each transfer call asks this for the address and retry count.
    const TransferSettingsSource settings = [&] { return TransferSettings{target.address, target.retries}; };
    for (int g = 0; g < out.tree->GetPropertyCount(); ++g) {
        ParameterGroup& group = out.tree->GetProperty(g);
        for (int i = 0; i < group.GetSubItemsCount(); ++i) {
            CValueMinMaxSubProp& item = group.GetSubItem(i);
            int32_t value = 0;
            int rc = 0;
            if (ReadRegister(link, settings, item.GetRegister(), value, &rc) != 0) {
                out.error = "register " + std::to_string(item.GetRegister()) + " (" + splitUnit(item).name +
                            "): " + linkReason(rc);
                return out;
            }
            // The value is kept in the item, where the printing, comparing and saving done later
            // read it.
            item.setRegisterValue(value);
        }
    }
    out.ok = true;
    return out;
}

// relvo7ctl's words for parameter files that cannot be read or saved.
const ParameterFileTexts kFileTexts{
    u"cannot save the parameter file \"%1\": %2",
    u"cannot read the parameter file \"%1\": %2",
    u"\"%1\" is not a RELVO-7 parameter file: it has no [RELVO7config] section",
    u"\"%1\" is not a RELVO-7 parameter file: it is larger than 1 MiB",
};

// The reader's message may contain CRLF line breaks. These are turned into spaces so the error
// stays one line on standard error.
bool loadFile(const std::string& path, ProfileText& file, std::string& error) {
    QString message;
    if (ReadParameterFile(QString::fromStdString(path), file, message, kFileTexts)) return true;
    error = utf8(message.replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    return false;
}

std::optional<int32_t> fileValue(const ProfileText& file, int reg) { return FileValue(file, reg); }

// What a file holds for a register that has no number: nothing, or a text that is none.
std::string noNumberText(const ProfileText* file, int reg) {
    // With no file (the relay's side) or no text for the register, this gives "(not in file)". A
    // text that does not parse as a number is quoted, e.g. "\"abc\" (not a number)".
    const auto text = file ? FileValueText(*file, reg) : std::nullopt;
    return text ? "\"" + *text + "\" (not a number)" : "(not in file)";
}

// A file saved for another software version than the relay's is refused
// unless --any-version: its values were chosen for other ranges and meanings.
// Empty when the file may be used; a file without register 217 names no version.
std::string versionRefusal(const ProfileText& file, uint32_t relayVersion, const Args& args) {
    // A missing version text, or --any-version, allows the file. Otherwise the file must hold a
    // number equal to the relay's version. A file holding 12 for a relay running 13 is refused,
    // and so is a non-number text, which is quoted in the message.
    const auto text = FileValueText(file, kVersionRegister);
    if (!text || args.flag("--any-version")) return "";
    const auto version = FileValue(file, kVersionRegister);
    if (version && *version == static_cast<int32_t>(relayVersion)) return "";
    return "the file was saved for software version " + (version ? std::to_string(*version) : "\"" + *text + "\"") +
           ", the relay runs version " + std::to_string(relayVersion) +
           "; nothing done (--any-version uses the keys this version has)";
}

// One line (or JSON object) per item: register, name, value with unit, range.
void printParameters(const ParameterTree& tree, bool json, const std::string& head,
                     const std::function<std::optional<int32_t>(const CValueMinMaxSubProp&)>& valueOf,
                     const ProfileText* file = nullptr) {
    // head is placed straight after the opening brace, so callers must end it with a comma, as
    // "\"version\":N," does.
    if (json) std::cout << "{" << head << "\"parameters\":[";
    bool first = true;
    int outside = 0;
    tree.forEachItem([&](const CValueMinMaxSubProp& item) {
        const auto v = valueOf(item);
        const NameAndUnit nu = splitUnit(item);
        // A missing value is not counted as out of range. Only a present value outside [minimum,
        // maximum] raises the count.
        const bool ok = !v || inRange(item, *v);
        outside += ok ? 0 : 1;
        if (json) {
            // value and min/max are in shown form (5.7), while raw is the register integer (57).
            // Missing values become JSON null.
            std::cout << (first ? "" : ",") << "{\"register\":" << item.GetRegister() << ",\"name\":"
                      << jsonString(nu.name) << ",\"unit\":" << jsonString(nu.unit) << ",\"value\":"
                      << (v ? shown(item, *v) : "null") << ",\"raw\":" << (v ? std::to_string(*v) : "null")
                      << ",\"min\":" << shown(item, item.minimum()) << ",\"max\":" << shown(item, item.maximum())
                      << ",\"inRange\":" << (ok ? "true" : "false")
                      << ",\"writable\":" << (item.IsEnabled() ? "true" : "false") << "}";
        } else {
            std::cout << item.GetRegister() << "  " << nu.name << " = " << (v ? withUnit(item, *v) : noNumberText(file, item.GetRegister()))
                      << "  [" << shown(item, item.minimum()) << " .. " << shown(item, item.maximum()) << "]"
                      << (item.IsEnabled() ? "" : " read-only") << (ok ? "" : "  ** OUT OF RANGE **") << "\n";
        }
        // Set after each item so that every item but the first is preceded by a comma.
        first = false;
    });
    // The JSON object always carries outOfRange, even 0. Text mode prints the summary line only
    // when some value is outside.
    if (json)
        std::cout << "],\"outOfRange\":" << outside << "}\n";
    else if (outside)
        std::cout << outside << " value(s) outside their range\n";
}

// The steps run in order: open the link, identify the relay and read it, save if --out was given,
// then print. A failing save ends with exit 1 before anything is printed.
int runRead(const Args& args) {
    if (!args.positional().empty()) throw UsageError("params read takes no arguments");
    const LinkTarget target = linkTargetFromArgs(args);
    LinkSession session(target);
    if (!session.open()) return fail("params read", session.error());
    RelayRead relay = readRelay(target);
    if (!relay.ok) return fail("params read", relay.error);
    if (const auto out = args.value("--out")) {
        QString error;
        if (!SaveParameterFile(*relay.tree, QString::fromStdString(*out), error, kFileTexts))
            return fail("params read", utf8(error.replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
    }
    const bool json = args.flag("--json");
    if (!json) std::cout << "relay software version " << relay.version << ", " << relay.tree->itemCount() << " parameters\n";
    printParameters(*relay.tree, json, "\"version\":" + std::to_string(relay.version) + ",",
                    [](const CValueMinMaxSubProp& item) { return std::optional<int32_t>(item.registerValue()); });
    if (!json && args.value("--out")) std::cout << "saved to " << *args.value("--out") << "\n";
    return ExitOk;
}

// A register where relay and file disagree; a side without the register is nullopt.
struct Difference {
    // Register number, also for registers the relay's version does not have.
    int reg;
    const CValueMinMaxSubProp* item; // the relay's item, or nullptr
    std::optional<int32_t> relay, file;
};

// First pass: each relay item whose file value is missing, not a number, or different is kept,
// with file nullopt in the first two cases. Second pass: registers 150 to 230 that the tree lacks
// but the file holds as a number are kept with item nullptr and relay nullopt. Relay items keep
// the tree's order, and the extras follow in ascending register order. For example, relay 150 = 57
// and file 150 = 60 gives {150, item, 57, 60}.
std::vector<Difference> compare(const ParameterTree& tree, const ProfileText& file) {
    std::vector<Difference> out;
    tree.forEachItem([&](const CValueMinMaxSubProp& item) {
        const auto f = fileValue(file, item.GetRegister());
        if (!f || *f != item.registerValue()) out.push_back({item.GetRegister(), &item, item.registerValue(), f});
    });
    // Registers the file holds for a version this relay is not.
    for (int reg = 150; reg <= 230; ++reg)
        if (!tree.findItem(reg))
            if (const auto f = fileValue(file, reg)) out.push_back({reg, nullptr, std::nullopt, f});
    return out;
}

int runDiff(const Args& args) {
    if (args.positional().size() != 1) throw UsageError("params diff needs FILE");
    const LinkTarget target = linkTargetFromArgs(args);
    ProfileText file;
    std::string error;
    // The file is read before the link is opened, so an unreadable file fails without talking to
    // the relay.
    if (!loadFile(args.positional()[0], file, error)) return fail("params diff", error);
    LinkSession session(target);
    if (!session.open()) return fail("params diff", session.error());
    RelayRead relay = readRelay(target);
    if (!relay.ok) return fail("params diff", relay.error);
    // The version check runs after reading the relay, because it needs the version the relay
    // reports.
    if (const std::string refusal = versionRefusal(file, relay.version, args); !refusal.empty())
        return fail("params diff", refusal);

    const auto diffs = compare(*relay.tree, file);
    // The relay side always has a value when the item exists, so noNumberText only ever describes
    // the file side. A register of another version has no item, so its number is printed raw,
    // without unit or decimal.
    auto text = [&](const Difference& d, const std::optional<int32_t>& v) {
        if (!v) return d.item ? noNumberText(&file, d.reg) : std::string("(not in this version)");
        return d.item ? withUnit(*d.item, *v) : std::to_string(*v);
    };
    // The JSON form carries raw register values; only the text form uses shown values with units.
    if (args.flag("--json")) {
        std::cout << "{\"version\":" << relay.version << ",\"equal\":" << (diffs.empty() ? "true" : "false")
                  << ",\"differences\":[";
        for (size_t i = 0; i < diffs.size(); ++i) {
            const Difference& d = diffs[i];
            std::cout << (i ? "," : "") << "{\"register\":" << d.reg << ",\"name\":"
                      << jsonString(d.item ? splitUnit(*d.item).name : "") << ",\"relay\":"
                      << (d.relay ? std::to_string(*d.relay) : "null") << ",\"file\":"
                      << (d.file ? std::to_string(*d.file) : "null") << "}";
        }
        std::cout << "]}\n";
    } else {
        for (const Difference& d : diffs)
            std::cout << d.reg << "  " << (d.item ? splitUnit(*d.item).name : "") << ": relay " << text(d, d.relay)
                      << ", file " << text(d, d.file) << "\n";
        if (diffs.empty())
            std::cout << "the relay holds the file's values (" << relay.tree->itemCount() << " registers)\n";
        else
            std::cout << diffs.size() << " register(s) differ\n";
    }
    // Any difference, including a register missing or unreadable in the file, gives exit 5.
    return diffs.empty() ? ExitOk : ExitDiffers;
}

// The dialog's marks of values that stop the motor or take its protection away.
std::string riskWarning(WriteRisk risk) {
    // WriteRisk::None yields an empty string, so the preview line is left as it is.
    switch (risk) {
    case WriteRisk::MotorCannotStart: return "  ** WARNING: rated current 0, the relay will not start the motor";
    case WriteRisk::ProtectionOff: return "  ** WARNING: protection switched off";
    case WriteRisk::SensorOff: return "  ** WARNING: temperature sensor switched off";
    case WriteRisk::RemoteControlOff: return "  ** WARNING: remote control switched off";
    case WriteRisk::LinkOff: return "  ** WARNING: the relay stops communicating";
    case WriteRisk::FactoryReset: return "  ** WARNING: factory reset (rated current 0, the motor will not start)";
    case WriteRisk::AnalogControl: return "  ** WARNING: the analog input will switch the motor off";
    case WriteRisk::None: break;
    }
    return "";
}

bool confirm(const std::string& question) {
    // The question goes to standard error so that standard output holds only the plan and the
    // results.
    std::cerr << question << " [y/N] " << std::flush;
    std::string answer;
    // End of input counts as no. Only y, Y, yes, tak and t count as yes; an empty line does not.
    if (!std::getline(std::cin, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "tak" || answer == "t";
}

// A write stops at the first register that fails (unless --keep-going): a
// relay that stopped answering may have taken a value whose reply was lost,
// so nothing more is sent blindly. What was written, what failed and what was
// not tried are always said.
struct WriteOutcome {
    std::vector<int> written, notTried;
    // Kept parallel to failures: the same registers in the same order.
    std::vector<int> failedRegisters;
    std::vector<std::string> failures; // "register N (name): why"
};

void printWriteOutcome(const WriteOutcome& o) {
    auto list = [](const std::vector<int>& regs) {
        std::string out;
        for (int r : regs) out += " " + std::to_string(r);
        return out;
    };
    // The count is always printed; the colon and the list appear only when something was written.
    std::cout << o.written.size() << " register(s) written and read back" << (o.written.empty() ? "" : ":")
              << list(o.written) << "\n";
    if (!o.failedRegisters.empty())
        std::cout << o.failedRegisters.size() << " register(s) failed:" << list(o.failedRegisters) << "\n";
    if (!o.notTried.empty()) std::cout << o.notTried.size() << " register(s) not tried:" << list(o.notTried) << "\n";
}

// Checks are ordered so that nothing is sent until the file, the link, the relay's version and
// every value have passed. After that the plan is shown and confirmed, then each register is
// written and read back in tree order.
int runWrite(const Args& args) {
    if (args.positional().size() != 1) throw UsageError("params write needs FILE");
    const LinkTarget target = linkTargetFromArgs(args);
    const bool all = args.flag("--all");
    const bool json = args.flag("--json");
    const bool keepGoing = args.flag("--keep-going");
    ProfileText file;
    std::string error;
    if (!loadFile(args.positional()[0], file, error)) return fail("params write", error);
    LinkSession session(target);
    if (!session.open()) return fail("params write", session.error());
    RelayRead relay = readRelay(target);
    if (!relay.ok) return fail("params write", relay.error);
    if (const std::string refusal = versionRefusal(file, relay.version, args); !refusal.empty())
        return fail("params write", refusal);

    // Values the relay's version does not allow are refused by name before
    // anything is sent, as the dialog refuses them when loading the file.
    std::string bad;
    // Refused entries of read-only items are skipped, since those items are left out of the plan
    // anyway. Each entry adds " REG=TEXT" with the allowed range when the text is a number, or
    // "(not a number)" when it is not.
    for (const ParameterFileCheck::Refused& r : CheckParameterFile(*relay.tree, file).refused) {
        if (!r.item->IsEnabled()) continue; // never written anyway
        bad += " " + std::to_string(r.item->GetRegister()) + "=" + r.text +
               (r.value ? " (allowed " + shown(*r.item, r.item->minimum()) + " .. " + shown(*r.item, r.item->maximum()) + ")"
                        : " (not a number)");
    }
    // One refused value stops the whole write, so the relay never gets part of a file.
    if (!bad.empty())
        return fail("params write", "the file holds values the relay's version " + std::to_string(relay.version) +
                                        " does not allow:" + bad + "; nothing written");

    // before is the value read from the relay. It is kept for the preview and for RiskOf, which
    // compares the old value with the new one.
    struct Planned {
        CValueMinMaxSubProp* item;
        int32_t before, value;
    };
    std::vector<Planned> plan;
    relay.tree->forEachItem([&](CValueMinMaxSubProp& item) {
        const auto f = fileValue(file, item.GetRegister());
        // Registers the file lacks or holds as a non-number are left out, just as read-only ones
        // are.
        if (!f || !item.IsEnabled()) return; // disabled registers are never written
        // Without --all, only values that differ from the relay's are sent; with --all, every
        // writable value the file holds is sent.
        if (all || *f != item.registerValue()) plan.push_back({&item, item.registerValue(), *f});
    });
    // An empty plan is a success. The JSON keeps the same keys as a real write, with empty arrays.
    if (plan.empty()) {
        if (json)
            std::cout << "{\"version\":" << relay.version << ",\"written\":[],\"failed\":[],\"notTried\":[]}\n";
        else
            std::cout << "the relay already holds the file's values; nothing to write\n";
        return ExitOk;
    }
    // The preview with risk warnings is printed only in text mode; JSON output holds only the
    // result.
    if (!json)
        for (const Planned& p : plan)
            std::cout << p.item->GetRegister() << "  " << splitUnit(*p.item).name << ": "
                      << withUnit(*p.item, p.before) << " -> " << withUnit(*p.item, p.value)
                      << riskWarning(RiskOf(p.item->GetRegister(), p.before, p.value)) << "\n";
    if (!args.flag("--yes")) {
        // Without a terminal, no answer could be read, so the run fails instead of writing
        // unconfirmed.
        if (!isatty(STDIN_FILENO))
            return fail("params write", "not confirmed (no terminal; give --yes); nothing written");
        if (!confirm("write " + std::to_string(plan.size()) + " register(s) to the relay at address " +
                     std::to_string(target.address) + "?"))
            return fail("params write", "not confirmed; nothing written");
    }

    LibraryLink link;
    const TransferSettingsSource settings = [&] { return TransferSettings{target.address, target.retries}; };
    WriteOutcome outcome;
    // next moves past each register before it is tried. After a break it points at the first
    // untried register, which the loop after the write loop starts from.
    size_t next = 0;
    while (next < plan.size()) {
        const Planned& p = plan[next++];
        const int reg = p.item->GetRegister();
        const std::string who = "register " + std::to_string(reg) + " (" + splitUnit(*p.item).name + ")";
        std::string why;
        int rc = 0;
        int32_t back = 0;
        if (WriteRegister(link, settings, reg, p.value, &rc) != 0)
            // Only a refusal (an exception reply) says the value was not taken: a
            // time-out, a broken connection or a garbled reply may follow a write done.
            why = linkReason(rc) + (rc != MODBUS_ERR_EXCEPTION ? " (the relay may have taken the value)" : "");
        else if (ReadRegister(link, settings, reg, back, &rc) != 0) // read back: the relay must hold what was sent
            why = "written, but the read-back failed: " + linkReason(rc);
        else if (static_cast<uint16_t>(back) != static_cast<uint16_t>(p.value))
            why = "the relay holds " + withUnit(*p.item, back) + " after writing " + withUnit(*p.item, p.value);
        if (why.empty()) {
            outcome.written.push_back(reg);
            continue;
        }
        outcome.failedRegisters.push_back(reg);
        outcome.failures.push_back(who + ": " + why);
        // With --keep-going every planned register is tried, so notTried stays empty.
        if (!keepGoing) break;
    }
    for (; next < plan.size(); ++next) outcome.notTried.push_back(plan[next].item->GetRegister());

    // "failed" holds the full failure texts, while "written" and "notTried" hold register numbers.
    if (json) {
        auto numbers = [](const std::vector<int>& regs) {
            std::string out;
            for (size_t i = 0; i < regs.size(); ++i) out += (i ? "," : "") + std::to_string(regs[i]);
            return out;
        };
        std::cout << "{\"version\":" << relay.version << ",\"written\":[" << numbers(outcome.written)
                  << "],\"failed\":[";
        for (size_t i = 0; i < outcome.failures.size(); ++i)
            std::cout << (i ? "," : "") << jsonString(outcome.failures[i]);
        std::cout << "],\"notTried\":[" << numbers(outcome.notTried) << "]}\n";
    } else {
        printWriteOutcome(outcome);
    }
    // Failures also go to standard error in JSON mode, so a log keeps them whatever the output
    // format.
    for (const std::string& f : outcome.failures) std::cerr << "relvo7ctl params write: " << f << "\n";
    // notTried is only non-empty when the loop broke at a failing register.
    if (!outcome.notTried.empty())
        std::cerr << "relvo7ctl params write: stopped at the failing register; --keep-going goes on past it\n";
    // Any failed register gives exit 1, even when the others were written.
    return outcome.failures.empty() ? ExitOk : ExitFailure;
}

// Works offline. The version comes from --version, or else from the number in register 217 if it
// lies within dll_nVerMinor..dll_nVerMajor. A missing, non-numeric or out-of-range version is a
// usage error.
int runShow(const Args& args) {
    if (args.positional().size() != 1) throw UsageError("params show needs FILE");
    ProfileText file;
    std::string error;
    if (!loadFile(args.positional()[0], file, error)) return fail("params show", error);
    long version = 0;
    if (args.value("--version"))
        version = args.integer("--version", 0, dll_nVerMinor, dll_nVerMajor);
    else if (const auto v = fileValue(file, 217); v && *v >= static_cast<int32_t>(dll_nVerMinor) &&
                                                  *v <= static_cast<int32_t>(dll_nVerMajor))
        version = *v;
    else
        throw UsageError("the file names no software version in register 217; give --version N");
    // The tree only supplies names, units, ranges and kinds. The values printed all come from the
    // file, which is also passed on so that missing values are described.
    const ParameterTree tree = BuildParameterTree(static_cast<unsigned>(version));
    const bool json = args.flag("--json");
    if (!json) std::cout << "software version " << version << ", " << tree.itemCount() << " parameters\n";
    printParameters(tree, json, "\"version\":" + std::to_string(version) + ",",
                    [&](const CValueMinMaxSubProp& item) { return fileValue(file, item.GetRegister()); }, &file);
    // Registers 150 to 230 that the file holds but this version lacks are listed only in text
    // mode; the JSON output leaves them out.
    if (!json)
        for (int reg = 150; reg <= 230; ++reg)
            if (!tree.findItem(reg) && fileValue(file, reg))
                std::cout << reg << "  not a parameter of version " << version << "; ignored\n";
    return ExitOk;
}

// No link is opened. The tree is saved exactly as BuildParameterTree builds it for the chosen
// version.
int runFactory(const Args& args) {
    if (!args.positional().empty()) throw UsageError("params factory takes no arguments");
    if (!args.value("--version")) throw UsageError("params factory needs --version N");
    if (!args.value("--out")) throw UsageError("params factory needs --out FILE");
    // The default 0 is never used here, since --version was required just above.
    const long version = args.integer("--version", 0, dll_nVerMinor, dll_nVerMajor);
    ParameterTree tree = BuildParameterTree(static_cast<unsigned>(version));
    QString error;
    if (!SaveParameterFile(tree, QString::fromStdString(*args.value("--out")), error, kFileTexts))
        return fail("params factory", utf8(error.replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
    if (args.flag("--json"))
        std::cout << "{\"version\":" << version << ",\"file\":" << jsonString(*args.value("--out"))
                  << ",\"registers\":" << tree.itemCount() << "}\n";
    else
        std::cout << "factory values of version " << version << " (" << tree.itemCount() << " registers) saved to "
                  << *args.value("--out") << "\n";
    return ExitOk;
}

// The sixth field is true for read, diff and write, which talk to the relay, and false for show
// and factory, which run offline.
const VerbRegistrar readVerb({"params read", "params read [--out FILE.relvo7]",
                              "read every parameter of the relay; --out saves them as a .relvo7 file", {"--out"}, {},
                              true, runRead});
const VerbRegistrar diffVerb({"params diff", "params diff FILE.relvo7 [--any-version]",
                              "registers where the relay differs from the file (exit 5 when any)", {},
                              {"--any-version"}, true, runDiff});
const VerbRegistrar writeVerb({"params write", "params write FILE.relvo7 [--all] [--yes] [--keep-going] [--any-version]",
                               "write the file's values that differ (--all: every writable one), read them back; "
                               "stops at a failing register unless --keep-going",
                               {}, {"--all", "--yes", "--keep-going", "--any-version"}, true, runWrite});
const VerbRegistrar showVerb({"params show", "params show FILE.relvo7 [--version N]",
                              "a .relvo7 file against the parameter catalogue, offline", {"--version"}, {}, false,
                              runShow});
const VerbRegistrar factoryVerb({"params factory", "params factory --version N --out FILE.relvo7",
                                 "a .relvo7 file of factory values for a software version", {"--version", "--out"},
                                 {}, false, runFactory});

} // namespace
} // namespace relvo7::cli
