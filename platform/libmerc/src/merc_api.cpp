// The exported functions: argument checks, then the connection behind the
// handle. Every device operation is one request of the wire protocol with
// its own command number.
#include "merc.h"

#include "merc_connection.h"
#include "merc_library.h"
#include "merc_wire.h"

#include <cstring>

namespace
{

using merc::Library;
namespace wire = merc::wire;

// The shared pointer keeps the connection object alive for the whole call, even if another thread
// drops the handle meanwhile. When it is empty, the callers return the code that find left in
// result.
std::shared_ptr<merc::Connection> connectionOf(merc_handle_t handle, int &result)
{
    return Library::instance().find(handle, result);
}

// A request whose reply body, if any, is not looked at.
int command(merc_handle_t handle, uint16_t cmd, uint8_t channel, int32_t arg1 = 0, int32_t arg2 = 0,
            const void *body = nullptr, uint32_t length = 0)
{
    int result = MERC_RET_OK;
    const auto conn = connectionOf(handle, result);
    if (!conn)
        return result;
    // The null answer makes request() discard the reply body, while the device's result code still
    // comes back to the caller.
    return conn->request(cmd, channel, arg1, arg2, body, length, nullptr);
}

// A request that must carry a body.
int withBody(merc_handle_t handle, uint16_t cmd, uint8_t channel, int32_t arg1, const void *body, uint32_t length)
{
    // Checked before the handle is looked up, so a missing body gives MERC_RET_INVALID_PARAM even
    // for a handle that does not exist.
    if (body == nullptr || length == 0)
        return MERC_RET_INVALID_PARAM;
    return command(handle, cmd, channel, arg1, 0, body, length);
}

// A request whose reply is NUL-ended JSON copied into the caller's buffer.
int jsonQuery(merc_handle_t handle, uint16_t cmd, uint8_t channel, int32_t arg1, int32_t arg2, const void *body,
              uint32_t length, char *reply, uint32_t *replyLength)
{
    // Both pointers may be null when the caller does not want the reply text. A buffer without a
    // length is refused, because its capacity would be unknown.
    if (reply != nullptr && replyLength == nullptr)
        return MERC_RET_INVALID_PARAM;
    int result = MERC_RET_OK;
    const auto conn = connectionOf(handle, result);
    if (!conn)
        return result;
    std::vector<uint8_t> answer;
    result = conn->request(cmd, channel, arg1, arg2, body, length, &answer);
    // A non-zero device code ends here too, so the caller's buffer and length are written only on
    // MERC_RET_OK. Without a buffer the content of the reply is not checked.
    if (result != MERC_RET_OK || reply == nullptr)
        return result;
    // The caller will read the text as a C string, so a non-empty answer must bring its own NUL.
    // An empty answer is valid and is handled below.
    if (!answer.empty() && (answer.back() != 0 || answer.size() > MERC_MAX_JSON_SIZE))
        return MERC_RET_BAD_REPLY;
    // The size includes the NUL: an answer of 120 bytes does not fit a capacity of 100, and both
    // the buffer and *replyLength stay as they were. The device has already carried out the
    // request by then, so a retry with a larger buffer sends it again.
    if (answer.size() > *replyLength)
        return MERC_RET_BUF_TOO_SMALL;
    // An empty answer becomes an empty string with a reported length of 0, one less than the size
    // of a text that holds just its NUL. With a capacity of 0 not even the NUL is written.
    if (!answer.empty())
        std::memcpy(reply, answer.data(), answer.size());
    else if (*replyLength > 0)
        reply[0] = '\0';
    *replyLength = uint32_t(answer.size());
    return result;
}

// Stricter than jsonQuery: a query makes no sense without a place for its answer, so a null or
// zero-sized buffer is refused before anything is sent. On entry *length is the capacity, on
// success the size of the answer with its NUL.
int query(merc_handle_t handle, uint16_t cmd, uint8_t channel, char *reply, uint32_t *length)
{
    if (reply == nullptr || length == nullptr || *length == 0)
        return MERC_RET_INVALID_PARAM;
    return jsonQuery(handle, cmd, channel, 0, 0, nullptr, 0, reply, length);
}

} // namespace

