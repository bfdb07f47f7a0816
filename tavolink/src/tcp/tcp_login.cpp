// The log-in handshake of one connect attempt: TCP connect, the device's auth
// info, the connect block with the password digest, the device's verdict.
#include "tav_log.h"
#include "tav_socket.h"
#include "tcp_client.h"
#include "tcp_session.h"
#include "utl_encrypt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Carries one connect attempt from a new socket to a logged-in session, on the session's receive
// thread. The device's auth block selects the digest mode, the mode decides how the password
// digest is keyed, and the reply's value decides the outcome. Failures after the socket is opened
// or refused all leave through one helper, which closes, reports and returns -1. Success sets the
// connected state and wakes the sender, but leaves the upward report to the caller.
#define TAV_LOG_TAG "TC"

namespace
{

// Each read gets its own wait, so auth header, block and skipped tail together can take longer
// than this.
constexpr int kAuthWaitMs = 1000;
constexpr int kConnectSendWaitMs = 1000;
constexpr int kReplyWaitMs = 3000;
constexpr uint32_t kMaxAuthMode = 2;

// The state goes to the upward call; the reason is only logged.
struct Failure {
    int state;
    const char *reason;
};

// An unknown value is logged here, because the reason text returned for it no longer carries the
// number.
Failure connectResultFailure(tcp_rua_s &rua, uint16_t value)
{
    switch (value) {
    case TCP_CONNECT_AUTH_FAILED:
        return {TAV_CONN_AUTH_FAILED, "authentication failed"};
    case TCP_CONNECT_MAX_CONNECTIONS:
        return {TAV_CONN_MAX_CONNECTIONS, "maximum connections exceeded"};
    case TCP_CONNECT_NO_CHANNEL:
        return {TAV_CONN_NO_CHANNEL, "no channel service"};
    case TCP_CONNECT_NO_MEMORY:
        return {TAV_CONN_NO_RESOURCE, "out of memory"};
    case TCP_CONNECT_UPGRADING:
        return {TAV_CONN_UPGRADING, "device is upgrading"};
    default:
        TAV_LOGE(RUA_FMT "recv unknown connect result 0x%x", RUA_ARGS(rua), value);
        return {TAV_CONN_FAILED, "Other errors"};
    }
}

// Closes rua.sock before the upward call, so the callback runs with the failed connection already
// gone. Returns -1 so that callers can return its result directly.
int fail(tcp_rua_s &rua, Failure f)
{
    TAV_LOGE(RUA_FMT "connect failed: %s", RUA_ARGS(rua), f.reason);
    tcp_close_socket(rua);
    // After a close request the receive thread reports TAV_CONN_CLOSED itself on its next pass; a
    // failure state here would be an extra report.
    if (!rua.close_requested)
        tcp_client_report_state(rua, f.state);
    return -1;
}

// Copies a received fixed-size text field into a NUL-terminated buffer.
template <size_t N> void fieldText(const char (&field)[N], char (&out)[N + 1])
{
    // The peer may fill the field without a NUL, so all N bytes are copied and the terminator
    // takes the extra one: a 32-byte nonce needs 33.
    std::memcpy(out, field, N);
    out[N] = '\0';
}

} // namespace

