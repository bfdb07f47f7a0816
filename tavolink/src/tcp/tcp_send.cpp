// The send thread of a session: answers keepalives and drains the send ring,
// sending each entry straight from the ring. An entry is taken off the ring
// only once it went out whole. A send that put no byte out within its wait
// (the device is slow to read) leaves the stream framed: the entry stays and
// is tried again. A send that put out part of an entry breaks the framing,
// so the connection is dropped and the entry goes out again, whole, on the
// next connection.
//
// The thread never wakes without work: it waits on the send semaphore
// without a time-out while the session is connected, and on the session's
// online condition while it is not. A log-in posts the semaphore once, so
// whatever stayed in the ring over a reconnect goes out after it.
#include "tav_log.h"
#include "tav_socket.h"
#include "tcp_client.h"
#include "tcp_session.h"

#include <atomic>

#define TAV_LOG_TAG "TC"

namespace
{

constexpr int kPieceWaitMs = 100;
constexpr int kDisconnectWaitMs = 200;

enum class SendResult { Sent, Empty, Stalled, Broken };

std::atomic<tcp_send_pieces_fn> g_sendPieces{&sock_send_pieces};

int sendPieces(int fd, const sock_piece *pieces, int count, int timeout_ms)
{
    return g_sendPieces.load()(fd, pieces, count, timeout_ms);
}

// Marks the connection broken; the receive thread, woken by the shutdown,
// ends it as a lost connection. Called with sock_lock held.
void breakConnection(tcp_rua_s &rua)
{
    rua.conn_broken = true;
    sock_shutdown(rua.sock);
}

SendResult sendFrameHeader(tcp_rua_s &rua, uint16_t type, int waitMs)
{
    const tcp_frame_header_s frame = tcp_make_frame_header(type, 0, 0);
    const sock_piece piece{&frame, static_cast<int>(sizeof(frame))};
    const int sent = sendPieces(rua.sock, &piece, 1, waitMs);
    if (sent == static_cast<int>(sizeof(frame)))
        return SendResult::Sent;
    TAV_LOGE(RUA_FMT "send error %d != %u", RUA_ARGS(rua), sent, static_cast<unsigned>(sizeof(frame)));
    return sent == 0 ? SendResult::Stalled : SendResult::Broken;
}

// Sends the oldest ring entry. Called with sock_lock held.
SendResult sendOneEntry(tcp_rua_s &rua)
{
    tcp_frame_header_s frame;
    tcp_ring::Piece pieces[2];
    int pieceCount = 0;
    {
        std::lock_guard<std::mutex> guard(rua.ring_lock);
        const uint32_t used = rua.ring.allocated() ? rua.ring.used() : 0;
        if (used == 0)
            return SendResult::Empty;
        if (used < sizeof(frame)) {
            TAV_LOGD(RUA_FMT "get send data failed %d, %u", RUA_ARGS(rua), static_cast<int>(sizeof(frame)), used);
            rua.ring.take(used);
            return SendResult::Empty;
        }
        rua.ring.peek(0, &frame, sizeof(frame));
        if (frame.magic != TCP_FRAME_MAGIC) {
            TAV_LOGE(RUA_FMT "send data is corrupted", RUA_ARGS(rua));
            rua.ring.take(sizeof(frame));
            return SendResult::Sent;
        }
        const uint32_t available = used - static_cast<uint32_t>(sizeof(frame));
        if (available < frame.length) {
            TAV_LOGE(RUA_FMT "get send data failed %d, %d", RUA_ARGS(rua), static_cast<int>(frame.length),
                     static_cast<int>(available));
            rua.ring.take(used);
            return SendResult::Empty;
        }
        pieceCount = rua.ring.pieces(sizeof(frame), frame.length, pieces);
    }

    // The bytes stay put while the lock is released: producers only write
    // into free space, and a reset waits for sock_lock. Header and payload
    // go out in one write; each part has its own time-out.
    sock_piece out[3] = {{&frame, static_cast<int>(sizeof(frame))}};
    for (int i = 0; i < pieceCount; ++i)
        out[i + 1] = sock_piece{pieces[i].data, static_cast<int>(pieces[i].len)};
    const int total = static_cast<int>(sizeof(frame) + frame.length);
    const int sent = sendPieces(rua.sock, out, pieceCount + 1, kPieceWaitMs * (pieceCount + 1));
    if (sent != total) {
        if (sent < static_cast<int>(sizeof(frame)))
            TAV_LOGE(RUA_FMT "send error %d != %u", RUA_ARGS(rua), sent, static_cast<unsigned>(sizeof(frame)));
        else
            TAV_LOGE(RUA_FMT "send error %d != %d", RUA_ARGS(rua), sent - static_cast<int>(sizeof(frame)),
                     static_cast<int>(frame.length));
        return sent == 0 ? SendResult::Stalled : SendResult::Broken;
    }
    std::lock_guard<std::mutex> guard(rua.ring_lock);
    rua.ring.take(static_cast<uint32_t>(sizeof(frame)) + tcp_ring_padded(frame.length));
    return SendResult::Sent;
}

bool online(const tcp_rua_s &rua)
{
    return rua.state == TAV_CONN_CONNECTED && !rua.conn_broken;
}

// Until a log-in succeeds or the session ends (tcp_wake_sender).
void waitUntilOnline(tcp_rua_s &rua)
{
    std::unique_lock<std::mutex> lock(rua.online_lock);
    rua.online_cond.wait(lock, [&] { return !rua.send_running || online(rua); });
}

} // namespace

