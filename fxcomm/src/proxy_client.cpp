// Client of the remote proxy protocol over TCP.
//
// Each request goes out in one block; the answer is joined from as many receives as
// it takes up to the length its header announces. The wait for an answer ends with a
// failure when the proxy closes the connection or stays silent longer than the answer
// wait; the connection is then forgotten, so the next OpenComm connects afresh.
#include "proxy_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace fxcomm {
namespace {

// Reads the variable afresh on each call, so a changed setting takes effect at the next connect or
// exchange. Anything but a whole decimal number within lo..hi gives the fallback: unset, empty,
// "5000ms" or 0 where lo is 1.
std::int64_t envNumber(const char* name, std::int64_t fallback, std::int64_t lo, std::int64_t hi)
{
    const char* s = std::getenv(name);
    if (!s || !*s)
        return fallback;
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    // Text without digits leaves end at its first character, so it fails here too. A number too
    // large for strtoll comes back as the largest long long, which the range check refuses.
    if (*end || v < lo || v > hi)
        return fallback;
    return v;
}

// Longest wait for an answer beyond the time the proxy's own serial read may take.
std::int64_t answerWaitMs() { return envNumber("FXCOMM_PROXY_WAIT_MS", 5000, 1, 3600000); }

// poll takes an int and treats a negative time-out as wait forever, so both ends are clamped.
int pollMs(std::int64_t ms) { return int(std::clamp<std::int64_t>(ms, 0, INT_MAX)); }

} // namespace

int proxyTcpPort() { return int(envNumber("FXCOMM_PROXY_PORT", proxy::kDefaultTcpPort, 1, 65535)); }

// True only once every byte is handed to the socket; a partial send continues from where it
// stopped. MSG_NOSIGNAL makes a connection closed by the peer an error return instead of a SIGPIPE
// that would end the program.
bool sendAll(int fd, const std::uint8_t* data, std::size_t size)
{
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += std::size_t(n);
    }
    return true;
}

ProxyLink::~ProxyLink() { drop(); }

// Forgets the connection without sending a close request. Calling it again does nothing, so
// callers may drop after exchange has already done so.
void ProxyLink::drop()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    port_ = -1;
}

// Returns 0 or -1 to -4, which open shifts by -10000, so a refused connection (-4) reaches the
// caller as -10004. Until it succeeds the socket is held only in the local fd, so each failure
// after its creation closes it here.
int ProxyLink::connect()
{
    if (address_ == kNoProxy) {
        report("Tried to open remote with address 255.255.255.255");
        return -1;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        report("socket() returns INVALID_SOCKET Error");
        return -2;
    }
    int one = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        report("setsockopt() Error");
        ::close(fd);
        return -3;
    }
    // Requests and answers are small and strictly alternate: send them at once.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(std::uint16_t(proxyTcpPort()));
    // address_ holds a.b.c.d with a in the top byte; htonl gives the byte order the socket call
    // expects.
    sa.sin_addr.s_addr = htonl(address_);
    // Connect without blocking so an unreachable proxy costs one answer wait, not the
    // system's minutes-long connect time-out.
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int err = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int r = ::poll(&p, 1, pollMs(answerWaitMs()));
            // The socket turns writable when the attempt ends, whether it succeeded or failed;
            // SO_ERROR tells which, with 0 for connected.
            socklen_t len = sizeof err;
            if (r == 1)
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            else
                err = ETIMEDOUT;
        }
    }
    if (err != 0) {
        reportf("connect() Error %d", err);
        ::close(fd);
        return -4;
    }
    ::fcntl(fd, F_SETFL, flags);
    fd_ = fd;
    return 0;
}

void ProxyLink::discardPending()
{
    // MSG_DONTWAIT ends the loop as soon as nothing is queued. A close seen here is not acted on;
    // the next exchange runs into it.
    std::uint8_t junk[512];
    while (fd_ >= 0 && ::recv(fd_, junk, sizeof junk, MSG_DONTWAIT) > 0) {
    }
}

// Sends one request and collects its answer in answer_. Every result but Ok has already dropped
// the connection: Short when part of an answer had come, RecvFailed when none had. Ok speaks for
// the length only; callers check the content.
ProxyLink::Rx ProxyLink::exchange(proxy::Op op, const std::vector<std::uint8_t>& request,
    std::int64_t extraWaitMs)
{
    answer_.clear();
    if (!sendAll(fd_, request.data(), request.size())) {
        drop();
        return Rx::SendFailed;
    }
    // One deadline covers the whole answer and is not restarted by each receive, so an answer
    // trickling in cannot stretch the wait. With the default wait and 300 ms extra it falls 5300
    // ms after the send.
    const std::int64_t deadline = monotonicMs() + answerWaitMs() + std::max<std::int64_t>(extraWaitMs, 0);
    std::size_t need = proxy::expectedAnswerLength(op, answer_.data(), 0);
    while (answer_.size() < need) {
        const std::int64_t left = deadline - monotonicMs();
        pollfd p{fd_, POLLIN, 0};
        int r = left > 0 ? ::poll(&p, 1, pollMs(left)) : 0;
        if (r < 0 && errno == EINTR)
            continue;
        // Stays -1 when poll timed out or failed, which leads to the same failure branch as a
        // closed connection.
        ssize_t n = -1;
        if (r > 0) {
            const std::size_t have = answer_.size();
            // Makes room for the missing bytes, then shrinks to what came: with 2 of 5 bytes
            // present and 1 received, the size goes 2, 5, 3. A failed receive counts as 0, so
            // earlier bytes survive a retry.
            answer_.resize(need);
            n = ::recv(fd_, answer_.data() + have, need - have, 0);
            answer_.resize(have + std::size_t(std::max<ssize_t>(n, 0)));
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
        }
        if (n <= 0) { // closed, failed or silent too long
            const bool some = !answer_.empty();
            drop();
            return some ? Rx::Short : Rx::RecvFailed;
        }
        // The length is worked out again after each receive, because the bytes that tell it may
        // only just have arrived.
        need = proxy::expectedAnswerLength(op, answer_.data(), answer_.size());
    }
    // Bytes beyond the announced answer belong to no request.
    discardPending();
    return Rx::Ok;
}

