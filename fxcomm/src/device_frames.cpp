/*
 * Builds and checks the frames of several serial devices: Modbus register access guarded by a CRC,
 * frames starting with '?', and messages to a CAN adapter closed by an XOR byte, with CANopen SDO
 * payloads to carry in them. Builders write into the caller's buffer and return the frame length.
 * Parsers locate or check a frame first and store results only once it has passed. The CRC tables
 * are the only shared data and stay constant after construction.
 */
#include "device_frames.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace fxcomm::dev {

namespace {

// The two 256-byte tables of the CRC, high and low byte, built once.
struct CrcTables {
    // Entry i is the CRC remainder of the single byte i, split in two: entry 1 is 0xC0C1, so hi[1]
    // is 0xC0 and lo[1] is 0xC1.
    std::array<uint8_t, 256> hi{}, lo{};
    CrcTables()
    {
        for (int i = 0; i < 256; ++i) {
            uint16_t crc = uint16_t(i);
            // One step per bit, lowest bit first, which is why the polynomial appears in its
            // reflected form 0xA001.
            for (int b = 0; b < 8; ++b)
                crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
            lo[std::size_t(i)] = uint8_t(crc & 0xFF);
            hi[std::size_t(i)] = uint8_t(crc >> 8);
        }
    }
};
// Filled during static initialisation, so crc16 should not be called from a static initialiser in
// another source file, which might run earlier.
const CrcTables tables;

void put16(uint8_t *at, uint16_t v)
{
    at[0] = uint8_t(v >> 8);
    at[1] = uint8_t(v);
}

int16_t get16(const uint8_t *at) { return int16_t(uint16_t(at[0] << 8 | at[1])); }

} // namespace

uint16_t crc16(const uint8_t *bytes, std::size_t n)
{
    uint8_t crcLo = 0xFF, crcHi = 0xFF;
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t index = crcLo ^ bytes[i];
        // Equivalent to crc = (crc >> 8) ^ table[index]. The old high byte is needed here, so
        // crcHi may only be replaced afterwards.
        crcLo = crcHi ^ tables.lo[index];
        crcHi = tables.hi[index];
    }
    return uint16_t(crcHi << 8 | crcLo);
}

std::size_t buildReadRegisters(uint8_t *out, uint8_t address, uint16_t first, uint16_t count)
{
    out[0] = address;
    out[1] = 0x03;
    put16(out + 2, first);
    put16(out + 4, count);
    const uint16_t crc = crc16(out, 6);
    // Modbus sends the CRC low byte first, unlike the register fields, which go high byte first.
    out[6] = uint8_t(crc);
    out[7] = uint8_t(crc >> 8);
    return 8;
}

// Returns 0 and writes nothing when count is out of range, so the caller must test the length
// before sending. Otherwise out needs 2 * count + 9 bytes: two registers make a 13-byte frame.
std::size_t buildWriteRegisters(uint8_t *out, uint8_t address, uint16_t first, uint16_t count,
    const int16_t *values)
{
    if (count == 0 || count > kModbusMaxWrite)
        return 0;
    out[0] = address;
    out[1] = 0x10;
    put16(out + 2, first);
    put16(out + 4, count);
    out[6] = uint8_t(2 * count);
    for (int i = 0; i < count; ++i)
        put16(out + 7 + 2 * i, uint16_t(values[i]));
    const std::size_t n = 7 + 2 * std::size_t(count);
    const uint16_t crc = crc16(out, n);
    out[n] = uint8_t(crc);
    out[n + 1] = uint8_t(crc >> 8);
    return n + 2;
}

namespace {

// The first position holding the address (any with 0) and the function whose `size`
// bytes are present with a matching CRC over the first size - 2 of them; -1 if none.
// Positions whose address or function differ are passed over; the first position that
// matches both decides.
long findModbus(const uint8_t *bytes, std::size_t n, uint8_t address, uint8_t function, std::size_t size)
{
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (!(addressMatches(bytes[i], address) && bytes[i + 1] == function))
            continue;
        // A match with too few bytes behind it ends the search, so a caller still receiving can
        // try again with more input.
        if (n - i < size)
            return -1;
        const uint16_t crc = crc16(bytes + i, size - 2);
        if (bytes[i + size - 2] != uint8_t(crc) || bytes[i + size - 1] != uint8_t(crc >> 8))
            return -1;
        return long(i);
    }
    return -1;
}

} // namespace

