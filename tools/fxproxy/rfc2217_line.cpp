// One RFC 2217 line of fxproxy: its listener, the client it serves and the serial device
// behind it. Client bytes go through the Telnet parser: data to the device, COM port
// requests applied and answered with the value in force. Device bytes go to the client
// with 0xFF doubled. Every wait is cut into slices of 200 ms, so a stop is seen at once.
#include "rfc2217_line.h"

#include "rfc2217.h"
#include "serial_line.h"
#include "serial_port.h"
#include "server.h"
#include "telnet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fxproxy {

namespace rfc = fxcomm::rfc2217;
namespace telnet = fxcomm::telnet;

namespace {

// Also the longest a stop request can wait on a quiet connection: stopping() has no descriptor to
// poll, so it is asked between sleeps.
constexpr int kSliceMs = 200;
constexpr int kStalledSeconds = 10; // a client that takes nothing, a device that takes nothing

// Sends everything on a non-blocking socket unless the client takes nothing for
// kStalledSeconds or the proxy is being stopped.
bool sendAll(int fd, const telnet::Bytes& bytes, const LineServer::Stopping& stopping)
{
    std::size_t sent = 0;
    // Restarted after each successful send, so the limit is on silence and not on the whole
    // transfer: a slow client that keeps taking bytes is never cut off.
    std::int64_t since = fxcomm::monotonicMs();
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error; without it SIGPIPE would end the
        // process. MSG_DONTWAIT is needed because accept4() left the socket blocking.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += std::size_t(n);
            since = fxcomm::monotonicMs();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (stopping() || fxcomm::monotonicMs() - since > kStalledSeconds * 1000)
            return false;
        // The result of the wait does not matter: the next send() shows whether there is room,
        // still none, or an error.
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, kSliceMs);
    }
    return true;
}

// One attempt with the result ignored. Both callers close the connection right afterwards, so a
// notice must not hold up the line.
void sendText(int fd, const std::string& text)
{
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

// All or nothing: the first malformed item discards the items already read, so a caller never gets
// part of a list.
std::optional<std::vector<LineSpec>> parseLineList(const std::string& text)
{
    std::vector<LineSpec> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        // Two separators in a row give an empty item, skipped below. "2217=COM1, 0=/dev/ttyS4" is
        // cut into "2217=COM1", "" and "0=/dev/ttyS4".
        const std::size_t end = text.find_first_of(", \t", at);
        const std::string item = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (item.empty())
            continue;
        // The first '=' splits the item, so a device path may contain others. Both sides must be
        // non-empty, and at most five characters before the '=' keep strtol() far from overflow.
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == item.size() || eq > 5)
            return std::nullopt;
        const std::string port = item.substr(0, eq);
        // strtol() alone would accept a sign, as in "+80".
        if (port.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const long value = std::strtol(port.c_str(), nullptr, 10);
        // Five digits still allow 65536 to 99999. Port 0 passes: bind() then picks a free port.
        if (value > 65535)
            return std::nullopt;
        lines.push_back({int(value), item.substr(eq + 1)});
    }
    return lines;
}

std::string linePath(const std::string& device)
{
    // Only COM with one or two digits has this form; the length test comes first, so the three
    // characters looked at exist. "com7" becomes index 6 of the port table, while "COM17" has the
    // form but not the range and is returned unchanged as a path.
    if (device.size() >= 4 && device.size() <= 5 && std::toupper(device[0]) == 'C'
        && std::toupper(device[1]) == 'O' && std::toupper(device[2]) == 'M'
        && device.find_first_not_of("0123456789", 3) == std::string::npos) {
        const int n = std::atoi(device.c_str() + 3);
        if (n >= 1 && n <= 16)
            return fxcomm::serialDevicePath(n - 1);
    }
    return device;
}

// path_ is made from spec_.device, as the parameter has been moved from by then. This relies on
// spec_ being declared before path_ in the class, since members are initialised in that order.
LineServer::LineServer(LineSpec spec, LineOptions options, Log log, Stopping stopping)
    : spec_(std::move(spec)), path_(linePath(spec_.device)), options_(std::move(options)),
      log_(std::move(log)), stopping_(std::move(stopping))
{
}

LineServer::~LineServer()
{
    if (listener_ >= 0)
        ::close(listener_);
}

