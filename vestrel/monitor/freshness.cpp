/*
 * Decides whether a status group's last reading still counts as current, by numbered polling
 * passes and by elapsed time. The pass markers, arrivals and failures only update the state; the
 * const queries work out the answer from it and the time handed in. Nothing expires by itself, so
 * a caller has to ask again as time goes on, with times from one clock throughout.
 */
#include "monitor/freshness.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <atomic>
#include <limits>

namespace vestrel {

namespace {
std::atomic<qint64 (*)()> replacedClock{nullptr};
}

void GroupFreshness::passStarted(qint64 nowMs)
{
    if (!started_) {
        // The first marker begins the first pass (arrivals before it belong to it).
        started_ = true;
    } else if (polling_) {
        lastPassMs_ = std::max<qint64>(1, nowMs - passStart_);
        if (passGood_ && passBrought_ > 0) {
            goodPassMs_ = lastPassMs_;
            // The times between the pass's start, its arrivals and its end.
            int cuts = std::min(passBrought_, keptSpacings - 1);
            // The closing piece runs from the last arrival to the pass's end. Arrivals at 100,
            // 200, 1300 and 1400 in a pass of 1450 ms give 100, 100, 1100, 100 and 50, whose
            // middle is 100: the one long wait does not count.
            spacings_[std::size_t(cuts++)] = nowMs - lastArrivalAt_;
            const auto kept = spacings_.begin() + cuts;
            const auto middle = spacings_.begin() + cuts / 2;
            std::nth_element(spacings_.begin(), middle, kept);
            goodSpacingMs_ = std::max<qint64>(1, *middle);
        }
        ++pass_;
    } else {
        // Polling again: the pass under way on the clock becomes a real one.
        pass_ = passUnderWay(nowMs);
    }
    polling_ = true;
    passStart_ = nowMs;
    passGood_ = true;
    passBrought_ = 0;
}

void GroupFreshness::pollingStopped(qint64 nowMs)
{
    if (!polling_)
        return;
    polling_ = false;
    stoppedAt_ = nowMs;
    // A pass cut short is measured only when no whole one has been, so it never replaces a real
    // length.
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
    const auto g = std::size_t(group - 1);
    receivedIn_[g] = passUnderWay(nowMs);
    receivedAt_[g] = nowMs;
    failed_[g] = false;
    // One slot stays free for the closing piece that passStarted adds. This must run before
    // lastArrivalAt_ is overwritten below.
    if (passBrought_ < keptSpacings - 1)
        spacings_[std::size_t(passBrought_)] = nowMs - (passBrought_ > 0 ? lastArrivalAt_ : passStart_);
    ++passBrought_;
    lastArrivalAt_ = nowMs;
}

void GroupFreshness::requestFailed(int group, qint64 nowMs)
{
    Q_UNUSED(nowMs);
    if (group < 1 || group > groupCount)
        return;
    failed_[std::size_t(group - 1)] = true;
    // Keeps this pass, stretched by its retries, from setting the good length and spacing.
    passGood_ = false;
}

void GroupFreshness::clear()
{
    const qint64 good = goodPassMs_, spacing = goodSpacingMs_;
    *this = GroupFreshness();
    goodPassMs_ = good;
    goodSpacingMs_ = spacing;
}

qint64 GroupFreshness::passUnderWay(qint64 nowMs) const
{
    if (polling_ || !started_)
        return pass_;
    const qint64 length = lastPassMs_ > 0 ? lastPassMs_ : defaultPassMs;
    // Stopped at 10000 in pass 5 with a length of 2000, the clock's pass is 6 up to 11999 and 7
    // from 12000.
    return pass_ + 1 + std::max<qint64>(0, nowMs - stoppedAt_) / length;
}

qint64 GroupFreshness::passesMissed(int group, qint64 nowMs) const
{
    if (group < 1 || group > groupCount)
        return -1;
    const qint64 in = receivedIn_[std::size_t(group - 1)];
    if (in == 0)
        return -1;
    // A group received in pass 5 gives 0 in passes 5 and 6, and 1 in pass 7.
    return std::max<qint64>(0, passUnderWay(nowMs) - in - 1);
}

bool GroupFreshness::isCurrent(int group, qint64 nowMs) const { return currentUntil(group, nowMs) > nowMs; }

qint64 GroupFreshness::currentUntil(int group, qint64 nowMs) const
{
    if (passesMissed(group, nowMs) != 0)
        return -1;
    const auto g = std::size_t(group - 1);
    if (failed_[g])
        return -1;
    qint64 until = std::numeric_limits<qint64>::max();
    if (goodPassMs_ > 0) {
        // With a good pass of 3000 and a spacing of 400, the group lasts 6000 after its own
        // arrival, but no more than 1200 after the latest arrival of any group.
        until = std::min(receivedAt_[g] + std::max(2 * goodPassMs_, shortestBoundMs),
            lastArrivalAt_ + std::max(3 * goodSpacingMs_, shortestBoundMs));
    }
    if (!polling_ && started_) {
        // The clock's pass two after the arrival begins at this time.
        const qint64 length = lastPassMs_ > 0 ? lastPassMs_ : defaultPassMs;
        // Received in pass 5 and stopped in pass 5, the group lasts one length past the stop, when
        // pass 7 begins.
        until = std::min(until, stoppedAt_ + (receivedIn_[g] + 1 - pass_) * length);
    }
    return until > nowMs ? until : -1;
}

qint64 monotonicMs()
{
    if (qint64(*clock)() = replacedClock.load())
        return clock();
    return QDeadlineTimer::current().deadline();
}

void setMonotonicClock(qint64 (*clock)()) { replacedClock.store(clock); }

} // namespace vestrel
