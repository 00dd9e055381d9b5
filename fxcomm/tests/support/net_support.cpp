/*
 * Provides the network side of the tests: a scripted TCP server that keeps what each client sent,
 * helpers for loopback ports, and a real ser2net process in front of a serial device. The server's
 * script runs on the server thread, and its bytes become a transcript once it returns. Ser2net
 * picks a free port, writes a configuration into a temporary directory, spawns the program and
 * probes the port until it accepts a connection. Its destructor ends the process before it removes
 * the directory.
 */
#include "net_support.h"

#include "proxy_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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

sockaddr_in loopback(int port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(std::uint16_t(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
}

} // namespace

// ---- ScriptedServer -------------------------------------------------------------------

Bytes ScriptedServer::Connection::receive(std::size_t atLeast, int waitMs)
{
    Bytes out;
    const std::int64_t end = nowMs() + waitMs;
    while (fd_ >= 0) {
        // With atLeast 0 this test never ends the loop, so everything is collected until the
        // deadline or the end of the connection. Otherwise the result may be longer than asked, as
        // each read takes whatever is there.
        if (atLeast > 0 && out.size() >= atLeast)
            break;
        const std::int64_t left = end - nowMs();
        if (left <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        std::uint8_t buf[65536];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
        // all_ keeps the bytes of every receive on this connection; receiveUntil() searches it and
        // the transcript is made from it.
        all_.insert(all_.end(), buf, buf + n);
    }
    return out;
}

bool ScriptedServer::Connection::receiveUntil(const Bytes& pattern, int waitMs)
{
    const std::int64_t end = nowMs() + waitMs;
    // Only bytes that arrive during this call count, not a match received earlier. The search
    // restarts from here each time, so a pattern split over two reads is still found.
    const std::size_t from = all_.size();
    for (;;) {
        if (std::search(all_.begin() + long(from), all_.end(), pattern.begin(), pattern.end()) != all_.end())
            return true;
        const std::int64_t left = end - nowMs();
        if (left <= 0 || fd_ < 0)
            return false;
        const std::size_t before = all_.size();
        receive(1, int(left));
        // receive() returning empty-handed before the deadline means that the connection has
        // ended.
        if (all_.size() == before && nowMs() < end)
            return false; // closed
    }
}

bool ScriptedServer::Connection::send(const Bytes& data)
{
    return fd_ >= 0 && fxcomm::sendAll(fd_, data.data(), data.size());
}

void ScriptedServer::Connection::close()
{
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
    fd_ = -1;
}

ScriptedServer::ScriptedServer(Script script)
    : script_(std::move(script)), server_("scripted server", [this](int fd) {
          Connection conn(fd);
          script_(conn);
          // Stored only after the script returns, so transcripts() doesn't show a connection still
          // being served. The lock is needed because the test reads the list from another thread.
          std::lock_guard<std::mutex> lock(mutex_);
          transcripts_.push_back(conn.received());
      })
{
}

std::vector<Bytes> ScriptedServer::transcripts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return transcripts_;
}

// ---- Ports ------------------------------------------------------------------------------

int freeTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding to port 0 makes the system choose a free port. It is released again before the
    // return, so nothing reserves it for the caller; 0 means that the bind failed.
    sockaddr_in sa = loopback(0);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        socklen_t len = sizeof sa;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    ::close(fd);
    return port;
}

bool waitForListener(int port, int waitMs)
{
    const std::int64_t end = nowMs() + waitMs;
    while (nowMs() < end) {
        // Every try uses a new socket, because the state of one whose connect failed is not
        // specified. A successful probe is a real connection, which the server sees open and close
        // at once.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa = loopback(port);
        const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        ::close(fd);
        if (up)
            return true;
        ::poll(nullptr, 0, 20);
    }
    return false;
}

// The first match wins, so the order of the paths is the order of preference; the result is empty
// when none can be executed.
std::string findExecutable(const std::vector<std::string>& paths)
{
    for (const std::string& p : paths)
        if (::access(p.c_str(), X_OK) == 0)
            return p;
    return {};
}

// ---- ser2net ------------------------------------------------------------------------------

Ser2net::Ser2net(const std::string& device, const std::vector<std::string>& options,
    const std::string& accepter)
{
    const std::string program = findExecutable({"/usr/sbin/ser2net", "/usr/bin/ser2net"});
    char dirTemplate[] = "/tmp/fxcomm-ser2net-XXXXXX";
    // Without the program or a directory the object just stays not ready, and the test can ask for
    // that.
    if (program.empty() || !::mkdtemp(dirTemplate))
        return;
    dir_ = dirTemplate;
    // A port found free may be taken by somebody else before ser2net binds it: try again.
    for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
        port_ = freeTcpPort();
        const std::string config = dir_ + "/ser2net.yaml";
        {
            // The inner block closes the stream, which puts the whole file on disk before ser2net
            // is started. A further attempt overwrites it with the new port.
            std::ofstream out(config);
            out << "connection: &stove\n"
                << "  accepter: " << accepter << ",tcp,127.0.0.1," << port_ << "\n"
                << "  connector: serialdev," << device << ",9600n81,local\n"
                << "  options:\n"
                // A client arriving while ser2net still closes the one before (the
                // readiness probe) takes over instead of being turned away.
                << "    kickolduser: true\n";
            // The indentation is part of the YAML: it makes each entry a sibling of kickolduser
            // under options.
            for (const std::string& option : options)
                out << "    " << option << "\n";
        }
        const std::string logPath = dir_ + "/ser2net.log";
        const std::string pidPath = dir_ + "/ser2net.pid";
        // With -n ser2net stays in the foreground, so the spawned process id remains the one to
        // signal and wait for.
        std::vector<std::string> args{program, "-n", "-u", "-c", config, "-P", pidPath};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in order: standard output must be on the log before standard error is
        // made a copy of it. Appending keeps the output of earlier attempts.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(),
            O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0)
            pid_ = pid;
        posix_spawn_file_actions_destroy(&actions);
        // A failed spawn has nothing to do with the port, so it isn't tried again.
        if (pid_ <= 0)
            return;
        ready_ = waitForListener(port_, 5000);
        // The failed process is killed and reaped before the next attempt, and pid_ is reset so
        // that the destructor won't signal a process that is gone.
        if (!ready_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
}

Ser2net::~Ser2net()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // ser2net gets 3 seconds to end by itself, checked every 10 ms, before it is killed.
        const std::int64_t end = nowMs() + 3000;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (nowMs() >= end) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            ::poll(nullptr, 0, 10);
        }
    }
    if (!dir_.empty()) {
        // The error_code overload reports a failed removal instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

std::string Ser2net::log() const
{
    std::ifstream in(dir_ + "/ser2net.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The scheme is fixed, whatever accepter the constructor was given.
std::string Ser2net::url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

} // namespace fxtest