// Prefixes the message with port_, which is 0 until listen() has succeeded. A message longer than
// 511 characters is cut by vsnprintf().
void LineServer::log(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log_("rfc2217 " + std::to_string(port_) + ": " + text);
}

bool LineServer::listen()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets a restarted proxy bind its port again while connections of the previous run are still
    // in TIME_WAIT.
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(spec_.tcpPort));
    if (::inet_pton(AF_INET, options_.listenAddress.c_str(), &addr.sin_addr) != 1
        || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::listen(listener_, 8) != 0) {
        // Goes to log_ directly, because the prefix log() adds would show port 0 here.
        log_("cannot listen on " + options_.listenAddress + ":" + std::to_string(spec_.tcpPort) + " for "
             + spec_.device + ": " + std::strerror(errno));
        return false;
    }
    // With tcpPort 0 the kernel has chosen the port; it is read back so that port() and the log
    // tell the real one.
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    log("serving %s (%s) on %s:%d", spec_.device.c_str(), path_.c_str(), options_.listenAddress.c_str(),
        port_);
    return true;
}

// Called by serve() when a second client knocks. Accepting and closing gives that client an answer
// at once, where it would otherwise hang in the listen backlog until the current one leaves.
void LineServer::turnAway(const std::string& busyWith)
{
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    const std::string who = peerText(peer);
    // ntohl() because the ranges are kept in host byte order. An address outside them is closed
    // without a word, so it learns neither the device nor who is using it.
    if (!addressAllowed(options_.served, ntohl(peer.sin_addr.s_addr))) {
        log("refused %s: not an allowed address", who.c_str());
    } else {
        // Told in plain text: a Telnet client shows it, a program logs it.
        sendText(fd, "fxproxy: " + spec_.device + " is in use by " + busyWith + "\r\n");
        log("refused %s: busy serving %s", who.c_str(), busyWith.c_str());
    }
    ::close(fd);
}

// Takes one client after another: serve() returns only when its client is finished, and until then
// it watches the listener itself. The client socket belongs to this loop, so serve() can return
// from anywhere without closing it.
void LineServer::run()
{
    while (!stopping_()) {
        pollfd p{listener_, POLLIN, 0};
        // A time-out or an interrupted wait just leads back to the stopping_() test.
        if (::poll(&p, 1, kSliceMs) <= 0)
            continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const std::string who = peerText(peer);
        if (!addressAllowed(options_.served, ntohl(peer.sin_addr.s_addr))) {
            log("refused %s: not an allowed address", who.c_str());
            ::close(fd);
            continue;
        }
        log("connection from %s", who.c_str());
        serve(fd, who);
        ::close(fd);
        log("connection from %s ended", who.c_str());
    }
}

