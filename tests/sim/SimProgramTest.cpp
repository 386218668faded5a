// relvo7-sim as a program: options, first line, serving, console on stdin.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The program with pipes on its standard input and output.
struct Program {
    // Stays -1 when the pipes cannot be created, and is reset to -1 once the child has been
    // reaped.
    pid_t pid = -1;
    int in = -1;   // we write its standard input
    int out = -1;  // we read its standard output
    // Output read past the last full line, kept for the next call to line.
    std::string buffered;

    explicit Program(const std::vector<std::string>& args)
    {
        int toChild[2], fromChild[2];
        // If either pipe fails, the object keeps pid -1 and no child is started.
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            // The child's standard input and output become the pipe ends, so the test can drive
            // the console and read its lines.
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            // The child drops the parent's ends. When the test closes in, the program sees end of
            // input only if no other copy of the write end stays open.
            close(toChild[1]);
            close(fromChild[0]);
            std::vector<char*> argv;
            // RELVO7_SIM_PROGRAM is the path of the program to run; it also serves as argv[0].
            argv.push_back(const_cast<char*>(RELVO7_SIM_PROGRAM));
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(RELVO7_SIM_PROGRAM, argv.data());
            // Reached only if execv fails. _exit leaves the child without running the test
            // process's exit handlers.
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
    }

    ~Program()
    {
        // A child already reaped (pid -1) is left alone. A running one gets SIGTERM and 3 s to
        // exit before SIGKILL, and is reaped either way.
        if (pid > 0 && waitFor(std::chrono::milliseconds(0)) < 0) {
            kill(pid, SIGTERM);
            waitFor(std::chrono::milliseconds(3000));
            if (pid > 0)
                kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        }
        close(in);
        close(out);
    }

    // One line of output, or "" after the time limit.
    std::string line(std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        // Reads until a newline is buffered. A timeout, end of output or a read error returns an
        // empty string, while text after the newline stays buffered.
        while (buffered.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{out, POLLIN, 0};
            // The poll is given the time left, so the whole call never waits longer than the
            // limit.
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
                return "";
            char buf[256];
            const ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0)
                return "";
            buffered.append(buf, size_t(n));
        }
        const auto nl = buffered.find('\n');
        std::string l = buffered.substr(0, nl);
        buffered.erase(0, nl + 1);
        return l;
    }

    void send(const std::string& text) { (void)!write(in, text.data(), text.size()); }

    // Exit status, or -1 while it still runs after the limit.
    int waitFor(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        // do-while, so a limit of 0 still checks the child once without blocking.
        do {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                // A child ended by a signal reports 128. Reaping sets pid to -1, so the destructor
                // does not signal it again.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return -1;
    }
};

int readVersion(modbus_t* ctx)
{
    uint16_t v = 0;
    return modbus_read_registers(ctx, 217, 1, &v) == 1 ? v : -1;
}

TEST(SimProgram, TcpServesAndObeysTheConsole)
{
    Program sim({"--tcp", "127.0.0.1:0", "--version", "21", "--seed", "5"});
    const std::string first = sim.line();
    ASSERT_EQ(first.rfind("Modbus TCP on 127.0.0.1:", 0), 0u) << first;
    const int port = std::stoi(first.substr(first.find(':') + 1));
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    ASSERT_EQ(modbus_connect(ctx), 0);
    EXPECT_EQ(readVersion(ctx), 21);
    sim.send("fail 217 4\n");
    EXPECT_EQ(sim.line(), "ok");
    EXPECT_EQ(readVersion(ctx), -1);
    // Two commands sent at once produce two lines, in the order they were sent.
    sim.send("fail 217 0\nget 217\n");
    EXPECT_EQ(sim.line(), "ok");
    EXPECT_EQ(sim.line(), "217 = 21");
    sim.send("quit\n");
    EXPECT_EQ(sim.line(), "bye");
    EXPECT_EQ(sim.waitFor(std::chrono::milliseconds(5000)), 0);
    modbus_close(ctx);
    modbus_free(ctx);
}

TEST(SimProgram, PtyPathIsTheFirstLine)
{
    Program sim({"--rtu-pty", "--address", "3"});
    const std::string path = sim.line();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    modbus_t* ctx = modbus_new_rtu(path.c_str(), 9600, 'N', 8, 2);
    ASSERT_EQ(modbus_connect(ctx), 0);
    modbus_set_slave(ctx, 3);
    // No version option was given, so the relay reports 55.
    EXPECT_EQ(readVersion(ctx), 55);
    modbus_close(ctx);
    modbus_free(ctx);
    sim.send("quit\n");
    EXPECT_EQ(sim.waitFor(std::chrono::milliseconds(5000)), 0);
}

// An RS-485 bus: each address its own relay; an address nobody has leaves
// the next request to a real one unharmed.
TEST(SimProgram, AddressesShareOneRtuLine)
{
    Program sim({"--rtu-pty", "--addresses", "2,5", "--version", "30"});
    const std::string path = sim.line();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    // The program's second line of output describes the line it serves.
    EXPECT_EQ(sim.line(), "Modbus RTU on the pseudo-terminal above, addresses 2,5, version 30");
    // The @5 prefix sends the command to the relay at address 5 only.
    sim.send("@5 set 100 777\n");
    EXPECT_EQ(sim.line(), "ok");
    modbus_t* ctx = modbus_new_rtu(path.c_str(), 9600, 'N', 8, 2);
    ASSERT_EQ(modbus_connect(ctx), 0);
    // A 300 ms timeout keeps the reads to the empty address 3 short.
    modbus_set_response_timeout(ctx, 0, 300000);
    uint16_t v = 0;
    for (int address : {2, 5}) {
        modbus_set_slave(ctx, address);
        EXPECT_EQ(readVersion(ctx), 30) << address;
        ASSERT_EQ(modbus_read_registers(ctx, 100, 1, &v), 1);
        EXPECT_EQ(v == 777, address == 5) << address;
        modbus_set_slave(ctx, 3);
        // The request to 3 goes unanswered. On the next pass, the read from a real address must
        // still succeed.
        EXPECT_EQ(readVersion(ctx), -1); // nobody at 3
    }
    modbus_set_slave(ctx, 2);
    EXPECT_EQ(readVersion(ctx), 30);
    modbus_close(ctx);
    modbus_free(ctx);
    sim.send("@3 status\n");
    EXPECT_EQ(sim.line(), "no relay at that address on this line");
    sim.send("quit\n");
    EXPECT_EQ(sim.waitFor(std::chrono::milliseconds(5000)), 0);
}

TEST(SimProgram, BadOptionsAreRefused)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version", "0"},
                                                 {"--version", "100"}, {"--address", "x"}, {"--tcp", "1:99999"},
                                                 {"--frobnicate"}, {"--rtu"}, {"--addresses", "1,1"},
                                                 {"--rtu-pty", "--addresses", "0,1"}, {"--addresses", "1,,2"},
                                                 {"--tcp", "127.0.0.1:0", "--addresses", "1,2"}}) {
        Program sim(args);
        // Every refused option set must end the program with exit status 2 well within 5 s.
        EXPECT_EQ(sim.waitFor(std::chrono::milliseconds(5000)), 2) << args[0];
    }
}

} // namespace
