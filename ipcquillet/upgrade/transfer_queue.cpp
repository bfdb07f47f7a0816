/*
 * Counts running transfers against a cap and keeps the rest in order; a new entry, a finish and a
 * changed cap all lead to the same loop.
 */
#include "transfer_queue.h"

#include <utility>

TransferQueue::TransferQueue(int maxRunning) : maxRunning_(maxRunning < 1 ? 1 : maxRunning) {}

void TransferQueue::setMaxRunning(int maxRunning)
{
    maxRunning_ = maxRunning < 1 ? 1 : maxRunning;
    startWaiting();
}

void TransferQueue::enqueue(Start start)
{
    waiting_.enqueue(std::move(start));
    startWaiting();
}

void TransferQueue::finished()
{
    if (running_ > 0)
        --running_;
    startWaiting();
}

void TransferQueue::startWaiting()
{
    while (running_ < maxRunning_ && !waiting_.isEmpty()) {
        Start start = waiting_.dequeue();
        // Raised before start(), so a transfer that calls finished() from inside start() is
        // counted correctly.
        ++running_;
        start();
    }
}
