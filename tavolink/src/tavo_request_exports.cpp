// The request exports: each sends one request on a session, waits for the
// reply and returns the device's result code (or the library's code when no
// reply came).
#include "tav_log.h"
#include "tavo_sdk.h"

#include <atomic>
#include <cstring>

// Each export checks the library state and the handle, then hands a message id to request, which
// sends it and blocks until the matching reply or the end of the wait. withBody serves calls that
// must carry a body, noBody those that carry none, and textReply those that copy the reply's text
// out; PTZ control and the upgrade progress query call request directly because they treat the
// reply in their own way. Nothing is kept between calls except g_waitDivisor, which scales each
// wait.
#define TAV_LOG_TAG "TAVO"

namespace
{

constexpr int kWaitDefault = 5000;
constexpr int kWaitLong = 30000;
constexpr int kWaitWifi = 10000;

// Tests shorten every export's wait by this factor to see the long waits
// without spending them.
std::atomic<int> g_waitDivisor{1};

// Only the library state and a null handle are tested here; whether the handle still names a
// running session is found out later, in tcp_client_send_data. The state comes first, so a null
// handle before TAVO_Init gives TAV_RET_NOT_INITED.
int checkSession(const void *session)
{
    if (!tavo_sdk_initialized()) {
        TAV_LOGE("net sdk is not running");
        return TAV_RET_NOT_INITED;
    }
    if (!session) {
        TAV_LOGE("invalid handle %p", session);
        return TAV_RET_INVALID_PARAM;
    }
    return TAV_RET_OK;
}

// Sends and waits; the reply record goes to `reply` when asked for.
int request(void *session, uint16_t id, uint32_t param, const char *body, int length, int wait_ms,
            tav_request_ptr *reply = nullptr)
{
    tav_request_ptr rec;
    // Read once, so the test and the division below use the same value. With a divisor of 100 a
    // wait of 5000 becomes 50; a divisor above the wait gives 0, which makes _send_req_recv_rsp
    // send without waiting.
    const int divisor = g_waitDivisor.load();
    const int rc = _send_req_recv_rsp(session, tav_msg_class(id), tav_msg_sub_id(id), param, body, length, &rec,
                                      divisor > 1 ? wait_ms / divisor : wait_ms);
    if (rc != TAV_RET_OK)
        return rc;
    // Success without a record is what comes back when the scaled wait was 0, since that path
    // creates no request.
    if (!rec)
        return TAV_RET_NO_RESPONSE;
    if (reply)
        *reply = rec;
    // The device's code replaces the transport's success here. The record has been handed over
    // before this, so callers can still read the text or the parameter of a reply that reports a
    // failure.
    return rec->header.result;
}

// Requests whose body the caller must give.
int withBody(void *session, uint16_t id, const char *body, int length, const char *missingText,
             int wait_ms = kWaitDefault)
{
    int rc = checkSession(session);
    if (rc != TAV_RET_OK)
        return rc;
    if (!body || length < 1) {
        TAV_LOGE("%s", missingText);
        return TAV_RET_INVALID_PARAM;
    }
    return request(session, id, 0, body, length, wait_ms);
}

// Requests without a body.
int noBody(void *session, uint16_t id, uint32_t param = 0, int wait_ms = kWaitDefault)
{
    int rc = checkSession(session);
    if (rc != TAV_RET_OK)
        return rc;
    return request(session, id, param, nullptr, 0, wait_ms);
}

// Copies the reply text into the caller's buffer, cut and NUL-terminated;
// the length out is the reply's whole body length.
void copyReplyText(const tav_request_ptr &rec, char *buffer, int *length)
{
    // Without reply text neither the buffer nor the length is changed, so the caller finds in them
    // what it put there.
    if (!rec || !rec->body || rec->header.body_len == 0)
        return;
    const int bodyLen = static_cast<int>(rec->header.body_len);
    // One byte is held back for the terminator, so *length must be at least 1. With a body of 10
    // bytes and *length 8, n is 7, buffer[7] gets the NUL and *length becomes 10, which tells the
    // caller that the text was cut.
    const int n = bodyLen < *length - 1 ? bodyLen : *length - 1;
    std::memcpy(buffer, rec->body.get(), static_cast<size_t>(n));
    buffer[n] = '\0';
    *length = bodyLen;
}

// Requests whose reply text is copied out.
int textReply(void *session, uint16_t id, char *buffer, int *length, int wait_ms)
{
    int rc = checkSession(session);
    if (rc != TAV_RET_OK)
        return rc;
    // *length is read as the buffer's capacity on the way in. A capacity below 1 would put the
    // terminator in front of the buffer in copyReplyText.
    if (!buffer || !length || *length < 1)
        return TAV_RET_INVALID_PARAM;
    tav_request_ptr rec;
    rc = request(session, id, 0, nullptr, 0, wait_ms, &rec);
    // Runs whatever rc is, because a reply with a failing result may carry text too; when no reply
    // came, rec is empty and nothing is copied.
    copyReplyText(rec, buffer, length);
    return rc;
}

const char kParamMissing[] = "param can not be null";
const char kDataMissing[] = "data can not be null";

} // namespace

