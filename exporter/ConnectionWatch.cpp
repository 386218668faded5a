/*
 * Tracks connections in a list ordered by when each began waiting for a request. opened drops the
 * first idle, undropped entry once the cap is reached; requestEnded moves an entry to the tail;
 * expire walks from the head. A dropped entry stays listed until closed, so live_ counts only
 * undropped ones. If every live entry is busy, none is dropped and live_ passes cap_.
 */
#include "ConnectionWatch.h"

#include <sys/socket.h>

namespace relvo7::exporter {

void ConnectionWatch::drop(Entry& e) {
    shutdown(e.fd, SHUT_RDWR); // the server sees the end and closes the descriptor itself
    e.dropped = true;
    --live_;
    ++droppedTotal_;
}

ConnectionWatch::Handle ConnectionWatch::opened(int fd, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (live_ >= cap_) {
        for (auto& e : entries_) {
            if (!e.busy && !e.dropped) {
                drop(e);
                break;
            }
        }
    }
    ++live_;
    return entries_.insert(entries_.end(), Entry{fd, now, false, false});
}

void ConnectionWatch::requestStarted(Handle h) {
    std::lock_guard lock(mutex_);
    h->busy = true;
}

void ConnectionWatch::requestEnded(Handle h, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    h->busy = false;
    h->since = now;
    entries_.splice(entries_.end(), entries_, h); // now the youngest waiting
}

void ConnectionWatch::closed(Handle h) {
    std::lock_guard lock(mutex_);
    if (!h->dropped) --live_;
    entries_.erase(h);
}

void ConnectionWatch::expire(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_) {
        // The list is ordered by since, so the first entry still within its deadline ends the
        // walk.
        if (now - e.since < deadline_) break; // the rest waited less
        if (!e.busy && !e.dropped) drop(e);
    }
}

size_t ConnectionWatch::dropped() const {
    std::lock_guard lock(mutex_);
    return droppedTotal_;
}

} // namespace relvo7::exporter
