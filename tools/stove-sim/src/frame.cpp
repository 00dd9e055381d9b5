/*
 * Builds and parses the checksummed frames of the bootloader protocol. Received bytes pile up in
 * the reader's buffer through push(); next() looks for the 0x55 0xAA mark, checks the header sum
 * and any data sum, then hands out one frame and erases what it used or skipped. Callers repeat
 * next() until it returns nothing, since one push can complete several frames.
 */
#include "frame.h"

namespace stovesim {

std::uint8_t checksum(const std::uint8_t *p, size_t n)
{
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += p[i];
    // Only the low eight bits of the sum are kept: 0xFF + 0x02 gives 0x01.
    return static_cast<std::uint8_t>(sum);
}

bool carriesData(std::uint8_t command)
{
    return command == cmd::WriteMemory || command == cmd::WriteFlash || command == cmd::EraseSector
           || command == cmd::RegisterFile;
}

Bytes encodeFrame(std::uint8_t address, std::uint8_t command, std::uint8_t length, std::uint32_t argument,
    const Bytes *data)
{
    Bytes f{0x55, 0xAA, 0x00, address, command, length, static_cast<std::uint8_t>(argument >> 24),
        static_cast<std::uint8_t>(argument >> 16), static_cast<std::uint8_t>(argument >> 8),
        static_cast<std::uint8_t>(argument)};
    // Covers the ten bytes already in f, so it has to be added before the data block.
    f.push_back(checksum(f.data(), f.size()));
    if (data) {
        f.insert(f.end(), data->begin(), data->end());
        f.push_back(checksum(data->data(), data->size()));
    }
    return f;
}

void FrameReader::push(const std::uint8_t *p, size_t n) { buf_.insert(buf_.end(), p, p + n); }

std::optional<Frame> FrameReader::next(Bytes &dropped)
{
    dropped.clear();
    size_t skip = 0;
    std::optional<Frame> found;
    size_t used = 0;
    while (true) {
        // Find the next 0x55 0xAA.
        while (skip < buf_.size()
               && !(buf_[skip] == 0x55 && (skip + 1 == buf_.size() || buf_[skip + 1] == 0xAA)))
            ++skip;
        // A lone 0x55 at the very end also stops the search, as its partner may still be on the
        // way.
        if (buf_.size() - skip < 11)
            break; // wait for the rest of the header
        const std::uint8_t *h = buf_.data() + skip;
        if (checksum(h, 10) != h[10]) {
            // Skips one byte, not eleven: the real mark may lie inside the bytes just tested as a
            // header.
            ++skip;
            continue;
        }
        Frame f;
        f.address = h[3];
        f.command = h[4];
        f.length = h[5];
        f.argument = (std::uint32_t(h[6]) << 24) | (std::uint32_t(h[7]) << 16) | (std::uint32_t(h[8]) << 8)
                     | h[9];
        size_t total = 11;
        if (carriesData(f.command)) {
            // A length of 4 makes 11 + 4 + 1 = 16 bytes; a length of 0 still has its checksum byte
            // and makes 12.
            total += f.length + 1u;
            if (buf_.size() - skip < total)
                break; // wait for the data block
            const std::uint8_t *d = h + 11;
            if (checksum(d, f.length) != d[f.length]) {
                // A damaged data block: the whole frame is lost, the sender will repeat it.
                skip += total;
                continue;
            }
            f.data.assign(d, d + f.length);
        }
        found = std::move(f);
        used = total;
        break;
    }
    const size_t dropCount = std::min(skip, buf_.size());
    dropped.assign(buf_.begin(), buf_.begin() + static_cast<long>(dropCount));
    if (found) {
        lastRaw_.assign(buf_.begin() + static_cast<long>(skip),
            buf_.begin() + static_cast<long>(skip + used));
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<long>(skip + used));
    } else {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<long>(dropCount));
    }
    return found;
}

} // namespace stovesim
