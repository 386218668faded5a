// relvo7ctl journal against the simulated relay: the list, JSON, the refusal
// below version 15, and --out giving the same bytes as the panel's download
// for the same journal and time.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <string>

#include "FaultJournalThread.h"
#include "RelaySimulator.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedPrompt.h"

namespace {

using namespace relvo7;

// Passed to the child as SOURCE_DATE_EPOCH and returned by the panel's clock, so both reports
// carry the same report time.
constexpr std::time_t kReportTime = 1797066303; // 12.12.2026 09:05:03 UTC

// The result of one run; status stays -1 when popen fails or the child does not exit normally.
struct CtlRun {
    int status = -1;
    std::string out; // standard output and standard error together
};

// Runs the built program through the shell with TZ=UTC and a fixed SOURCE_DATE_EPOCH, so the CLI's
// report time and time zone match those given to the panel below; 2>&1 puts error messages into
// out as well.
CtlRun relvo7ctl(const std::string& args) {
    CtlRun r;
    const std::string command = "TZ=UTC SOURCE_DATE_EPOCH=" + std::to_string(kReportTime) + " " +
                                std::string(RELVO7CTL_PATH) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 512> chunk{};
    while (size_t n = fread(chunk.data(), 1, chunk.size(), pipe)) r.out.append(chunk.data(), n);
    const int raw = pclose(pipe);
    // pclose returns a wait status: a normal exit gives its code (0, 1 or 2 in these tests), and
    // death by a signal leaves -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Gives an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CliJournal : public ::testing::Test {
protected:
    // The default version 55 matches the banner the journal tests expect; start(14) gives a relay
    // that keeps no journal.
    void start(int version = 55) {
        sim::SimOptions options;
        options.version = version;
        sim_ = std::make_unique<sim::RelaySimulator>(options);
        sim_->freeze(true);
        port_ = sim_->startTcp();
        ASSERT_GT(port_, 0);
        // The leading space lets the link options be appended straight after the verb and its
        // options.
        tcp_ = " --tcp 127.0.0.1:" + std::to_string(port_);
        ASSERT_TRUE(dir_.isValid());
    }
    // Pointer 2; read order 255 (thermal), 259 (over-current), 243, 247 (empty), 251.
    void setJournal() {
        sim_->setRegister(147, 2);
        sim_->setRegister(98, 0);
        // 99 holds 1000, which the JSON shows as operatingMinutes and the banner as 16 h : 40 m
        // (1000 = 16 · 60 + 40).
        sim_->setRegister(99, 1000);
        sim_->setRegister(150, 1);
        sim_->setRegister(151, 200);
        // Five slots of four registers fill 243..262, with slot j at 243 + 4j. Traced against the
        // listing: 255 (code 1) comes first; 259 (code 0, second word 245) shows 245.0 A; 243
        // (code 15, 123) shows 12.3 MΩ; 247, all 0xFFFF, is left out; 251 (code 34) is an unknown
        // code.
        const uint16_t entries[5][4] = {
            {15, 123, 0, 999}, {0xFFFF, 10000, 0xFFFF, 0xFFFF}, {34, 7, 0, 0}, {1, 10000, 0, 100}, {0, 245, 0x004C, 0x4B40},
        };
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 4; ++k) sim_->setRegister(243 + 4 * j + k, entries[j][k]);
    }
    std::string file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }

    std::unique_ptr<sim::RelaySimulator> sim_;
    int port_ = 0;
    std::string tcp_;
    // Removed with its files when the fixture is destroyed, so each test starts with an empty
    // folder.
    QTemporaryDir dir_;
};

TEST_F(CliJournal, ListsTheEntriesInReportOrder) {
    start();
    setJournal();
    const CtlRun r = relvo7ctl("journal" + tcp_);
    EXPECT_EQ(r.status, 0) << r.out;
    // Only four rows appear because the all-0xFFFF slot is skipped, while the unknown code 34
    // still shows with its raw value 7.
    EXPECT_EQ(r.out,
              "RELVO-7 version 55, address 1, operating time 16 h : 40 m\n"
              "#  description                                           code  time            value\n"
              "1  Zabezpieczenie przed przeciążeniem termicznym         1     15 h : 00 m     ------\n"
              "2  Zabezpieczenie nadprądowe fazowe                      0     -- h : -- m     245.0 A\n"
              "3  Izolacja uzwojeń                                      15    00 h : 01 m     12.3 MΩ\n"
              "4  Nieznany kod awarii                                   34    16 h : 40 m     7\n");
}