bool parseReadAnswer(const uint8_t *bytes, std::size_t n, uint8_t address, uint16_t count, int16_t *values)
{
    // Address, function, byte count and two CRC bytes surround the registers: for count = 2 that
    // is 9 bytes.
    const std::size_t size = 2 * std::size_t(count) + 5;
    if (count == 0 || n < size)
        return false;
    const long at = findModbus(bytes, n, address, 0x03, size);
    if (at < 0)
        return false;
    const uint8_t *answer = bytes + at;
    // The device's own byte count may be smaller than asked. Then only that many registers are
    // stored, and the rest of values keeps its previous contents although the result is true.
    const int stored = std::min<int>(answer[2] / 2, count);
    for (int i = 0; i < stored; ++i)
        values[i] = get16(answer + 3 + 2 * i);
    return true;
}

bool parseWriteAnswer(const uint8_t *bytes, std::size_t n, uint8_t address)
{
    // The answer has a fixed 8 bytes. Address, function and CRC decide; the register range it
    // repeats is not compared.
    return n > 7 && findModbus(bytes, n, address, 0x10, 8) >= 0;
}

uint8_t sum8(const uint8_t *bytes, std::size_t n)
{
    uint8_t s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s = uint8_t(s + bytes[i]);
    return s;
}

long findByte(const uint8_t *bytes, std::size_t n, uint8_t marker)
{
    const void *hit = std::memchr(bytes, marker, n);
    return hit ? long(static_cast<const uint8_t *>(hit) - bytes) : -1;
}

// The first '?' decides, with the address after it and then count big-endian words: count = 4
// needs 10 bytes. This frame has no checksum, so the marker, the address and the length are the
// only checks.
bool parseTxrFrequencies(const uint8_t *bytes, std::size_t n, uint8_t address, bool wildcard, int count,
    int16_t *values)
{
    const long at = findByte(bytes, n, '?');
    const std::size_t size = 2 + 2 * std::size_t(count);
    if (at < 0 || n - std::size_t(at) < size)
        return false;
    const uint8_t *answer = bytes + at;
    if (!addressMatches(answer[1], address, wildcard))
        return false;
    for (int i = 0; i < count; ++i)
        values[i] = get16(answer + 2 + 2 * i);
    return true;
}

bool parseTxr3Frequencies(const uint8_t *bytes, std::size_t n, uint8_t address, int16_t *values)
{
    const long at = findByte(bytes, n, '?');
    // Eight words fill bytes 4 to 19 and byte 20 is the sum of the 20 before it. Bytes 2 and 3
    // enter the sum but are not returned.
    if (at < 0 || n - std::size_t(at) < 21)
        return false;
    const uint8_t *answer = bytes + at;
    if (!addressMatches(answer[1], address) || sum8(answer, 20) != answer[20])
        return false;
    for (int i = 0; i < 8; ++i)
        values[i] = get16(answer + 4 + 2 * i);
    return true;
}

// With wildcard any second byte is accepted, and value receives the byte that actually came, not
// expect.
bool parseTxrLetter(const uint8_t *bytes, std::size_t n, uint8_t letter, uint8_t expect, bool wildcard,
    uint8_t *value)
{
    const long at = findByte(bytes, n, letter);
    if (at < 0 || n - std::size_t(at) < 2)
        return false;
    const uint8_t got = bytes[at + 1];
    if (!(got == expect || wildcard))
        return false;
    if (value)
        *value = got;
    return true;
}

// The sum includes the leading '?' and the address, so it is taken after both are in place. out
// needs n + 3 bytes.
std::size_t buildRdtx5(uint8_t *out, uint8_t address, const uint8_t *payload, std::size_t n)
{
    out[0] = '?';
    out[1] = address;
    std::memcpy(out + 2, payload, n);
    out[n + 2] = sum8(out, n + 2);
    return n + 3;
}

// shape describes the expected layout; a negative position in it means that check does not apply.
// Its other positions must lie below shape.length, the only bound tested before they are used as
// indexes.
bool parseRdtx5(const uint8_t *bytes, std::size_t n, const Rdtx5Answer &shape, uint8_t address,
    std::size_t *at)
{
    const long start = findByte(bytes, n, '?');
    if (start < 0 || n - std::size_t(start) < shape.length)
        return false;
    const uint8_t *answer = bytes + start;
    for (int where : shape.addressAt)
        if (where >= 0 && !addressMatches(answer[where], address))
            return false;
    if (shape.markerAt >= 0 && answer[shape.markerAt] != shape.marker)
        return false;
    if (sum8(answer, shape.length - 1) != answer[shape.length - 1])
        return false;
    if (at)
        *at = std::size_t(start);
    return true;
}

uint8_t xor8(const uint8_t *bytes, std::size_t n)
{
    uint8_t x = 0;
    for (std::size_t i = 0; i < n; ++i)
        x ^= bytes[i];
    return x;
}

// Left-aligns an 11-bit identifier across two bytes: 0x123 becomes 0x24 0x60. Higher bits of id
// are dropped.
void encodeId(uint16_t id, uint8_t *two)
{
    two[0] = uint8_t((id >> 3) & 0xFF);
    two[1] = uint8_t((id & 0x07) << 5);
}

