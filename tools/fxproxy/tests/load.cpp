// Load and fault run of the real fxproxy, on loopback only, bounded in count and time.
//
// One well-behaved client keeps opening port 1 (a pseudo-terminal that echoes what it
// gets), writing a line, reading the echo back and closing, reconnecting after each
// round. Meanwhile two threads of misbehaving clients connect and disconnect 1,000
// times, send random bytes, stop in the middle of a request, vanish in the middle of a
// read, sit idle until dropped, flood the proxy with requests they never read the
// answers of and ask for reads with the largest time-outs on a silent line. The run
// checks that every exchange of the good client that was served was answered
// correctly, that the proxy ended every long read itself at the idle time-out (an
// empty answer, and its log saying the request was cut short there), and that the
// proxy's open descriptors and resident memory are the same at the end as at the start
// (memory within kRssToleranceKb). It prints the connections per second, the good
// client's round trip (median, 99th percentile), how long the long readers waited for
// their answers, and how long a proxy in the middle of a long read takes to end after
// SIGTERM.
//
// No verdict depends on how busy the machine is: a long reader waits as long as it
// takes for its turn, and its answer may come as late as the time-out plus
// kSchedulingMarginSeconds, a margin for a loaded machine's scheduling that no client
// of a proxy ignoring its bound could stay within (the time-outs asked for are hours).
//
//   fxproxy-load            exit status 0 when every check held
#include "link_support.h"
#include "proxy_protocol.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace proxy = fxcomm::proxy;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kChurnConnections = 1000;
constexpr int kRandomClients = 200;
constexpr int kHalfRequestClients = 100;
constexpr int kVanishingReaders = 100;
constexpr int kStalledRequests = 2;
constexpr int kIdleClients = 3;
constexpr int kLongReaders = 3;
constexpr int kIdleSeconds = 2;
constexpr int kSchedulingMarginSeconds = 15;
// A read of 255 bytes under these may last 32767 + 255 x 32767 ms, over two hours.
const fxcomm::Timeouts kLongest{32767, 32767, 0};
constexpr double kStopGoalMs = 1000;
constexpr int kRunLimitSeconds = 240;
// Freed memory that the allocator keeps for reuse may leave the resident size a page
// or a few above where it started.
constexpr long kRssToleranceKb = 512;

std::atomic<bool> stopAll{false};
std::atomic<int> connections{0}; // every connection made to the proxy, by anybody
std::atomic<int> longReadsAnswered{0}; // long reads answered with an empty read in time
std::mutex longReadMutex;
std::vector<double> longReadMs; // from each long read's request to its answer
int proxyPort = 0;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// ---- the proxy process --------------------------------------------------------------

struct ProxyProcess {
    fxtest::FxproxyProcess program{{"--idle-timeout", std::to_string(kIdleSeconds)}};

    bool start()
    {
        proxyPort = program.port();
        return program.ready();
    }
    int stop() { return program.stop(30000); }
    int openDescriptors() const
    {
        const std::string dir = "/proc/" + std::to_string(program.pid()) + "/fd";
        DIR* d = ::opendir(dir.c_str());
        if (!d)
            return -1;
        int n = 0;
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        ::closedir(d);
        return n;
    }
    long residentKb() const
    {
        std::ifstream f("/proc/" + std::to_string(program.pid()) + "/status");
        std::string key;
        while (f >> key) {
            if (key == "VmRSS:") {
                long kb = -1;
                f >> kb;
                return kb;
            }
            std::getline(f, key);
        }
        return -1;
    }
    int logCount(const std::string& text) const
    {
        std::istringstream f(program.log());
        std::string line;
        int n = 0;
        while (std::getline(f, line))
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }
};

// ---- the device: a pseudo-terminal that echoes ---------------------------------------

struct EchoDevice {
    int master = -1, slave = -1;
    std::string path;
    std::thread thread;

