/*
 * Turns proxy requests and answers into byte vectors and judges received ones, keeping no state
 * between calls. The requesting end builds a frame, asks expectedAnswerLength how much to collect,
 * asks again as bytes arrive because a read answer announces its size only in its header, and then
 * hands the whole to the matching check. The serving end mirrors this with expectedRequestLength
 * and the answer builders.
 */
#include "proxy_protocol.h"

namespace fxcomm::proxy {
namespace {

void put16(std::vector<std::uint8_t>& v, std::uint16_t x)
{
    v.push_back(std::uint8_t(x));
    v.push_back(std::uint8_t(x >> 8));
}

void put32(std::vector<std::uint8_t>& v, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(std::uint8_t(x >> (8 * i)));
}

std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// Reads three bytes, so callers test the length first. A non-zero third byte, the failure status,
// makes the answer count as Wrong just like a foreign op or port.
bool headerIs(const std::uint8_t* a, Op op, int port)
{
    return a[0] == op && a[1] == std::uint8_t(port) && a[2] == 0;
}

} // namespace

std::vector<std::uint8_t> openRequest(int port, std::uint32_t baud, const Timeouts& t)
{
    std::vector<std::uint8_t> v{OpOpen, std::uint8_t(port)};
    put32(v, baud);
    // Each time-out widened with its sign: -1 goes out as 0xFFFFFFFF.
    put32(v, std::uint32_t(std::int32_t(t.t1)));
    put32(v, std::uint32_t(std::int32_t(t.t2)));
    put32(v, std::uint32_t(std::int32_t(t.t3)));
    return v;
}

std::vector<std::uint8_t> writeRequest(int port, const std::uint8_t* data, int count)
{
    std::vector<std::uint8_t> v{OpWrite, std::uint8_t(port)};
    v.reserve(std::size_t(count) + 4);
    // Only 16 bits travel, so count must lie within 0..kMaxWrite: 16380 goes out as FC 3F.
    put16(v, std::uint16_t(count));
    v.insert(v.end(), data, data + count);
    return v;
}

std::vector<std::uint8_t> readRequest(int port) { return {OpRead, std::uint8_t(port)}; }
std::vector<std::uint8_t> closeRequest(int port) { return {OpClose, std::uint8_t(port)}; }

std::size_t expectedAnswerLength(Op op, const std::uint8_t* got, std::size_t len)
{
    switch (op) {
    case OpOpen: return 3;
    case OpWrite: return 5;
    case OpClose: return 1;
    case OpRead:
        if (len < 5)
            return 5;
        if (got[0] != OpRead || got[2] != 0)
            return 5; // a wrong answer: its count means nothing
        if (get16(got + 3) > kMaxRead)
            return 5;
        // Header 02 04 00 0A 00 announces ten data bytes, so the complete answer is 15 bytes long.
        return 5 + std::size_t(get16(got + 3));
    }
    return 1;
}

Check checkOpenAnswer(const std::uint8_t* a, std::size_t len, int port)
{
    if (len < 3)
        return Check::TooShort;
    return headerIs(a, OpOpen, port) ? Check::Ok : Check::Wrong;
}

Check checkWriteAnswer(const std::uint8_t* a, std::size_t len, int port, int sent)
{
    if (len < 5)
        return Check::TooShort;
    if (!headerIs(a, OpWrite, port))
        return Check::Wrong;
    // A proxy that took only part of the data gives CountMismatch, not Wrong.
    return get16(a + 3) == sent ? Check::Ok : Check::CountMismatch;
}

Check checkReadAnswer(const std::uint8_t* a, std::size_t len, int port, std::uint16_t* dataCount)
{
    *dataCount = 0;
    if (len < 5)
        return Check::TooShort;
    if (!headerIs(a, OpRead, port))
        return Check::Wrong;
    const std::uint16_t n = get16(a + 3);
    // Tested before the data length, so an excessive count is Oversize even while its bytes are
    // still missing.
    if (n > kMaxRead)
        return Check::Oversize;
    // The answer must hold every byte it announces.
    if (len - 5 < n)
        return Check::TooShort;
    *dataCount = n;
    return Check::Ok;
}

long expectedRequestLength(const std::uint8_t* got, std::size_t len)
{
    if (len < 1)
        return 0;
    switch (got[0]) {
    // Op, port and four 32-bit numbers: 2 + 4 * 4.
    case OpOpen: return 18;
    case OpRead:
    case OpClose: return 2;
    case OpWrite: {
        if (len < 4)
            return 0;
        const std::uint16_t n = get16(got + 2);
        // Bytes beyond this length are not counted; they belong to whatever follows the request.
        return n > kMaxWrite ? -1 : 4 + long(n);
    }
    default: return -1;
    }
}

std::vector<std::uint8_t> openAnswer(int port, bool ok)
{
    // The status byte runs opposite to the bool: 0 means success, which is what headerIs expects.
    return {OpOpen, std::uint8_t(port), std::uint8_t(ok ? 0 : 1)};
}

std::vector<std::uint8_t> writeAnswer(int port, bool ok, std::uint16_t written)
{
    std::vector<std::uint8_t> v{OpWrite, std::uint8_t(port), std::uint8_t(ok ? 0 : 1)};
    put16(v, written);
    return v;
}

std::vector<std::uint8_t> readAnswer(int port, bool ok, const std::uint8_t* data, std::uint16_t count)
{
    std::vector<std::uint8_t> v{OpRead, std::uint8_t(port), std::uint8_t(ok ? 0 : 1)};
    put16(v, count);
    // With a count of 0, data is not touched and may be null.
    if (count)
        v.insert(v.end(), data, data + count);
    return v;
}

std::vector<std::uint8_t> closeAnswer(int port) { return {OpClose, std::uint8_t(port), 0}; }

} // namespace fxcomm::proxy
