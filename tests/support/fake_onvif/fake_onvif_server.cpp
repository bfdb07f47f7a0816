/*
 * Answers SOAP and plain GET requests on a loopback port with scripted replies and records them
 * for the test. start() opens the socket and an accept thread, which gives each connection a
 * thread of its own running serve(): read one request, check authentication, choose an answer,
 * record the request, reply and close. One mutex guards the script, the authentication state and
 * the record, while an eventfd wakes all the polls at shutdown. The threads use the Impl through a
 * plain pointer, so stop() joins them before the destructor deletes it.
 */
#include "fake_onvif_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fake_onvif_text.h"

namespace quillet::test
{

namespace
{
// Limits both the announced body length and the bytes buffered while a request is still
// incomplete.
constexpr size_t kMaxRequestBytes = 4 * 1024 * 1024;
const char *const kSoapNamespace = "http://www.w3.org/2003/05/soap-envelope";
const char *const kSecextNamespace =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
const char *const kUtilityNamespace =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
const char *const kPasswordDigestType =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";

std::string lower(std::string text)
{
    // The unsigned char parameter matters: tolower() is undefined for the negative values that
    // bytes above 127 can have as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trim(const std::string &text)
{
    // The two ends move inward: " 12\r" gives a = 1 and b = 3, hence "12". Text of blanks alone
    // makes them meet and gives an empty string.
    size_t a = 0;
    size_t b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t' || text[a] == '\r' || text[a] == '\n'))
        ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t' || text[b - 1] == '\r' || text[b - 1] == '\n'))
        --b;
    return text.substr(a, b - a);
}

const char *reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Both arguments go into the XML unescaped, so they must not contain raw markup characters.
std::string faultBody(const std::string &code, const std::string &text)
{
    return FakeOnvifServer::envelope("<s:Fault><s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>" + code +
                                     "</s:Value></s:Subcode></s:Code><s:Reason><s:Text xml:lang=\"en\">" + text +
                                     "</s:Text></s:Reason></s:Fault>");
}

bool sendAll(int fd, const std::string &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, so the loop continues from the offset reached.
        // MSG_NOSIGNAL turns a client that has already closed into an error return instead of a
        // SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}
} // namespace

// Names are stored in lower case by readRequest(), so the lookup needs lower case too. A missing
// header and an empty one both give an empty string.
std::string FakeOnvifReceived::header(const std::string &lowerName) const
{
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

// State shared by the caller's thread, the accept thread and the connection threads. The
// descriptors are set before the accept thread starts and reset after the joins, so the threads
// read them without the lock; the members below the mutex are used under it.
struct FakeOnvifServer::Impl {
    int listenFd = -1;
    // Written once by stop() and never read, so it stays readable and wakes every thread that
    // polls it, now or later.
    int stopFd = -1;
    std::thread acceptThread;
    std::vector<std::thread> connectionThreads;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::map<std::string, FakeOnvifAnswer> answers;
    std::map<std::string, Handler> handlers;
    FakeOnvifAnswer defaultAnswer;
    FakeOnvifAuth auth = FakeOnvifAuth::None;
    std::string user = "admin";
    std::string password = "secret";
    std::string authScope;
    // The nonce of the latest Digest challenge, shared by all connections. It is empty until the
    // first one, and each new challenge makes the previous nonce invalid.
    std::string nonce;
    std::string opaque = "5ccc069c403ebaf9f0171e9517f40e41";
    unsigned nonceCount = 0;
    std::vector<FakeOnvifReceived> received;

    void acceptLoop();
    void serve(int fd);
    bool readRequest(int fd, FakeOnvifReceived &request);
    FakeOnvifAnswer answerFor(FakeOnvifReceived &request);
    std::string challenge(FakeOnvifAuth mode);
    bool checkDigest(const FakeOnvifReceived &request, FakeOnvifAuth mode);
    bool checkWsSecurity(FakeOnvifReceived &request);
    void hold(int fd);
};

FakeOnvifServer::FakeOnvifServer() : impl_(new Impl)
{
    // An action without a script gets a SOAP fault rather than silence, so a test that forgot an
    // answer fails quickly.
    impl_->defaultAnswer.status = 500;
    impl_->defaultAnswer.body = faultBody("ter:ActionNotSupported", "no answer for this action");
}

FakeOnvifServer::~FakeOnvifServer()
{
    stop();
    delete impl_;
}

bool FakeOnvifServer::start()
{
    // A second start() keeps the running socket and port.
    if (impl_->listenFd >= 0)
        return true;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so parallel tests do not collide; getsockname()
    // below reads back the number chosen.
    addr.sin_port = 0;
    socklen_t length = sizeof(addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0) {
        ::close(fd);
        return false;
    }
    impl_->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl_->stopFd < 0) {
        ::close(fd);
        return false;
    }
    // Set only once everything has succeeded, because stop() takes a non-negative listenFd as the
    // sign that there is a thread to join.
    impl_->listenFd = fd;
    port_ = ntohs(addr.sin_port);
    impl_->acceptThread = std::thread([this] { impl_->acceptLoop(); });
    return true;
}

void FakeOnvifServer::stop()
{
    if (impl_->listenFd < 0)
        return;
    const uint64_t one = 1;
    (void)!::write(impl_->stopFd, &one, sizeof(one));
    // The accept thread goes first: once it has ended, no new connection threads can be added to
    // the list.
    impl_->acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Taken out under the lock but joined outside it, since serve() needs the same mutex to
        // finish.
        threads.swap(impl_->connectionThreads);
    }
    for (std::thread &thread : threads)
        thread.join();
    ::close(impl_->listenFd);
    ::close(impl_->stopFd);
    // Makes a repeated stop() harmless and lets start() open a new socket, usually on another
    // port.
    impl_->listenFd = -1;
    impl_->stopFd = -1;
}

std::string FakeOnvifServer::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void FakeOnvifServer::addAnswer(const std::string &action, const FakeOnvifAnswer &answer)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->answers[action] = answer;
}

// The text is sent as it is, without a call to envelope(), so it must already be the complete
// body. The lock is taken by the other overload.
void FakeOnvifServer::addAnswer(const std::string &action, const std::string &soapBody)
{
    FakeOnvifAnswer answer;
    answer.body = soapBody;
    addAnswer(action, answer);
}

// A handler wins over a fixed answer for the same action, whichever was set first.
void FakeOnvifServer::setHandler(const std::string &action, Handler handler)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->handlers[action] = std::move(handler);
}