TEST_F(CliJournal, JsonGivesTheEntriesAsObjects) {
    start();
    setJournal();
    // Once slot 243 drops out, the remaining entries are numbered 1..3 with no gap, and 251 moves
    // up to number 3.
    sim_->setRegister(243, 40); // the third entry is an empty slot
    const CtlRun r = relvo7ctl("journal --json" + tcp_);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "{\"version\":55,\"address\":1,\"operatingMinutes\":1000,\"operatingTime\":\"16 h : 40 m\",\"ctFactor\":10,"
              "\"entries\":["
              "{\"number\":1,\"code\":1,\"description\":\"Zabezpieczenie przed przeciążeniem termicznym\","
              "\"time\":\"15 h : 00 m\",\"value\":\"------\"},"
              "{\"number\":2,\"code\":0,\"description\":\"Zabezpieczenie nadprądowe fazowe\",\"time\":\"-- h : -- m\","
              "\"value\":\"245.0 A\"},"
              "{\"number\":3,\"code\":34,\"description\":\"Nieznany kod awarii\",\"time\":\"16 h : 40 m\",\"value\":\"7\"}"
              "]}\n");
}

TEST_F(CliJournal, OutWritesTheSameBytesAsThePanel) {
    start();
    setJournal();
    const CtlRun r = relvo7ctl("journal --out " + file("cli.html") + tcp_);
    ASSERT_EQ(r.status, 0) << r.out;

    // The panel's download of the same journal at the same time.
    setenv("TZ", "UTC", 1);
    tzset();
    panel::RealLink link;
    ScriptedPrompt prompt({PromptNo});
    ScriptedFileDialogs dialogs;
    // The scripted save dialog answers with this path, so the panel writes its report next to
    // cli.html.
    dialogs.addFileAnswer(QString::fromStdString(file("panel.html")));
    panel::JournalEnvironment env;
    env.link = &link;
    env.prompt = &prompt;
    env.dialogs = &dialogs;
    env.clock = [] { return kReportTime; };
    panel::ConnectionSettings settings;
    settings.szPortName = u"Modbus TCP";
    settings.nIpAddress = 0x7F000001u;
    settings.nTcpPort = static_cast<uint32_t>(port_);
    settings.nRetries = 1;
    ASSERT_EQ(panel::RunFaultJournal(settings, env), panel::JournalOutcome::Written);

    const QByteArray cli = readAll(QString::fromStdString(file("cli.html")));
    // Guards the comparisons below, which two unreadable files would pass, since readAll gives
    // both as empty.
    EXPECT_FALSE(cli.isEmpty());
    EXPECT_EQ(cli, readAll(QString::fromStdString(file("panel.html"))));
    // A stored reference copy means a change made to both the CLI and the panel output alike still
    // fails.
    EXPECT_EQ(cli, readAll(QStringLiteral(RELVO7_TEST_DATA "/journal_expected.html")));
}

TEST_F(CliJournal, VersionFourteenExitsOneWithTheReasonAndNoFile) {
    start(14);
    const CtlRun r = relvo7ctl("journal --out " + file("r.html") + tcp_);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("version 14 keeps no fault journal"), std::string::npos) << r.out;
    // The refusal comes before any file is created, so no empty or partial report is left.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file("r.html"))));
}

// A read the relay refuses fails the download: exit 1, the register named,
// and an earlier report left as it was.
TEST_F(CliJournal, AFailedReadExitsOneAndKeepsTheEarlierReport) {
    start();
    setJournal();
    QFile old(QString::fromStdString(file("r.html")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("complete earlier report");
    old.close();
    // One register set among the header values and one journal slot. Each is failed with 4, run,
    // and restored with 0 before the next, so exactly one read fails in each run.
    for (int reg : {98, 259}) {
        sim_->failRegister(reg, 4);
        const CtlRun r = relvo7ctl("journal --out " + file("r.html") + tcp_);
        sim_->failRegister(reg, 0);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("read of register " + std::to_string(reg) + " failed"), std::string::npos) << r.out;
        EXPECT_EQ(readAll(QString::fromStdString(file("r.html"))), "complete earlier report");
    }
    // Only r.html remains, hidden files included, so a failed download leaves no stray file
    // behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(CliJournal, LinkAndUsageErrors) {
    start();
    // The subfolder does not exist, so the path cannot be written; this exits with 1, not the
    // usage code 2.
    const CtlRun unwritable = relvo7ctl("journal --out " + file("missing/r.html") + tcp_);
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.out.find("cannot write"), std::string::npos) << unwritable.out;

    EXPECT_EQ(relvo7ctl("journal extra" + tcp_).status, 2);
    EXPECT_EQ(relvo7ctl("journal").status, 2); // no link given

    sim_->silenceFor(3000);
    // 3000 ms of silence outlasts the single try with its 100 ms time-out.
    const CtlRun silent = relvo7ctl("journal --timeout 100 --retries 1" + tcp_);
    EXPECT_EQ(silent.status, 1);
    EXPECT_NE(silent.out.find("no answer"), std::string::npos) << silent.out;
}

} // namespace
