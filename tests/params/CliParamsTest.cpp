// relvo7ctl params as a maintenance engineer runs it: the real program against
// the simulated relay (TCP and RTU), checking files, output and exit status.
#include "ParameterFile.h"
#include "ParameterTransfer.h"
#include "RelaySimulator.h"
#include "relvo7link.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

using namespace relvo7;
using namespace relvo7::params;

namespace {

// Result of one run of the program: the exit code, or -1 when popen failed or the program ended
// without exiting normally (for example on a signal), so -1 never collides with a real code in
// 0..255.
struct CtlRun {
    int status = -1;
    std::string out; // standard output and standard error together
};

// Runs the program through the shell, so args are split by the shell and must not hold unquoted
// spaces inside one argument; stderr is merged into stdout, and stdin is /dev/null so any read of
// a confirmation gets end of file at once instead of blocking the test.
CtlRun relvo7ctl(const std::string& args)
{
    CtlRun r;
    const std::string command = std::string(RELVO7CTL_PATH) + " " + args + " 2>&1 </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 512> chunk{};
    // fread returns 0 at end of file or on error, which ends the loop; only the n bytes read are
    // appended, so the buffer needs no terminator.
    while (size_t n = fread(chunk.data(), 1, chunk.size(), pipe))
        r.out.append(chunk.data(), n);
    const int raw = pclose(pipe);
    // pclose gives the wait status of the shell; WEXITSTATUS is only meaningful when WIFEXITED
    // holds, hence the check.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// On open failure returns a marker text rather than nothing, so a byte comparison against an
// expected file fails with a visible value.
std::string readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll().toStdString();
}

// Replaces one whole line: the search includes the CRLF on both sides, so "151=100" cannot match
// inside "1151=100" or "151=1000", and a line at the very start or end of the file without CRLF
// around it is never found. The ASSERTs return only from this helper, not from the calling test.
void replaceLine(const QString& path, const std::string& from, const std::string& to)
{
    std::string text = readAll(path);
    const size_t at = text.find("\r\n" + from + "\r\n");
    ASSERT_NE(at, std::string::npos) << from;
    // at points at the leading "\r\n", so at + 2 is the first character of the line; e.g.
    // "\r\n151=100\r\n" found at 40 replaces 7 characters from 42 with "151=250".
    text.replace(at + 2, from.size(), to);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

class CliParams : public ::testing::Test {
protected:
    // Each test gets its own simulator and empty temporary directory; freeze is applied before the
    // TCP server is started.
    void SetUp() override
    {
        sim_.freeze(true);
        const int port = sim_.startTcp();
        ASSERT_GT(port, 0);
        // Starts with a space so it can be appended straight after the other arguments.
        tcp_ = " --tcp 127.0.0.1:" + std::to_string(port);
    }
    std::string file(const char* name) const { return dir_.filePath(QString::fromUtf8(name)).toStdString(); }

    sim::RelaySimulator sim_;
    std::string tcp_;
    // QTemporaryDir removes the directory and its files when the fixture is destroyed.
    QTemporaryDir dir_;
};

// The whole drift check: save, compare, change, compare, write, compare.
TEST_F(CliParams, ReadOutDiffAndWriteRoundTrip)
{
    // 155 is set to 57 and shown below as 5.7, one tenth per step; 0xFFF7 is a negative value as
    // int16, and only the presence of register 194 in the output is checked.
    sim_.setRegister(155, 57);
    sim_.setRegister(194, 0xFFF7);
    const std::string a = file("a.relvo7");
    CtlRun read = relvo7ctl("params read --out " + a + tcp_);
    ASSERT_EQ(read.status, 0) << read.out;
    EXPECT_NE(read.out.find("relay software version 55, 81 parameters"), std::string::npos);
    EXPECT_NE(read.out.find("155  i^S : Nastawa zadziałania zabezpieczenia nadprądowego, krotność = 5.7  [0.8 .. 9.0]"),
              std::string::npos)
        << read.out;
    EXPECT_NE(read.out.find("194  "), std::string::npos);

    // Byte for byte what the dialog's save writes for the same values.
    ParameterTree tree = BuildParameterTree(55);
    // Builds the expected file from the simulator's own registers, cast to int16 so 0xFFF7 becomes
    // -9 as in the relay's signed view.
    tree.forEachItem([&](CValueMinMaxSubProp& item) {
        item.setRegisterValue(static_cast<int16_t>(sim_.registerValue(item.GetRegister())));
    });
    EXPECT_EQ(readAll(QString::fromStdString(a)), ComposeParameterFile(tree, ""));

    // Exit 0 means the relay and file agree; the message counts all 81 registers of version 55.
    CtlRun same = relvo7ctl("params diff " + a + tcp_);
    EXPECT_EQ(same.status, 0) << same.out;
    EXPECT_EQ(same.out, "the relay holds the file's values (81 registers)\n");

    replaceLine(QString::fromStdString(a), "151=100", "151=250");
    // A difference gives exit 5, apart from 1 for refusals and failures and 2 for usage errors
    // seen in the other tests.
    CtlRun differs = relvo7ctl("params diff " + a + tcp_);
    EXPECT_EQ(differs.status, 5) << differs.out;
    EXPECT_EQ(differs.out, "151  tnt : Prąd znamionowy PP: relay 100 A, file 250 A\n1 register(s) differ\n");
    CtlRun json = relvo7ctl("params diff --json " + a + tcp_);
    EXPECT_EQ(json.status, 5);
    EXPECT_EQ(json.out, "{\"version\":55,\"equal\":false,\"differences\":[{\"register\":151,\"name\":\"tnt : Prąd "
                        "znamionowy PP\",\"relay\":100,\"file\":250}]}\n");

    // Without --all only differing registers are written, so the list is [151] alone.
    CtlRun write = relvo7ctl("params write " + a + " --yes --json" + tcp_);
    EXPECT_EQ(write.status, 0) << write.out;
    EXPECT_EQ(write.out, "{\"version\":55,\"written\":[151],\"failed\":[],\"notTried\":[]}\n") << "only what differs";
    EXPECT_EQ(sim_.registerValue(151), 250);
    // The program's plain register read confirms the value independently of the simulator
    // accessor.
    CtlRun check = relvo7ctl("read 151" + tcp_);
    EXPECT_EQ(check.out, "151 = 250 (0x00FA)\n");
    EXPECT_EQ(relvo7ctl("params diff " + a + tcp_).status, 0);
}

TEST_F(CliParams, WriteAsksFirstRefusesValuesOutOfRangeAndNeverWritesDisabledOnes)
{
    const std::string a = file("b.relvo7");
    ASSERT_EQ(relvo7ctl("params read --out " + a + tcp_).status, 0);
    // 40 is in range for 152, so the refusals below are caused only by the row being tested.
    replaceLine(QString::fromStdString(a), "152=0", "152=40");
    replaceLine(QString::fromStdString(a), "209=0", "209=7"); // disabled: never written

    // Without --yes the write stops with exit 1; stdin is /dev/null, so no answer could be given.
    CtlRun unconfirmed = relvo7ctl("params write " + a + tcp_);
    EXPECT_EQ(unconfirmed.status, 1);
    EXPECT_NE(unconfirmed.out.find("give --yes"), std::string::npos) << unconfirmed.out;
    EXPECT_EQ(sim_.registerValue(152), 0) << "nothing written without confirmation";

    // Values this version does not allow are named and nothing is sent.
    const struct {
        const char* from;
        const char* to;
        const char* says;
    } refused[] = {
        {"151=100", "151=900", "151=900 (allowed 20 .. 800)"},
        {"151=100", "151=abc", "151=abc (not a number)"},
        {"155=40", "155=4,5", "155=4,5 (not a number)"},
        {"152=40", "152=70000", "152=70000 (allowed 0 .. 630)"},
    };
    // Each row puts one bad line in, expects the whole write refused, then restores the line so
    // the next row starts from a valid file; 152 staying 0 shows the valid 152=40 was not sent
    // either.
    for (const auto& r : refused) {
        replaceLine(QString::fromStdString(a), r.from, r.to);
        CtlRun run = relvo7ctl("params write " + a + " --yes" + tcp_);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find("the file holds values the relay's version 55 does not allow: " + std::string(r.says) +
                               "; nothing written"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(sim_.registerValue(152), 0);
        replaceLine(QString::fromStdString(a), r.to, r.from);
    }

    // --all writes every writable register in ascending order from 150, yet never 209 (disabled)
    // nor 217, the version register.
    CtlRun all = relvo7ctl("params write --all --yes --json " + a + tcp_);
    EXPECT_EQ(all.status, 0) << all.out;
    EXPECT_EQ(all.out.find("209"), std::string::npos) << all.out;
    EXPECT_EQ(all.out.find(",217,"), std::string::npos);
    EXPECT_NE(all.out.find("\"written\":[150,151,152,153,"), std::string::npos) << all.out;
    EXPECT_TRUE(all.out.ends_with("],\"failed\":[],\"notTried\":[]}\n")) << all.out;
    EXPECT_EQ(sim_.registerValue(152), 40);
    EXPECT_EQ(sim_.registerValue(209), 0);

    // A value that stops the motor is marked in the list shown before the write.
    replaceLine(QString::fromStdString(a), "152=40", "152=0");
    CtlRun stop = relvo7ctl("params write --yes " + a + tcp_);
    EXPECT_EQ(stop.status, 0) << stop.out;
    EXPECT_NE(stop.out.find(": 40 A -> 0 A  ** WARNING: rated current 0, the relay will not start the motor\n"),
              std::string::npos)
        << stop.out;
}

// A register whose attempts all fail stops the write; the output names what
// was written and read back, what failed and what was not tried.
TEST_F(CliParams, AFailingRegisterStopsTheWriteUnlessKeepGoing)
{
    const std::string a = file("c.relvo7");
    ASSERT_EQ(relvo7ctl("params read --out " + a + tcp_).status, 0);
    replaceLine(QString::fromStdString(a), "151=100", "151=250");
    replaceLine(QString::fromStdString(a), "201=5", "201=7"); // in range, but the relay takes steps of 5 only
    replaceLine(QString::fromStdString(a), "206=30", "206=60");
    // Short timeout and few retries keep the failing attempts quick.
    const std::string options = " --yes --retries 2 --timeout 100" + tcp_;

    // Registers are written in ascending order: 151 succeeds, 201 is refused, and the default stop
    // leaves 206 untried.
    CtlRun stopped = relvo7ctl("params write " + a + options);
    EXPECT_EQ(stopped.status, 1) << stopped.out;
    EXPECT_NE(stopped.out.find("1 register(s) written and read back: 151\n"
                               "1 register(s) failed: 201\n"
                               "1 register(s) not tried: 206\n"),
              std::string::npos)
        << stopped.out;
    // The same refusal text appears in the plain error line and as the JSON failed entry below.
    const std::string refusal = "register 201 (rid : Zabezpieczenie przed przekroczeniem minimalnej rezystancji "
                                "uzwojeń silnika): exception code 3 (illegal data value: the relay refuses this value)";
    EXPECT_NE(stopped.out.find("relvo7ctl params write: " + refusal + "\n"), std::string::npos) << stopped.out;
    EXPECT_NE(stopped.out.find("--keep-going"), std::string::npos);
    EXPECT_EQ(sim_.registerValue(206), 30) << "not tried";

    // 151 already holds 250 from the first run, so only 201 and 206 differ; --keep-going writes
    // 206 despite 201, but the exit is still 1.
    CtlRun onward = relvo7ctl("params write --keep-going --json " + a + options);
    EXPECT_EQ(onward.status, 1) << onward.out;
    EXPECT_TRUE(onward.out.starts_with("{\"version\":55,\"written\":[206],\"failed\":[\"" + refusal +
                                       "\"],\"notTried\":[]}\n"))
        << onward.out;
    EXPECT_EQ(sim_.registerValue(206), 60);

    // The relay falls silent while 201 is written: the value may be in; the run says so.
    replaceLine(QString::fromStdString(a), "151=250", "151=300");
    replaceLine(QString::fromStdString(a), "201=7", "201=10");
    sim_.silenceAtWriteOf(201);
    CtlRun silent = relvo7ctl("params write " + a + options);
    EXPECT_EQ(silent.status, 1) << silent.out;
    EXPECT_NE(silent.out.find("1 register(s) written and read back: 151\n"
                              "1 register(s) failed: 201\n"),
              std::string::npos)
        << silent.out;
    EXPECT_NE(silent.out.find("uzwojeń silnika): time-out (the relay may have taken the value)"), std::string::npos)
        << silent.out;
    // 206 already equals the file, so nothing follows 201 and no not-tried line is printed.
    EXPECT_EQ(silent.out.find("not tried"), std::string::npos) << "206 already holds 60";
    EXPECT_EQ(sim_.registerValue(151), 300);
    EXPECT_EQ(sim_.registerValue(201), 10) << "taken although unanswered";
}

TEST_F(CliParams, ASilentRelayMidWriteLeavesTheRestNotTried)
{
    const std::string a = file("d.relvo7");
    ASSERT_EQ(relvo7ctl("params read --out " + a + tcp_).status, 0);
    // Four ascending changes so the silence at 152 leaves one written, one failed and two untried.
    for (const auto& [from, to] : {std::pair{"151=100", "151=250"}, {"152=0", "152=40"}, {"153=60", "153=90"},
                                   {"154=0", "154=1"}})
        replaceLine(QString::fromStdString(a), from, to);
    sim_.silenceAtWriteOf(152);
    CtlRun text = relvo7ctl("params write " + a + " --yes --retries 2 --timeout 100" + tcp_);
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("1 register(s) written and read back: 151\n"
                            "1 register(s) failed: 152\n"
                            "2 register(s) not tried: 153 154\n"),
              std::string::npos)
        << text.out;

    // Going on through a silent relay: every register fails in turn, none is skipped unsaid.
    sim_.silenceFor(0);
    // The silenced write may have stored 152's value, so it is reset to 0 to make 152 differ
    // again; 151 already holds 250 and is not written, hence zero written.
    sim_.setRegister(152, 0);
    sim_.silenceAtWriteOf(152);
    CtlRun onward = relvo7ctl("params write --keep-going " + a + " --yes --retries 1 --timeout 100" + tcp_);
    EXPECT_EQ(onward.status, 1);
    // With --keep-going every remaining register is attempted and reported failed, none as not
    // tried.
    EXPECT_NE(onward.out.find("0 register(s) written and read back\n3 register(s) failed: 152 153 154\n"),
              std::string::npos)
        << onward.out;
    EXPECT_EQ(onward.out.find("not tried"), std::string::npos);
}

// A file saved for another software version is refused unless --any-version;
// then only this version's keys count, the version register is never written
// and this version's ranges apply.
TEST(CliParamsVersions, AFileOfAnotherVersionIsRefusedUnlessAnyVersion)
{
    // Its own simulator with version 12, unlike the fixture's version 55.
    sim::SimOptions options;
    options.version = 12;
    sim::RelaySimulator sim(options);
    sim.freeze(true);
    const int port = sim.startTcp();
    ASSERT_GT(port, 0);
    const std::string tcp = " --tcp 127.0.0.1:" + std::to_string(port);
    QTemporaryDir dir;
    const QString f21 = dir.filePath(QStringLiteral("v21.relvo7"));
    // factory needs no relay; it writes version 21's defaults to the file.
    ASSERT_EQ(relvo7ctl("params factory --version 21 --out " + f21.toStdString()).status, 0);
    replaceLine(f21, "152=0", "152=40");
    replaceLine(f21, "170=20", "170=85"); // version 12 allows 11..75

    // Both verbs check the version before anything else and stop with exit 1.
    for (const std::string verb : {"params write --yes ", "params diff "}) {
        CtlRun refused = relvo7ctl(verb + f21.toStdString() + tcp);
        EXPECT_EQ(refused.status, 1) << verb << refused.out;
        EXPECT_NE(refused.out.find("the file was saved for software version 21, the relay runs version 12; nothing "
                                   "done (--any-version uses the keys this version has)"),
                  std::string::npos)
            << refused.out;
    }
    EXPECT_EQ(sim.registerValue(152), 0);

    // With --any-version, version 12's range 11..75 applies to 170, so 85 refuses the whole write.
    CtlRun range = relvo7ctl("params write --yes --any-version " + f21.toStdString() + tcp);
    EXPECT_EQ(range.status, 1);
    EXPECT_NE(range.out.find("does not allow: 170=85 (allowed 11 .. 75); nothing written"), std::string::npos)
        << range.out;

    replaceLine(f21, "170=85", "170=50");
    CtlRun written = relvo7ctl("params write --yes --any-version --json " + f21.toStdString() + tcp);
    EXPECT_EQ(written.status, 0) << written.out;
    EXPECT_EQ(sim.registerValue(152), 40);
    EXPECT_EQ(sim.registerValue(170), 50);
    // The relay keeps its own version 12 although the file says 21, and 217 is absent from the
    // written list.
    EXPECT_EQ(sim.registerValue(217), 12);
    EXPECT_EQ(written.out.find("217"), std::string::npos) << written.out;

    // diff still reports the version register and keys the relay's version lacks, such as 219, so
    // the exit is 5.
    CtlRun diff = relvo7ctl("params diff --any-version " + f21.toStdString() + tcp);
    EXPECT_EQ(diff.status, 5) << diff.out;
    EXPECT_NE(diff.out.find("217  rEL : Wersja urządzenia: relay 12, file 21\n"), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("219  : relay (not in this version), file 5\n"), std::string::npos) << diff.out;
}

TEST(CliParamsRtu, ReadsOverASerialLine)
{
    sim::SimOptions options;
    options.version = 12;
    sim::RelaySimulator sim(options);
    sim.freeze(true);
    sim.setRegister(151, 900); // outside 20..800, as a relay set by other means may hold
    // The simulator serves RTU on a pseudo-terminal and returns its path; an empty path means it
    // could not start.
    const std::string pty = sim.startRtuPty();
    ASSERT_FALSE(pty.empty());
    // read succeeds with exit 0 even though a value is out of range; the value is only marked and
    // counted.
    CtlRun text = relvo7ctl("params read --serial " + pty);
    EXPECT_EQ(text.status, 0) << text.out;
    EXPECT_NE(text.out.find("151  tnt : Prąd znamionowy PP = 900 A  [20 .. 800]  ** OUT OF RANGE **\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\n1 value(s) outside their range\n"), std::string::npos);
    CtlRun read = relvo7ctl("params read --json --serial " + pty);
    EXPECT_EQ(read.status, 0) << read.out;
    // rfind with position 0 can only match at the start, so this is a starts-with check.
    EXPECT_EQ(read.out.rfind("{\"version\":12,\"parameters\":[{\"register\":150,", 0), 0u) << read.out;
    // Version 12's parameters end at 218; 219 exists only in later versions.
    EXPECT_NE(read.out.find("{\"register\":218,"), std::string::npos);
    EXPECT_EQ(read.out.find("{\"register\":219,"), std::string::npos);
    EXPECT_NE(read.out.find("{\"register\":151,\"name\":\"tnt : Prąd znamionowy PP\",\"unit\":\"A\",\"value\":900,"
                            "\"raw\":900,\"min\":20,\"max\":800,\"inRange\":false,\"writable\":true}"),
              std::string::npos);
    EXPECT_TRUE(read.out.ends_with("],\"outOfRange\":1}\n"));
}

TEST(CliParamsOffline, FactoryAndShow)
{
    QTemporaryDir dir;
    const std::string f12 = dir.filePath(QStringLiteral("f12.relvo7")).toStdString();
    // Offline: the factory file for version 12 must equal the composed tree byte for byte.
    CtlRun factory = relvo7ctl("params factory --version 12 --out " + f12);
    EXPECT_EQ(factory.status, 0) << factory.out;
    ParameterTree tree = BuildParameterTree(12);
    EXPECT_EQ(readAll(QString::fromStdString(f12)), ComposeParameterFile(tree, ""));

    replaceLine(QString::fromStdString(f12), "151=100", "151=900");
    CtlRun show = relvo7ctl("params show " + f12);
    EXPECT_EQ(show.status, 0) << show.out;
    EXPECT_NE(show.out.find("software version 12, 69 parameters"), std::string::npos);
    EXPECT_NE(show.out.find("151  tnt : Prąd znamionowy PP = 900 A  [20 .. 800]  ** OUT OF RANGE **"),
              std::string::npos)
        << show.out;
    // --version 21 reads the version 12 file with version 21's keys, so keys the file lacks show
    // as not in file.
    CtlRun as21 = relvo7ctl("params show " + f12 + " --version 21");
    EXPECT_NE(as21.out.find("230  CCi : Kontrola stanu stycznika zewnętrznego = (not in file)"), std::string::npos)
        << as21.out;
    // Nothing ever writes this FIFO: reading or replacing it would wait for ever.
    const std::string fifo = dir.filePath(QStringLiteral("fifo.relvo7")).toStdString();
    // Mode 0600 keeps the FIFO to the test's user; the cases below must reject it before opening
    // it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // Status 2 marks wrong usage (missing FILE or --out, an unknown version such as 9 or 70),
    // status 1 a file that cannot be read or saved.
    const struct {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"params diff --tcp 127.0.0.1", 2, "needs FILE"},
        {"params factory --version 9 --out x.relvo7", 2, "--version must be"},
        {"params factory --version 20", 2, "needs --out"},
        {"params show /nonexistent.relvo7", 1, "cannot read the parameter file \"/nonexistent.relvo7\": No such file or directory"},
        {"params show " + fifo, 1, "cannot read the parameter file \"" + fifo + "\": is not a regular file (a FIFO)"},
        {"params factory --version 20 --out " + fifo, 1, "cannot save the parameter file \"" + fifo + "\": is not a regular file (a FIFO)"},
        {"params factory --version 20 --out " + dir.path().toStdString(), 1, "is a directory"},
        {"params show " + f12 + " --version 70", 2, "--version must be"},
    };
    // Each case is checked on both exit status and a fragment of the message, with the arguments
    // printed on failure.
    for (const auto& c : cases) {
        CtlRun r = relvo7ctl(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
}

} // namespace
