// Network serial lines: the socket side of rfc2217:// and socket:// devices.
//
// Reads keep the three time-outs of a local port: the plan is the same, and only data
// bytes count as bytes received (Telnet negotiation in between extends no gap). A
// connection that closes, fails, or breaks the protocol leaves the line gone, as an
// unplugged adapter: every read and write fails until the port is opened anew, and
// each open applies the line settings again.
#include "net_serial.h"

#include "serial_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace fxcomm {

namespace {

constexpr const char* kRfc2217Scheme = "rfc2217://";
constexpr const char* kRawScheme = "socket://";

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::optional<int> tcpPort(const std::string& text)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int v = std::atoi(text.c_str());
    if (v < 1 || v > 65535)
        return std::nullopt;
    return v;
}

// How long a wait set up for the line's own purposes may take in ms, rounded up.
int pollMs(std::int64_t waitUs)
{
    if (waitUs < 0)
        return -1;
    return int(std::min<std::int64_t>((waitUs + 999) / 1000, INT_MAX));
}

// Connects without blocking longer than waitMs; -1 on failure (errno-like in *error).
int connectTo(const NetDevice& dev, std::int64_t waitMs, int* error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(dev.port);
    if (::getaddrinfo(dev.host.c_str(), service.c_str(), &hints, &list) != 0 || !list) {
        *error = EHOSTUNREACH;
        return -1;
    }
    int fd = -1;
    *error = ECONNREFUSED;
    const std::int64_t deadline = monotonicMs() + waitMs;
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        int err = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            err = errno;
            if (err == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                const std::int64_t left = std::max<std::int64_t>(deadline - monotonicMs(), 0);
                socklen_t len = sizeof err;
                if (::poll(&p, 1, int(std::min<std::int64_t>(left, INT_MAX))) == 1)
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                else
                    err = ETIMEDOUT;
            }
        }
        if (err != 0) {
            *error = err;
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(list);
    if (fd >= 0) {
        // Requests and answers are small and strictly alternate: send them at once.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

} // namespace

bool isNetDevice(const std::string& path)
{
    return startsWith(path, kRfc2217Scheme) || startsWith(path, kRawScheme);
}

std::optional<NetDevice> parseNetDevice(const std::string& path)
{
    NetDevice dev;
    std::string rest;
    if (startsWith(path, kRfc2217Scheme)) {
        dev.kind = NetDevice::Rfc2217;
        rest = path.substr(std::strlen(kRfc2217Scheme));
    } else if (startsWith(path, kRawScheme)) {
        dev.kind = NetDevice::Raw;
        rest = path.substr(std::strlen(kRawScheme));
    } else {
        return std::nullopt;
    }
    // A trailing slash is what people type after a host; nothing else may follow.
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    std::string portText;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        dev.host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return std::nullopt;
            portText = after.substr(1);
            if (portText.empty())
                return std::nullopt;
        }
    } else {
        const std::size_t colon = rest.find(':');
        dev.host = rest.substr(0, colon);
        if (colon != std::string::npos) {
            portText = rest.substr(colon + 1);
            if (portText.empty())
                return std::nullopt;
        }
    }
    if (dev.host.empty() || dev.host.find_first_of("/?#@ []") != std::string::npos)
        return std::nullopt;
    if (portText.empty()) {
        if (dev.kind == NetDevice::Raw)
            return std::nullopt; // a raw line has no usual port
        dev.port = rfc2217::kDefaultTcpPort;
    } else {
        const std::optional<int> port = tcpPort(portText);
        if (!port)
            return std::nullopt;
        dev.port = *port;
    }
    return dev;
}

std::int64_t netWaitMs()
{
    const char* s = std::getenv("FXCOMM_NET_WAIT_MS");
    if (!s || !*s)
        return 3000;
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    return (*end || v < 1 || v > 3600000) ? 3000 : v;
}

NetSerial::~NetSerial() { close(); }

void NetSerial::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    gone_ = false;
    input_.clear();
    inputPos_ = 0;
    unparsed_.clear();
}

void NetSerial::fail(const char* why)
{
    if (!gone_)
        reportf("%s: %s", name_.c_str(), why);
    gone_ = true;
}