int _tcp_connect(tcp_rua_s &rua)
{
    TAV_LOGI("rua %p ready to connect", rua.handle());
    rua.state = TAV_CONN_NONE;
    // The receive loop leaves its socket open when a connection ends; on a reconnect it is closed
    // here.
    tcp_close_socket(rua);

    const int fd = sock_create_tcp();
    if (fd < 0) {
        TAV_LOGE("create socket failed, error=%d", errno);
        return fail(rua, {TAV_CONN_NO_RESOURCE, "create socket failed"});
    }
    if (sock_set_nonblock(fd) != 0)
        TAV_LOGE("set block failed");
    {
        // Stored before connecting, because fail() closes rua.sock and not the local fd.
        std::lock_guard<std::mutex> guard(rua.sock_lock);
        rua.sock = fd;
    }

    if (sock_connect_timeout(fd, rua.server_ip_be, rua.server_port, rua.connect_timeout_ms) != 0)
        return fail(rua, {TAV_CONN_FAILED, "connect timeout"});

    const Failure invalidResponse{TAV_CONN_FAILED, "connect succeeded, but recv invalid response"};
    tcp_auth_info_s auth{};
    tcp_frame_header_s frame;
    if (sock_recv_n(fd, &frame, sizeof(frame), kAuthWaitMs) == static_cast<int>(sizeof(frame))) {
        if (frame.magic != TCP_FRAME_MAGIC || frame.type != TCP_FRAME_AUTH_INFO) {
            TAV_LOGE(RUA_FMT "recv invalid response %x %x", RUA_ARGS(rua), frame.magic, frame.type);
            return fail(rua, invalidResponse);
        }
        // The frame is read by its own length: a shorter block leaves the
        // rest of the fields zero, a longer one has its tail skipped, and
        // either way the next frame starts where the device put it.
        const int blockLen =
            frame.length < sizeof(auth) ? static_cast<int>(frame.length) : static_cast<int>(sizeof(auth));
        // With length 36 the mode and nonce are filled and the proof stays zero; with length 80,
        // 64 bytes are read and 16 skipped.
        if (blockLen > 0 && sock_recv_n(fd, &auth, blockLen, kAuthWaitMs) != blockLen) {
            TAV_LOGE(RUA_FMT "recv auth info failed", RUA_ARGS(rua));
            return fail(rua, invalidResponse);
        }
        if (frame.length > sizeof(auth) && sock_skip_n(fd, frame.length - sizeof(auth), kAuthWaitMs) != 0) {
            TAV_LOGE(RUA_FMT "recv auth info failed", RUA_ARGS(rua));
            return fail(rua, invalidResponse);
        }
        char nonce[33], proof[29];
        fieldText(auth.nonce, nonce);
        fieldText(auth.proof, proof);
        TAV_LOGI(RUA_FMT "recv auth %d (%s %s)", RUA_ARGS(rua), static_cast<int>(auth.mode), nonce, proof);
    } else {
        TAV_LOGE(RUA_FMT "recv no auth info header", RUA_ARGS(rua));
        // A missing header does not end the attempt: the zeroed block reads as mode 0, which
        // becomes mode 1 below.
        std::memset(&auth, 0, sizeof(auth));
    }

    uint32_t mode = auth.mode == 0 ? 1 : auth.mode;
    if (mode > kMaxAuthMode) {
        TAV_LOGE(RUA_FMT "invalid sauth %d (%d)", RUA_ARGS(rua), static_cast<int>(mode),
                 static_cast<int>(kMaxAuthMode));
        return fail(rua, {TAV_CONN_AUTH_FAILED, "authentication failed"});
    }

    std::string user, password;
    {
        // Both credentials are copied under one hold of the lock, which is released before the
        // digests and the network waits.
        std::lock_guard<std::mutex> guard(rua.cred_lock);
        user = rua.user;
        password = rua.password;
    }
    tcp_connect_info_s info{};
    info.mode = mode;
    // A name over 32 bytes is cut; a shorter one is padded by the zeroed struct.
    std::memcpy(info.user, user.data(), user.size() < sizeof(info.user) ? user.size() : sizeof(info.user));
    TAV_LOGI(RUA_FMT "auth %d", RUA_ARGS(rua), static_cast<int>(mode));

    const char *passwordKey = nullptr;
    char keyDigest[UTL_DIGEST_CHARS + 1] = {};
    if (mode == 2) {
        int port = sock_local_port(fd);
        if (port < 0)
            TAV_LOGE("getsockname failed");
        char portText[16];
        // Port 51234 becomes "00051234"; the digest is taken over this padded text.
        std::snprintf(portText, sizeof(portText), "%08d", port);
        char expected[UTL_DIGEST_CHARS + 1] = {};
        utl_encrypt_pwd(portText, nullptr, 1, expected, sizeof(expected));
        char proof[29], nonce[33];
        fieldText(auth.proof, proof);
        fieldText(auth.nonce, nonce);
        // Checked before the connect block is sent, so on a mismatch neither user name nor
        // password digest leaves the client.
        if (std::strncmp(expected, proof, UTL_DIGEST_CHARS) != 0) {
            TAV_LOGE(RUA_FMT "invalid auth %s", RUA_ARGS(rua), proof);
            return fail(rua, {TAV_CONN_AUTH_FAILED, "authentication failed"});
        }
        // Must come before the password digest, which uses this result as its key in mode 2; in
        // mode 1 that key stays null.
        utl_encrypt_pwd(nonce, proof, 2, keyDigest, sizeof(keyDigest));
        std::memcpy(info.key_digest, keyDigest, UTL_DIGEST_CHARS);
        passwordKey = keyDigest;
    }
    char pwdDigest[UTL_DIGEST_CHARS + 1] = {};
    utl_encrypt_pwd(password.c_str(), passwordKey, static_cast<int>(mode), pwdDigest, sizeof(pwdDigest));
    std::memcpy(info.pwd_digest, pwdDigest, UTL_DIGEST_CHARS);

    // Overwrites the first 64 bytes of the buffer, which must be at least that long; the rest is
    // sent as it stands.
    std::memcpy(rua.connect_buf.data(), &info, sizeof(info));
    sock_set_buffer_sizes(fd, rua.send_size, rua.recv_size);
    const int connectLen = static_cast<int>(rua.connect_buf.size());
    const tcp_frame_header_s request =
        tcp_make_frame_header(TCP_FRAME_CONNECT, static_cast<uint16_t>(rua.channel), static_cast<uint32_t>(connectLen));
    // The payload follows only a complete header. Send results do not end the attempt here; the
    // reply read below decides.
    if (sock_send_all(fd, &request, sizeof(request), kConnectSendWaitMs) == static_cast<int>(sizeof(request)))
        sock_send_all(fd, rua.connect_buf.data(), connectLen, kConnectSendWaitMs);

    tcp_frame_header_s reply;
    if (sock_recv_n(fd, &reply, sizeof(reply), kReplyWaitMs) != static_cast<int>(sizeof(reply)))
        return fail(rua, {TAV_CONN_FAILED, "connect succeeded, but recv no response"});
    if (reply.magic != TCP_FRAME_MAGIC || reply.type != TCP_FRAME_CONNECT)
        return fail(rua, invalidResponse);
    if (reply.value != TCP_CONNECT_OK)
        return fail(rua, connectResultFailure(rua, reply.value));

    // Cleared before the state changes and the sender wakes: a conn_broken left from the last
    // connection would make the receive loop drop this one on its first pass.
    rua.conn_broken = false;
    rua.keepalive_answer = false;
    rua.state = TAV_CONN_CONNECTED;
    // The send thread looks at the ring once after every log-in: entries
    // still queued from before a reconnect go out on this connection.
    rua.send_sem.release(1);
    tcp_wake_sender(rua);
    // The caller still has to start the send thread, if none runs yet, before it reports the
    // session as connected.
    return 0;
}
