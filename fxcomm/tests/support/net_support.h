// Test helpers for network serial lines: a scripted server on loopback that plays a
// network serial server byte by byte, and ser2net started on a free port with a
// configuration of its own.
#pragma once

#include "link_support.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fxtest {

// A TCP server on 127.0.0.1 that runs a script for each connection it accepts, one at a
// time, on a thread of its own. The script sees raw bytes: Telnet is its to speak.
class ScriptedServer {
public:
    class Connection {
    public:
        explicit Connection(int fd) : fd_(fd) {}
        // Bytes received within waitMs, returned as soon as at least `atLeast` came
        // (0: whatever came within waitMs). Empty once the client closed.
        Bytes receive(std::size_t atLeast, int waitMs = 2000);
        // Receives until `pattern` has come (true) or waitMs passed or the client closed.
        bool receiveUntil(const Bytes& pattern, int waitMs = 2000);
        // Everything received so far, in order.
        const Bytes& received() const { return all_; }
        bool send(const Bytes& data);
        void close();
        int fd() const { return fd_; }

    private:
        int fd_;
        Bytes all_;
    };
    using Script = std::function<void(Connection&)>;

    explicit ScriptedServer(Script script);

    int port() const { return server_.port(); }
    int connections() const { return server_.connections(); }
    // What each finished connection had received, in order.
    std::vector<Bytes> transcripts() const;

private:
    Script script_;
    mutable std::mutex mutex_;
    std::vector<Bytes> transcripts_;
    LoopbackServer server_; // last: its thread ends before the members above go
};

// A free TCP port on 127.0.0.1 (bound, read back and released).
int freeTcpPort();

// Whether a connection to 127.0.0.1:port is accepted within waitMs.
bool waitForListener(int port, int waitMs);

// ser2net serving `device` with a telnet(rfc2217) accepter on a free loopback port, from
// a configuration in a temporary folder; stopped (and the folder removed) by the
// destructor, also when the test failed. ready() false when ser2net is not installed or
// did not start. `options` are lines of the connection's options ("chardelay: false").
class Ser2net {
public:
    explicit Ser2net(const std::string& device, const std::vector<std::string>& options = {},
        const std::string& accepter = "telnet(rfc2217)");
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;
    bool ready() const { return ready_; }
    int port() const { return port_; }
    std::string log() const;
    // rfc2217://127.0.0.1:<port>
    std::string url() const;

private:
    int pid_ = -1;
    int port_ = 0;
    bool ready_ = false;
    std::string dir_;
};

// The first of the given paths that exists as an executable file, else "".
std::string findExecutable(const std::vector<std::string>& paths);

} // namespace fxtest
