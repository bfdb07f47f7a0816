#pragma once
// The library's lifecycle: codecbox_init switches it on, codecbox_release off.
// Every exported call holds a CodecboxCall for its whole duration, so release
// waits for calls in flight and later calls are refused instead of touching
// released state. Any thread.

#include <shared_mutex>

class CodecboxCall
{
  public:
    CodecboxCall();
    CodecboxCall(const CodecboxCall &) = delete;
    CodecboxCall &operator=(const CodecboxCall &) = delete;

    // False (after an ERROR line naming `function`) when the library is not
    // initialised; the call must then return its failure value.
    bool admitted(const char *function) const;

  private:
    std::shared_lock<std::shared_mutex> lock_;
};

// Returns false when the library was already initialised.
bool codecbox_state_start();
// Returns false when the library was not initialised.
bool codecbox_state_stop();
