#pragma once
// Starts device transfers (upgrade or import threads) with a cap on how many
// run at once: a transfer beyond the cap waits in first-in first-out order
// until a running one has finished. Every queued transfer is started exactly
// once, so each still ends with its own done signal.
//
// Threads: the setup worker thread only (queue, start and the finish report,
// which the end functions call from that thread).
#include <functional>

#include <QQueue>

class TransferQueue
{
  public:
    // Enough for a site's LAN; a larger batch waits in the queue.
    static constexpr int kDefaultMaxRunning = 64;

    // The function starts one transfer; it must call finished() once when
    // that transfer has ended (in this thread).
    using Start = std::function<void()>;

    explicit TransferQueue(int maxRunning = kDefaultMaxRunning);

    // Values below 1 are taken as 1. A smaller cap lets running transfers
    // finish; a larger one starts waiting transfers at once.
    void setMaxRunning(int maxRunning);
    int maxRunning() const { return maxRunning_; }

    void enqueue(Start start);
    void finished();

    int running() const { return running_; }
    int waiting() const { return waiting_.size(); }

  private:
    void startWaiting();

    int maxRunning_;
    int running_ = 0;
    QQueue<Start> waiting_;
};
