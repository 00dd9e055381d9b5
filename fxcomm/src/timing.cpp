// Clocks, sleeping and the arithmetic of the serial read time-outs.
#include "link_internal.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace fxcomm {

std::int64_t monotonicUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::int64_t monotonicMs() { return monotonicUs() / 1000; }

std::int64_t timeOfDaySeconds() { return std::int64_t(std::time(nullptr)); }

void sleepMs(std::int64_t ms)
{
    if (ms <= 0)
        return;
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

ReadPlan planRead(const Timeouts& t, std::int32_t count)
{
    ReadPlan plan;
    const std::int64_t n = std::max<std::int32_t>(count, 0);
    // Negative values other than T3 = -1 mean nothing to the port: treat them as 0.
    const std::int64_t t1 = std::max<std::int16_t>(t.t1, 0);
    const std::int64_t t2 = std::max<std::int16_t>(t.t2, 0);
    if (t.t3 == -1) {
        // No gap limit, and the fixed part is ignored: only the per-byte part is left.
        const std::int64_t total = t2 * n;
        if (total == 0)
            plan.immediate = true;
        else
            plan.totalMs = total;
        return plan;
    }
    const std::int64_t total = t1 + t2 * n;
    plan.totalMs = total > 0 ? total : -1;
    plan.gapMs = t.t3 > 0 ? t.t3 : -1;
    return plan;
}

std::int64_t readWaitUs(const ReadPlan& plan, std::int64_t elapsedUs, std::int64_t sinceLastByteUs)
{
    if (plan.immediate)
        return 0;
    std::int64_t wait = -1;
    if (plan.totalMs >= 0) {
        const std::int64_t left = plan.totalMs * 1000 - elapsedUs;
        if (left <= 0)
            return 0;
        wait = left;
    }
    // The gap limit only counts once the first byte has come.
    if (plan.gapMs >= 0 && sinceLastByteUs >= 0) {
        const std::int64_t left = plan.gapMs * 1000 - sinceLastByteUs;
        if (left <= 0)
            return 0;
        wait = wait < 0 ? left : std::min(wait, left);
    }
    return wait;
}

} // namespace fxcomm
