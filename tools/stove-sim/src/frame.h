// Frames of the binary controller protocol as the board's bootloader sees them:
// 0x55 0xAA, two bytes, controller address, command, length, 32-bit big-endian argument,
// header checksum (sum of the ten bytes before it), then for commands that carry data
// the data block and its checksum.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stovesim {

using Bytes = std::vector<std::uint8_t>;

namespace cmd {
constexpr std::uint8_t ReadMemory = 0, WriteMemory = 1, WriteFlash = 4, EraseSector = 5, Version = 9,
                       FunctionAddress = 10, StoreFile = 11, RegisterFile = 13, AnnounceRead = 20,
                       AnnounceWrite = 21;
}

struct Frame {
    std::uint8_t address = 0;
    std::uint8_t command = 0;
    std::uint8_t length = 0; // byte 5
    std::uint32_t argument = 0; // bytes 6-9
    Bytes data; // the data block, when the command carries one
};

std::uint8_t checksum(const std::uint8_t *p, size_t n);
// Whether requests with this command code carry a data block of `length` bytes.
bool carriesData(std::uint8_t command);
// Header (and, when `data` is given, data block and checksum) as sent on the line.
Bytes encodeFrame(std::uint8_t address, std::uint8_t command, std::uint8_t length, std::uint32_t argument,
    const Bytes *data = nullptr);

// Collects received bytes and cuts whole request frames out of them. Bytes that cannot
// start a valid frame are dropped (and reported), so a stray byte never blocks the line.
class FrameReader {
public:
    void push(const std::uint8_t *p, size_t n);
    // The next whole frame, if one has arrived. `dropped` receives the bytes skipped
    // before it (garbage, or a frame whose checksum was wrong).
    std::optional<Frame> next(Bytes &dropped);
    // The bytes of the last frame returned by next(), as received.
    const Bytes &lastRaw() const { return lastRaw_; }
    size_t pending() const { return buf_.size(); }
    void clear() { buf_.clear(); }

private:
    Bytes buf_;
    Bytes lastRaw_;
};

} // namespace stovesim