// Expands to one exported function whose body is required; text is what withBody logs when the
// body is missing, and wait is the time in milliseconds before g_waitDivisor is applied.
#define TAVO_BODY_REQUEST(name, id, text, wait)                                                                        \
    TAVO_EXTERN_C TAVO_API int name(void *session, const char *body, int length)                                       \
    {                                                                                                                  \
        return withBody(session, id, body, length, text, wait);                                                        \
    }

// The 0 passed on is the message parameter; an export that needs another one calls noBody itself,
// as TAVO_RequestVideoIFrame does.
#define TAVO_PLAIN_REQUEST(name, id, wait)                                                                             \
    TAVO_EXTERN_C TAVO_API int name(void *session)                                                                     \
    {                                                                                                                  \
        return noBody(session, id, 0, wait);                                                                           \
    }

TAVO_BODY_REQUEST(TAVO_SetDeviceTime, TAV_MSG_SET_DEVICE_TIME, "time can not be null", kWaitDefault)
TAVO_BODY_REQUEST(TAVO_SetVideoEncoder, TAV_MSG_SET_VIDEO_ENCODER, kParamMissing, kWaitDefault)
TAVO_BODY_REQUEST(TAVO_SetAudioEncoder, TAV_MSG_SET_AUDIO_ENCODER, kParamMissing, kWaitDefault)
TAVO_BODY_REQUEST(TAVO_SetVideoOSD, TAV_MSG_SET_VIDEO_OSD, kParamMissing, kWaitDefault)
TAVO_BODY_REQUEST(TAVO_SetVideoColor, TAV_MSG_SET_VIDEO_COLOR, kParamMissing, kWaitDefault)
TAVO_BODY_REQUEST(TAVO_SetSystem, TAV_MSG_SET_SYSTEM, kParamMissing, kWaitDefault)
TAVO_BODY_REQUEST(TAVO_SetQWT, TAV_MSG_SET_QWT, kParamMissing, kWaitDefault)
TAVO_BODY_REQUEST(TAVO_SetLamp, TAV_MSG_SET_LAMP, kParamMissing, kWaitDefault)
TAVO_BODY_REQUEST(TAVO_SetDefaultUser, TAV_MSG_SET_DEFAULT_USER, kParamMissing, kWaitDefault)
TAVO_BODY_REQUEST(TAVO_SetGB28181, TAV_MSG_SET_GB28181, kParamMissing, kWaitDefault)
TAVO_BODY_REQUEST(TAVO_StartUpgrade, TAV_MSG_START_UPGRADE, kDataMissing, kWaitLong)
TAVO_BODY_REQUEST(TAVO_UploadUpgradeData, TAV_MSG_UPLOAD_UPGRADE_DATA, kDataMissing, kWaitDefault)
TAVO_BODY_REQUEST(TAVO_StartImportFile, TAV_MSG_START_IMPORT_FILE, kDataMissing, kWaitDefault)
TAVO_BODY_REQUEST(TAVO_UploadFileData, TAV_MSG_UPLOAD_FILE_DATA, kDataMissing, kWaitDefault)

TAVO_PLAIN_REQUEST(TAVO_RebootDevice, TAV_MSG_REBOOT_DEVICE, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_ClearCustomData, TAV_MSG_CLEAR_CUSTOM_DATA, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_FormatStorageDisk, TAV_MSG_FORMAT_STORAGE_DISK, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_StartTalk, TAV_MSG_START_TALK, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_StopTalk, TAV_MSG_STOP_TALK, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_StartUploadUpgradeData, TAV_MSG_START_UPLOAD_UPGRADE_DATA, kWaitLong)
TAVO_PLAIN_REQUEST(TAVO_FinishUploadUpgradeData, TAV_MSG_FINISH_UPLOAD_UPGRADE_DATA, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_StartUpgradeProgram, TAV_MSG_START_UPGRADE_PROGRAM, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_FinishUpgrade, TAV_MSG_FINISH_UPGRADE, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_StartUploadFileData, TAV_MSG_START_UPLOAD_FILE_DATA, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_FinishUploadFileData, TAV_MSG_FINISH_UPLOAD_FILE_DATA, kWaitLong)
TAVO_PLAIN_REQUEST(TAVO_FinishImportFile, TAV_MSG_FINISH_IMPORT_FILE, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_FactoryTestSpeaker, TAV_MSG_FACTORY_TEST_SPEAKER, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_FactoryTestMic, TAV_MSG_FACTORY_TEST_MIC, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_FactoryTestAlarmIn, TAV_MSG_FACTORY_TEST_ALARM_IN, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_FactoryTestAlarmOut, TAV_MSG_FACTORY_TEST_ALARM_OUT, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_FactoryTestWifiSpeed, TAV_MSG_FACTORY_TEST_WIFI_SPEED, kWaitDefault)
TAVO_PLAIN_REQUEST(TAVO_FactoryTestMultiSensor, TAV_MSG_FACTORY_TEST_MULTI_SENSOR, kWaitDefault)

