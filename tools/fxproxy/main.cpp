// fxproxy: the remote proxy server. Listens on TCP (port 1996 by default), serves one
// client at a time and relays its open, write, read and close requests to the local
// serial port of the number given in each request. Clients outside the allowed
// addresses (this machine's own, and those --allow adds), and any client that
// connects while another is served, are closed at once; a client that sends nothing
// for the idle time-out is dropped, and the requests it sent are served within that
// time however long their time-outs. Beside it, each --rfc2217 PORT=DEVICE puts one
// serial line on a TCP port of its own for Telnet COM Port Control clients
// (rfc2217_line.cpp), on a thread of its own, under the same allow list and idle
// time-out.
//
//   fxproxy [--listen ADDR] [--port N] [--idle-timeout S] [--allow ADDR[/BITS][,...]]...
//           [--rfc2217 PORT=DEVICE[,...]]...
//
// The first line on standard output is "LISTENING <port>" once it accepts clients;
// every connection and request outcome is logged on standard error.
#include "proxy_client.h"
#include "proxy_protocol.h"
#include "rfc2217_line.h"
#include "serial_port.h"
#include "server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

using fxcomm::SerialPort;
using fxcomm::Timeouts;
namespace proxy = fxcomm::proxy;

// Set by SIGTERM and SIGINT, read by every thread (lock-free, so a signal handler may).
std::atomic<bool> stopping{false};
constexpr int kStalledRequestSeconds = 10;

void onSignal(int) { stopping = true; }

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...)
{
    // One write per line: the lines' threads log too.
    char stamp[32];
    std::time_t now = std::time(nullptr);
    tm local{};
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", localtime_r(&now, &local));
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s fxproxy: %s\n", stamp, text);
}

struct Options {
    std::string listenAddress = "127.0.0.1";
    long tcpPort = proxy::kDefaultTcpPort;
    long idleSeconds = 60;
    std::vector<fxproxy::AddressRange> served; // loopback and what --allow adds
    std::vector<fxproxy::LineSpec> lines; // --rfc2217
};

