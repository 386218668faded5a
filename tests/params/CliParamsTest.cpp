// relvo7ctl params as a maintenance engineer runs it: the real program against
// the simulated relay (TCP and RTU), checking files, output and exit status.
#include "ParameterFile.h"
#include "ParameterTransfer.h"
#include "RelaySimulator.h"
#include "relvo7link.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

using namespace relvo7;
using namespace relvo7::params;

namespace {

struct CtlRun {
    int status = -1;
    std::string out; // standard output and standard error together
};

CtlRun relvo7ctl(const std::string& args)
{
    CtlRun r;
    const std::string command = std::string(RELVO7CTL_PATH) + " " + args + " 2>&1 </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 512> chunk{};
    while (size_t n = fread(chunk.data(), 1, chunk.size(), pipe))
        r.out.append(chunk.data(), n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

std::string readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll().toStdString();
}

void replaceLine(const QString& path, const std::string& from, const std::string& to)
{
    std::string text = readAll(path);
    const size_t at = text.find("\r\n" + from + "\r\n");
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at + 2, from.size(), to);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

class CliParams : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim_.freeze(true);
        const int port = sim_.startTcp();
        ASSERT_GT(port, 0);
        tcp_ = " --tcp 127.0.0.1:" + std::to_string(port);
    }
    std::string file(const char* name) const { return dir_.filePath(QString::fromUtf8(name)).toStdString(); }

    sim::RelaySimulator sim_;
    std::string tcp_;
    QTemporaryDir dir_;
};

// The whole drift check: save, compare, change, compare, write, compare.
TEST_F(CliParams, ReadOutDiffAndWriteRoundTrip)
{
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
    tree.forEachItem([&](CValueMinMaxSubProp& item) {
        item.setRegisterValue(static_cast<int16_t>(sim_.registerValue(item.GetRegister())));
    });
    EXPECT_EQ(readAll(QString::fromStdString(a)), ComposeParameterFile(tree, ""));

    CtlRun same = relvo7ctl("params diff " + a + tcp_);
    EXPECT_EQ(same.status, 0) << same.out;
    EXPECT_EQ(same.out, "the relay holds the file's values (81 registers)\n");

    replaceLine(QString::fromStdString(a), "151=100", "151=250");
    CtlRun differs = relvo7ctl("params diff " + a + tcp_);
    EXPECT_EQ(differs.status, 5) << differs.out;
    EXPECT_EQ(differs.out, "151  tnt : Prąd znamionowy PP: relay 100 A, file 250 A\n1 register(s) differ\n");
    CtlRun json = relvo7ctl("params diff --json " + a + tcp_);
    EXPECT_EQ(json.status, 5);
    EXPECT_EQ(json.out, "{\"version\":55,\"equal\":false,\"differences\":[{\"register\":151,\"name\":\"tnt : Prąd "
                        "znamionowy PP\",\"relay\":100,\"file\":250}]}\n");

    CtlRun write = relvo7ctl("params write " + a + " --yes --json" + tcp_);
    EXPECT_EQ(write.status, 0) << write.out;
    EXPECT_EQ(write.out, "{\"version\":55,\"written\":[151],\"failed\":[]}\n") << "only what differs";
    EXPECT_EQ(sim_.registerValue(151), 250);
    CtlRun check = relvo7ctl("read 151" + tcp_);
    EXPECT_EQ(check.out, "151 = 250 (0x00FA)\n");
    EXPECT_EQ(relvo7ctl("params diff " + a + tcp_).status, 0);
}

TEST_F(CliParams, WriteNamesRefusedValuesNeverWritesDisabledOnesAndAsksFirst)
{
    const std::string a = file("b.relvo7");
    ASSERT_EQ(relvo7ctl("params read --out " + a + tcp_).status, 0);
    replaceLine(QString::fromStdString(a), "151=100", "151=900"); // outside 20..800
    replaceLine(QString::fromStdString(a), "152=0", "152=40");
    replaceLine(QString::fromStdString(a), "209=0", "209=7");     // disabled: never written

    CtlRun unconfirmed = relvo7ctl("params write " + a + tcp_);
    EXPECT_EQ(unconfirmed.status, 1);
    EXPECT_NE(unconfirmed.out.find("give --yes"), std::string::npos) << unconfirmed.out;
    EXPECT_EQ(sim_.registerValue(152), 0) << "nothing written without confirmation";

    CtlRun refused = relvo7ctl("params write " + a + " --yes" + tcp_);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("register 151 (tnt : Prąd znamionowy PP): exception code 3"), std::string::npos)
        << refused.out;
    EXPECT_EQ(sim_.registerValue(151), 100);
    EXPECT_EQ(sim_.registerValue(152), 40) << "the other registers are still written";
    EXPECT_EQ(sim_.registerValue(209), 0);

    CtlRun all = relvo7ctl("params write --all --yes --json " + a + tcp_);
    EXPECT_EQ(all.status, 1);
    EXPECT_EQ(all.out.find("209"), std::string::npos) << all.out;
    EXPECT_EQ(all.out.find(",217,"), std::string::npos);
    EXPECT_NE(all.out.find("\"written\":[150,152,153,"), std::string::npos) << all.out;

    replaceLine(QString::fromStdString(a), "152=40", "152=70000");
    CtlRun wide = relvo7ctl("params write " + a + " --yes" + tcp_);
    EXPECT_EQ(wide.status, 1);
    EXPECT_NE(wide.out.find("do not fit a 16-bit register: 152=70000"), std::string::npos) << wide.out;
}

TEST(CliParamsRtu, ReadsOverASerialLine)
{
    sim::SimOptions options;
    options.version = 12;
    sim::RelaySimulator sim(options);
    sim.freeze(true);
    sim.setRegister(151, 900); // outside 20..800, as a relay set by other means may hold
    const std::string pty = sim.startRtuPty();
    ASSERT_FALSE(pty.empty());
    CtlRun text = relvo7ctl("params read --serial " + pty);
    EXPECT_EQ(text.status, 0) << text.out;
    EXPECT_NE(text.out.find("151  tnt : Prąd znamionowy PP = 900 A  [20 .. 800]  ** OUT OF RANGE **\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\n1 value(s) outside their range\n"), std::string::npos);
    CtlRun read = relvo7ctl("params read --json --serial " + pty);
    EXPECT_EQ(read.status, 0) << read.out;
    EXPECT_EQ(read.out.rfind("{\"version\":12,\"parameters\":[{\"register\":150,", 0), 0u) << read.out;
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
    CtlRun as21 = relvo7ctl("params show " + f12 + " --version 21");
    EXPECT_NE(as21.out.find("230  CCi : Kontrola stanu stycznika zewnętrznego = (not in file)"), std::string::npos)
        << as21.out;

    const struct {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"params diff --tcp 127.0.0.1", 2, "needs FILE"},
        {"params factory --version 9 --out x.relvo7", 2, "--version must be"},
        {"params factory --version 20", 2, "needs --out"},
        {"params show /nonexistent.relvo7", 1, "Nie można odczytać pliku ustawień"},
        {"params show " + f12 + " --version 70", 2, "--version must be"},
    };
    for (const auto& c : cases) {
        CtlRun r = relvo7ctl(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
}

} // namespace
