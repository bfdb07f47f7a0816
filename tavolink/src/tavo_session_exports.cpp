// Session exports: connect, disconnect, credentials, media control, plain
// messages without reply.
#include "tav_log.h"
#include "tavo_sdk.h"
#include "tcp_client.h"

#include <cstring>

// Validates the arguments of the session calls and passes them to the TCP client layer, where the
// work is done. A session's life starts with TAVO_Connect, which hands out the handle that the
// other calls take, and TAVO_Disconnect only asks for its end. User messages and talk data are
// sent with a wait of 0, so success for them says nothing about whether the device took them.
#define TAV_LOG_TAG "TAVO"

namespace
{

constexpr size_t kUserMax = 32;

// The checks every session export starts with.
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

int sendWithoutReply(void *session, uint16_t id, const char *body, int length)
{
    return _send_req_recv_rsp(session, tav_msg_class(id), tav_msg_sub_id(id), 0, body, length, nullptr, 0);
}

} // namespace

TAVO_EXTERN_C TAVO_API int TAVO_Connect(int send_size, int recv_size, const char *server_ip, int /*port*/, int channel,
                                        const char *user, const char *password, void *user_data, int user_data_len,
                                        void *user_context, int connect_timeout_ms, void **out_handle)
{
    // No session exists yet; the check is used here for the library state and to refuse a null
    // out_handle.
    int rc = checkSession(out_handle);
    if (rc != TAV_RET_OK)
        return rc;
    if (!user || !user[0]) {
        TAV_LOGE("username can not be null");
        return TAV_RET_INVALID_PARAM;
    }
    // Looks at no more than 33 bytes, enough to tell a name of 32, which is accepted, from a
    // longer one.
    if (strnlen(user, kUserMax + 1) > kUserMax) {
        TAV_LOGE("username is too long, limit 32 bytes");
        return TAV_RET_INVALID_PARAM;
    }
    return tcp_client_connect(send_size, recv_size, server_ip, channel, user, password, user_data, user_data_len,
                              user_context, connect_timeout_ms, out_handle);
}

TAVO_EXTERN_C TAVO_API int TAVO_Disconnect(void *session)
{
    int rc = checkSession(session);
    if (rc != TAV_RET_OK)
        return rc;
    // Sets a flag and wakes the session's receive thread; that thread may still be running, and
    // callbacks may still come, after this returns.
    tcp_client_disconnect(session);
    return TAV_RET_OK;
}

TAVO_EXTERN_C TAVO_API int TAVO_ResetConnectParam(void *session, const char *user, const char *password)
{
    int rc = checkSession(session);
    if (rc != TAV_RET_OK)
        return rc;
    return tcp_client_reset_connect_param(session, user, password);
}

TAVO_EXTERN_C TAVO_API int TAVO_SetMediaDataTimeout(void *session, int ms)
{
    int rc = checkSession(session);
    if (rc != TAV_RET_OK)
        return rc;
    tcp_client_set_mediadata_timeout(session, ms);
    return TAV_RET_OK;
}

TAVO_EXTERN_C TAVO_API int TAVO_EnableMediaTransmit(void *session, int video, int audio)
{
    int rc = checkSession(session);
    if (rc != TAV_RET_OK)
        return rc;
    // Video counts 1 and audio 2, so both give 3, audio alone 2 and neither 0.
    const int value = (video != 0 ? 1 : 0) + (audio > 0 ? 2 : 0);
    return tcp_client_enable_media_transmit(session, value);
}

TAVO_EXTERN_C TAVO_API int TAVO_SendMsg(void *session, const char *body, int length)
{
    int rc = checkSession(session);
    if (rc != TAV_RET_OK)
        return rc;
    // A null body with length 0 is let through and sends a message that is a header only.
    if (!body && length > 0) {
        TAV_LOGE("invalid msg data %p-%d", static_cast<const void *>(body), length);
        return TAV_RET_INVALID_PARAM;
    }
    return sendWithoutReply(session, TAV_MSG_USER_DATA, body, length);
}

TAVO_EXTERN_C TAVO_API int TAVO_ResetSendBuffer(void *session)
{
    int rc = checkSession(session);
    if (rc != TAV_RET_OK)
        return rc;
    tcp_client_reset_send_buffer(session);
    return TAV_RET_OK;
}

TAVO_EXTERN_C TAVO_API int TAVO_SendTalkData(void *session, const char *data, int length)
{
    int rc = checkSession(session);
    if (rc != TAV_RET_OK)
        return rc;
    if (!data || length < 1) {
        TAV_LOGE("data can not be null");
        return TAV_RET_INVALID_PARAM;
    }
    return sendWithoutReply(session, TAV_MSG_TALK_DATA, data, length);
}
