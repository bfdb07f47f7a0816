/*
 * Receives datagrams on one thread, sends the configured answers back to each sender and then
 * records the datagram for the test. start() sets up the socket and an eventfd before it creates
 * the thread; stop() signals the eventfd, joins the thread and only then closes both. A
 * non-negative fd_ marks the responder as running. The answers and the recorded probes are shared
 * with the test's threads under mutex_, and changed_ wakes those that wait for a probe.
 */
#include "fake_ws_discovery.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fake_onvif_text.h"

namespace quillet::test
{

FakeWsDiscovery::FakeWsDiscovery() = default;

FakeWsDiscovery::~FakeWsDiscovery()
{
    // The thread has to be joined before thread_ is destroyed, since destroying a joinable
    // std::thread ends the program.
    stop();
}

bool FakeWsDiscovery::start(const std::string &localAddress)
{
    // A second start() while running succeeds without looking at `localAddress`.
    if (fd_ >= 0)
        return true;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // SO_REUSEADDR lets other sockets that set it share the port. SO_TIMESTAMPNS attaches the
    // arrival time that run() reads; if it cannot be set, run() falls back to the clock.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Multicast datagrams carry the group address as their destination, so a socket bound to the
    // local unicast address would not get them.
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(3702);
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = inet_addr("239.255.255.250");
    membership.imr_interface.s_addr = inet_addr(localAddress.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) != 0) {
        ::close(fd);
        return false;
    }
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        ::close(fd);
        return false;
    }
    // Set only once everything above has succeeded, so a failed start() can be tried again, and
    // before the thread exists, because run() reads it without a lock.
    fd_ = fd;
    thread_ = std::thread([this] { run(); });
    return true;
}

void FakeWsDiscovery::stop()
{
    if (fd_ < 0)
        return;
    // An eventfd takes an 8-byte counter. run() does not read it back, so it stays readable and
    // the signal holds even if the thread is busy with a datagram.
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof(one));
    thread_.join();
    ::close(fd_);
    ::close(wakeFd_);
    fd_ = -1;
    wakeFd_ = -1;
}

void FakeWsDiscovery::setAnswers(const std::vector<std::string> &answers)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answers_ = answers;
}

std::vector<FakeProbe> FakeWsDiscovery::probes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return probes_;
}

bool FakeWsDiscovery::waitForProbes(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The count covers every probe since construction, including those that came before this call;
    // stop() and start() do not reset it.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return probes_.size() >= count; });
}

std::string FakeWsDiscovery::probeMatch(const std::string &xaddrs, const std::string &scopes)
{
    // The %RELATES% marker stays in the returned text until run() fills it in for each probe.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\""
           " xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\""
           " xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\""
           " xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">"
           "<SOAP-ENV:Header>"
           "<wsa:MessageID>uuid:7a1c0c4e-0000-4000-8000-000000000001</wsa:MessageID>"
           "<wsa:RelatesTo>%RELATES%</wsa:RelatesTo>"
           "<wsa:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>"
           "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</wsa:Action>"
           "</SOAP-ENV:Header>"
           "<SOAP-ENV:Body><d:ProbeMatches><d:ProbeMatch>"
           "<wsa:EndpointReference><wsa:Address>urn:uuid:7a1c0c4e-0000-4000-8000-0000000000aa</wsa:Address>"
           "</wsa:EndpointReference>"
           "<d:Types>dn:NetworkVideoTransmitter</d:Types>"
           "<d:Scopes>" +
           scopes + "</d:Scopes><d:XAddrs>" + xaddrs +
           "</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion>"
           "</d:ProbeMatch></d:ProbeMatches></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

void FakeWsDiscovery::run()
{
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Tested before the socket, so a stop takes precedence over datagrams still queued.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        // Larger than the biggest UDP payload, so a datagram is not cut off.
        char buffer[65536];
        sockaddr_in from{};
        iovec data{buffer, sizeof(buffer)};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof(from);
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        const ssize_t n = ::recvmsg(fd_, &message, 0);
        if (n <= 0)
            continue;
        FakeProbe probe;
        // Used only when no kernel stamp comes with the datagram; the loop below overwrites it
        // otherwise.
        probe.at = std::chrono::system_clock::now().time_since_epoch();
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp{};
                // Copied because CMSG_DATA is not guaranteed to be aligned for a timespec.
                std::memcpy(&stamp, CMSG_DATA(c), sizeof(stamp));
                probe.at = std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec);
            }
        }
        probe.text.assign(buffer, static_cast<size_t>(n));
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
        probe.sender = text;
        std::vector<std::string> answers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Copied so that the lock is not held while sending.
            answers = answers_;
        }
        // The datagram is not checked to be a Probe. One without a MessageID is answered with an
        // empty RelatesTo.
        const std::string relates = fakeElementText(probe.text, "MessageID");
        // Taken by value, since the replacement below edits the text. 9 is the length of
        // "%RELATES%", and only its first occurrence is replaced.
        for (std::string answer : answers) {
            const size_t at = answer.find("%RELATES%");
            if (at != std::string::npos)
                answer.replace(at, 9, relates);
            ::sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr *>(&from), message.msg_namelen);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded after the sends, so once waitForProbes() sees this probe its answers have
            // already been handed to sendto.
            probes_.push_back(probe);
        }
        changed_.notify_all();
    }
}

} // namespace quillet::test