bool NetSerial::sendRaw(const telnet::Bytes& bytes)
{
    // The socket does not block: a server that takes nothing for the network wait is
    // given up, and what it sends meanwhile is kept (unparsed, so no answer is sent from
    // inside a send), so two sides that both write much never wait on each other.
    std::size_t sent = 0;
    std::int64_t since = monotonicMs();
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += std::size_t(n);
            since = monotonicMs();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN) {
            fail("connection lost while sending");
            return false;
        }
        if (monotonicMs() - since > netWaitMs()) {
            fail("server takes nothing more");
            return false;
        }
        pollfd p{fd_, POLLOUT | POLLIN, 0};
        ::poll(&p, 1, 50);
        if (!(p.revents & POLLIN))
            continue;
        std::uint8_t chunk[4096];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            fail(got == 0 ? "server closed the connection" : "connection failed");
            return false;
        }
        if (got > 0)
            unparsed_.insert(unparsed_.end(), chunk, chunk + got);
        if (unparsed_.size() > kMaxUnparsed) {
            fail("server sends without taking anything");
            return false;
        }
    }
    return true;
}

bool NetSerial::take(const std::uint8_t* bytes, std::size_t size)
{
    if (!telnet()) {
        input_.insert(input_.end(), bytes, bytes + size);
        return true;
    }
    std::vector<telnet::Event> events;
    parser_.feed(bytes, size, input_, events);
    for (const telnet::Event& e : events) {
        if (e.kind == telnet::Event::Overflow) {
            fail("server sent a subnegotiation without end");
            return false;
        }
        if (!sendRaw(session_.receive(e)))
            return false;
        parser_.setBinaryIn(session_.binaryIn());
    }
    return true;
}

bool NetSerial::pump(std::int64_t waitUs)
{
    if (fd_ < 0 || gone_)
        return false;
    if (!unparsed_.empty()) {
        const telnet::Bytes kept = std::move(unparsed_);
        unparsed_.clear();
        return take(kept.data(), kept.size());
    }
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, pollMs(waitUs));
    if (r < 0)
        return errno == EINTR;
    if (r == 0)
        return true;
    std::uint8_t chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (n <= 0) {
        fail(n == 0 ? "server closed the connection" : "connection failed");
        return false;
    }
    // Acknowledge at once what came. A server that sends an answer in pieces as the line
    // delivers them, and leaves Nagle's algorithm on (ser2net does), holds each piece
    // back until the one before is acknowledged: with the acknowledgement delayed (up to
    // 40 ms) every answer that comes in two pieces would take that much longer. Linux
    // clears the option again after a while, so it is set after every receive.
#ifdef TCP_QUICKACK
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#endif
    // Drop what has been read once it is all read, so the queue never grows for ever.
    if (inputPos_ == input_.size()) {
        input_.clear();
        inputPos_ = 0;
    }
    return take(chunk, std::size_t(n));
}

template <typename Done> bool NetSerial::waitFor(std::int64_t waitMs, Done done)
{
    const std::int64_t deadline = monotonicMs() + waitMs;
    while (!done()) {
        const std::int64_t left = deadline - monotonicMs();
        if (left <= 0)
            return true;
        if (!pump(left * 1000))
            return false;
    }
    return true;
}

int NetSerial::open(int port, std::int32_t baud, const Timeouts& timeouts)
{
    close();
    if (!supportedSpeed(baud))
        return -2;
    name_ = serialDevicePath(port);
    const std::optional<NetDevice> dev = parseNetDevice(name_);
    if (!dev) {
        reportf("%s: not a network serial line (rfc2217://host[:port] or socket://host:port)", name_.c_str());
        return -3;
    }
    kind_ = dev->kind;
    timeouts_ = timeouts;
    parser_.reset();
    session_ = rfc2217::ClientSession();
    const std::int64_t waitMs = netWaitMs();
    int error = 0;
    fd_ = connectTo(*dev, waitMs, &error);
    if (fd_ < 0) {
        reportf("%s: connect() Error %d", name_.c_str(), error);
        return -3;
    }
    gone_ = false;
    if (!telnet())
        return 0;
    rfc2217::LineSettings wanted;
    wanted.baud = std::uint32_t(baud);
    const bool ok = sendRaw(session_.start(wanted))
                    && waitFor(waitMs, [&] { return session_.settled() || session_.refused(); });
    if (!ok || session_.refused() || !session_.agreed()) {
        if (ok)
            fail(session_.refused() ? "server refuses the COM port option"
                                    : "server did not take the COM port option in time");
        ::close(fd_);
        fd_ = -1;
        return -3;
    }
    // Settings the server left unanswered are taken as asked; others as answered.
    for (rfc2217::Code code :
        {rfc2217::SetBaudrate, rfc2217::SetDatasize, rfc2217::SetParity, rfc2217::SetStopsize})
        if (!session_.acknowledged(code))
            reportf("%s: no answer to %s", name_.c_str(), rfc2217::commandInfo(code)->name);
    if (session_.inForce().baud != session_.wanted().baud)
        reportf("%s: the server runs the line at %u baud instead of %u", name_.c_str(),
            unsigned(session_.inForce().baud), unsigned(session_.wanted().baud));
    return 0;
}

