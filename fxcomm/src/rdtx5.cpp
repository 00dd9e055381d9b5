// RDTX5 family: checksummed requests for configuration, inputs and variables. Values
// of 16 bits travel low byte first.
#include "device_frames.h"
#include "device_link.h"

#include "fxcomm.h"

#include <cstring>
#include <initializer_list>

using namespace fxcomm;
using namespace fxcomm::dev;

namespace {

// Sends '?', address, payload, sum up to three times; on an answer of `shape` calls
// take(answer) with the answer's first byte and returns 1.
template <typename Take>
int exchange(uint8_t address, std::initializer_list<uint8_t> payload, const Rdtx5Answer &shape,
    uint8_t answerAddress, Take take)
{
    // Checked before the shared request buffer is filled, so a call without an open port leaves it
    // alone.
    if (!portOpen())
        return 0;
    const std::size_t length = buildRdtx5(requestBuffer, address, payload.begin(), payload.size());
    // The parser stores here where the answer begins in the buffer, so the offsets used by the
    // take functions count from the answer's own first byte.
    std::size_t at = 0;
    if (!tryExchange(length, shape.length,
            [&] { return parseRdtx5(answerBuffer, answerLength, shape, answerAddress, &at); }))
        return 0;
    // Reached only with an accepted answer: after a failed exchange the caller's output keeps its
    // old value.
    take(answerBuffer + at);
    return 1;
}

constexpr uint8_t K = 'K';

} // namespace

FXCOMM_API int32_t ReadConfRDTX5(uint8_t address, uint8_t *configuration)
{
    // Refused before anything is sent, as the lambda below writes through the pointer unchecked.
    if (!configuration)
        return 0;
    return exchange(address, {'N'}, {5, {1, -1}, -1, 0}, address,
        [&](const uint8_t *a) { *configuration = a[3]; });
}

FXCOMM_API int32_t SetConfRDTX5(uint8_t address, uint8_t newConfiguration)
{
    // The answer carries the new value where the address stands; with address 0 any.
    return exchange(address, {'S', newConfiguration}, {5, {1, -1}, 3, K},
        address == 0 ? uint8_t(0) : newConfiguration, [](const uint8_t *) {});
}

FXCOMM_API int32_t ReadDigInpRDTX5(uint8_t address, uint8_t *inputs)
{
    if (!inputs)
        return 0;
    // The caller's array needs room for two bytes.
    return exchange(address, {'R', 'I'}, {7, {1, -1}, -1, 0}, address, [&](const uint8_t *a) {
        inputs[0] = a[4];
        inputs[1] = a[5];
    });
}

FXCOMM_API int32_t ReadVBRDTX5(uint8_t address, uint8_t *variables)
{
    if (!variables)
        return 0;
    // Copies a[4] to a[35], so variables must have room for 32 bytes.
    return exchange(address, {'R', 'B'}, {37, {1, -1}, -1, 0}, address,
        [&](const uint8_t *a) { std::memcpy(variables, a + 4, 32); });
}

FXCOMM_API int32_t WriteVBRDTX5(uint8_t address, uint8_t index, uint8_t value)
{
    // The value itself never travels: 1 and 200 both send 'S', and only 0 sends 'R'.
    const uint8_t letter = value != 0 ? 'S' : 'R';
    return exchange(address, {'W', 'B', letter, index}, {8, {1, -1}, 6, K}, address, [](const uint8_t *) {});
}

FXCOMM_API int32_t ReadVWRDTX5(uint8_t address, uint8_t index, int16_t *value)
{
    if (!value)
        return 0;
    // Joined as unsigned and then converted, so the sign survives: FE FF becomes 0xFFFE, which is
    // -2.
    return exchange(address, {'R', 'W', index}, {8, {1, -1}, -1, 0}, address,
        [&](const uint8_t *a) { *value = int16_t(uint16_t(a[5] | a[6] << 8)); });
}

FXCOMM_API int32_t WriteVWRDTX5(uint8_t address, uint8_t index, int16_t value)
{
    // Split as unsigned to give plain bytes: -2 goes out as FE, then FF.
    const uint16_t v = uint16_t(value);
    return exchange(address, {'W', 'W', index, uint8_t(v), uint8_t(v >> 8)}, {7, {1, -1}, 5, K}, address,
        [](const uint8_t *) {});
}

FXCOMM_API int32_t ResetRDTX5(uint8_t address)
{
    return exchange(address, {'W', 'I'}, {6, {1, -1}, 4, K}, address, [](const uint8_t *) {});
}

FXCOMM_API int32_t ReadConfRDTX5Adv(uint8_t address, uint8_t *configuration)
{
    if (!configuration)
        return 0;
    // The address goes out twice, once after the '?' and once at the end of the payload. The
    // answer is one byte longer than for ReadConfRDTX5, but the configuration stays at a[3].
    return exchange(address, {'N', address}, {6, {1, 4}, -1, 0}, address,
        [&](const uint8_t *a) { *configuration = a[3]; });
}

FXCOMM_API int32_t SetConfRDTX5Adv(uint8_t address, uint8_t newConfiguration)
{
    // As in SetConfRDTX5, the answer is matched against the new configuration, not the address
    // that was called.
    return exchange(address, {'S', newConfiguration, address}, {6, {1, 4}, 3, K},
        address == 0 ? uint8_t(0) : newConfiguration, [](const uint8_t *) {});
}

FXCOMM_API int32_t ReadVWRDTX5Adv(uint8_t address, uint8_t index, int16_t *value)
{
    if (!value)
        return 0;
    // The repeated address follows the index, and the value keeps its place at a[5] and a[6].
    return exchange(address, {'R', 'W', index, address}, {9, {1, 7}, -1, 0}, address,
        [&](const uint8_t *a) { *value = int16_t(uint16_t(a[5] | a[6] << 8)); });
}

FXCOMM_API int32_t WriteVWRDTX5Adv(uint8_t address, uint8_t index, int16_t value)
{
    const uint16_t v = uint16_t(value);
    // The repeated address must come after both value bytes; the acknowledgement is expected as in
    // WriteVWRDTX5, in an answer one byte longer.
    return exchange(address, {'W', 'W', index, uint8_t(v), uint8_t(v >> 8), address}, {8, {1, 6}, 5, K},
        address, [](const uint8_t *) {});
}
