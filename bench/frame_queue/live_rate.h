#pragma once
// What the product asks of the stream frame queues while showing live video:
// many cameras at a camera's frame rate, each stream read by a thread of its
// own that sleeps in readFrame until a frame comes (framesmith's live
// threads), each written by the library thread that receives the camera's
// frames. Measures the CPU the queues cost per frame and the time a frame
// waits between put and get.
#include <cstddef>
#include <vector>

namespace bench
{

// What carries the frames from the writers to the readers.
enum class HandOver {
    Queue,        // StreamFrameQueue: put, readFrame(..., 200 ms)
    WakeOnly,     // the floor: a bare futex sleep and wake per frame, no bytes
    WakeAndCopies // the floor with the queue's copies: the frame copied into a
                  // ring slot by the writer and out of it by the reader
};

struct LiveRateSetup {
    HandOver handOver = HandOver::Queue;
    int cameras = 64;
    int framesPerSecond = 25;
    std::size_t frameBytes = 20 * 1000;
    int writerThreads = 64; // cameras are spread evenly over them
    double seconds = 3;
};

struct LiveRateRun {
    unsigned long long frames = 0;   // frames the readers took
    unsigned long long dropped = 0;  // frames the queues refused
    double readerCpuUsPerFrame = 0;  // reader threads' CPU clocks / frames
    double putCpuUsPerFrame = 0;     // writers' CPU clock around put / frames, less an empty bracket's
    double clockReadUs = 0;          // one CPU clock read in the writers (the bracket taken off)
    double processCpuUsPerFrame = 0; // getrusage of the whole run / frames (pacing included)
    std::vector<double> latencyUs;   // put to get, one per frame taken
    bool ok = true;
};

LiveRateRun runLiveRate(const LiveRateSetup &setup);

} // namespace bench
