// Proxy answers and requests from arbitrary bytes: the length the client waits for,
// the answer checks, and the copy of a read answer's data into the caller's buffer
// must never read or write out of bounds, whatever the proxy (or a client) sends.
//
// Input: op (low 2 bits), port, count asked (16 bits), then the answer bytes.
#include "proxy_protocol.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace fxcomm::proxy;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const Op op = Op(data[0] & 3);
    const int port = data[1] & 15;
    const int count = 1 + ((data[2] | data[3] << 8) % kMaxRead);
    // The answer as the client joins it: never more than the length it asks for.
    const std::vector<std::uint8_t> stream(data + 4, data + size);
    std::vector<std::uint8_t> answer;
    for (;;) {
        const std::size_t need = expectedAnswerLength(op, answer.data(), answer.size());
        if (need < 1 || need > 5 + std::size_t(kMaxRead))
            __builtin_trap();
        if (answer.size() >= need || answer.size() == stream.size())
            break;
        answer.push_back(stream[answer.size()]);
    }
    // Exact-size heap copies so any over-read is caught.
    std::vector<std::uint8_t> exact(answer);
    switch (op) {
    case OpOpen: checkOpenAnswer(exact.data(), exact.size(), port); break;
    case OpWrite: checkWriteAnswer(exact.data(), exact.size(), port, count); break;
    case OpClose: break;
    case OpRead: {
        std::uint16_t n = 0;
        if (checkReadAnswer(exact.data(), exact.size(), port, &n) == Check::Ok) {
            if (std::size_t(n) + 5 > exact.size())
                __builtin_trap();
            std::vector<std::uint8_t> caller(static_cast<std::size_t>(count));
            const std::size_t take = std::min<std::size_t>(n, caller.size());
            std::memcpy(caller.data(), exact.data() + 5, take);
        }
        break;
    }
    }
    // The server side splits a byte stream into requests the same way.
    std::vector<std::uint8_t> rq(data, data + size);
    const long len = expectedRequestLength(rq.data(), rq.size());
    if (len > 4 + kMaxWrite)
        __builtin_trap();
    return 0;
}
