/*
 * Models the receiving end of uploads as a set of gated steps per session: a header opens a
 * record, the transfer is started, chunks are counted and checksummed, and the totals are compared
 * with the header. Firmware that passes can then be burnt, its progress moving only when queried.
 * The gates are flags in the session's newest record, so a step taken too early is refused and
 * changes nothing. One mutex guards the settings, the records and the reboot count.
 */
#include "fake_upload_device.h"

#include <algorithm>
#include <array>

namespace quillet::test
{

namespace
{

constexpr size_t kFirmwareHeaderLen = 544;
constexpr size_t kFileHeaderLen = 64;

uint32_t readLe32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Eight tables, so that the device model keeps up with a loopback link and
// does not itself become the bottleneck of an upload benchmark.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

const CrcTables &crcTables()
{
    static const CrcTables tables = [] {
        CrcTables t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        // Table k holds the effect of a byte followed by k zero bytes, so each entry is the one
        // from table k - 1 pushed through one more zero byte. Table 0 must be complete first, as
        // it is indexed by arbitrary bytes here.
        for (uint32_t i = 0; i < 256; ++i)
            for (std::size_t k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    return tables;
}

} // namespace

uint32_t fakeCrc32(const void *data, size_t length, uint32_t crc)
{
    const CrcTables &t = crcTables();
    const auto *p = static_cast<const uint8_t *>(data);
    // Undoes the inversion of the previous return value, so passing that result back in continues
    // the same checksum across chunks; 0 starts a new one.
    crc = ~crc;
    while (length >= 8) {
        const uint32_t lo = crc ^ readLe32(p);
        const uint32_t hi = readLe32(p + 4);
        // The first of the eight bytes still has seven behind it and so uses table 7; the last
        // uses table 0.
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
              t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        length -= 8;
    }
    while (length-- > 0)
        crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void FakeUploadDevice::setBurnStep(unsigned percent)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A step of 0 would keep progress at 0, and the burn could never reach 100.
    burnStep_ = percent == 0 ? 1 : percent;
}

void FakeUploadDevice::setBurnStuck(unsigned progress, bool refused)
{
    std::lock_guard<std::mutex> lock(mutex_);
    burnStuck_ = true;
    stuckProgress_ = progress;
    progressRefused_ = refused;
}

// Takes no lock itself, since mutex_ is not recursive: callers must already hold it. The pointer
// leads into records_ and must not outlive the lock or a push_back.
FakeUploadRecord *FakeUploadDevice::current(int session)
{
    auto it = current_.find(session);
    return it == current_.end() ? nullptr : &records_[it->second];
}

int FakeUploadDevice::start(int session, FakeUploadKind kind, const uint8_t *header, size_t length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t want = kind == FakeUploadKind::Firmware ? kFirmwareHeaderLen : kFileHeaderLen;
    const char *magic = kind == FakeUploadKind::Firmware ? "KUFH" : "KCTH";
    // The length test comes first, so the magic and the fields below are read only from a header
    // of full size.
    if (length != want || !std::equal(magic, magic + 4, header))
        return kRefused;
    FakeUploadRecord r;
    r.kind = kind;
    r.session = session;
    r.header.assign(reinterpret_cast<const char *>(header), length);
    const size_t at = kind == FakeUploadKind::Firmware ? 60 : 36;
    r.expectedLength = readLe32(header + at);
    r.expectedCrc = readLe32(header + at + 4);
    records_.push_back(r);
    // An index stays valid when records_ reallocates. Starting again on the same session moves it
    // to the new record and leaves the old one in the list.
    current_[session] = records_.size() - 1;
    return kOk;
}

int FakeUploadDevice::startTransfer(int session)
{
    std::lock_guard<std::mutex> lock(mutex_);
    FakeUploadRecord *r = current(session);
    if (!r || r->ended)
        return kRefused;
    r->transferStarted = true;
    return kOk;
}

int FakeUploadDevice::chunk(int session, const uint8_t *data, size_t length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    FakeUploadRecord *r = current(session);
    // With 1000 bytes expected and 900 taken, a chunk of 100 passes and one of 101 is refused,
    // leaving the count and CRC as they were.
    if (!r || !r->transferStarted || r->verified || r->ended || length == 0 ||
        uint64_t(r->received) + length > r->expectedLength)
        return kRefused;
    r->crc = fakeCrc32(data, length, r->crc);
    r->received += uint32_t(length);
    ++r->chunks;
    r->largestChunk = std::max<uint32_t>(r->largestChunk, uint32_t(length));
    return kOk;
}

int FakeUploadDevice::finishTransfer(int session)
{
    std::lock_guard<std::mutex> lock(mutex_);
    FakeUploadRecord *r = current(session);
    if (!r || !r->transferStarted || r->ended || r->received != r->expectedLength || r->crc != r->expectedCrc)
        return kRefused;
    r->verified = true;
    return kOk;
}

int FakeUploadDevice::startBurn(int session)
{
    std::lock_guard<std::mutex> lock(mutex_);
    FakeUploadRecord *r = current(session);
    if (!r || r->kind != FakeUploadKind::Firmware || !r->verified || r->ended)
        return kRefused;
    r->burnStarted = true;
    r->progress = 0;
    return kOk;
}

int FakeUploadDevice::burnProgress(int session, unsigned &progress)
{
    std::lock_guard<std::mutex> lock(mutex_);
    FakeUploadRecord *r = current(session);
    if (!r || !r->burnStarted || r->ended)
        return kRefused;
    if (burnStuck_) {
        if (progressRefused_)
            return kRefused;
        r->progress = stuckProgress_;
        progress = r->progress;
        return kOk;
    }
    // Capped at 100: a step of 30 reports 30, 60, 90, then 100.
    r->progress = std::min(100u, r->progress + burnStep_);
    progress = r->progress;
    return kOk;
}

int FakeUploadDevice::endSession(int session)
{
    std::lock_guard<std::mutex> lock(mutex_);
    FakeUploadRecord *r = current(session);
    if (!r || r->ended)
        return kRefused;
    // The ended record stays current, so later steps on this session are refused until a new
    // start. A burn stuck at 101 ends without a reboot, as only exactly 100 counts.
    r->ended = true;
    // A burnt image takes over: the device restarts into it.
    if (r->burnStarted && r->progress == 100) {
        r->rebooted = true;
        ++reboots_;
    }
    return kOk;
}

void FakeUploadDevice::reboot(int session)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++reboots_;
    if (FakeUploadRecord *r = current(session))
        r->rebooted = true;
}

std::vector<FakeUploadRecord> FakeUploadDevice::uploads() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

int FakeUploadDevice::rebootCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return reboots_;
}

} // namespace quillet::test
