// TXR family: frequency readers answering single-letter requests.
#include "device_frames.h"
#include "device_link.h"

#include "fxcomm.h"

#include <initializer_list>

using namespace fxcomm;
using namespace fxcomm::dev;

namespace {

// Reads count frequencies into the given places. The parser writes only an accepted
// answer, so a failed try leaves the caller's values alone.
int readFrequencies(uint8_t address, bool wildcard, std::initializer_list<int16_t *> out)
{
    for (int16_t *p : out)
        if (!p)
            return 0;
    if (!portOpen())
        return 0;
    requestBuffer[0] = '?';
    requestBuffer[1] = address;
    const int count = int(out.size());
    int16_t v[8];
    if (!tryExchange(2, 2 + 2 * std::size_t(count),
            [&] { return parseTxrFrequencies(answerBuffer, answerLength, address, wildcard, count, v); }))
        return 0;
    const int16_t *from = v;
    for (int16_t *p : out)
        *p = *from++;
    return 1;
}

} // namespace

FXCOMM_API int32_t ReadFreqTXR(uint8_t address, int16_t *f1, int16_t *f2, int16_t *f3, int16_t *f4)
{
    // This older member always compares the address byte: 0 is no wildcard here.
    return readFrequencies(address, false, {f1, f2, f3, f4});
}

FXCOMM_API int32_t ReadConfTXR2(uint8_t address, uint8_t *deviceAddress)
{
    if (!portOpen() || !deviceAddress)
        return 0;
    requestBuffer[0] = 'N';
    requestBuffer[1] = address;
    return tryExchange(2, 2, [&] {
        return parseTxrLetter(answerBuffer, answerLength, 'N', address, address == 0, deviceAddress);
    });
}

FXCOMM_API int32_t SetConfTXR2(uint8_t address, uint8_t newAddress)
{
    if (!portOpen())
        return 0;
    requestBuffer[0] = 'S';
    requestBuffer[1] = address;
    requestBuffer[2] = newAddress;
    return tryExchange(3, 2,
        [&] { return parseTxrLetter(answerBuffer, answerLength, 'S', newAddress, address == 0, nullptr); });
}

FXCOMM_API int32_t ReadFreqTXR2(uint8_t address, int16_t *f1, int16_t *f2, int16_t *f3, int16_t *f4,
    int16_t *f5, int16_t *f6, int16_t *f7, int16_t *f8)
{
    return readFrequencies(address, true, {f1, f2, f3, f4, f5, f6, f7, f8});
}

FXCOMM_API int32_t ReadFreqTXR3(uint8_t address, int16_t *values)
{
    if (!portOpen() || !values)
        return 0;
    requestBuffer[0] = '?';
    requestBuffer[1] = address;
    requestBuffer[2] = 'R';
    requestBuffer[3] = 'F';
    requestBuffer[4] = sum8(requestBuffer, 4);
    // The parser writes only an accepted answer.
    return tryExchange(5, 21,
        [&] { return parseTxr3Frequencies(answerBuffer, answerLength, address, values); });
}
