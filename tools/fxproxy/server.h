// fxproxy's request handling, apart from sockets and serial devices: the bytes one
// client sends are joined into requests, however the network splits or joins them, and
// each complete request is answered through a port backend. Also the list of client
// addresses the proxy serves.
#pragma once

#include "link_internal.h"
#include "proxy_protocol.h"

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fxproxy {

// The serial side of a session. The real one opens the machine's serial ports; tests
// and the fuzz target put a stand-in here.
class PortBackend {
public:
    virtual ~PortBackend() = default;
    // True when port `port` (0..15) is open with these settings.
    virtual bool open(int port, std::int32_t baud, const fxcomm::Timeouts& timeouts) = 0;
    virtual void close() = 0;
    virtual bool write(const std::uint8_t* data, int count) = 0;
    // Reads what arrives under the open request's time-outs, at most `max` bytes.
    virtual bool read(std::uint8_t* data, std::uint32_t max, std::uint32_t* got,
        const fxcomm::Timeouts& timeouts) = 0;
};

// One client's session: its port (at most one open at a time) and its requests.
class RequestServer {
public:
    using Log = std::function<void(const std::string&)>;
    RequestServer(PortBackend& backend, Log log);
    ~RequestServer(); // closes the client's port
    RequestServer(const RequestServer&) = delete;
    RequestServer& operator=(const RequestServer&) = delete;

    // Takes the next bytes received and appends the answer to every request they
    // complete to `answers`. False when the bytes cannot be a request (an unknown
    // request byte, a write count above the limit): the connection is to end once the
    // answers already made have been sent; later bytes are not looked at.
    bool receive(const std::uint8_t* data, std::size_t len, std::vector<std::uint8_t>& answers);

    // True while part of a request has arrived and the rest has not.
    bool midRequest() const { return !pending_.empty(); }
    // The port open for the client, -1 when none.
    int openPort() const { return port_; }

private:
    std::vector<std::uint8_t> answer(const std::uint8_t* rq);
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    PortBackend& backend_;
    Log log_;
    std::vector<std::uint8_t> pending_;
    bool refused_ = false;
    int port_ = -1;
    fxcomm::Timeouts timeouts_;
    std::vector<std::uint8_t> data_; // one read answer's data
};

// A client address range: an IPv4 address and the number of leading bits that must
// match (32 for one address).
struct AddressRange {
    std::uint32_t address = 0; // host order
    int bits = 32;
};

// "ADDR" or "ADDR/BITS" (BITS 0..32); nothing for anything else.
std::optional<AddressRange> parseAddressRange(const std::string& text);
// Ranges separated by commas or blanks, as one --allow value or one setting of the
// service holds them; none for an empty text; nothing when one of them is no range.
std::optional<std::vector<AddressRange>> parseAddressList(const std::string& text);
// True when `address` (host order) lies in one of the ranges.
bool addressAllowed(const std::vector<AddressRange>& ranges, std::uint32_t address);
// The loopback network, 127.0.0.0/8.
std::vector<AddressRange> loopbackOnly();
// The clients served: this machine's own (loopback) always, and the ranges allowed
// besides.
std::vector<AddressRange> servedRanges(const std::vector<AddressRange>& allowed);
// A client's address as the log names it: "ADDR:PORT".
std::string peerText(const sockaddr_in& peer);

} // namespace fxproxy
