// A serial line of a network serial server behind the transport interface: a port
// whose device is rfc2217://host[:port] (Telnet COM Port Control, default TCP port
// 2217) or socket://host:port (raw TCP, no Telnet byte ever sent).
#pragma once

#include "link_internal.h"
#include "rfc2217.h"

#include <optional>
#include <string>

namespace fxcomm {

struct NetDevice {
    enum Kind : std::uint8_t { Rfc2217, Raw } kind = Rfc2217;
    std::string host; // a name, an IPv4 address, or an IPv6 address without brackets
    int port = 0;
    bool operator==(const NetDevice&) const = default;
};

// Whether a device path names a network line at all (its scheme).
bool isNetDevice(const std::string& path);
// The parts of rfc2217://host[:port] or socket://host:port ([v6] in brackets);
// nullopt for a local path or a malformed address.
std::optional<NetDevice> parseNetDevice(const std::string& path);

// Longest wait, in ms, for the connection and for the server's answers to the line
// settings: FXCOMM_NET_WAIT_MS when set to 1..3600000, else 3000.
std::int64_t netWaitMs();

class NetSerial final : public Transport {
public:
    NetSerial() = default;
    ~NetSerial() override;
    NetSerial(const NetSerial&) = delete;
    NetSerial& operator=(const NetSerial&) = delete;

    // Connects to the device of `port` and, for rfc2217, has the server set the line.
    // 0; -2 speed not supported; -3 malformed address, no connection, or a server that
    // refuses the COM port option, never answers it, or closes.
    int open(int port, std::int32_t baud, const Timeouts& timeouts) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    bool write(const std::uint8_t* data, int count) override;
    bool read(std::uint8_t* buffer, int count, std::uint32_t* received) override;
    bool readWithin(std::uint8_t* buffer, int count, int timeoutCount, std::uint32_t* received) override;
    // Drops what came and was not read yet; rfc2217 also asks the server to purge the
    // receive buffer of its serial port (PURGE-DATA; a missing answer is accepted).
    void discardInput() override;
    void beginClear() override;
    bool setCtsFlowControl(bool on) override;
    // CTS as the server last reported it (NOTIFY-MODEMSTATE); false before any report.
    bool readCts(bool* asserted) override;
    bool gone() const override { return fd_ >= 0 && gone_; }

    // The line settings the server acknowledged (rfc2217), as in force now.
    const rfc2217::LineSettings& inForce() const { return session_.inForce(); }
    const rfc2217::ClientSession& session() const { return session_; }

private:
    bool telnet() const { return kind_ == NetDevice::Rfc2217; }
    // Waits up to waitUs (-1: no limit) for bytes and takes them in: data to the input
    // queue, Telnet events to the session. false when the connection failed, ended or
    // broke the protocol (the line is then gone).
    bool pump(std::int64_t waitUs);
    // Takes received bytes through the parser and answers the server.
    bool take(const std::uint8_t* bytes, std::size_t size);
    bool sendRaw(const telnet::Bytes& bytes);
    void fail(const char* why);
    // Waits, within waitMs, until done() holds; false when the line failed first.
    template <typename Done> bool waitFor(std::int64_t waitMs, Done done);

    int fd_ = -1;
    bool gone_ = false;
    NetDevice::Kind kind_ = NetDevice::Rfc2217;
    std::string name_;
    Timeouts timeouts_;
    telnet::Parser parser_;
    rfc2217::ClientSession session_;
    telnet::Bytes input_; // data received, not read yet, from inputPos_ on
    std::size_t inputPos_ = 0;
    // Bytes received while a send waited, parsed by the next pump.
    static constexpr std::size_t kMaxUnparsed = std::size_t(16) << 20;
    telnet::Bytes unparsed_;
};

} // namespace fxcomm
