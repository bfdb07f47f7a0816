/*
 * Turns library callbacks into Event records that a test can wait for and inspect on its own
 * thread. The record from initParam routes callbacks to the functions here, and connectParam
 * stores a Recorder as a connection's user data, which those functions cast back and add to under
 * its mutex. A Recorder must therefore outlive the connections that use it. MercLibrary releases
 * the library only after the test body has returned and its locals are gone, so a test with a
 * local Recorder has to disconnect or declare a ReleaseAtExit after it.
 */
#pragma once
// Shared pieces of the libmerc tests: a callback recorder reached through the
// connection's user data, and a fixture that initialises the library.
#include "merc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace merc_test
{

// One callback in a form that outlives it. Fields that a kind does not use keep their defaults, so
// a status event has channel 0 and no frame.
struct Event {
    merc_handle_t handle = nullptr;
    int kind = 0; // 0 status, 1 alarm, 2 disk format, 3 live frame, 4 playback frame, 5 record query
    int code = 0;
    std::string text;
    uint8_t channel = 0;
    uint8_t stream = 0;
    uint32_t id = 0;
    bool hasFrame = false;
    mer_frame_s frame{}; // data points nowhere once the callback returned
    std::vector<uint8_t> payload;
};

inline Event makeEvent(merc_handle_t handle, int kind, int code, std::string text = {}, uint8_t channel = 0)
{
    Event e;
    e.handle = handle;
    e.kind = kind;
    e.code = code;
    e.text = std::move(text);
    e.channel = channel;
    return e;
}

// Copies the frame's bytes into payload and clears the data pointer, because the library's buffer
// is not to be read after the callback. A null frame is valid input and is recorded as hasFrame
// false; a frame of length 0 keeps an empty payload.
inline Event frameEvent(merc_handle_t handle, int kind, uint8_t channel, uint8_t stream, uint32_t id,
                        const mer_frame_s *frame)
{
    Event e = makeEvent(handle, kind, 0, {}, channel);
    e.stream = stream;
    e.id = id;
    e.hasFrame = frame != nullptr;
    if (frame) {
        e.frame = *frame;
        e.frame.data = nullptr;
        if (frame->length > 0)
            e.payload.assign(frame->data, frame->data + frame->length);
    }
    return e;
}

// Collects the device callbacks of the connections whose user data it is.
class Recorder
{
  public:
    void add(const Event &e)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(e);
        changed_.notify_all();
    }
    // Returns false on time-out. Events are never removed, so n is the total since the recorder
    // was made, not the number still to come, and a count already reached returns at once.
    bool waitCount(size_t n, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return events_.size() >= n; });
    }
    // Returns a copy, so the caller can index it without the lock while callbacks go on adding.
    std::vector<Event> events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

// The user pointer must be a live Recorder, here and in the other callbacks. Connections opened
// with nullptr as user data rely on no device callback arriving.
inline void onStatus(merc_handle_t handle, int code, void *user)
{
    static_cast<Recorder *>(user)->add(makeEvent(handle, 0, code));
}
inline void onAlarm(merc_handle_t handle, uint8_t channel, const char *json, uint32_t length, void *user)
{
    // The body is NUL-ended and its length counts the NUL.
    EXPECT_GT(length, 0u);
    EXPECT_EQ(json[length - 1], '\0');
    static_cast<Recorder *>(user)->add(makeEvent(handle, 1, 0, std::string(json), channel));
}
inline void onDiskFormat(merc_handle_t handle, int percent, void *user)
{
    static_cast<Recorder *>(user)->add(makeEvent(handle, 2, percent));
}
inline void onLive(merc_handle_t handle, uint8_t channel, uint8_t stream, mer_frame_s *frame, void *user)
{
    static_cast<Recorder *>(user)->add(frameEvent(handle, 3, channel, stream, 0, frame));
}
inline void onVod(merc_handle_t handle, uint8_t channel, uint32_t id, mer_frame_s *frame, void *user)
{
    static_cast<Recorder *>(user)->add(frameEvent(handle, 4, channel, 0, id, frame));
}
inline void onVodQuery(merc_handle_t handle, uint8_t channel, uint32_t id, const char *json, uint32_t length,
                       void *user)
{
    EXPECT_GT(length, 0u);
    EXPECT_EQ(json[length - 1], '\0');
    // Building the string from the pointer stops at the first NUL, so text leaves out the
    // terminator that length counts: 12 bytes for {"Total":2} become 11 characters.
    Event e = makeEvent(handle, 5, 0, std::string(json), channel);
    e.id = id;
    static_cast<Recorder *>(user)->add(e);
}

inline merc_init_param_s initParam(merc_log_func log = nullptr)
{
    merc_init_param_s p{};
    p.log_level = 5;
    p.connect_status = onStatus;
    p.alarm = onAlarm;
    p.disk_format = onDiskFormat;
    p.live_data = onLive;
    p.vod_data = onVod;
    p.vod_query = onVodQuery;
    p.log = log;
    return p;
}

// The record starts zeroed and at most size - 1 bytes are copied, so each string stays terminated
// and a longer one is cut. The port is passed on unchecked, which lets tests send 0 or values out
// of range.
inline merc_connect_param_s connectParam(const std::string &ip, int port, void *user,
                                         const std::string &userName = "admin", const std::string &password = "s3cret",
                                         int timeoutSec = 2)
{
    merc_connect_param_s p{};
    p.version = 0x00010001;
    std::strncpy(p.ip, ip.c_str(), sizeof p.ip - 1);
    p.port = port;
    std::strncpy(p.user, userName.c_str(), sizeof p.user - 1);
    std::strncpy(p.password, password.c_str(), sizeof p.password - 1);
    p.timeout = timeoutSec;
    p.heartbeat_interval = 5;
    p.heartbeat_count = 4;
    p.user_data = user;
    return p;
}

// Releases the library when it goes out of scope; declared after the objects
// that callbacks reach, it ends every connection before they go.
struct ReleaseAtExit {
    ~ReleaseAtExit() { merc_release(); }
};

class MercLibrary : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const merc_init_param_s p = initParam();
        ASSERT_EQ(merc_init(&p), MERC_RET_OK);
    }
    // The result is ignored because a test may have released the library itself, in which case
    // this call only reports that it is not initialised.
    void TearDown() override { merc_release(); }
};

} // namespace merc_test
