#pragma once
// A fake ONVIF device for tests: a real HTTP/1.1 server on a loopback address
// (127.0.0.1, a free port) that answers SOAP requests from a table keyed by
// the SOAP action (the local name of the first element inside the Body, e.g.
// "GetCapabilities"; for a GET, "GET " followed by the path). It can demand
// HTTP authentication (Digest with or without qop/opaque, Basic) or a
// WS-Security UsernameToken (its elements found by namespace, as a camera's
// SOAP stack finds them), checks what it receives and keeps every request
// for the test to look at.
//
// Threads: the server accepts on a thread of its own and serves each
// connection on one more; every public method may be called from any thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillet::test
{

struct FakeOnvifReceived {
    std::string method;                         // "POST" or "GET"
    std::string path;                           // request target as sent
    std::string action;                         // SOAP action (see above)
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    // Filled when the server demands authentication:
    bool httpAuthOk = false;   // Authorization matched the last challenge
    bool wsSecurityOk = false; // a UsernameToken with a valid PasswordDigest
    std::string wsUserName;    // Username of that token
    std::string wsNonce;       // decoded Nonce bytes of that token
    std::string wsCreated;     // Created text of that token

    std::string header(const std::string &lowerName) const;
};

struct FakeOnvifAnswer {
    int status = 200;
    std::string body; // sent with Content-Type application/soap+xml
    std::string contentType = "application/soap+xml; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    bool hold = false; // send nothing; keep the connection open until the client goes or stop()
    // >= 0: send the head (with the whole body's length) and only this many
    // bytes of the body, then hold the connection like `hold`.
    long partialBody = -1;
};

enum class FakeOnvifAuth {
    None,        // every request is answered from the table
    Digest,      // 401 Digest challenge with qop="auth" and opaque
    DigestNoQop, // 401 Digest challenge without qop (RFC 2069 answer expected)
    DigestNoOpaque,
    DigestQopList, // qop="auth,auth-int"
    Basic,         // 401 Basic challenge
    BasicOrDigest, // 401 with a Basic and then a Digest challenge (qop="auth"); either answer is accepted
    AlwaysReject,  // 401 Digest challenge to every request, whatever it carries
    WsSecurity,    // no HTTP challenge; a SOAP request without a valid token gets 400 with a fault
};

class FakeOnvifServer
{
  public:
    using Handler = std::function<FakeOnvifAnswer(const FakeOnvifReceived &)>;

    FakeOnvifServer();
    ~FakeOnvifServer();
    FakeOnvifServer(const FakeOnvifServer &) = delete;
    FakeOnvifServer &operator=(const FakeOnvifServer &) = delete;

    // Binds 127.0.0.1 on a free port and starts serving. False on failure.
    bool start();
    void stop();

    uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path` (which starts with "/").
    std::string url(const std::string &path = "/onvif/device_service") const;

    // Answers per action; a handler wins over a fixed answer. Unknown actions
    // get the default answer (500 with a SOAP fault unless set).
    void addAnswer(const std::string &action, const FakeOnvifAnswer &answer);
    void addAnswer(const std::string &action, const std::string &soapBody); // 200 with that body
    void setHandler(const std::string &action, Handler handler);
    void setDefaultAnswer(const FakeOnvifAnswer &answer);

    // Authentication the server demands, with the account it accepts.
    void setAuth(FakeOnvifAuth auth, const std::string &user = "admin", const std::string &password = "secret");
    // Demands that authentication only of requests whose path starts with
    // `pathPrefix` (empty, the default: of every request).
    void setAuthScope(const std::string &pathPrefix);
    std::string realm() const { return "fake-onvif"; }

    std::vector<FakeOnvifReceived> received() const;
    size_t receivedCount() const;
    void clearReceived();
    // Waits until at least `count` requests have arrived; false after timeoutMs.
    bool waitForRequests(size_t count, int timeoutMs) const;

    // Wraps `inner` (the operation element) into a SOAP 1.2 envelope that
    // declares the usual prefixes (s, tt, tds, trt, tptz, timg, tev, wsa, wsnt).
    static std::string envelope(const std::string &inner);

  private:
    struct Impl;
    Impl *impl_;
    uint16_t port_ = 0;
};

} // namespace quillet::test
