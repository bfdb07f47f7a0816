#ifndef CAMWIRE_READER_SLEEP_WORD_H
#define CAMWIRE_READER_SLEEP_WORD_H
// The word a frame queue's reader sleeps on, and the writers' way to wake it,
// with one system call on each side: the reader's wait and, only when the
// reader said it sleeps, one writer's wake. A mutex and condition variable
// cost a second pair (the woken reader takes the mutex the waking writer
// still holds) and a wake on every put.
//
// The word is 1 while a reader sleeps or is about to, 0 otherwise. A reader
// stores 1, looks at the queue once more and then waits while the word is
// still 1; a writer that finds 1 after publishing takes it back to 0 and
// wakes. The store and the look on either side are sequentially consistent,
// so either the reader sees the frame or the writer sees the 1: no wake-up
// is lost, and a wake that comes before the wait makes the wait return at
// once (the word is no longer 1).

#include <atomic>
#include <cstdint>

class ReaderSleepWord
{
  public:
    // Reader: announces a sleep. Followed by a look at the queue.
    void announce() { word_.store(1, std::memory_order_seq_cst); }
    // Reader: no sleep after all (it found a frame, or its time is up).
    void withdraw() { word_.store(0, std::memory_order_relaxed); }
    // Reader: sleeps while the word is 1, until `deadlineNs` on the monotonic
    // clock (monotonicNs()). False when the deadline passed; true when woken,
    // interrupted by a signal or the word had changed already.
    bool sleepUntil(uint64_t deadlineNs);

    // Writer, after publishing a frame: wakes a sleeping reader. Costs one
    // load when none sleeps.
    void wake()
    {
        if (word_.load(std::memory_order_seq_cst) != 0 && word_.exchange(0, std::memory_order_seq_cst) != 0)
            wakeSleepers();
    }

    // A reader announced a sleep and no writer has taken it back yet.
    bool announced() const { return word_.load(std::memory_order_seq_cst) != 0; }

    static uint64_t monotonicNs();

  private:
    void wakeSleepers();

    alignas(64) std::atomic<uint32_t> word_{0};
};

#endif
