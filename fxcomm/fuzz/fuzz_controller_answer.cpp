// Controller answer search on arbitrary received bytes: a found answer must lie wholly
// inside the bytes, and its data block must be what its header says; the scan of a try
// sets stale answers aside without ever looping or running past the bytes.
#include "controller_frames.h"

#include <cstdlib>
#include <initializer_list>

using namespace fxcomm::ctl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte picks the command to look for; the rest is what the port delivered.
    const uint8_t command = data[0];
    const uint8_t *bytes = data + 1;
    const std::size_t length = size - 1;
    for (bool withData : {false, true}) {
        Answer a;
        if (!findAnswer(bytes, length, command, withData, &a))
            continue;
        if (a.offset + kHeaderSize > length || bytes[a.offset] != 0x55 || bytes[a.offset + 1] != 0xAA
            || bytes[a.offset + 4] != command || sum8(bytes + a.offset, 10) != bytes[a.offset + 10])
            std::abort();
        // Only the first candidate counts: no 0x55 0xAA pair may come before it.
        for (std::size_t i = 0; i < a.offset; ++i)
            if (bytes[i] == 0x55 && bytes[i + 1] == 0xAA)
                std::abort();
        if (withData) {
            if (a.data != bytes + a.offset + kHeaderSize || a.offset + kHeaderSize + a.length + 1 > length
                || sum8(a.data, a.length) != a.data[a.length])
                std::abort();
        }
    }
    // The scan of one try: setting stale answers aside always shrinks the bytes and
    // ends, and what it finds is what findAnswer finds on the bytes that are left.
    for (bool withData : {false, true}) {
        const Expectation expect{command, withData, true, 0x4000};
        const uint8_t *rest = bytes;
        std::size_t left = length;
        for (;;) {
            const Scan scan = scanAnswer(rest, left, expect);
            if (scan.kind == Scan::Stale) {
                if (scan.end == 0 || scan.end > left)
                    std::abort();
                rest += scan.end;
                left -= scan.end;
                continue;
            }
            Answer a;
            if (scan.kind == Scan::Found
                && (!findAnswer(rest, left, command, withData, &a) || getBE32(rest + a.offset + 6) != 0x4000))
                std::abort();
            break;
        }
    }
    return 0;
}
