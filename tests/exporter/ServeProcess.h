#pragma once
// Running relvo7ctl serve (and Prometheus) from the program tests: a child
// process with its standard output on a pipe, a shell command's output, a
// free loopback port.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace relvo7::test {

// A program with its standard output on a pipe; SIGTERM and reaped at the end.
class Process {
public:
    explicit Process(const std::vector<std::string>& argv);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // One line of standard output, or "" after the limit.
    std::string line(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // SIGTERM, then the exit status (-1 when it had to be killed).
    int stop();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffered_;
};

// What the shell command writes on standard output.
std::string run(const std::string& command);

// A loopback port free a moment ago.
int freePort();

} // namespace relvo7::test
