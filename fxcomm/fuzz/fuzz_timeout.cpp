// The read time-out arithmetic against arbitrary time-outs, counts and byte arrival
// patterns, on a simulated clock: a read never outlasts its total time-out, ends when
// a gap exceeds the gap limit, never waits on a read that must return at once, and
// always ends.
//
// Input: T1, T2, T3 (16 bits each), count (16 bits), then one delay per arriving byte
// (16 bits, microseconds x 16).
#include "link_internal.h"

#include <cstdint>

using namespace fxcomm;

namespace {
std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    const Timeouts t{std::int16_t(get16(data)), std::int16_t(get16(data + 2)), std::int16_t(get16(data + 4))};
    const std::int32_t count = get16(data + 6) % 16380;
    const ReadPlan plan = planRead(t, count);
    if (plan.immediate && readWaitUs(plan, 0, -1) != 0)
        __builtin_trap();
    if (plan.totalMs < -1 || plan.gapMs < -1 || plan.totalMs == 0 || plan.gapMs == 0)
        __builtin_trap();

    std::int64_t now = 0, lastByte = -1;
    std::int32_t received = 0;
    std::size_t pos = 8;
    for (int steps = 0;; ++steps) {
        if (steps > 20000)
            __builtin_trap(); // a read that never ends
        const std::int64_t wait = readWaitUs(plan, now, lastByte < 0 ? -1 : now - lastByte);
        if (wait < -1)
            __builtin_trap();
        if (wait == 0 || received >= count)
            break;
        if (pos + 2 > size) {
            // No more bytes come: the read waits out its time-out, or (no limit) for ever.
            if (wait < 0)
                break;
            now += wait;
            if (readWaitUs(plan, now, lastByte < 0 ? -1 : now - lastByte) != 0)
                __builtin_trap();
            break;
        }
        const std::int64_t delay = std::int64_t(get16(data + pos)) * 16;
        pos += 2;
        if (wait >= 0 && delay > wait) { // the time-out comes first
            now += wait;
            if (readWaitUs(plan, now, lastByte < 0 ? -1 : now - lastByte) != 0)
                __builtin_trap();
            break;
        }
        now += delay;
        lastByte = now;
        ++received;
    }
    if (plan.totalMs >= 0 && now > plan.totalMs * 1000)
        __builtin_trap();
    return 0;
}
