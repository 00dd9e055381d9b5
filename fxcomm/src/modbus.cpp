// Modbus RTU holding registers: functions 3 (read) and 16 (write).
#include "device_frames.h"
#include "device_link.h"

#include "fxcomm.h"

#include <algorithm>

using namespace fxcomm;
using namespace fxcomm::dev;

namespace {

int writeFrame(uint8_t address, uint16_t first, uint16_t count, const int16_t *values)
{
    const std::size_t n = buildWriteRegisters(requestBuffer, address, first, count, values);
    return tryExchange(n, 8, [&] { return parseWriteAnswer(answerBuffer, answerLength, address); });
}

} // namespace

FXCOMM_API int32_t ReadWRegMBus(uint8_t address, uint32_t firstRegister, uint16_t count, int16_t *values)
{
    // A longer answer would not fit one read: Modbus itself allows 125 at most.
    if (!portOpen() || !values || count == 0 || count > kModbusMaxRead)
        return 0;
    const std::size_t n = buildReadRegisters(requestBuffer, address, uint16_t(firstRegister), count);
    return tryExchange(n, 2 * std::size_t(count) + 5,
        [&] { return parseReadAnswer(answerBuffer, answerLength, address, count, values); });
}

FXCOMM_API int32_t WriteWRegMBus(uint8_t address, uint32_t firstRegister, uint16_t count,
    const int16_t *values)
{
    if (!portOpen() || !values || count == 0)
        return 0;
    // More registers than one request carries go out as several requests, each within
    // the Modbus limit, each acknowledged before the next.
    const uint16_t first = uint16_t(firstRegister);
    for (int done = 0; done < count;) {
        const int part = std::min<int>(count - done, kModbusMaxWrite);
        if (!writeFrame(address, uint16_t(first + done), uint16_t(part), values + done))
            return 0;
        done += part;
    }
    return 1;
}