bool tcp_answer_keepalive_now(tcp_rua_s &rua)
{
    std::unique_lock<std::mutex> guard(rua.sock_lock, std::try_to_lock);
    if (!guard.owns_lock() || !online(rua))
        return false;
    const SendResult r = sendFrameHeader(rua, TCP_FRAME_KEEPALIVE, kPieceWaitMs);
    if (r == SendResult::Stalled)
        return false;
    if (r == SendResult::Broken)
        breakConnection(rua);
    return true;
}

void *_tcp_send_thread(void *arg)
{
    tcp_rua_s &rua = *static_cast<tcp_rua_s *>(arg);
    while (rua.send_running) {
        if (!online(rua)) {
            waitUntilOnline(rua);
            continue;
        }
        rua.send_sem.wait(-1);
        if (rua.keepalive_answer.exchange(false)) {
            std::lock_guard<std::mutex> guard(rua.sock_lock);
            // Checked again under the lock: a reconnect may have begun.
            if (online(rua)) {
                const SendResult r = sendFrameHeader(rua, TCP_FRAME_KEEPALIVE, kPieceWaitMs);
                if (r == SendResult::Stalled) {
                    // Nothing went out: answer on the next round.
                    rua.keepalive_answer = true;
                    rua.send_sem.release(1);
                } else if (r == SendResult::Broken) {
                    breakConnection(rua);
                    continue;
                }
            }
        }
        // Drain every complete entry: the semaphore may have missed some
        // when more than its maximum were queued.
        std::lock_guard<std::mutex> guard(rua.sock_lock);
        for (;;) {
            if (!rua.send_running || !online(rua))
                break;
            const SendResult r = sendOneEntry(rua);
            if (r == SendResult::Empty)
                break;
            if (r == SendResult::Stalled) {
                rua.send_sem.release(1); // the entry is still queued: try again next round
                break;
            }
            if (r == SendResult::Broken) {
                breakConnection(rua);
                rua.send_sem.release(1); // the entry is still queued
                break;
            }
        }
    }
    if (rua.state == TAV_CONN_CLOSED && rua.sock >= 0) {
        std::lock_guard<std::mutex> guard(rua.sock_lock);
        sendFrameHeader(rua, TCP_FRAME_DISCONNECT, kDisconnectWaitMs);
    }
    TAV_LOGI(RUA_FMT "send thread exit ...", RUA_ARGS(rua));
    return nullptr;
}

void tcp_client_set_send_pieces_for_test(tcp_send_pieces_fn fn)
{
    g_sendPieces = fn ? fn : &sock_send_pieces;
}