    bool start()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return false;
        path = ::ptsname(master);
        // Kept open so the line never hangs up between two opens of the proxy.
        slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        thread = std::thread([this] {
            std::uint8_t buf[4096];
            while (!stopAll) {
                pollfd p{master, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0) [[maybe_unused]]
                    ssize_t w = ::write(master, buf, std::size_t(n));
            }
        });
        return true;
    }
    ~EchoDevice()
    {
        if (thread.joinable())
            thread.join();
        ::close(slave);
        ::close(master);
    }
};

// ---- clients ------------------------------------------------------------------------

int connectToProxy()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ++connections;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(std::uint16_t(proxyPort));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

void sendBytes(int fd, const Bytes& b) { ::send(fd, b.data(), b.size(), MSG_NOSIGNAL); }

// Exactly `count` bytes, or fewer when the proxy hangs up or waitMs passes.
Bytes receive(int fd, std::size_t count, int waitMs = 5000)
{
    Bytes got;
    const auto end = Clock::now() + std::chrono::milliseconds(waitMs);
    while (got.size() < count && Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        std::uint8_t b[4096];
        const ssize_t n = ::recv(fd, b, std::min(sizeof b, count - got.size()), 0);
        if (n <= 0)
            break;
        got.insert(got.end(), b, b + n);
    }
    return got;
}

// A whole read answer: header, then the data count it announces.
Bytes receiveReadAnswer(int fd)
{
    Bytes a = receive(fd, 5);
    if (a.size() == 5) {
        const Bytes data = receive(fd, std::size_t(a[3] | a[4] << 8));
        a.insert(a.end(), data.begin(), data.end());
    }
    return a;
}

struct GoodClient {
    int sessions = 0, refused = 0, exchanges = 0, wrong = 0;
    std::vector<double> writeMs, exchangeMs;
    std::string firstWrong;

    void fault(const std::string& what)
    {
        ++wrong;
        if (firstWrong.empty())
            firstWrong = what;
    }

    // One connection: false when the proxy turned it away before answering anything.
    bool session(std::mt19937& rng)
    {
        const int fd = connectToProxy();
        if (fd < 0)
            return false;
        sendBytes(fd, proxy::openRequest(0, 19200, fxcomm::Timeouts{300, 0, 5}));
        const Bytes opened = receive(fd, 3);
        if (opened.empty()) {
            ::close(fd);
            return false;
        }
        ++sessions;
        if (opened != proxy::openAnswer(0, true)) {
            fault("open answered wrongly");
            ::close(fd);
            return true;
        }
        for (int i = 0; i < 10 && !stopAll; ++i) {
            Bytes line(std::size_t(rng() % 200 + 1));
            for (auto& b : line)
                b = std::uint8_t(rng());
            const auto t0 = Clock::now();
            sendBytes(fd, proxy::writeRequest(0, line.data(), int(line.size())));
            if (receive(fd, 5) != proxy::writeAnswer(0, true, std::uint16_t(line.size()))) {
                fault("write " + std::to_string(i) + " answered wrongly");
                break;
            }
            writeMs.push_back(msSince(t0));
            Bytes echo;
            for (int r = 0; r < 20 && echo.size() < line.size(); ++r) {
                sendBytes(fd, proxy::readRequest(0));
                const Bytes a = receiveReadAnswer(fd);
                std::uint16_t count = 0;
                if (proxy::checkReadAnswer(a.data(), a.size(), 0, &count) != proxy::Check::Ok) {
                    fault("read answered wrongly");
                    break;
                }
                echo.insert(echo.end(), a.begin() + 5, a.begin() + 5 + count);
            }
            if (echo != line) {
                fault("echo " + std::to_string(i) + ": " + std::to_string(echo.size()) + " bytes back of "
                      + std::to_string(line.size()));
                break;
            }
            exchangeMs.push_back(msSince(t0));
            ++exchanges;
        }
        sendBytes(fd, proxy::closeRequest(0));
        if (receive(fd, 3) != proxy::closeAnswer(0))
            fault("close answered wrongly");
        ::close(fd);
        return true;
    }