// Accepts the next waiting connection. A client outside the allowed addresses, or any
// client while `busyWith` is being served, is closed at once; otherwise its socket is
// returned and *who names it.
int acceptClient(int listener, const Options& options, const std::string* busyWith, std::string* who)
{
    sockaddr_in peer{};
    socklen_t peerLen = sizeof peer;
    const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLen, SOCK_CLOEXEC);
    if (fd < 0)
        return -1;
    *who = fxproxy::peerText(peer);
    if (!fxproxy::addressAllowed(options.served, ntohl(peer.sin_addr.s_addr))) {
        logLine("refused %s: not an allowed address", who->c_str());
        ::close(fd);
        return -1;
    }
    if (busyWith) {
        logLine("refused %s: busy serving %s", who->c_str(), busyWith->c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

void turnAway(int listener, const Options& options, const std::string& busyWith)
{
    std::string who;
    acceptClient(listener, options, &busyWith, &who);
}

// What the proxy keeps an eye on while it waits on behalf of the served client: a stop
// signal, the client hanging up, and newcomers, which are turned away at once.
class Watch {
public:
    Watch(int client, int listener, const Options& options, const std::string& who)
        : client_(client), listener_(listener), options_(options), who_(who)
    {
    }
    // Turns away whoever is waiting to connect; false when the wait is to end now:
    // the proxy is being stopped or, with clientGoneEnds, the client has hung up.
    bool keepGoing(bool clientGoneEnds) const
    {
        if (stopping)
            return false;
        pollfd p[2] = {{client_, POLLRDHUP, 0}, {listener_, POLLIN, 0}};
        if (::poll(p, 2, 0) <= 0)
            return !stopping;
        // Nobody is turned away once the client has hung up: a client that hangs up and
        // connects again at once finds the proxy free.
        if (p[0].revents & (POLLRDHUP | POLLHUP | POLLERR))
            return !clientGoneEnds && !stopping;
        if (p[1].revents & POLLIN)
            turnAway(listener_, options_, who_);
        return !stopping;
    }

private:
    int client_, listener_;
    const Options& options_;
    const std::string& who_;
};

// The machine's own serial ports. Every wait on the port is bounded by the deadline of
// the requests under way and watched (newcomers turned away, stop, hang-up).
class SerialBackend : public fxproxy::PortBackend {
public:
    explicit SerialBackend(const Watch& watch) : watch_(watch) {}

    // The requests that are about to be served must be answered by deadlineMs.
    void setDeadline(std::int64_t deadlineMs)
    {
        deadlineMs_ = deadlineMs;
        cut_ = false;
    }
    // True when a request since setDeadline was cut short by the deadline.
    bool cut() const { return cut_; }

    bool open(int port, std::int32_t baud, const Timeouts& timeouts) override
    {
        const bool ok = serial_.open(port, baud, timeouts) == 0;
        if (!ok)
            logLine("cannot open COM%d (%s)", port + 1, fxcomm::serialDevicePath(port).c_str());
        return ok;
    }
    void close() override { serial_.close(); }
    // A write that the port cannot take before the deadline fails.
    bool write(const std::uint8_t* data, int count) override
    {
        return serial_.write(data, count, [this] {
            if (fxcomm::monotonicMs() < deadlineMs_)
                return watch_.keepGoing(true);
            cut_ = true;
            return false;
        });
    }
    // A read request carries no count: it is served like a local read of 255 bytes (the
    // largest the library reads at once) that takes up to 16379 bytes, and never waits
    // longer than two seconds when the time-outs set no total limit, nor past the
    // deadline: the answer then holds what came, as after any read time-out.
    bool read(std::uint8_t* data, std::uint32_t max, std::uint32_t* got, const Timeouts& timeouts) override
    {
        fxcomm::ReadPlan plan = fxcomm::planRead(timeouts, fxcomm::kMaxReadPerCall);
        if (!plan.immediate && plan.totalMs < 0)
            plan.totalMs = 2000;
        const std::int64_t left = deadlineMs_ - fxcomm::monotonicMs();
        const bool bounded = !plan.immediate && plan.totalMs > left;
        if (bounded) {
            plan.totalMs = std::max<std::int64_t>(left, 0);
            plan.immediate = left <= 0;
        }
        const bool ok = serial_.readWithPlan(data, int(max), got, plan,
            [this] { return watch_.keepGoing(true); });
        cut_ = cut_ || (bounded && fxcomm::monotonicMs() >= deadlineMs_);
        return ok;
    }

private:
    const Watch& watch_;
    SerialPort serial_;
    std::int64_t deadlineMs_ = 0;
    bool cut_ = false;
};

// Sends answers to the served client; false when it is gone, takes nothing for
// kStalledRequestSeconds, or the proxy is being stopped.
bool sendAnswers(int fd, const std::vector<std::uint8_t>& answers, const Watch& watch)
{
    const std::int64_t limit = fxcomm::monotonicMs() + kStalledRequestSeconds * 1000;
    std::size_t sent = 0;
    while (sent < answers.size()) {
        const ssize_t n = ::send(fd, answers.data() + sent, answers.size() - sent,
            MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (fxcomm::monotonicMs() >= limit || !watch.keepGoing(false))
            return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, SerialPort::kWaitSliceMs);
    }
    return true;
}

// Serves one client until it leaves, sends garbage, stalls or we are stopped. Clients
// that connect meanwhile are turned away.
void serve(int fd, const std::string& who, int listener, const Options& options)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const Watch watch(fd, listener, options, who);
    SerialBackend backend(watch);
    fxproxy::RequestServer server(backend, [](const std::string& text) { logLine("%s", text.c_str()); });
    std::vector<std::uint8_t> answers;
    std::uint8_t buf[16384];
    std::int64_t lastActive = fxcomm::monotonicMs(), requestSince = -1;
    while (!stopping) {
        pollfd p[2] = {{fd, POLLIN, 0}, {listener, POLLIN, 0}};
        const int r = ::poll(p, 2, 200);
        // A newcomer is turned away only after what the client sent has been seen: a
        // client that hangs up and connects again at once finds the proxy free.
        const bool newcomer = r > 0 && (p[1].revents & POLLIN);
        const std::int64_t now = fxcomm::monotonicMs();
        // A client that sends nothing, or keeps a request unfinished, would hold the
        // proxy from everybody else: give it up after a while.
        if (requestSince >= 0 && now - requestSince > kStalledRequestSeconds * 1000) {
            logLine("incomplete request for %d s, closing the connection", kStalledRequestSeconds);
            return;
        }
        if (now - lastActive >= options.idleSeconds * 1000) {
            logLine("nothing from %s for %ld s, closing the connection", who.c_str(), options.idleSeconds);
            return;
        }
        if (r <= 0 || !(p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (newcomer)
                turnAway(listener, options, who);
            continue;
        }
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            logLine("client disconnected");
            return;
        }
        const std::int64_t received = fxcomm::monotonicMs();
        answers.clear();
        // The requests these bytes complete are served within the idle time-out,
        // whatever time-outs they ask for: a client cannot hold the proxy longer by
        // asking than by keeping silent.
        backend.setDeadline(received + options.idleSeconds * 1000);
        const bool more = server.receive(buf, std::size_t(n), answers);
        if (backend.cut())
            logLine("requests from %s cut short at the longest time a request may take (%ld s)", who.c_str(),
                options.idleSeconds);
        if (!answers.empty() && !sendAnswers(fd, answers, watch)) {
            logLine("client gone while answering");
            return;
        }
        if (!more)
            return;
        // A request that began in these bytes is timed from their arrival, or from the
        // end of the answers that came before it.
        if (!server.midRequest())
            requestSince = -1;
        else if (requestSince < 0 || !answers.empty())
            requestSince = answers.empty() ? received : fxcomm::monotonicMs();
        lastActive = fxcomm::monotonicMs();
        if (newcomer)
            turnAway(listener, options, who);
    }
}

int usage(const char* error)
{
    if (error)
        std::fprintf(stderr, "fxproxy: %s\n", error);
    std::fprintf(stderr,
        "usage: fxproxy [--listen ADDR] [--port N] [--idle-timeout S] [--allow ADDR[/BITS][,...]]...\n"
        "               [--rfc2217 PORT=DEVICE[,...]]...\n"
        "  --listen ADDR       IPv4 address to listen on (default 127.0.0.1)\n"
        "  --port N            TCP port (default 1996; 0 picks a free one)\n"
        "  --idle-timeout S    drop a client that sends nothing for S seconds, and\n"
        "                      answer each request within S seconds (default 60)\n"
        "  --allow ADDR[/BITS] serve clients from these addresses too (repeatable;\n"
        "                      several separated by commas or blanks; this machine's\n"
        "                      own, loopback 127.0.0.0/8, are always served)\n"
        "  --rfc2217 PORT=DEVICE\n"
        "                      serve serial line DEVICE (a path, or COM1..COM16) to\n"
        "                      RFC 2217 clients on TCP port PORT, one client at a time\n"
        "                      (repeatable; several separated by commas or blanks)\n"
        "The protocol has no authentication and no encryption: reach a remote\n"
        "proxy through an SSH tunnel rather than opening it to a network.\n");
    return error ? 2 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::vector<fxproxy::AddressRange> allowed;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return usage(nullptr);
        if (i + 1 >= argc)
            return usage(("missing value for " + arg).c_str());
        const std::string value = argv[++i];
        char* end = nullptr;
        if (arg == "--listen") {
            options.listenAddress = value;
        } else if (arg == "--port") {
            options.tcpPort = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || options.tcpPort < 0 || options.tcpPort > 65535)
                return usage("bad port");
        } else if (arg == "--idle-timeout") {
            options.idleSeconds = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || options.idleSeconds < 1 || options.idleSeconds > 86400)
                return usage("bad idle time-out (1 to 86400 seconds)");
        } else if (arg == "--allow") {
            const auto ranges = fxproxy::parseAddressList(value);
            if (!ranges)
                return usage(("bad address " + value).c_str());
            allowed.insert(allowed.end(), ranges->begin(), ranges->end());
        } else if (arg == "--rfc2217") {
            const auto lines = fxproxy::parseLineList(value);
            if (!lines)
                return usage(("bad line " + value + " (PORT=DEVICE)").c_str());
            options.lines.insert(options.lines.end(), lines->begin(), lines->end());
        } else {
            return usage(("unknown option " + arg).c_str());
        }
    }
    options.served = fxproxy::servedRanges(allowed);

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(options.tcpPort));
    if (::inet_pton(AF_INET, options.listenAddress.c_str(), &addr.sin_addr) != 1)
        return usage("bad listen address");
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::listen(listener, 16) != 0) {
        logLine("cannot listen on %s:%ld: %s", options.listenAddress.c_str(), options.tcpPort,
            std::strerror(errno));
        return 1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    // Every line listens before the proxy says it is ready.
    std::vector<std::unique_ptr<fxproxy::LineServer>> lines;
    for (const fxproxy::LineSpec& spec : options.lines) {
        lines.push_back(std::make_unique<fxproxy::LineServer>(
            spec, fxproxy::LineOptions{options.listenAddress, options.idleSeconds, options.served},
            [](const std::string& text) { logLine("%s", text.c_str()); }, [] { return stopping.load(); }));
        if (!lines.back()->listen())
            return 1;
    }
    std::vector<std::thread> lineThreads;
    for (auto& line : lines)
        lineThreads.emplace_back([&line] { line->run(); });
    std::printf("LISTENING %d\n", ntohs(addr.sin_port));
    std::fflush(stdout);
    logLine("listening on %s:%d, idle time-out %ld s", options.listenAddress.c_str(), ntohs(addr.sin_port),
        options.idleSeconds);

    while (!stopping) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        std::string who;
        const int fd = acceptClient(listener, options, nullptr, &who);
        if (fd < 0)
            continue;
        logLine("connection from %s", who.c_str());
        serve(fd, who, listener, options);
        ::close(fd);
        logLine("connection from %s ended", who.c_str());
    }
    ::close(listener);
    for (std::thread& t : lineThreads)
        t.join();
    logLine("stopped");
    return 0;
}