int ProxyLink::open(int port, std::int32_t baud, const Timeouts& timeouts)
{
    if (fd_ >= 0) {
        report("Proxy already active");
        report("ProxyOpenComm OpenProxy() error");
        return -10006;
    }
    port_ = -1;
    if (int r = connect(); r != 0) {
        report("ProxyOpenComm OpenProxy() error");
        return r - 10000;
    }
    port_ = port;
    // Kept because read needs them to work out how long the proxy may be busy.
    timeouts_ = timeouts;
    reportf("Opening COM%d \r\n        Vel=%d  T1=%d  T2=%d  T3=%d\r\n", port + 1, int(baud),
        int(timeouts.t1), int(timeouts.t2), int(timeouts.t3));
    switch (exchange(proxy::OpOpen, proxy::openRequest(port, std::uint32_t(baud), timeouts), 0)) {
    case Rx::SendFailed: report("ProxyOpenComm send() error"); return -3;
    case Rx::RecvFailed: report("ProxyOpenComm recv() error"); return -3;
    case Rx::Short: report("ProxyOpenComm got wrong answer"); return -3;
    case Rx::Ok: break;
    }
    // The exchange itself succeeded, so the connection is still up and has to be dropped here,
    // unlike in the failed cases above.
    if (proxy::checkOpenAnswer(answer_.data(), answer_.size(), port) != proxy::Check::Ok) {
        report("ProxyOpenComm got wrong answer");
        drop();
        return -3;
    }
    return 0;
}

// The connection ends whatever the proxy answers; a failed exchange is only reported, and shown
// even with debug off.
void ProxyLink::close()
{
    if (!isOpen())
        return;
    switch (exchange(proxy::OpClose, proxy::closeRequest(port_), 0)) {
    case Rx::SendFailed: reportAlways("ProxyCloseComm send() error"); break;
    case Rx::RecvFailed:
    case Rx::Short: reportAlways("ProxyCloseComm recv() error"); break;
    case Rx::Ok: break;
    }
    drop();
}

bool ProxyLink::write(const std::uint8_t* data, int count)
{
    if (!isOpen() || !data || count <= 0)
        return false;
    // Refused before anything is sent, so the connection stays usable.
    if (count > proxy::kMaxWrite) {
        reportf("ProxyWriteComm count %d above %d", count, proxy::kMaxWrite);
        return false;
    }
    switch (exchange(proxy::OpWrite, proxy::writeRequest(port_, data, count), 0)) {
    case Rx::SendFailed: report("ProxyWriteComm send() error"); return false;
    case Rx::RecvFailed: report("ProxyWriteComm recv() error"); return false;
    case Rx::Short: report("ProxyWriteComm answer too short"); return false;
    case Rx::Ok: break;
    }
    // A complete but unacceptable answer fails this write and leaves the connection up; only a
    // failed exchange drops it.
    switch (proxy::checkWriteAnswer(answer_.data(), answer_.size(), port_, count)) {
    case proxy::Check::Ok: return true;
    case proxy::Check::TooShort: report("ProxyWriteComm answer too short"); return false;
    case proxy::Check::Wrong: report("ProxyWriteComm wrong answer"); return false;
    default: return false;
    }
}

bool ProxyLink::read(std::uint8_t* buffer, int count, std::uint32_t* received)
{
    if (received)
        *received = 0;
    if (!isOpen() || !buffer || count <= 0)
        return false;
    count = std::min(count, proxy::kMaxRead);
    // The proxy reads its port under the time-outs of the open request; allow for that.
    const ReadPlan plan = planRead(timeouts_, kMaxReadPerCall);
    // The request carries no count, so the wait allows for a full 255-byte read however few bytes
    // are wanted. Without a total limit (-1) nothing is added and the answer wait alone applies.
    const std::int64_t extra = plan.totalMs > 0 ? plan.totalMs : 0;
    switch (exchange(proxy::OpRead, proxy::readRequest(port_), extra)) {
    case Rx::SendFailed: report("ProxyReadComm send() error"); return false;
    case Rx::RecvFailed: report("ProxyReadComm recv() error"); return false;
    case Rx::Short: report("ProxyReadComm answer too short"); return false;
    case Rx::Ok: break;
    }
    std::uint16_t n = 0;
    switch (proxy::checkReadAnswer(answer_.data(), answer_.size(), port_, &n)) {
    case proxy::Check::Ok: break;
    case proxy::Check::TooShort: report("ProxyReadComm answer too short"); return false;
    case proxy::Check::Wrong: report("ProxyReadComm wrong answer"); return false;
    default: return false; // a data count above the limit: no message
    }
    // The answer may hold more than was asked for: with n 10 and count 4, four bytes are copied
    // from offset 5 and the rest is not kept for a later read. With n 0 the read succeeds with 0
    // received.
    const int take = std::min<int>(n, count);
    std::copy(answer_.begin() + 5, answer_.begin() + 5 + take, buffer);
    if (received)
        *received = std::uint32_t(take);
    return true;
}

} // namespace fxcomm