    void run()
    {
        std::mt19937 rng(7);
        while (!stopAll) {
            // Turned away, it tries again as soon as the misbehaving clients do, so that
            // its share of the proxy does not depend on how busy the machine is; a
            // short pause between rounds gives the others their turn.
            if (!session(rng)) {
                ++refused;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 20 + 5));
        }
    }
};

// The misbehaving kinds.
enum class Bad { Churn, Random, HalfRequest, StalledRequest, VanishingReader, Idle, Flood, LongRead };

// A connection the proxy serves: a harmless request (closing a port that does not
// exist) first shows whether it was turned away; up to `attempts` tries (0: until
// served, or the run ends).
int servedConnection(int attempts)
{
    for (int i = 0; (attempts == 0 || i < attempts) && !stopAll; ++i) {
        const int fd = connectToProxy();
        if (fd < 0)
            continue;
        sendBytes(fd, proxy::closeRequest(9));
        if (receive(fd, 3, 2000) == proxy::closeAnswer(9))
            return fd;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

void misbehave(Bad kind, std::mt19937& rng)
{
    // Plain churn takes its chance; the others wait a while for their turn to do harm,
    // and a long reader, whose answer is checked, until it gets it.
    const int fd = kind == Bad::Churn      ? connectToProxy()
                   : kind == Bad::LongRead ? servedConnection(0)
                                           : servedConnection(500);
    if (fd < 0)
        return;
    switch (kind) {
    case Bad::Churn:
        if (rng() % 2) {
            sendBytes(fd, proxy::closeRequest(int(rng() % 16)));
            receive(fd, 3, 200);
        }
        break;
    case Bad::Random: {
        Bytes junk(std::size_t(rng() % 64 + 1));
        for (auto& b : junk)
            b = std::uint8_t(rng());
        junk[0] = std::uint8_t(4 + rng() % 252); // never a request of port 1
        if (rng() % 2) { // after a valid request for a port that does not exist
            Bytes open = proxy::openRequest(int(5 + rng() % 11), 19200, {});
            junk.insert(junk.begin(), open.begin(), open.end());
        }
        sendBytes(fd, junk);
        receive(fd, 64, 300);
        break;
    }
    case Bad::HalfRequest: {
        const Bytes whole = rng() % 2 ? proxy::openRequest(0, 19200, {})
                                      : Bytes{proxy::OpWrite, 0, 0xE8, 0x03, 'a', 'b', 'c'};
        sendBytes(fd, Bytes(whole.begin(), whole.begin() + long(1 + rng() % (whole.size() - 1))));
        std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 20));
        break;
    }
    case Bad::StalledRequest:
        // Stops in the middle of a request and stays until the proxy gives it up.
        sendBytes(fd, Bytes{proxy::OpWrite, 0, 0x10, 0x00, 'x'});
        receive(fd, 1, (kIdleSeconds + 15) * 1000);
        break;
    case Bad::VanishingReader: {
        sendBytes(fd, proxy::openRequest(0, 19200, fxcomm::Timeouts{100, 0, 0}));
        if (receive(fd, 3, 500).size() == 3)
            sendBytes(fd, proxy::readRequest(0));
        if (rng() % 2) { // and sometimes a reset instead of an orderly close
            linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        break;
    }
    case Bad::LongRead:
        // The read ends with what came, nothing, once the idle time-out has passed.
        sendBytes(fd, proxy::openRequest(0, 19200, kLongest));
        if (receive(fd, 3, (kSchedulingMarginSeconds + 1) * 1000) == proxy::openAnswer(0, true)) {
            const auto t0 = Clock::now();
            sendBytes(fd, proxy::readRequest(0));
            const Bytes answer = receive(fd, 5, (kIdleSeconds + kSchedulingMarginSeconds) * 1000);
            const double ms = msSince(t0);
            if (answer == proxy::readAnswer(0, true, nullptr, 0))
                ++longReadsAnswered;
            const std::lock_guard<std::mutex> lock(longReadMutex);
            longReadMs.push_back(ms);
        }
        break;
    case Bad::Idle:
        // Sends nothing and waits to be dropped (or turned away at once).
        receive(fd, 1, (kIdleSeconds + 5) * 1000);
        break;
    case Bad::Flood: {
        // Requests for a port that does not exist, answers never read: the proxy's
        // answers pile up until it gives the client up.
        Bytes burst;
        for (int i = 0; i < 4096; ++i) {
            const Bytes c = proxy::closeRequest(9);
            burst.insert(burst.end(), c.begin(), c.end());
        }
        // Until the proxy hangs up: a send then fails with something else than "full".
        const auto end = Clock::now() + std::chrono::seconds(40);
        while (!stopAll && Clock::now() < end) {
            if (::send(fd, burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        break;
    }
    }
    ::close(fd);
}

// A proxy whose requests may take an hour, in the middle of a read with the largest
// time-outs on a silent line: milliseconds from SIGTERM to its end, -1 when it did not
// end cleanly within 30 s.
double stopDuringALongRead()
{
    fxtest::FxproxyProcess program({"--idle-timeout", "3600"});
    if (!program.ready())
        return -1;
    proxyPort = program.port();
    const int fd = connectToProxy();
    if (fd < 0)
        return -1;
    sendBytes(fd, proxy::openRequest(0, 19200, kLongest));
    bool reading = receive(fd, 3) == proxy::openAnswer(0, true);
    sendBytes(fd, proxy::readRequest(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto t0 = Clock::now();
    const int status = program.stop(30000);
    const double ms = msSince(t0);
    ::close(fd);
    return reading && status == 0 ? ms : -1;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    EchoDevice device;
    if (!device.start()) {
        std::fprintf(stderr, "fxproxy-load: no pseudo-terminal\n");
        return 2;
    }
    // Port 1 is the echoing device; every other port is a device that does not exist.
    ::setenv("FXCOMM_COM1", device.path.c_str(), 1);
    for (int n = 2; n <= 16; ++n)
        ::setenv(("FXCOMM_COM" + std::to_string(n)).c_str(), "/nonexistent/tty", 1);
    ProxyProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "fxproxy-load: fxproxy did not start\n");
        stopAll = true;
        return 2;
    }

    // Warm-up: one good round, then the figures to come back to.
    GoodClient good;
    std::mt19937 warmRng(1);
    while (!good.session(warmRng))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int fdsBefore = server.openDescriptors();
    const long rssBefore = server.residentKb();

    const auto started = Clock::now();
    std::thread goodThread([&] { good.run(); });
    std::vector<Bad> plan;
    plan.insert(plan.end(), kChurnConnections, Bad::Churn);
    plan.insert(plan.end(), kRandomClients, Bad::Random);
    plan.insert(plan.end(), kHalfRequestClients, Bad::HalfRequest);
    plan.insert(plan.end(), kVanishingReaders, Bad::VanishingReader);
    plan.insert(plan.end(), kStalledRequests, Bad::StalledRequest);
    plan.insert(plan.end(), kIdleClients, Bad::Idle);
    plan.insert(plan.end(), kLongReaders, Bad::LongRead);
    plan.push_back(Bad::Flood);
    std::mt19937 shuffleRng(3);
    std::shuffle(plan.begin(), plan.end(), shuffleRng);
    std::atomic<std::size_t> next{0};
    std::atomic<int> made{0};
    std::vector<std::thread> bad;
    for (int t = 0; t < 2; ++t)
        bad.emplace_back([&, t] {
            std::mt19937 rng(100 + t);
            for (std::size_t i; !stopAll && (i = next++) < plan.size();) {
                misbehave(plan[i], rng);
                ++made;
            }
        });
    // Bounded in time as well as in count.
    std::thread watchdog([&] {
        while (!stopAll && msSince(started) < kRunLimitSeconds * 1000.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stopAll = true;
    });
    for (auto& t : bad)
        t.join();
    const double badSeconds = msSince(started) / 1000.0;
    const bool intime = !stopAll;
    stopAll = true;
    goodThread.join();
    watchdog.join();

    // The proxy is idle again once the last connection has been given up.
    int fdsAfter = -1;
    for (int i = 0; i < 150 && (fdsAfter = server.openDescriptors()) != fdsBefore; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long rssAfter = server.residentKb();
    const int turnedAway = server.logCount("busy serving");
    const int badDrops = server.logCount("unknown request byte");
    const int stallDrops = server.logCount("for " + std::to_string(kIdleSeconds) + " s, closing");
    const int floodDrops = server.logCount("gone while answering");
    const int cutShort = server.logCount("cut short at the longest time a request may take");
    const int stopped = server.stop();
    const std::string log = server.program.log();
    const double stopMs = stopDuringALongRead();

    std::printf("fxproxy under load: %d connections in %.1f s, %.0f connections/s; "
                "%d misbehaving clients\n",
        connections.load(), badSeconds, connections.load() / badSeconds, made.load());
    std::printf("fxproxy turned away %d while busy, dropped %d for a byte that is no request, "
                "%d for sending nothing, %d gone before their answer (vanished or flooding)\n",
        turnedAway, badDrops, stallDrops, floodDrops);
    std::printf("good client: %d rounds served, %d connections turned away, %d exchanges, "
                "%d wrong answers\n",
        good.sessions, good.refused, good.exchanges, good.wrong);
    std::printf("good client round trip, write request: median %.2f ms, p99 %.2f ms\n",
        percentile(good.writeMs, 0.5), percentile(good.writeMs, 0.99));
    std::printf("good client round trip, write + echo read back: median %.2f ms, p99 %.2f ms\n",
        percentile(good.exchangeMs, 0.5), percentile(good.exchangeMs, 0.99));
    std::printf("long reads (largest time-outs, silent line): %d of %d answered empty, %d cut short "
                "by the proxy at its idle time-out of %d s; answers came after %.0f ms at most "
                "(allowed: %d s)\n",
        longReadsAnswered.load(), kLongReaders, cutShort, kIdleSeconds, percentile(longReadMs, 1),
        kIdleSeconds + kSchedulingMarginSeconds);
    if (stopMs >= 0)
        std::printf("fxproxy ended %.0f ms after SIGTERM in the middle of a read that may last an hour "
                    "(goal: within %.0f ms)\n",
            stopMs, kStopGoalMs);
    std::printf("fxproxy descriptors %d -> %d, resident memory %ld kB -> %ld kB "
                "(tolerance %ld kB)\n",
        fdsBefore, fdsAfter, rssBefore, rssAfter, kRssToleranceKb);

    bool ok = true;
    auto fail = [&](const std::string& why) {
        std::printf("FAILED: %s\n", why.c_str());
        ok = false;
    };
    if (!intime)
        fail("the run did not finish within " + std::to_string(kRunLimitSeconds) + " s");
    if (good.wrong > 0)
        fail(std::to_string(good.wrong) + " wrong answers to the good client, first: " + good.firstWrong);
    if (good.sessions < 2 || good.exchanges == 0)
        fail("the good client was hardly ever served");
    if (fdsAfter != fdsBefore)
        fail("fxproxy's open descriptors changed");
    if (rssBefore <= 0 || rssAfter - rssBefore > kRssToleranceKb)
        fail("fxproxy's resident memory grew");
    if (stopped != 0)
        fail("fxproxy did not stop cleanly");
    if (longReadsAnswered != kLongReaders)
        fail("a long read was not answered with an empty read within the idle time-out and the margin");
    if (cutShort < kLongReaders)
        fail("the proxy did not end every long read at its idle time-out");
    if (stopMs < 0)
        fail("fxproxy in the middle of a long read did not end after SIGTERM");
    if (ok) {
        std::printf("fxproxy-load: ok\n");
        return 0;
    }
    // The proxy's own log goes with the program; keep a copy to look into.
    char logTemplate[] = "/tmp/fxproxy-load-log-XXXXXX";
    if (const int fd = ::mkstemp(logTemplate); fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, log.data(), log.size());
        ::close(fd);
        std::printf("fxproxy log: %s\n", logTemplate);
    }
    return 1;
}