void FakeOnvifServer::setDefaultAnswer(const FakeOnvifAnswer &answer)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->defaultAnswer = answer;
}

// The current nonce is kept, so a client may go on using it after a change between Digest modes.
void FakeOnvifServer::setAuth(FakeOnvifAuth auth, const std::string &user, const std::string &password)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->auth = auth;
    impl_->user = user;
    impl_->password = password;
}

// Paths that do not start with this prefix need no authentication. An empty prefix, the initial
// value, matches every path.
void FakeOnvifServer::setAuthScope(const std::string &pathPrefix)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->authScope = pathPrefix;
}

std::vector<FakeOnvifReceived> FakeOnvifServer::received() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->received;
}

size_t FakeOnvifServer::receivedCount() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->received.size();
}

void FakeOnvifServer::clearReceived()
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->received.clear();
}

// The count is a total since the last clearReceived() and includes requests refused for
// authentication. A request is recorded before its reply is sent, so true does not mean that the
// client has its answer. False means the time ran out.
bool FakeOnvifServer::waitForRequests(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return impl_->received.size() >= count; });
}

// Declares the prefixes up front so that scripted fragments can use tds:, trt: and the others
// without declaring them.
std::string FakeOnvifServer::envelope(const std::string &inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
           " xmlns:tt=\"http://www.onvif.org/ver10/schema\""
           " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
           " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
           " xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\""
           " xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\""
           " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\""
           " xmlns:wsa=\"http://www.w3.org/2005/08/addressing\""
           " xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\""
           " xmlns:ter=\"http://www.onvif.org/ver10/error\">\n"
           "<s:Body>\n" +
           inner + "\n</s:Body>\n</s:Envelope>\n";
}

void FakeOnvifServer::Impl::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the listening socket, so a pending connection cannot delay the shutdown.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(mutex);
        // The new thread owns the descriptor and closes it after serve(), whichever way that
        // returns.
        connectionThreads.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

