// Any bytes as the reply to any command: the checks never read outside the reply, and a
// reply they accept decodes to what the fields say.
#include "board/protocol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace vestrel::protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const short selector = short(int8_t(data[0]));
    const short value = short(int8_t(data[1]) * 8);
    // The reply in its own buffer of exactly its size, so overreads are caught.
    const size_t n = size - 2 > size_t(maxReply) ? size_t(maxReply) : size - 2;
    char* reply = static_cast<char*>(std::malloc(n ? n : 1));
    if (n > 0)
        std::memcpy(reply, data + 2, n);
    const int count = int(n);

    short v = 0, a = 0, b = 0, c = 0;
    if (decodeInput(selector, reply, count, &v) && (count != 7 || reply[6] != '\r'))
        std::abort();
    if (decodeStatus(selector, reply, count, &a, &b, &c) && (a < -99 || a > 999))
        std::abort();
    if (decodeParameter(selector, reply, count, &v) && (v < -99 || v > 999))
        std::abort();
    checkOutput(selector, value, reply, count);
    checkDataBank(selector, reply, count);
    char area[22];
    decodeModel(reply, count, area);
    for (const Command& sent : {modeCommand(selector), loadCommand(selector, value), inputCommand(selector),
             fanCommand(selector, value), outputCommand(selector, value), statusCommand(selector),
             writeParameterCommand(selector & 1, selector, value)}) {
        if (isEcho(sent, reply, count) && (sent.size != count || sent.bytes[count - 1] != '\r'))
            std::abort();
    }
    std::free(reply);
    return 0;
}
