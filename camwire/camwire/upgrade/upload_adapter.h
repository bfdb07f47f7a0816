#ifndef CAMWIRE_UPLOAD_ADAPTER_H
#define CAMWIRE_UPLOAD_ADAPTER_H
// The protocol side of a firmware upgrade or a file import: one call per
// stage of the upload, each returning the protocol library's own code (100 is
// success). TAVO and MERC devices each give one small adapter; the step
// machine (upload_step_machine.h) drives it and never calls a library itself.
//
// Threads: every call runs on the thread of the upgrade or import that owns
// the adapter; an adapter lives for one run.

#include <cstdint>

class UploadAdapter
{
  public:
    // The libraries' success code.
    static constexpr int kLibraryOk = 100;
    // busyCode() of an adapter whose refused chunks are never resent.
    static constexpr int kNoBusyCode = -1;

    virtual ~UploadAdapter() = default;

    // Upload stages, shared by upgrade and import.
    virtual int start(const char *header, int length) = 0;
    virtual int startTransfer() = 0;
    virtual int sendChunk(const char *data, int length) = 0;
    virtual int finishTransfer() = 0;
    // Ends the device's upgrade or import session; its result is not used.
    virtual void endSession() = 0;

    // Burn stages of a firmware upgrade; an import never calls them.
    virtual int startBurn() { return -1; }
    virtual int burnProgress(unsigned &progress)
    {
        progress = 0;
        return -1;
    }
    // Reboots the device after an aborted upgrade; the result is not used.
    virtual void reboot() {}

    // The code with which a chunk is refused only because it must be sent
    // again, or kNoBusyCode.
    virtual int busyCode() const { return kNoBusyCode; }

    // Called once when a run leaves its upload stage: the burn request was
    // accepted (`failed` false) or the run failed before that (true).
    virtual void uploadStageLeft(bool failed) { (void)failed; }
};

#endif
