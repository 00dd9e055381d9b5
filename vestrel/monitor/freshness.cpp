#include "monitor/freshness.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace vestrel {

void GroupFreshness::passStarted(qint64 nowMs)
{
    if (!started_) {
        // The first marker begins the first pass (arrivals before it belong to it).
        started_ = true;
    } else if (polling_) {
        lastPassMs_ = std::max<qint64>(1, nowMs - passStart_);
        ++pass_;
    } else {
        // Polling again: the pass under way on the clock becomes a real one.
        pass_ = passUnderWay(nowMs);
    }
    polling_ = true;
    passStart_ = nowMs;
}

void GroupFreshness::pollingStopped(qint64 nowMs)
{
    if (!polling_)
        return;
    polling_ = false;
    stoppedAt_ = nowMs;
    if (lastPassMs_ < 0)
        lastPassMs_ = std::max<qint64>(1, nowMs - passStart_);
}

void GroupFreshness::linkLost(qint64 nowMs)
{
    pollingStopped(nowMs);
    // The pass on the clock then lies at least two passes after every arrival.
    pass_ = std::max(pass_, *std::max_element(receivedIn_.cbegin(), receivedIn_.cend()) + 1);
}

void GroupFreshness::received(int group, qint64 nowMs)
{
    if (group < 1 || group > groupCount)
        return;
    receivedIn_[std::size_t(group - 1)] = passUnderWay(nowMs);
}

void GroupFreshness::clear() { *this = GroupFreshness(); }

qint64 GroupFreshness::passUnderWay(qint64 nowMs) const
{
    if (polling_ || !started_)
        return pass_;
    const qint64 length = lastPassMs_ > 0 ? lastPassMs_ : defaultPassMs;
    return pass_ + 1 + std::max<qint64>(0, nowMs - stoppedAt_) / length;
}

qint64 GroupFreshness::passesMissed(int group, qint64 nowMs) const
{
    if (group < 1 || group > groupCount)
        return -1;
    const qint64 in = receivedIn_[std::size_t(group - 1)];
    if (in == 0)
        return -1;
    return std::max<qint64>(0, passUnderWay(nowMs) - in - 1);
}

qint64 monotonicMs() { return QDeadlineTimer::current().deadline(); }

} // namespace vestrel
