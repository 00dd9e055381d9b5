// fxproxy's RFC 2217 lines: each serial line given with --rfc2217 PORT=DEVICE has a TCP
// port of its own on which one Telnet COM Port Control client at a time controls and
// uses the line (ser2net's and pyserial's clients, and the link library's own).
#pragma once

#include "server.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fxproxy {

struct LineSpec {
    int tcpPort = 0; // 1..65535, or 0 for a free one
    std::string device; // a device path, or COM1..COM16 as the port table maps it
    bool operator==(const LineSpec&) const = default;
};

// "PORT=DEVICE" items separated by commas or blanks, as one --rfc2217 value or one
// setting of the service holds them; none for an empty text; nothing when one item is
// malformed.
std::optional<std::vector<LineSpec>> parseLineList(const std::string& text);
// The device of a line: COM<n> (1..16, any case) through the link library's port table
// (FXCOMM_COM<n>, else the fixed table), anything else as given.
std::string linePath(const std::string& device);

struct LineOptions {
    std::string listenAddress = "127.0.0.1";
    long idleSeconds = 60;
    std::vector<AddressRange> served;
};

class LineServer {
public:
    using Log = std::function<void(const std::string&)>;
    using Stopping = std::function<bool()>;
    LineServer(LineSpec spec, LineOptions options, Log log, Stopping stopping);
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    // Binds and listens; false (and logged) when the port cannot be had.
    bool listen();
    int port() const { return port_; }
    // Serves clients, one at a time, until stopping() holds (checked every 200 ms).
    void run();

private:
    void serve(int fd, const std::string& who);
    void turnAway(const std::string& busyWith);
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    LineSpec spec_;
    std::string path_;
    LineOptions options_;
    Log log_;
    Stopping stopping_;
    int listener_ = -1;
    int port_ = 0;
};

} // namespace fxproxy
