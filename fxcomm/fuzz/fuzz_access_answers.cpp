// Every answer parser of the controller operations and typed access families on
// arbitrary received bytes: no over-read, and what they accept keeps its limits.
#include "controller_frames.h"

#include <cstdlib>
#include <cstring>

using namespace fxcomm::ctl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // First byte: how many bytes a read asked for (1..127); second: a function code.
    const int asked = 1 + data[0] % kMaxChunk;
    const uint8_t code = data[1];
    const uint8_t *bytes = data + 2;
    const std::size_t length = size - 2;

    Answer a;
    if (parseReadAnswer(bytes, length, asked, &a)) {
        if (a.length < 1 || a.length > asked || a.data + a.length >= bytes + length)
            std::abort();
    }
    uint32_t address = 0;
    parseFunctionAddress(bytes, length, code, &address);
    parseLookupAnswer(bytes, length, &address);
    char text[80];
    std::memset(text, 'x', sizeof text);
    if (parseVersionAnswer(bytes, length, text) && std::memchr(text, 0, sizeof text) == nullptr)
        std::abort();
    parseAcknowledgement(bytes, length, code);

    // Parameter records and values out of whatever bytes a read delivered.
    if (length >= kRecordSize) {
        const ParameterRecord r = parseParameterRecord(bytes);
        const int s = parameterKindSize(r.kind, code & 1);
        if (s != 0 && s != 1 && s != 2 && s != 4)
            std::abort();
        if (s > 0)
            decodeValue(bytes + kRecordSize - 4, s);
    }
    // Type-0 inputs and outputs: one byte per point packed into bits.
    if (length >= 128) {
        uint8_t bits[16];
        packBytesToBits(bytes, 16, bits);
    }
    uint8_t name[12];
    char path[64];
    const std::size_t n = length < sizeof path - 1 ? length : sizeof path - 1;
    std::memcpy(path, bytes, n);
    path[n] = '\0';
    fileDescriptorName(path, name);
    return 0;
}
