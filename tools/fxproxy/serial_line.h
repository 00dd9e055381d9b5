// The serial side of a line fxproxy serves over RFC 2217: a device opened exclusively in
// raw mode whose every setting a client may change, read back after each change so the
// client is told the value really in force.
#pragma once

#include "rfc2217.h"

#include <cstdint>
#include <functional>
#include <string>

namespace fxproxy {

class SerialLine {
public:
    SerialLine() = default;
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Opens the device exclusively, raw, 9600 8N1 without flow control. false when it is
    // missing, busy or no terminal.
    bool open(const std::string& path);
    void close();
    int fd() const { return fd_; }

    // Applies one SET-* request of a client (value 0 only asks) and returns the value in
    // force afterwards, as the acknowledgement carries it.
    std::uint32_t apply(fxcomm::rfc2217::Code code, std::uint32_t value);
    // PURGE-DATA: 1 receive buffer, 2 transmit buffer, 3 both.
    void purge(std::uint32_t which);
    // NOTIFY-MODEMSTATE bits of the line's modem inputs; false on a line without them
    // (a pseudo-terminal).
    bool modemState(std::uint8_t* state) const;
    // NOTIFY-LINESTATE bits of the line errors counted since the last call (overrun,
    // parity, framing, break); false on a line that counts none (a pseudo-terminal).
    bool lineErrors(std::uint8_t* bits);

    // Writes every byte; false when the device takes nothing for waitMs or goOn() says
    // no (asked every 200 ms while the device takes nothing).
    bool write(const std::uint8_t* data, std::size_t size, int waitMs, const std::function<bool()>& goOn);
    // Reads what has arrived, without waiting: the count, 0 when nothing, -1 when the
    // line failed or hung up.
    long readAvailable(std::uint8_t* buffer, std::size_t size);

private:
    std::uint32_t baud() const;
    int fd_ = -1;
    // Lines a pseudo-terminal lacks are kept as the client last set them.
    std::uint8_t dtr_ = 8, rts_ = 11, breakState_ = 6;
    int overruns_ = 0, parityErrors_ = 0, framingErrors_ = 0, breaks_ = 0; // as last counted
};

} // namespace fxproxy
