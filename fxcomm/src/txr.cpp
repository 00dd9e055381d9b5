// TXR family: frequency readers answering single-letter requests.
#include "device_frames.h"
#include "device_link.h"

#include "fxcomm.h"

using namespace fxcomm;
using namespace fxcomm::dev;

namespace {

// Runs up to three tries of the request already in the buffer; `accept` checks the
// answer in the shared answer buffer.
template <typename Accept>
int tryExchange(std::size_t requestLength, std::size_t minimum, Accept accept)
{
    for (int t = 0; t < kTries; ++t) {
        if (!portOpen())
            return 0;
        if (sendAndRead(requestLength, minimum) && accept())
            return 1;
    }
    return 0;
}

int readFrequencies(uint8_t address, bool wildcard, int count, int16_t *values)
{
    if (!portOpen())
        return 0;
    requestBuffer[0] = '?';
    requestBuffer[1] = address;
    int16_t got[8];
    const int ok = tryExchange(2, 2 + 2 * std::size_t(count), [&] {
        return parseTxrFrequencies(answerBuffer, answerLength, address, wildcard, count, got);
    });
    if (ok)
        for (int i = 0; i < count; ++i)
            values[i] = got[i];
    return ok;
}

} // namespace

FXCOMM_API int32_t ReadFreqTXR(uint8_t address, int16_t *f1, int16_t *f2, int16_t *f3,
                               int16_t *f4)
{
    if (!f1 || !f2 || !f3 || !f4)
        return 0;
    int16_t v[4];
    // This older member always compares the address byte: 0 is no wildcard here.
    if (!readFrequencies(address, false, 4, v))
        return 0;
    *f1 = v[0], *f2 = v[1], *f3 = v[2], *f4 = v[3];
    return 1;
}

FXCOMM_API int32_t ReadConfTXR2(uint8_t address, uint8_t *deviceAddress)
{
    if (!portOpen() || !deviceAddress)
        return 0;
    requestBuffer[0] = 'N';
    requestBuffer[1] = address;
    uint8_t got = 0;
    const int ok = tryExchange(2, 2, [&] {
        return parseTxrLetter(answerBuffer, answerLength, 'N', address, address == 0, &got);
    });
    if (ok)
        *deviceAddress = got;
    return ok;
}

FXCOMM_API int32_t SetConfTXR2(uint8_t address, uint8_t newAddress)
{
    if (!portOpen())
        return 0;
    requestBuffer[0] = 'S';
    requestBuffer[1] = address;
    requestBuffer[2] = newAddress;
    return tryExchange(3, 2, [&] {
        return parseTxrLetter(answerBuffer, answerLength, 'S', newAddress, address == 0, nullptr);
    });
}

FXCOMM_API int32_t ReadFreqTXR2(uint8_t address, int16_t *f1, int16_t *f2, int16_t *f3,
                                int16_t *f4, int16_t *f5, int16_t *f6, int16_t *f7, int16_t *f8)
{
    int16_t *out[8] = {f1, f2, f3, f4, f5, f6, f7, f8};
    for (int16_t *p : out)
        if (!p)
            return 0;
    int16_t v[8];
    if (!readFrequencies(address, true, 8, v))
        return 0;
    for (int i = 0; i < 8; ++i)
        *out[i] = v[i];
    return 1;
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
    int16_t got[8];
    const int ok = tryExchange(5, 21, [&] {
        return parseTxr3Frequencies(answerBuffer, answerLength, address, got);
    });
    if (ok)
        for (int i = 0; i < 8; ++i)
            values[i] = got[i];
    return ok;
}