// Reverses encodeId and ignores the low five bits of the second byte: 0x24 0x60 gives 0x120 | 3 =
// 0x123.
uint16_t decodeId(const uint8_t *two) { return uint16_t((two[0] << 3) | (two[1] >> 5)); }

// data may be null when length is 0. out needs 5 + length bytes, 13 for a full 8-byte message.
std::size_t buildSendMessage(uint8_t *out, uint16_t id, uint8_t length, const uint8_t *data)
{
    out[0] = 0x80;
    encodeId(id, out + 1);
    out[3] = length;
    if (length)
        std::memcpy(out + 4, data, length);
    out[4 + length] = xor8(out, 4 + std::size_t(length));
    return 5 + std::size_t(length);
}

std::size_t buildSimple(uint8_t *out, uint8_t command)
{
    out[0] = command;
    out[1] = command; // the XOR of the command alone
    return 2;
}

std::size_t buildSetConfiguration(uint8_t *out, const uint8_t conf[3])
{
    out[0] = 0x85;
    std::memcpy(out + 1, conf, 3);
    out[4] = xor8(out, 4);
    return 5;
}

std::size_t buildSetIdentifiers(uint8_t *out, uint8_t command, const uint16_t *ids, int count)
{
    out[0] = command;
    for (int i = 0; i < count; ++i)
        encodeId(ids[i], out + 1 + 2 * i);
    const std::size_t n = 1 + 2 * std::size_t(count);
    out[n] = xor8(out, n);
    return n + 1;
}

bool checkAcknowledgement(const uint8_t *bytes, std::size_t n, uint8_t command)
{
    // n must be the exact frame length, because the last byte is taken as the XOR; a stray byte
    // after the frame makes the check fail.
    return n >= 2 && bytes[0] == command && bytes[n - 1] == xor8(bytes, n - 1);
}

bool parseMessage(const uint8_t *bytes, std::size_t n, CanMessage *message)
{
    // The order matters: n < 5 guards the reads of the header, and the limit of 8 is applied
    // before the length is used to find the XOR byte. Bytes after the frame are ignored.
    if (n < 5 || bytes[0] != 0x81 || bytes[3] > 8 || n < 5 + std::size_t(bytes[3]))
        return false;
    const uint8_t length = bytes[3];
    if (bytes[4 + length] != xor8(bytes, 4 + std::size_t(length)))
        return false;
    message->id = decodeId(bytes + 1);
    message->length = length;
    std::memset(message->data, 0, sizeof message->data);
    std::memcpy(message->data, bytes + 4, length);
    return true;
}

void sdoDownload(uint8_t out[8], uint16_t index, uint8_t subindex, uint8_t size, const uint8_t *data)
{
    // Expedited SDO commands state the size: 0x2F one byte, 0x2B two, 0x23 four. Size 3 is
    // therefore sent as four bytes with a zero at the end.
    out[0] = size == 1 ? 0x2F : size == 2 ? 0x2B : 0x23;
    out[1] = uint8_t(index);
    out[2] = uint8_t(index >> 8);
    out[3] = subindex;
    const int copied = size < 4 ? size : 4;
    for (int i = 0; i < 4; ++i)
        out[4 + i] = i < copied ? data[i] : 0;
}

void sdoUpload(uint8_t out[8], uint16_t index, uint8_t subindex)
{
    out[0] = 0x40;
    out[1] = uint8_t(index);
    out[2] = uint8_t(index >> 8);
    out[3] = subindex;
    out[4] = out[5] = out[6] = out[7] = 0;
}

// Returns 1 for the awaited response, -1 for an abort and 0 for anything else, so a caller can
// keep listening on 0.
int parseSdoResponse(const CanMessage &r, uint8_t node, uint16_t index, uint8_t subindex, bool upload,
    uint8_t *size, uint8_t *data)
{
    if (r.id != 0x580 + node || r.length != 8)
        return 0;
    // Tested before the object comparison, so an abort from this node counts whatever index it
    // names. Its four-byte abort code goes to data.
    if (r.data[0] == 0x80) {
        if (data)
            std::memcpy(data, r.data + 4, 4);
        return -1;
    }
    const bool sameObject = r.data[1] == uint8_t(index) && r.data[2] == uint8_t(index >> 8)
                            && r.data[3] == subindex;
    if (!sameObject)
        return 0;
    if (!upload)
        return r.data[0] == 0x60 ? 1 : 0;
    uint8_t got = 0;
    switch (r.data[0]) {
    case 0x4F: got = 1; break;
    case 0x4B: got = 2; break;
    case 0x43: got = 4; break;
    default: return 0;
    }
    if (size)
        *size = got;
    if (data)
        std::memcpy(data, r.data + 4, 4);
    return 1;
}

} // namespace fxcomm::dev