// Opens the device for this client alone, sends the session's opening bytes and the first modem
// state, then shuttles bytes until either side ends, the client idles too long or a stop is asked.
// Each return ends the connection.
void LineServer::serve(int fd, const std::string& who)
{
    // Local on purpose: its destructor releases the device on every return, so other programs can
    // open it between clients.
    SerialLine line;
    if (!line.open(path_)) {
        sendText(fd, "fxproxy: cannot open " + spec_.device + "\r\n");
        log("cannot open %s (%s)", spec_.device.c_str(), path_.c_str());
        return;
    }
    // Device output often comes a few bytes at a time; without this, Nagle's algorithm could hold
    // them back until earlier ones are acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    rfc::ServerSession session;
    telnet::Parser parser;
    if (!sendAll(fd, session.start(), stopping_))
        return;
    // haveModem stays false for a line without modem inputs, such as a pseudo-terminal, and then
    // no modem notification is sent at all. The first one carries no change bits, as there is
    // nothing earlier to compare with.
    std::uint8_t modem = 0, errors = 0;
    bool haveModem = line.modemState(&modem);
    line.lineErrors(&errors); // what was counted before this client is not its news
    if (haveModem && !sendAll(fd, rfc::ServerSession::answer(rfc::NotifyModemstate, modem), stopping_))
        return;
    // Moved forward only by bytes from the client. Device output does not count as activity.
    std::int64_t lastActive = fxcomm::monotonicMs();
    std::uint8_t buf[16384];
    while (!stopping_()) {
        // Client, device and listener, in this order. Modem lines and error counters raise no poll
        // event, so the 200 ms time-out is also the rate at which they are sampled on a quiet
        // line. The array is rebuilt each round, so after a time-out all revents are 0.
        pollfd p[3] = {{fd, POLLIN, 0}, {line.fd(), POLLIN, 0}, {listener_, POLLIN, 0}};
        ::poll(p, 3, kSliceMs);
        if (p[2].revents & POLLIN)
            turnAway(who);
        if (fxcomm::monotonicMs() - lastActive >= options_.idleSeconds * 1000) {
            log("nothing from %s for %ld s, closing the connection", who.c_str(), options_.idleSeconds);
            return;
        }
        // poll() reports POLLHUP and POLLERR unasked. They must lead to a read, which then fails
        // and ends the session; ignored, they would make the loop spin.
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const long n = line.readAvailable(buf, sizeof buf);
            if (n < 0) {
                log("%s hung up", spec_.device.c_str());
                return;
            }
            telnet::Bytes out;
            telnet::escapeData(buf, std::size_t(n), session.binaryOut(), out);
            if (!sendAll(fd, out, stopping_)) {
                log("client gone while sending");
                return;
            }
        }
        std::uint8_t now = 0;
        if (haveModem && line.modemState(&now) && now != modem) {
            // Bits 0-3 of a notification say which lines changed since the last one.
            const std::uint8_t delta = std::uint8_t((now ^ modem) >> 4);
            // Example: from CTS alone (0x10) to CTS and DSR (0x30) the delta is 0x02, and 0x32 is
            // sent. modem keeps 0x30 without the delta bits, or the next comparison would see a
            // change that did not happen.
            modem = now;
            if (!sendAll(fd, rfc::ServerSession::answer(rfc::NotifyModemstate, std::uint8_t(now | delta)),
                    stopping_))
                return;
        }
        // Line errors, to a client that asked for them (SET-LINESTATE-MASK).
        if (line.lineErrors(&errors) && errors && !sendAll(fd, session.lineState(errors), stopping_))
            return;
        // Device output and notifications are handled by now, so a silent client does not delay
        // them.
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {
            log("client disconnected");
            return;
        }
        lastActive = fxcomm::monotonicMs();
        // Answers to all events of this chunk are collected and leave in one send, after the
        // chunk's data has been written to the device.
        telnet::Bytes data, answers;
        std::vector<telnet::Event> events;
        parser.feed(buf, std::size_t(n), data, events);
        for (const telnet::Event& e : events) {
            if (e.kind == telnet::Event::Overflow) {
                log("%s sent a subnegotiation without end, closing the connection", who.c_str());
                return;
            }
            rfc::ServerAction action;
            // The session returns its own Telnet replies and describes in action what is to be
            // done to the device, which it does not touch itself.
            const telnet::Bytes reply = session.receive(e, &action);
            answers.insert(answers.end(), reply.begin(), reply.end());
            if (action.kind == rfc::ServerAction::Apply) {
                const std::uint32_t inForce = line.apply(action.code, action.value);
                // A value of 0 only asks for the rate, so it cannot count as a mismatch.
                if (action.code == rfc::SetBaudrate && action.value && inForce != action.value)
                    log("%u baud asked, %u in force", unsigned(action.value), unsigned(inForce));
                const telnet::Bytes a = rfc::ServerSession::answer(action.code, inForce);
                answers.insert(answers.end(), a.begin(), a.end());
            } else if (action.kind == rfc::ServerAction::Purge) {
                line.purge(action.value);
                const telnet::Bytes a = rfc::ServerSession::answer(rfc::PurgeData, action.value);
                answers.insert(answers.end(), a.begin(), a.end());
            }
            // An event may have switched binary mode, and the parser has to know before the next
            // chunk is fed.
            parser.setBinaryIn(session.binaryIn());
        }
        if (!data.empty() && !line.write(data.data(), data.size(), kStalledSeconds * 1000, [this] {
                return !stopping_();
            })) {
            // write() also fails when its callback reports a stop; that is not the device's doing
            // and is not logged as such.
            if (!stopping_())
                log("%s takes no data, closing the connection", spec_.device.c_str());
            return;
        }
        if (!sendAll(fd, answers, stopping_)) {
            log("client gone while answering");
            return;
        }
    }
}

} // namespace fxproxy