bool NetSerial::write(const std::uint8_t* data, int count)
{
    if (fd_ < 0 || gone_ || !data || count <= 0)
        return false;
    if (!telnet())
        return sendRaw(telnet::Bytes(data, data + count));
    telnet::Bytes out;
    telnet::escapeData(data, std::size_t(count), session_.binaryOut(), out);
    return sendRaw(out);
}

bool NetSerial::read(std::uint8_t* buffer, int count, std::uint32_t* received)
{
    return readWithin(buffer, count, count, received);
}

bool NetSerial::readWithin(std::uint8_t* buffer, int count, int timeoutCount, std::uint32_t* received)
{
    if (received)
        *received = 0;
    if (fd_ < 0 || gone_ || !buffer || count <= 0)
        return false;
    const ReadPlan plan = planRead(timeouts_, timeoutCount);
    const std::int64_t start = monotonicUs();
    std::int64_t lastByte = -1;
    int got = 0;
    for (;;) {
        const std::size_t have = input_.size() - inputPos_;
        if (have > 0) {
            const std::size_t n = std::min<std::size_t>(have, std::size_t(count - got));
            std::memcpy(buffer + got, input_.data() + inputPos_, n);
            inputPos_ += n;
            got += int(n);
            lastByte = monotonicUs();
            if (got == count)
                break;
        }
        // What already waits in the socket is taken at once, as a local port's read does.
        if (!pump(0))
            return false;
        if (input_.size() > inputPos_)
            continue;
        const std::int64_t now = monotonicUs();
        const std::int64_t wait = readWaitUs(plan, now - start, lastByte < 0 ? -1 : now - lastByte);
        if (wait == 0)
            break;
        if (!pump(wait))
            return false;
    }
    if (received)
        *received = std::uint32_t(got);
    return true;
}

void NetSerial::discardInput()
{
    if (fd_ < 0 || gone_)
        return;
    // What has come already; a line that keeps sending cannot hold the caller here.
    for (int chunk = 0; chunk < 16 && pump(0) && input_.size() > inputPos_; ++chunk) {
        input_.clear();
        inputPos_ = 0;
    }
    input_.clear();
    inputPos_ = 0;
    beginClear();
}

void NetSerial::beginClear()
{
    if (fd_ >= 0 && !gone_ && telnet() && session_.agreed())
        sendRaw(rfc2217::command(rfc2217::PurgeData, rfc2217::PurgeReceive));
}

bool NetSerial::setCtsFlowControl(bool on)
{
    if (fd_ < 0 || gone_ || !telnet() || !session_.agreed())
        return false;
    const std::uint8_t want = on ? rfc2217::FlowHardware : rfc2217::FlowNone;
    if (!sendRaw(session_.set(rfc2217::SetControl, want)))
        return false;
    // A server that never answers SET-CONTROL (a pty behind ser2net) is taken at its
    // word; one that answers another setting has refused.
    if (!waitFor(std::min<std::int64_t>(netWaitMs(), 1000),
            [&] { return session_.acknowledged(rfc2217::SetControl); }))
        return false;
    return !session_.acknowledged(rfc2217::SetControl) || session_.inForce().control == want;
}

bool NetSerial::readCts(bool* asserted)
{
    *asserted = false;
    if (fd_ < 0 || gone_ || !session_.modemState())
        return false;
    *asserted = (*session_.modemState() & rfc2217::kModemCts) != 0;
    return true;
}

} // namespace fxcomm
