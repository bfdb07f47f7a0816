#pragma once
// The library state behind the exported functions: log writer, request
// pool, both transports, callbacks and the request/reply exchange. The
// exports use one process-wide instance; tests make their own.
#include "ldrp_addr.h"
#include "ldrp_aes.h"
#include "ldrp_broadcast.h"
#include "ldrp_log.h"
#include "ldrp_message.h"
#include "ldrp_msg_pool.h"
#include "ldrp_sniffer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace ldrp
{

constexpr uint16_t kSearchPort = 39102;
constexpr int kReplyTimeoutMs = 3000;

class Library
{
  public:
    Library();
    ~Library(); // shuts down as below
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    int32_t init(const merc_ldrp_ops_s *ops);
    bool running() const { return running_.load(); }
    // Ends the instance for good: refuses every later call with 103, wakes
    // waiting requests, stops both transports and waits for every capture
    // thread and the receive thread, then drops the application's callbacks
    // so that nothing calls into the application any more.
    void shutdown();

    int32_t start(int type, const char *iface);
    // Returns what the transport's stop returned (100, 103), or 111 for other types.
    int32_t stop(int type, const char *iface);
    int32_t sendMsg(const merc_ldrp_addr_s *addr, const void *message, uint32_t length);
    int32_t search();
    int32_t setRequest(uint32_t requestId, const char *body, int length, const merc_ldrp_addr_s *addr);
    int32_t paramRequest(uint32_t requestId, int32_t param, const merc_ldrp_addr_s *addr);
    int32_t startActivator(MERC_ACTIVATOR_FUNC fn);
    void stopActivator() { activator_.store(nullptr); }
    int32_t activateDevice(const char *body, uint32_t length, const merc_ldrp_addr_s *addr);
    int32_t setAesKey(const uint8_t *key);

    // The request/reply exchange of every request export.
    int32_t sendReqRecvRsp(const merc_ldrp_addr_s &addr, uint32_t requestId, bool encrypt, uint32_t param,
                           const uint8_t *body, size_t length);
    // Entry of every received message, on the receiving transport's thread.
    void dispatch(const merc_ldrp_addr_s &from, const uint8_t *message, size_t length);
    // The validity rule, with its log lines.
    bool checkMsgValid(const uint8_t *message, size_t length);
    // Decrypts one body with the configured key; result code with log lines.
    int32_t decryptData(const AesIv *iv, const uint8_t *in, size_t inLength, uint8_t *out, size_t *outLength);

    uint64_t sessionId() const { return sessionId_.load(); }
    int startedCount(int type) const;
    Logger &logger() { return logger_; }
    MsgPool *pool() { return pool_.get(); }
    AesKeySetting &aesKey() { return aesKey_; }

  private:
    int32_t checkBodyArguments(const merc_ldrp_addr_s *addr, const void *data, int64_t length, size_t maxLength);
    // Validates, stamps the session id into `message` and routes it by type.
    int32_t sendOperation(const merc_ldrp_addr_s &to, uint8_t *message, size_t length);
    void acknowledgeActivation(const merc_ldrp_addr_s &from, const uint8_t *message, uint32_t ackId);
    void deliverReply(const MsgHeader &header, const uint8_t *message, const uint8_t *body, size_t bodyLength);
    uint64_t nextCookie();
    bool checkRunning();

    Logger logger_;
    AesKeySetting aesKey_;
    std::mutex initMutex_;
    // Held shared by start and stop, exclusively by shutdown while it marks
    // the instance ended, so no transport starts behind shutdown's back.
    std::shared_mutex lifecycle_;
    std::atomic<bool> running_{false};
    std::atomic<bool> shuttingDown_{false};
    std::atomic<uint64_t> sessionId_{0};
    std::atomic<uint64_t> cookieCounter_;
    std::atomic<MERC_LDRP_SEARCH_FUNC> searchFunc_{nullptr};
    std::atomic<MERC_ACTIVATOR_FUNC> activator_{nullptr};
    std::atomic<int> udpStarted_{0};
    std::atomic<int> rawStarted_{0};
    std::unique_ptr<MsgPool> pool_;
    std::unique_ptr<BroadcastService> broadcast_;
    std::unique_ptr<SnifferService> sniffer_;
};

} // namespace ldrp
