#pragma once
// Collects the lines written to the platform's debug output while it lives,
// so tests can check codecbox's log lines. Lines may come from any thread.

#include <mutex>
#include <string>
#include <vector>

class CodecboxLogCapture
{
  public:
    CodecboxLogCapture();
    ~CodecboxLogCapture();
    CodecboxLogCapture(const CodecboxLogCapture &) = delete;
    CodecboxLogCapture &operator=(const CodecboxLogCapture &) = delete;

    std::vector<std::string> lines() const;
    // Number of lines containing `text`.
    int count(const std::string &text) const;
    bool contains(const std::string &text) const { return count(text) > 0; }
    void clear();

  private:
    static void record(const char *line, void *context);

    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};