extern "C" {

MERC_API int merc_init(const merc_init_param_s *param)
{
    return Library::instance().init(param);
}

MERC_API int merc_release(void)
{
    return Library::instance().release();
}

// Needs neither merc_init nor a connection, as the value is a constant. Connection::hello sends
// the same number to the device.
MERC_API int merc_get_version(void)
{
    return MERC_PROTOCOL_VERSION;
}

MERC_API int merc_connect(const merc_connect_param_s *param, merc_handle_t *handle)
{
    return Library::instance().connect(param, handle);
}

MERC_API int merc_disconnect(merc_handle_t handle)
{
    return Library::instance().disconnect(handle);
}

// Passes cmd on without comparing it with the known commands, so a caller can send numbers that
// have no function of their own here. reply may be null if only the result code matters; otherwise
// reply_length carries the capacity in and the size out.
MERC_API int merc_request(merc_handle_t handle, uint16_t cmd, uint8_t channel, int32_t arg1, int32_t arg2,
                          const char *body, uint32_t length, char *reply, uint32_t *reply_length)
{
    return jsonQuery(handle, cmd, channel, arg1, arg2, body, length, reply, reply_length);
}

// Generates an exported function that sends a mandatory body and hands back the result code alone.
// The second macro argument is the bare constant name, because the macro adds the wire:: prefix
// itself. The query and command macros further down follow the same pattern, with a reply buffer
// and with no data at all.
#define MERC_SETTING(name, cmd)                                                                                        \
    MERC_API int name(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length)                        \
    {                                                                                                                  \
        return withBody(handle, wire::cmd, channel, 0, body, length);                                                  \
    }

MERC_SETTING(merc_set_datetime, CmdSetDatetime)
MERC_SETTING(merc_set_video, CmdSetVideo)
MERC_SETTING(merc_set_audio, CmdSetAudio)
MERC_SETTING(merc_set_video_osd, CmdSetVideoOsd)
MERC_SETTING(merc_set_qwt, CmdSetQwt)
MERC_SETTING(merc_set_lamp, CmdSetLamp)
MERC_SETTING(merc_set_video_color, CmdSetVideoColor)
MERC_SETTING(merc_set_default_user, CmdSetDefaultUser)
MERC_SETTING(merc_set_system_info, CmdSetSystemInfo)
MERC_SETTING(merc_set_auto_maintain, CmdSetAutoMaintain)
MERC_SETTING(merc_set_gb28181, CmdSetGb28181)
MERC_SETTING(merc_ptz_add_preset, CmdPtzAddPreset)
MERC_SETTING(merc_ptz_delete_preset, CmdPtzDeletePreset)
MERC_SETTING(merc_ptz_call_preset, CmdPtzCallPreset)

#define MERC_QUERY(name, cmd)                                                                                          \
    MERC_API int name(merc_handle_t handle, uint8_t channel, char *reply, uint32_t *length)                            \
    {                                                                                                                  \
        return query(handle, wire::cmd, channel, reply, length);                                                       \
    }

MERC_QUERY(merc_get_datetime, CmdGetDatetime)
MERC_QUERY(merc_get_system_info, CmdGetSystemInfo)
MERC_QUERY(merc_get_storage_disk_info, CmdGetStorageDiskInfo)
MERC_QUERY(merc_get_wifi_strength, CmdGetWifiStrength)
MERC_QUERY(merc_get_cellular_strength, CmdGetCellularStrength)

#define MERC_COMMAND(name, cmd)                                                                                        \
    MERC_API int name(merc_handle_t handle, uint8_t channel)                                                           \
    {                                                                                                                  \
        return command(handle, wire::cmd, channel);                                                                    \
    }

MERC_COMMAND(merc_reboot, CmdReboot)
MERC_COMMAND(merc_clear_custom_data, CmdClearCustom)
MERC_COMMAND(merc_format_storage_disk, CmdFormatStorageDisk)
MERC_COMMAND(merc_factory_test_speaker, CmdFactoryTestSpeaker)
MERC_COMMAND(merc_factory_test_switch_sensor, CmdFactoryTestSwitchSensor)
MERC_COMMAND(merc_talk_start, CmdTalkStart)
MERC_COMMAND(merc_talk_stop, CmdTalkStop)
MERC_COMMAND(merc_ota_start_transfer, CmdOtaStartTransfer)
MERC_COMMAND(merc_ota_stop_transfer, CmdOtaStopTransfer)
MERC_COMMAND(merc_ota_start_program, CmdOtaStartProgram)
MERC_COMMAND(merc_ota_stop, CmdOtaStop)
MERC_COMMAND(merc_file_upload_start_transfer, CmdFileUploadStartTransfer)
MERC_COMMAND(merc_file_upload_stop_transfer, CmdFileUploadStopTransfer)
MERC_COMMAND(merc_file_upload_stop, CmdFileUploadStop)

MERC_API int merc_reset(merc_handle_t handle, uint8_t channel, int mode)
{
    // The mode travels as arg1 and is not range-checked here, so judging it is left to the device.
    return command(handle, wire::CmdReset, channel, mode);
}

// Changes the heartbeat on both ends, the device first. The local values follow only after the
// device has accepted, so a refused or timed-out request leaves the receive loop on its old
// timing.
MERC_API int merc_set_heartbeat_param(merc_handle_t handle, int interval, int count)
{
    // setHeartbeat would replace such values with its defaults, while the device would have been
    // sent the original numbers.
    if (interval <= 0 || count <= 0)
        return MERC_RET_INVALID_PARAM;
    int result = MERC_RET_OK;
    const auto conn = connectionOf(handle, result);
    if (!conn)
        return result;
    // The channel is 0 because the heartbeat belongs to the connection rather than to one channel;
    // interval and count fill arg1 and arg2.
    result = conn->request(wire::CmdSetHeartbeat, 0, interval, count, nullptr, 0, nullptr);
    if (result == MERC_RET_OK)
        conn->setHeartbeat(interval, count);
    return result;
}

// The on value goes out as arg1 exactly as given; it is not reduced to 0 or 1.
MERC_API int merc_factory_test_mic(merc_handle_t handle, uint8_t channel, int on)
{
    return command(handle, wire::CmdFactoryTestMic, channel, on);
}

MERC_API int merc_factory_test_ircut(merc_handle_t handle, uint8_t channel, int on)
{
    return command(handle, wire::CmdFactoryTestIrCut, channel, on);
}

MERC_API int merc_factory_test_lamp(merc_handle_t handle, uint8_t channel, int type)
{
    return command(handle, wire::CmdFactoryTestLamp, channel, type);
}

// Uses both request arguments: cmd goes in arg1 and speed in arg2, neither of them checked here.
MERC_API int merc_ptz_control(merc_handle_t handle, uint8_t channel, int cmd, int speed)
{
    return command(handle, wire::CmdPtzControl, channel, cmd, speed);
}

// The stream number is sent as arg1 of the request. Frames that arrive later name their stream in
// the message header instead, and reach the live_data callback on the receive thread.
MERC_API int merc_live_start(merc_handle_t handle, uint8_t channel, uint8_t stream)
{
    return command(handle, wire::CmdLiveStart, channel, stream);
}

MERC_API int merc_live_stop(merc_handle_t handle, uint8_t channel, uint8_t stream)
{
    return command(handle, wire::CmdLiveStop, channel, stream);
}

MERC_API int merc_live_request_iframe(merc_handle_t handle, uint8_t channel, uint8_t stream)
{
    return command(handle, wire::CmdLiveRequestIFrame, channel, stream);
}

// Sends without a request id and without waiting for an answer, which suits a steady flow of small
// blocks. MERC_RET_OK therefore means that the socket took the data, not that the device has
// processed it.
MERC_API int merc_talk_send_data(merc_handle_t handle, uint8_t channel, const char *data, uint32_t length)
{
    if (data == nullptr || length == 0)
        return MERC_RET_INVALID_PARAM;
    int result = MERC_RET_OK;
    const auto conn = connectionOf(handle, result);
    if (!conn)
        return result;
    return conn->sendOneWay(wire::MsgType::TalkData, channel, data, length);
}

MERC_API int merc_ota_start(merc_handle_t handle, uint8_t channel, const void *header, uint32_t length)
{
    return withBody(handle, wire::CmdOtaStart, channel, 0, header, length);
}

MERC_API int merc_ota_transfer_data(merc_handle_t handle, uint8_t channel, const void *data, uint32_t length)
{
    // Each block is a full request, so the call returns after the device has answered or the
    // timeout has passed. Blocks sent one after another by a single thread thus stay in order.
    return withBody(handle, wire::CmdOtaTransferData, channel, 0, data, length);
}

// Writes *progress only on success; on any error the caller's previous value remains.
MERC_API int merc_ota_get_program_progress(merc_handle_t handle, uint8_t channel, int *progress)
{
    if (progress == nullptr)
        return MERC_RET_INVALID_PARAM;
    int result = MERC_RET_OK;
    const auto conn = connectionOf(handle, result);
    if (!conn)
        return result;
    std::vector<uint8_t> answer;
    result = conn->request(wire::CmdOtaGetProgramProgress, channel, 0, 0, nullptr, 0, &answer);
    if (result != MERC_RET_OK)
        return result;
    // The reply is a bare 32-bit number without text, so jsonQuery with its NUL check cannot be
    // used. The exact size must be known before getU32 reads four bytes.
    if (answer.size() != 4)
        return MERC_RET_BAD_REPLY;
    const int32_t value = int32_t(wire::getU32(answer.data()));
    // The unsigned wire value is read as signed, so 4294967295 becomes -1 and is refused, as is
    // 101.
    if (value < 0 || value > 100)
        return MERC_RET_BAD_REPLY;
    *progress = value;
    return MERC_RET_OK;
}

MERC_API int merc_file_upload_start(merc_handle_t handle, uint8_t channel, const void *header, uint32_t length)
{
    return withBody(handle, wire::CmdFileUploadStart, channel, 0, header, length);
}

MERC_API int merc_file_upload_transfer_data(merc_handle_t handle, uint8_t channel, const void *data, uint32_t length)
{
    return withBody(handle, wire::CmdFileUploadTransferData, channel, 0, data, length);
}

MERC_API int merc_vod_start(merc_handle_t handle, uint8_t channel, uint32_t id, const char *body, uint32_t length)
{
    // The cast to int32_t only carries the bits: id 3000000000 becomes -1294967296 here, and
    // request() turns it back into 3000000000 before writing it. The other vod calls rely on the
    // same round trip.
    return withBody(handle, wire::CmdVodStart, channel, int32_t(id), body, length);
}

MERC_API int merc_vod_download_start(merc_handle_t handle, uint8_t channel, uint32_t id, const char *body,
                                     uint32_t length)
{
    return withBody(handle, wire::CmdVodDownloadStart, channel, int32_t(id), body, length);
}

MERC_API int merc_vod_resume(merc_handle_t handle, uint8_t channel, uint32_t id)
{
    return command(handle, wire::CmdVodResume, channel, int32_t(id));
}

MERC_API int merc_vod_pause(merc_handle_t handle, uint8_t channel, uint32_t id)
{
    return command(handle, wire::CmdVodPause, channel, int32_t(id));
}

MERC_API int merc_vod_seek(merc_handle_t handle, uint8_t channel, uint32_t id, const char *body, uint32_t length)
{
    return withBody(handle, wire::CmdVodSeek, channel, int32_t(id), body, length);
}

MERC_API int merc_vod_set_speed(merc_handle_t handle, uint8_t channel, uint32_t id, const char *body, uint32_t length)
{
    return withBody(handle, wire::CmdVodSetSpeed, channel, int32_t(id), body, length);
}

MERC_API int merc_vod_stop(merc_handle_t handle, uint8_t channel, uint32_t id)
{
    return command(handle, wire::CmdVodStop, channel, int32_t(id));
}

MERC_API int merc_vod_download_stop(merc_handle_t handle, uint8_t channel, uint32_t id)
{
    return command(handle, wire::CmdVodDownloadStop, channel, int32_t(id));
}

// Returns the result code of the request and drops any reply body. Query results come as separate
// VodQueryResult messages, which the receive thread passes to the vod_query callback.
MERC_API int merc_vod_query(merc_handle_t handle, uint8_t channel, uint32_t request_id, const char *body,
                            uint32_t length)
{
    return withBody(handle, wire::CmdVodQuery, channel, int32_t(request_id), body, length);
}

} // extern "C"
