// fxproxy: the remote proxy server. Listens on TCP (port 1996 by default), serves one
// client at a time and relays its open, write, read and close requests to the local
// serial port of the number given in each request.
//
//   fxproxy [--listen ADDR] [--port N]
//
// The first line on standard output is "LISTENING <port>" once it accepts clients;
// every connection and request outcome is logged on standard error.
#include "proxy_protocol.h"
#include "serial_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using fxcomm::SerialPort;
using fxcomm::Timeouts;
namespace proxy = fxcomm::proxy;

volatile std::sig_atomic_t stopping = 0;
constexpr int kStalledRequestSeconds = 10;

void onSignal(int) { stopping = 1; }

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", std::localtime(&now));
    std::fprintf(stderr, "%s fxproxy: ", stamp);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Time-outs arrive widened to 32 bits; anything outside 16 bits is clamped.
std::int16_t narrow(std::uint32_t v) {
    const std::int32_t s = std::int32_t(v);
    return std::int16_t(std::clamp<std::int32_t>(s, -32768, 32767));
}

bool sendAll(int fd, const std::vector<std::uint8_t>& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// One client's session: its port (at most one open at a time) and its requests.
class Session {
public:
    explicit Session(int fd) : fd_(fd) {}
    ~Session() { serial_.close(); }

    // Serves requests until the client leaves, sends garbage or we are stopped.
    void run() {
        std::vector<std::uint8_t> pending;
        std::uint8_t buf[16384];
        std::time_t lastBytes = std::time(nullptr);
        while (!stopping) {
            long need = proxy::expectedRequestLength(pending.data(), pending.size());
            if (need < 0) {
                logLine("unknown request byte 0x%02X, closing the connection", pending[0]);
                return;
            }
            if (need > 0 && pending.size() >= std::size_t(need)) {
                std::vector<std::uint8_t> request(pending.begin(), pending.begin() + need);
                pending.erase(pending.begin(), pending.begin() + need);
                if (!sendAll(fd_, answer(request))) {
                    logLine("client gone while answering");
                    return;
                }
                continue;
            }
            pollfd p{fd_, POLLIN, 0};
            int r = ::poll(&p, 1, 200);
            // A client that stops in the middle of a request would hold the proxy
            // from everybody else: give it up after a while.
            if (!pending.empty() && std::time(nullptr) - lastBytes > kStalledRequestSeconds) {
                logLine("incomplete request for %d s, closing the connection",
                        kStalledRequestSeconds);
                return;
            }
            if (r <= 0)
                continue;
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                logLine("client disconnected");
                return;
            }
            pending.insert(pending.end(), buf, buf + n);
            lastBytes = std::time(nullptr);
        }
    }

private:
    std::vector<std::uint8_t> answer(const std::vector<std::uint8_t>& rq) {
        const int port = rq[1];
        switch (rq[0]) {
        case proxy::OpOpen: {
            const std::int32_t baud = std::int32_t(get32(&rq[2]));
            timeouts_ = Timeouts{narrow(get32(&rq[6])), narrow(get32(&rq[10])),
                                 narrow(get32(&rq[14]))};
            serial_.close();
            port_ = -1;
            const int r = port < fxcomm::kPortCount ? serial_.open(port, baud, timeouts_) : -1;
            logLine("open COM%d (%s) at %d baud, T1=%d T2=%d T3=%d: %s", port + 1,
                    fxcomm::serialDevicePath(port).c_str(), int(baud), timeouts_.t1,
                    timeouts_.t2, timeouts_.t3, r == 0 ? "ok" : "failed");
            if (r == 0)
                port_ = port;
            return proxy::openAnswer(port, r == 0);
        }
        case proxy::OpWrite: {
            const int count = rq[2] | rq[3] << 8;
            const bool ok = port == port_ && count > 0 && serial_.write(&rq[4], count);
            if (!ok && count > 0)
                logLine("write of %d bytes to COM%d failed", count, port + 1);
            return proxy::writeAnswer(port, port == port_, std::uint16_t(ok ? count : 0));
        }
        case proxy::OpRead: {
            std::uint32_t got = 0;
            bool ok = port == port_ &&
                      serial_.readWithPlan(data_, proxy::kMaxRead, &got, readPlan());
            if (!ok)
                logLine("read from COM%d failed", port + 1);
            return proxy::readAnswer(port, ok, data_, std::uint16_t(ok ? got : 0));
        }
        default:  // close
            if (port == port_) {
                serial_.close();
                port_ = -1;
                logLine("closed COM%d", port + 1);
            }
            return proxy::closeAnswer(port);
        }
    }

    // A read request carries no count: it is served like a local read of 255 bytes
    // (the largest the library reads at once) that takes up to 16379 bytes, and never
    // waits longer than two seconds when the time-outs set no total limit.
    fxcomm::ReadPlan readPlan() const {
        fxcomm::ReadPlan plan = fxcomm::planRead(timeouts_, fxcomm::kMaxReadPerCall);
        if (!plan.immediate && plan.totalMs < 0)
            plan.totalMs = 2000;
        return plan;
    }

    int fd_;
    int port_ = -1;
    SerialPort serial_;
    Timeouts timeouts_;
    std::uint8_t data_[proxy::kMaxRead];
};

int usage(const char* error) {
    if (error)
        std::fprintf(stderr, "fxproxy: %s\n", error);
    std::fprintf(stderr, "usage: fxproxy [--listen ADDR] [--port N]\n"
                         "  --listen ADDR  IPv4 address to listen on (default 127.0.0.1)\n"
                         "  --port N       TCP port (default 1996; 0 picks a free one)\n");
    return error ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listenAddress = "127.0.0.1";
    long tcpPort = proxy::kDefaultTcpPort;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return usage(nullptr);
        if (i + 1 >= argc)
            return usage(("missing value for " + arg).c_str());
        if (arg == "--listen") {
            listenAddress = argv[++i];
        } else if (arg == "--port") {
            char* end = nullptr;
            tcpPort = std::strtol(argv[++i], &end, 10);
            if (*end || tcpPort < 0 || tcpPort > 65535)
                return usage("bad port");
        } else {
            return usage(("unknown option " + arg).c_str());
        }
    }

    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(tcpPort));
    if (::inet_pton(AF_INET, listenAddress.c_str(), &addr.sin_addr) != 1)
        return usage("bad listen address");
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 4) != 0) {
        logLine("cannot listen on %s:%ld: %s", listenAddress.c_str(), tcpPort,
                std::strerror(errno));
        return 1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::printf("LISTENING %d\n", ntohs(addr.sin_port));
    std::fflush(stdout);
    logLine("listening on %s:%d", listenAddress.c_str(), ntohs(addr.sin_port));

    while (!stopping) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        sockaddr_in peer{};
        socklen_t peerLen = sizeof peer;
        int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLen, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char who[INET_ADDRSTRLEN] = "?";
        ::inet_ntop(AF_INET, &peer.sin_addr, who, sizeof who);
        logLine("connection from %s:%d", who, ntohs(peer.sin_port));
        {
            Session session(fd);
            session.run();
        }
        ::close(fd);
        logLine("connection from %s:%d ended", who, ntohs(peer.sin_port));
    }
    ::close(listener);
    logLine("stopped");
    return 0;
}
