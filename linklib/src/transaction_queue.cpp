/*
 * Hands out tickets and serves them in order under one mutex. takeTicket advances nextTicket_,
 * waitTurn blocks on the condition variable until nowServing_ equals the ticket, and finish
 * advances nowServing_ and wakes every waiter. A caller that skips finish after its turn leaves
 * all later tickets waiting for ever.
 */
#include "transaction_queue.h"

namespace relvo7link {

int32_t TransactionQueue::takeTicket()
{
    std::lock_guard lock(mutex_);
    const int32_t ticket = nextTicket_;
    // after wraps 30000 to 0, so ticket 30000 is followed by ticket 0.
    nextTicket_ = after(nextTicket_);
    return ticket;
}

void TransactionQueue::waitTurn(int32_t ticket)
{
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return nowServing_ == ticket; });
}

void TransactionQueue::finish()
{
    {
        std::lock_guard lock(mutex_);
        nowServing_ = after(nowServing_);
    }
    turn_.notify_all();
}

void TransactionQueue::resetIfIdle()
{
    std::lock_guard lock(mutex_);
    if (nextTicket_ == nowServing_)
        nextTicket_ = nowServing_ = 0;
}

int32_t TransactionQueue::nextTicket() const
{
    std::lock_guard lock(mutex_);
    return nextTicket_;
}

int32_t TransactionQueue::nowServing() const
{
    std::lock_guard lock(mutex_);
    return nowServing_;
}

TransactionQueue& transactionQueue()
{
#ifdef _WIN32
    constinit static TransactionQueue queue;   // in the DLL's image: goes with it, nothing to free
#else
    static TransactionQueue& queue = *new TransactionQueue;   // outlives every thread
#endif
    return queue;
}

}  // namespace relvo7link