TAVO_EXTERN_C TAVO_API int TAVO_ResetDevice(void *session, int full)
{
    return noBody(session, full ? TAV_MSG_RESET_DEVICE_FULL : TAV_MSG_RESET_DEVICE);
}

TAVO_EXTERN_C TAVO_API int TAVO_RequestVideoIFrame(void *session, unsigned int stream)
{
    return noBody(session, TAV_MSG_REQUEST_VIDEO_IFRAME, stream);
}

TAVO_EXTERN_C TAVO_API int TAVO_FactoryTestIRCut(void *session, int on)
{
    return noBody(session, on ? TAV_MSG_FACTORY_TEST_IRCUT_ON : TAV_MSG_FACTORY_TEST_IRCUT_OFF);
}

TAVO_EXTERN_C TAVO_API int TAVO_FactoryTestLamp(void *session, int on)
{
    return noBody(session, on ? TAV_MSG_FACTORY_TEST_LAMP_ON : TAV_MSG_FACTORY_TEST_LAMP_OFF);
}

TAVO_EXTERN_C TAVO_API int TAVO_PtzControl(void *session, unsigned int command, unsigned int parameter,
                                           const char *body, int length, char *reply, int *reply_length)
{
    int rc = checkSession(session);
    if (rc != TAV_RET_OK)
        return rc;
    // Each command is a message of its own: the number is added to the base sub id and kept to 8
    // bits, so command 256 yields the same id as command 0.
    const uint8_t sub = static_cast<uint8_t>(tav_msg_sub_id(TAV_MSG_PTZ_CONTROL) + command);
    const bool withBodyGiven = body && length > 0;
    tav_request_ptr rec;
    rc = request(session, tav_msg_make_id(tav_msg_class(TAV_MSG_PTZ_CONTROL), sub), parameter,
                 withBodyGiven ? body : nullptr, withBodyGiven ? length : 0, kWaitDefault, &rec);
    // A caller that wants no text may pass null for either argument. The capacity test is needed
    // by copyReplyText, which puts the terminator at *length - 1 when the text is cut.
    if (reply && reply_length && *reply_length > 0)
        copyReplyText(rec, reply, reply_length);
    return rc;
}

TAVO_EXTERN_C TAVO_API int TAVO_GetStorageDiskInfo(void *session, char *reply, int *reply_length)
{
    return textReply(session, TAV_MSG_GET_STORAGE_DISK_INFO, reply, reply_length, kWaitDefault);
}

TAVO_EXTERN_C TAVO_API int TAVO_FactoryTestWifiSignal(void *session, char *reply, int *reply_length)
{
    return textReply(session, TAV_MSG_FACTORY_TEST_WIFI_SIGNAL, reply, reply_length, kWaitWifi);
}

TAVO_EXTERN_C TAVO_API int TAVO_FactoryTest4GSignal(void *session, char *reply, int *reply_length)
{
    return textReply(session, TAV_MSG_FACTORY_TEST_4G_SIGNAL, reply, reply_length, kWaitDefault);
}

TAVO_EXTERN_C TAVO_API int TAVO_GetUpgradeProgramProgress(void *session, unsigned int *progress)
{
    int rc = checkSession(session);
    if (rc != TAV_RET_OK)
        return rc;
    if (!progress) {
        TAV_LOGE("param can not be null");
        return TAV_RET_INVALID_PARAM;
    }
    *progress = 0;
    tav_request_ptr rec;
    rc = request(session, TAV_MSG_GET_UPGRADE_PROGRAM_PROGRESS, 0, nullptr, 0, kWaitDefault, &rec);
    // The progress travels in the reply header's parameter, not in a body. It is taken even when
    // the device reports a failure, while a call without a reply leaves the 0 stored above.
    if (rec)
        *progress = rec->header.param;
    return rc;
}

void tavo_set_request_wait_divisor_for_test(int divisor)
{
    // Values below 2, zero and negatives included, are stored as 1 and so leave the waits at full
    // length.
    g_waitDivisor = divisor > 1 ? divisor : 1;
}