// Collects bytes until the header and the announced body are complete. It returns false on a
// malformed request line, an oversized request, a closed connection, a timeout or a stop; serve()
// then closes without a reply.
bool FakeOnvifServer::Impl::readRequest(int fd, FakeOnvifReceived &request)
{
    std::string buffer;
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    for (;;) {
        if (headerEnd == std::string::npos) {
            // The header is parsed once, when its blank line has arrived; later rounds only wait
            // for the body.
            headerEnd = buffer.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                std::string head = buffer.substr(0, headerEnd);
                size_t lineEnd = head.find("\r\n");
                const std::string requestLine = head.substr(0, lineEnd);
                // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters
                // from position 4.
                const size_t sp1 = requestLine.find(' ');
                const size_t sp2 = requestLine.find(' ', sp1 + 1);
                if (sp1 == std::string::npos || sp2 == std::string::npos)
                    return false;
                request.method = requestLine.substr(0, sp1);
                request.path = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
                // lineEnd points at the line break before the next header line, hence the step of
                // 2. The last line has no break after it and runs to the end of head.
                while (lineEnd != std::string::npos) {
                    const size_t next = head.find("\r\n", lineEnd + 2);
                    const std::string line =
                        head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
                    // Only the first colon splits, so "Host: name:80" keeps its port. Lines
                    // without a colon are skipped, and a repeated header keeps its last value.
                    const size_t colon = line.find(':');
                    if (colon != std::string::npos)
                        request.headers[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
                    lineEnd = next;
                }
                // A missing or non-numeric length gives 0, so the request is complete as soon as
                // its header is.
                contentLength =
                    static_cast<size_t>(std::strtoul(request.header("content-length").c_str(), nullptr, 10));
                if (contentLength > kMaxRequestBytes)
                    return false;
            }
        }
        // The 4 is the length of the blank-line marker. With headerEnd 100 and a length of 20, the
        // body is complete at 124 bytes.
        if (headerEnd != std::string::npos && buffer.size() >= headerEnd + 4 + contentLength) {
            request.body = buffer.substr(headerEnd + 4, contentLength);
            return true;
        }
        if (buffer.size() > kMaxRequestBytes)
            return false;
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        // The ten seconds apply to each wait for more data, not to the whole request.
        if (::poll(fds, 2, 10000) <= 0 || fds[1].revents)
            return false;
        char chunk[16384];
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

// Builds one WWW-Authenticate value. Except for Basic it also replaces the stored nonce, so the
// caller must hold the mutex and must send the value it gets.
std::string FakeOnvifServer::Impl::challenge(FakeOnvifAuth mode)
{
    if (mode == FakeOnvifAuth::Basic)
        return "Basic realm=\"fake-onvif\"";
    // The counter makes every nonce different, so a client that answers an old challenge is
    // refused.
    nonce = "n" + std::to_string(++nonceCount) + "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    std::string value = "Digest realm=\"fake-onvif\", nonce=\"" + nonce + "\"";
    if (mode == FakeOnvifAuth::Digest || mode == FakeOnvifAuth::DigestNoOpaque || mode == FakeOnvifAuth::AlwaysReject ||
        mode == FakeOnvifAuth::BasicOrDigest)
        value += ", qop=\"auth\"";
    if (mode == FakeOnvifAuth::DigestQopList)
        value += ", qop=\"auth,auth-int\"";
    if (mode != FakeOnvifAuth::DigestNoOpaque)
        value += ", opaque=\"" + opaque + "\"";
    value += ", algorithm=MD5";
    return value;
}

// Recomputes the response from the stored account and compares. The client must also echo the
// challenge faithfully: same realm, latest nonce, the exact request path as uri, and an opaque
// just when one was offered. Reusing the nonce for further requests is accepted.
bool FakeOnvifServer::Impl::checkDigest(const FakeOnvifReceived &request, FakeOnvifAuth mode)
{
    const std::string value = request.header("authorization");
    if (lower(value.substr(0, 7)) != "digest ")
        return false;
    auto params = fakeAuthParams(value);
    if (params["username"] != user || params["realm"] != "fake-onvif" || params["nonce"] != nonce ||
        params["uri"] != request.path)
        return false;
    const bool offeredOpaque = mode != FakeOnvifAuth::DigestNoOpaque;
    // count() has to come before operator[] for the same key, because operator[] would insert a
    // missing key and make it look as if it had been sent.
    if (offeredOpaque != (params.count("opaque") == 1) || (offeredOpaque && params["opaque"] != opaque))
        return false;
    const std::string ha1 = fakeMd5Hex(user + ":fake-onvif:" + password);
    const std::string ha2 = fakeMd5Hex(request.method + ":" + params["uri"]);
    const bool offeredQop = mode != FakeOnvifAuth::DigestNoQop;
    std::string expected;
    if (offeredQop) {
        // Even when the challenge lists "auth,auth-int", the client has to pick plain auth.
        if (params["qop"] != "auth" || params["nc"].empty() || params["cnonce"].empty())
            return false;
        expected = fakeMd5Hex(ha1 + ":" + nonce + ":" + params["nc"] + ":" + params["cnonce"] + ":auth:" + ha2);
    } else {
        // Without an offered qop the older, shorter formula applies, and a client that still sends
        // qop fields is refused.
        if (params.count("qop") || params.count("nc") || params.count("cnonce"))
            return false;
        expected = fakeMd5Hex(ha1 + ":" + nonce + ":" + ha2);
    }
    return params["response"] == expected;
}

bool FakeOnvifServer::Impl::checkWsSecurity(FakeOnvifReceived &request)
{
    // The token counts only where WS-Security puts it: a UsernameToken in the
    // secext namespace inside the Security element of the SOAP Header, with
    // Username, Password and Nonce in secext and Created in the utility
    // namespace. Elements of the same names elsewhere are not a token.
    const std::vector<FakeXmlElement> xml = fakeReadXml(request.body);
    // Each step is skipped once an element is missing, because -1 as the parent stands for the top
    // level and would restart the search there.
    const int envelope = fakeChild(xml, -1, kSoapNamespace, "Envelope");
    const int header = envelope < 0 ? -1 : fakeChild(xml, envelope, kSoapNamespace, "Header");
    const int security = header < 0 ? -1 : fakeChild(xml, header, kSecextNamespace, "Security");
    const int token = security < 0 ? -1 : fakeChild(xml, security, kSecextNamespace, "UsernameToken");
    if (token < 0)
        return false;
    const auto child = [&](const char *ns, const char *name) -> const FakeXmlElement * {
        const int index = fakeChild(xml, token, ns, name);
        return index < 0 ? nullptr : &xml[static_cast<size_t>(index)];
    };
    const FakeXmlElement *userName = child(kSecextNamespace, "Username");
    const FakeXmlElement *digest = child(kSecextNamespace, "Password");
    const FakeXmlElement *nonce = child(kSecextNamespace, "Nonce");
    const FakeXmlElement *created = child(kUtilityNamespace, "Created");
    if (!userName || !digest || !nonce || !created)
        return false;
    const auto type = digest->attributes.find("Type");
    if (type == digest->attributes.end() || type->second != kPasswordDigestType)
        return false;
    // Stored before the check, so a test can inspect the token of a refused request as well.
    request.wsUserName = userName->text;
    request.wsNonce = fakeBase64Decode(nonce->text);
    request.wsCreated = created->text;
    if (request.wsUserName != user || request.wsNonce.empty() || request.wsCreated.empty())
        return false;
    // The hash covers the decoded nonce bytes, not their Base64 text, followed by the creation
    // time and the password. The time is not compared with the clock.
    return fakeBase64Encode(fakeSha1(request.wsNonce + request.wsCreated + password)) == digest->text;
}

// Called with the mutex held, and returns with it held. Authentication comes first, so a refused
// request never reaches a handler or a scripted answer. It also fills in the action and the
// authentication results that serve() records.
FakeOnvifAnswer FakeOnvifServer::Impl::answerFor(FakeOnvifReceived &request)
{
    request.action = request.method == "GET" ? "GET " + request.path : fakeSoapAction(request.body);
    // A path shorter than the prefix compares as unequal and so falls outside the scope.
    const FakeOnvifAuth mode = request.path.compare(0, authScope.size(), authScope) == 0 ? auth : FakeOnvifAuth::None;
    const bool isDigestMode = mode == FakeOnvifAuth::Digest || mode == FakeOnvifAuth::DigestNoQop ||
                              mode == FakeOnvifAuth::DigestNoOpaque || mode == FakeOnvifAuth::DigestQopList;
    const std::string basic = "Basic " + fakeBase64Encode(user + ":" + password);
    FakeOnvifAnswer unauthorized;
    unauthorized.status = 401;
    unauthorized.body = faultBody("ter:NotAuthorized", "Sender not Authorized");
    if (mode == FakeOnvifAuth::AlwaysReject || mode == FakeOnvifAuth::Basic) {
        if (mode == FakeOnvifAuth::Basic)
            request.httpAuthOk = request.header("authorization") == basic;
        // AlwaysReject leaves the flag as it came, so even correct credentials lead to a new
        // challenge.
        if (!request.httpAuthOk) {
            unauthorized.headers.emplace_back("WWW-Authenticate", challenge(mode));
            return unauthorized;
        }
    } else if (isDigestMode) {
        // Before the first challenge there is no nonce to check against, so the first request is
        // refused whatever it carries.
        request.httpAuthOk = !nonce.empty() && checkDigest(request, mode);
        if (!request.httpAuthOk) {
            unauthorized.headers.emplace_back("WWW-Authenticate", challenge(mode));
            return unauthorized;
        }
    } else if (mode == FakeOnvifAuth::BasicOrDigest) {
        // Either scheme will do. Digest is checked by the rules of the plain Digest mode, matching
        // the qop and opaque that the challenge for this mode contains.
        request.httpAuthOk =
            request.header("authorization") == basic || (!nonce.empty() && checkDigest(request, FakeOnvifAuth::Digest));
        if (!request.httpAuthOk) {
            unauthorized.headers.emplace_back("WWW-Authenticate", challenge(FakeOnvifAuth::Basic));
            unauthorized.headers.emplace_back("WWW-Authenticate", challenge(mode));
            return unauthorized;
        }
    } else if (mode == FakeOnvifAuth::WsSecurity && request.method == "POST") {
        request.wsSecurityOk = checkWsSecurity(request);
        if (!request.wsSecurityOk) {
            // A bad token is answered as a SOAP fault with status 400 and no WWW-Authenticate
            // header, which tells it apart from an HTTP refusal.
            unauthorized.status = 400;
            return unauthorized;
        }
    }
    const auto handler = handlers.find(request.action);
    if (handler != handlers.end()) {
        // Copied because another thread may replace the handler while the lock is released. The
        // request is recorded only after the handler returns, so received() does not show it from
        // inside the handler.
        Handler copy = handler->second;
        FakeOnvifReceived snapshot = request;
        // The handler runs without the lock so that it may call back into the server.
        mutex.unlock();
        FakeOnvifAnswer answer = copy(snapshot);
        mutex.lock();
        return answer;
    }
    const auto fixed = answers.find(request.action);
    return fixed != answers.end() ? fixed->second : defaultAnswer;
}

// Keeps the connection open without sending anything, until the client closes or the server stops.
// Whatever the client still sends is read and dropped.
void FakeOnvifServer::Impl::hold(int fd)
{
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno == EINTR)
            continue;
        if (fds[1].revents)
            return;
        char chunk[256];
        if (fds[0].revents && ::recv(fd, chunk, sizeof(chunk), 0) <= 0)
            return;
    }
}

