#pragma once
// The device side of firmware upgrades and file imports for the fake
// cameras: it takes a file header, counts and checksums the chunks, checks
// the upload against the header's payload length and CRC-32 when the client
// ends it, burns in steps when asked for progress, and restarts (counts a
// reboot) when a burnt upgrade session is ended or a reboot is requested.
// One object serves every connection of a fake; each connection passes its
// own session number. Thread-safe.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quillet::test
{

// CRC-32 (reflected, polynomial 0xEDB88320), written independently of the
// product's check code.
uint32_t fakeCrc32(const void *data, size_t length, uint32_t crc = 0);

enum class FakeUploadKind { Firmware, File };

// One upload as the device saw it, from its start request on.
struct FakeUploadRecord {
    FakeUploadKind kind = FakeUploadKind::Firmware;
    int session = 0;
    std::string header;
    uint32_t expectedLength = 0; // from the header
    uint32_t expectedCrc = 0;    // from the header
    uint32_t received = 0;       // payload bytes taken
    uint32_t crc = 0;            // CRC-32 of the bytes taken
    int chunks = 0;
    uint32_t largestChunk = 0;
    bool transferStarted = false;
    bool verified = false; // the end of upload matched length and CRC
    bool burnStarted = false;
    unsigned progress = 0;
    bool ended = false; // end of the upgrade or import session
    bool rebooted = false;
};

class FakeUploadDevice
{
  public:
    static constexpr int kOk = 100;
    static constexpr int kRefused = 119;

    // Burn progress added by each progress query.
    void setBurnStep(unsigned percent);
    // A burn that never ends: from now on every progress query answers
    // `progress` (101 lies beyond done), or is refused when `refused`.
    void setBurnStuck(unsigned progress, bool refused = false);

    int start(int session, FakeUploadKind kind, const uint8_t *header, size_t length);
    int startTransfer(int session);
    int chunk(int session, const uint8_t *data, size_t length);
    int finishTransfer(int session);
    int startBurn(int session);
    int burnProgress(int session, unsigned &progress);
    int endSession(int session);
    void reboot(int session);

    std::vector<FakeUploadRecord> uploads() const;
    int rebootCount() const;

  private:
    FakeUploadRecord *current(int session);

    mutable std::mutex mutex_;
    unsigned burnStep_ = 50;
    bool burnStuck_ = false;
    unsigned stuckProgress_ = 0;
    bool progressRefused_ = false;
    std::vector<FakeUploadRecord> records_;
    std::map<int, size_t> current_; // session -> index in records_
    int reboots_ = 0;
};

} // namespace quillet::test
