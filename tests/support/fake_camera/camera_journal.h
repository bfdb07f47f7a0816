#pragma once
// A journal of what a demonstration camera was asked and did, one line per
// event, so a script can check the camera's side of an operation. The file
// is made 0600 (it holds the camera's settings) and appended to; writes
// come from one thread.
#include <string>

class CameraJournal
{
  public:
    CameraJournal() = default;
    ~CameraJournal();
    CameraJournal(const CameraJournal &) = delete;
    CameraJournal &operator=(const CameraJournal &) = delete;

    // False (with `error`) when the file cannot be made.
    bool open(const std::string &path, std::string *error);
    bool isOpen() const { return fd_ >= 0; }
    // Appends `text` (control characters shown as '.') and a line end.
    void line(const std::string &text);

  private:
    int fd_ = -1;
};
