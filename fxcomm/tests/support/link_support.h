// Test helpers for the port and link layer, reusable by every fxcomm test:
// a pseudo-terminal peer standing in for a device, a scripted fake remote proxy,
// the fxproxy program started by process id, and scoped environment variables.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fxtest {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const std::string& text);

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// A pseudo-terminal in raw mode: the library opens the device end (path()), the test
// plays the device on the controller end.
class PtyPeer {
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& path() const { return path_; }
    int fd() const { return master_; }
    // Points port n (0..15) at this pty for the life of the returned object.
    ScopedEnv mapAsPort(int port) const;

    void send(const Bytes& data);
    // Reads what the library wrote until `count` bytes came or `waitMs` passed.
    Bytes receive(std::size_t count, int waitMs = 2000);
    // Keeps sending a byte every `periodMs` on a thread until stopChatter().
    void startChatter(int periodMs);
    void stopChatter();
    // Closes the controller end: the line hangs up.
    void hangUp();

private:
    int master_ = -1;
    int slave_ = -1; // kept open so the line never hangs up between library opens
    std::string path_;
    std::thread chatter_;
    std::atomic<bool> chattering_{false};
};

// The listening and serving of the scripted test servers: a TCP server on 127.0.0.1
// that hands each connection it accepts, one at a time, to `serve` on a thread of its
// own and closes it afterwards. The destructor wakes a connection being served (it
// reads as ended) and waits for the thread.
class LoopbackServer {
public:
    using Serve = std::function<void(int fd)>;
    // `what` names the server in the exception thrown when it cannot listen.
    LoopbackServer(const char* what, Serve serve);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    int connections() const { return accepted_.load(); }

private:
    void run();

    Serve serve_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::mutex mutex_;
    int activeFd_ = -1; // under mutex_
    std::thread thread_;
};

// A fake remote proxy on 127.0.0.1: a script runs for each connection it accepts,
// on a thread of its own. The script talks through the Connection.
class FakeProxy {
public:
    class Connection {
    public:
        Connection(int fd, FakeProxy* owner) : fd_(fd), owner_(owner) {}
        // Receives one complete request; empty when the client closed or after waitMs.
        Bytes request(int waitMs = 3000);
        void send(const Bytes& data);
        // Closes the connection from the proxy's side.
        void close();
        int fd() const { return fd_; }

    private:
        int fd_;
        FakeProxy* owner_;
        Bytes pending_;
    };
    using Script = std::function<void(Connection&)>;

    explicit FakeProxy(Script script);

    int port() const { return server_.port(); }
    int connections() const { return server_.connections(); }
    // Every request the scripts received, in order.
    std::vector<Bytes> requests() const;

private:
    void record(const Bytes& request);

    Script script_;
    mutable std::mutex mutex_;
    std::vector<Bytes> requests_;
    LoopbackServer server_; // last: its thread ends before the members above go
};

// A program from VESTREL_BIN_DIR started by process id and waited on until its first
// line on standard output starts with readyPrefix; its standard error goes to a log.
class Program {
public:
    Program(const std::string& name, const std::vector<std::string>& args, const std::string& readyPrefix);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool ready() const { return ready_; }
    // The rest of the ready line after the prefix ("/dev/pts/5", "40123").
    const std::string& readyValue() const { return value_; }
    int pid() const { return pid_; }
    // Ends the program (SIGTERM, then waits); returns its exit status or -1. With a grace
    // period, a program still running after graceMs is killed and the result is -1.
    int stop(int graceMs = -1);
    // What the program wrote to its standard error so far.
    std::string log() const;

private:
    int pid_ = -1;
    bool ready_ = false;
    std::string value_;
    std::string logPath_;
};

// fxproxy on an ephemeral loopback port.
class FxproxyProcess {
public:
    explicit FxproxyProcess(const std::vector<std::string>& extraArgs = {});
    bool ready() const { return program_.ready() && port() > 0; }
    int port() const { return std::atoi(program_.readyValue().c_str()); }
    int pid() const { return program_.pid(); }
    int stop(int graceMs = -1) { return program_.stop(graceMs); }
    std::string log() const { return program_.log(); }

private:
    Program program_;
};

// Resets the library: every slot closed and back in serial mode, slot 0 active,
// debug reporting off, the default message handler.
void resetLink();

// Collects the library's messages while alive.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    std::vector<std::string> texts() const;
    bool contains(const std::string& text) const;
};

} // namespace fxtest
