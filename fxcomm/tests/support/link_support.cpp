/*
 * Plays the far side of the library's connections for the tests, and cleans up the library's state
 * between them. A pseudo-terminal peer stands in for a serial device, and a loopback TCP server
 * runs a test's script for each connection on its own thread. Real programs are spawned, watched
 * for a ready line on standard output and later stopped by process id. Waits with a time limit
 * work from a steady-clock deadline, so interrupted or partial reads don't extend them. What the
 * server thread and the message handler collect is kept under a mutex and handed out as copies.
 */
#include "link_support.h"

#include "fxcomm.h"
#include "proxy_client.h"
#include "proxy_protocol.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace fxtest {
namespace {

std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The handler's signature has no room for an object pointer, so captured texts live here, shared
// by every MessageCapture.
std::mutex messagesMutex;
std::vector<std::string> messages;

void captureHandler(const char*, const char* text)
{
    std::lock_guard<std::mutex> lock(messagesMutex);
    messages.emplace_back(text);
}

} // namespace

Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name))
{
    // The old value is copied before setenv(), which may invalidate the pointer getenv() returned.
    // had_ keeps "was set but empty" apart from "was not set", so that the destructor knows
    // whether to restore or unset.
    if (const char* old = std::getenv(name_.c_str())) {
        had_ = true;
        old_ = old;
    }
    ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

// ---- PtyPeer ----------------------------------------------------------------------

PtyPeer::PtyPeer()
{
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    path_ = name;
    // Without raw mode the terminal layer would echo bytes, translate line ends and hold input
    // back until a newline, which would spoil binary frames.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtyPeer::~PtyPeer()
{
    hangUp();
    ::close(slave_);
}

ScopedEnv PtyPeer::mapAsPort(int port) const
{
    // Slots count from 0 but the variables from 1: port 0 sets FXCOMM_COM1.
    return ScopedEnv("FXCOMM_COM" + std::to_string(port + 1), path_);
}

void PtyPeer::send(const Bytes& data)
{
    // A write may take only part of the data, so the loop carries on from what was accepted. After
    // hangUp() the descriptor is -1, the write fails and the rest is dropped.
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(master_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
}

Bytes PtyPeer::receive(std::size_t count, int waitMs)
{
    Bytes out;
    const std::int64_t end = nowMs() + waitMs;
    while (out.size() < count) {
        const std::int64_t left = end - nowMs();
        if (left <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        std::uint8_t buf[4096];
        // Never reads past count: with 3 of 5 bytes in hand it asks for at most 2, and anything
        // further stays in the terminal for the next receive().
        ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

void PtyPeer::startChatter(int periodMs)
{
    // A running thread must be joined first, since assigning to a joinable std::thread ends the
    // program.
    stopChatter();
    chattering_ = true;
    chatter_ = std::thread([this, periodMs] {
        const std::uint8_t b = 'x';
        while (chattering_) {
            ssize_t ignored = ::write(master_, &b, 1);
            (void)ignored;
            std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
        }
    });
}

void PtyPeer::hangUp()
{
    // The chatter thread writes to master_, so it has to be gone before the descriptor is closed.
    stopChatter();
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

void PtyPeer::stopChatter()
{
    // The flag is cleared before the join, which then waits for at most about one chatter period
    // while the thread finishes its sleep.
    chattering_ = false;
    if (chatter_.joinable())
        chatter_.join();
}

// ---- FakeProxy --------------------------------------------------------------------

Bytes FakeProxy::Connection::request(int waitMs)
{
    const std::int64_t end = nowMs() + waitMs;
    for (;;) {
        // A negative length means the bytes are no request, 0 that more are needed to tell, and a
        // positive value is the size of the whole request. Buffered bytes are examined before the
        // deadline, so a request already received is returned even when waitMs is 0.
        long need = fxcomm::proxy::expectedRequestLength(pending_.data(), pending_.size());
        if (need < 0) { // not a request: hand over what came
            Bytes all;
            all.swap(pending_);
            if (owner_)
                owner_->record(all);
            return all;
        }
        if (need > 0 && pending_.size() >= std::size_t(need)) {
            // Only the request's own bytes are taken: with 30 pending and a need of 12, the other
            // 18 stay for the next call.
            Bytes req(pending_.begin(), pending_.begin() + need);
            pending_.erase(pending_.begin(), pending_.begin() + need);
            if (owner_)
                owner_->record(req);
            return req;
        }
        const std::int64_t left = end - nowMs();
        if (left <= 0 || fd_ < 0)
            return {};
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        std::uint8_t buf[32768];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0)
            return {};
        pending_.insert(pending_.end(), buf, buf + n);
    }
}

void FakeProxy::Connection::send(const Bytes& data) { fxcomm::sendAll(fd_, data.data(), data.size()); }

void FakeProxy::Connection::close()
{
    // The descriptor itself is closed by the proxy once the script returns.
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
    // From here on request() can still hand out buffered bytes but no longer waits for new ones.
    fd_ = -1;
}

LoopbackServer::LoopbackServer(const char* what, Serve serve) : serve_(std::move(serve))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, so the system picks a free one; getsockname() below finds out which.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listener_, 4) != 0) {
        ::close(listener_);
        // The destructor doesn't run for an object whose constructor throws, which is why the
        // listener is closed here first.
        throw std::runtime_error(std::string(what) + " cannot listen");
    }
    socklen_t len = sizeof sa;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer()
{
    stop_ = true;
    {
        // The lock keeps run() from closing the descriptor meanwhile, when its number could
        // already belong to something else. Shutting down, rather than closing, wakes a script
        // blocked in a receive and leaves the close to run().
        std::lock_guard<std::mutex> lock(mutex_);
        if (activeFd_ >= 0)
            ::shutdown(activeFd_, SHUT_RDWR);
    }
    thread_.join();
    ::close(listener_);
}

void LoopbackServer::run()
{
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // The short poll lets the loop notice stop_ within about 20 ms when nobody connects.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++accepted_;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            activeFd_ = fd;
        }
        // The destructor sets stop_ before it looks at activeFd_, and this thread stores activeFd_
        // before it looks at stop_. Whichever comes first, a late connection is either shut down
        // or not served at all.
        if (!stop_)
            serve_(fd);
        std::lock_guard<std::mutex> lock(mutex_);
        activeFd_ = -1;
        ::close(fd);
    }
}

FakeProxy::FakeProxy(Script script)
    : script_(std::move(script)), server_("fake proxy", [this](int fd) {
          // Each connection gets its own buffer, so leftover bytes of one client can't reach the
          // next one's script.
          Connection conn(fd, this);
          script_(conn);
      })
{
}

void FakeProxy::record(const Bytes& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
}

std::vector<Bytes> FakeProxy::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// ---- Programs -----------------------------------------------------------------------

Program::Program(const std::string& name, const std::vector<std::string>& extraArgs,
    const std::string& readyPrefix)
{
    const char* binDir = std::getenv("VESTREL_BIN_DIR");
    const std::string program = std::string(binDir ? binDir : ".") + "/" + name;
    char logTemplate[] = "/tmp/fxcomm-test-log-XXXXXX";
    int logFd = ::mkstemp(logTemplate);
    logPath_ = logTemplate;
    int out[2];
    if (logFd < 0 || ::pipe2(out, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> args{program};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // These pointers refer to the strings in args, which must stay unchanged until the spawn is
    // done.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, logFd, STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0)
        pid_ = pid;
    // The parent's write end is closed right after this. If it stayed open, a program that exits
    // early would never show up as end of file in the loop below.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(logFd);
    // Ready when the first line arrives.
    std::string line;
    const std::int64_t end = nowMs() + 10000;
    while (pid_ > 0 && nowMs() < end && line.find('\n') == std::string::npos) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[256];
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, std::size_t(n));
    }
    ::close(out[0]);
    // The prefix has to stand at the very start and the line must be complete. For "LISTENING
    // 40123" with the prefix "LISTENING " the newline is at 15 and the prefix is 10 long, so the
    // value is the 5 characters "40123".
    if (line.rfind(readyPrefix, 0) == 0 && line.find('\n') != std::string::npos) {
        ready_ = true;
        value_ = line.substr(readyPrefix.size(), line.find('\n') - readyPrefix.size());
    }
}

Program::~Program()
{
    stop();
    if (!logPath_.empty())
        ::unlink(logPath_.c_str());
}

int Program::stop(int graceMs)
{
    // pid_ is reset once the program has been reaped, so the destructor's call after an explicit
    // stop() does nothing.
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    bool killed = false;
    if (graceMs >= 0) {
        const std::int64_t end = nowMs() + graceMs;
        while (::waitpid(pid_, &status, WNOHANG) == 0 && !killed) {
            if (nowMs() >= end) {
                ::kill(pid_, SIGKILL);
                killed = true;
            }
            ::poll(nullptr, 0, 5);
        }
    }
    // If the loop's last check already reaped the killed program, this call just fails and leaves
    // status as it is.
    if (killed || graceMs < 0)
        ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A program that dies from the signal instead of exiting by itself also gives -1.
    return !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Program::log() const
{
    std::ifstream in(logPath_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

FxproxyProcess::FxproxyProcess(const std::vector<std::string>& extraArgs)
    : program_(
        "fxproxy",
        [&] {
    // Port 0 asks for an ephemeral port; the real number comes back in the ready line.
    std::vector<std::string> a{"--listen", "127.0.0.1", "--port", "0"};
    a.insert(a.end(), extraArgs.begin(), extraArgs.end());
    return a;
        }(),
        "LISTENING ")
{
}

// ---- Library state ----------------------------------------------------------------

void resetLink()
{
    for (int port = 0; port < 16; ++port) {
        // CloseComm() and SetRemoteIP() take no port and act on the active slot, so each slot is
        // selected first. The slot is closed both before and after SetRemoteIP() puts it back in
        // serial mode.
        SetActiveComm(port);
        CloseComm();
        SetRemoteIP(255, 255, 255, 255);
        CloseComm();
        SetCommDevice(port, nullptr);
    }
    // The loop leaves slot 15 active.
    SetActiveComm(0);
    DoDebug(0);
    SetMessageHandler(nullptr);
}

MessageCapture::MessageCapture()
{
    std::lock_guard<std::mutex> lock(messagesMutex);
    // Old texts go before the handler is installed; clearing afterwards could lose a message that
    // had just arrived.
    messages.clear();
    SetMessageHandler(captureHandler);
}

// The handler is global, so the end of one capture also stops any other that is still alive.
MessageCapture::~MessageCapture() { SetMessageHandler(nullptr); }

std::vector<std::string> MessageCapture::texts() const
{
    std::lock_guard<std::mutex> lock(messagesMutex);
    return messages;
}

// Compares whole messages: a text that is only part of a message does not match.
bool MessageCapture::contains(const std::string& text) const
{
    for (const auto& m : texts())
        if (m == text)
            return true;
    return false;
}

} // namespace fxtest