void FakeOnvifServer::Impl::serve(int fd)
{
    FakeOnvifReceived request;
    if (!readRequest(fd, request))
        return;
    FakeOnvifAnswer answer;
    {
        // Choosing the answer and recording the request share one lock, released only around a
        // handler. Waiting tests are notified after it is free.
        std::unique_lock<std::mutex> lock(mutex);
        answer = answerFor(request);
        received.push_back(request);
    }
    changed.notify_all();
    if (answer.hold) {
        hold(fd);
        return;
    }
    std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " " + reasonOf(answer.status) + "\r\n";
    reply += "Content-Type: " + answer.contentType + "\r\n";
    for (const auto &header : answer.headers)
        reply += header.first + ": " + header.second + "\r\n";
    reply += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    reply += "Connection: close\r\n\r\n";
    // The header announces the full length while only part of the body follows: with 100 bytes and
    // partialBody 10, the client waits for 90 that never come. A negative value sends the whole
    // body.
    if (answer.partialBody >= 0) {
        sendAll(fd, reply + answer.body.substr(0, static_cast<size_t>(answer.partialBody)));
        hold(fd);
        return;
    }
    reply += answer.body;
    sendAll(fd, reply);
    ::shutdown(fd, SHUT_WR);
    // Drain until the client closes so that it never sees a reset.
    char chunk[256];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        // A client that stays silent for two seconds is given up, so the thread cannot linger.
        if (::poll(fds, 2, 2000) <= 0 || fds[1].revents)
            return;
        if (::recv(fd, chunk, sizeof(chunk), 0) <= 0)
            return;
    }
}

} // namespace quillet::test
