// Any bytes as an answer of the device families: Modbus, TXR, RDTX5, the CAN adapter
// and CANopen SDO responses. The parsers must fail cleanly or return what lies
// inside the bytes, never read past them.
#include "device_frames.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace fxcomm::dev;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes steer the parsers (address, count); the rest is the answer,
    // copied to a buffer of its exact size so any over-read is caught.
    const uint8_t address = data[0];
    const uint16_t count = uint16_t(data[1] % 130);
    std::vector<uint8_t> answer(data + 2, data + size);
    const uint8_t *a = answer.data();
    const std::size_t n = answer.size();

    int16_t values[130];
    parseReadAnswer(a, n, address, count, values);
    parseWriteAnswer(a, n, address);
    parseTxrFrequencies(a, n, address, true, 8, values);
    parseTxrFrequencies(a, n, address, false, 4, values);
    parseTxr3Frequencies(a, n, address, values);
    uint8_t byte = 0;
    parseTxrLetter(a, n, 'N', address, address == 0, &byte);
    const Rdtx5Answer shapes[] = {
        {5, {1, -1}, -1, 0},
        {5, {1, -1}, 3, 'K'},
        {7, {1, -1}, -1, 0},
        {37, {1, -1}, -1, 0},
        {8, {1, -1}, 6, 'K'},
        {8, {1, -1}, -1, 0},
        {7, {1, -1}, 5, 'K'},
        {6, {1, -1}, 4, 'K'},
        {6, {1, 4}, -1, 0},
        {6, {1, 4}, 3, 'K'},
        {9, {1, 7}, -1, 0},
        {8, {1, 6}, 5, 'K'},
    };
    for (const auto &shape : shapes) {
        std::size_t at = 0;
        if (parseRdtx5(a, n, shape, address, &at) && at + shape.length > n)
            std::abort();
    }
    checkAcknowledgement(a, n, address);
    CanMessage message;
    if (parseMessage(a, n, &message)) {
        if (message.length > 8)
            std::abort();
        uint8_t sdoSize = 0, sdoData[4];
        parseSdoResponse(message, address, uint16_t(count), 0, true, &sdoSize, sdoData);
        parseSdoResponse(message, address, uint16_t(count), 0, false, nullptr, sdoData);
    }
    return 0;
}
