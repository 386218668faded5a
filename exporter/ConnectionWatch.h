#pragma once
// Keeps the HTTP server's connections from being held by clients that never
// finish a request: a connection gets `deadline` from its opening (or from
// the end of its last answer) to deliver a whole request header, however
// slowly its bytes trickle in, and when more than `cap` connections are open
// the one that has waited longest without a request is dropped first. A
// dropped connection is shut down (not closed: the server still owns the
// descriptor and closes it when it sees the end). Callers: the server's
// connection notifications and its timer; all calls are thread-safe.
#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>

namespace relvo7::exporter {

class ConnectionWatch {
public:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        int fd = -1;
        Clock::time_point since; // opened, or its last answer ended
        bool busy = false;       // a request is being answered
        bool dropped = false;    // shut down, waiting for the server to close it
    };
    using Handle = std::list<Entry>::iterator;

    ConnectionWatch(size_t cap, std::chrono::milliseconds deadline) : cap_(cap), deadline_(deadline) {}

    Handle opened(int fd, Clock::time_point now);
    void requestStarted(Handle h);
    void requestEnded(Handle h, Clock::time_point now);
    void closed(Handle h);
    // Drops every connection past its deadline without a request.
    void expire(Clock::time_point now);

    size_t dropped() const; // since construction, for tests and the status page

private:
    void drop(Entry& e);

    const size_t cap_;
    const std::chrono::milliseconds deadline_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_; // by `since`, oldest first
    size_t live_ = 0;          // entries not dropped
    size_t droppedTotal_ = 0;
};

} // namespace relvo7::exporter
