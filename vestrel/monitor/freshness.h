// How current the status groups are, counted in polling passes: the one rule behind what
// the status page shows as live, where the live chart breaks its lines and which fields a
// recording line fills.
//
// A group is current while it was received in the pass under way or in the pass before
// it. Once a whole pass has gone by without it, its values are old: the page shows them
// as unknown, the chart does not join them to the next reading and a recording writes
// empty fields for them.
//
// When status polling stops (the page is left, the link is lost) no pass is under way
// any more; the passes then go on being counted on the clock, one for every length of the
// last whole pass, so that values stop being current one pass after the polling stopped,
// as they would on a board that stopped answering. No widgets; times are milliseconds of
// a monotonic clock given by the caller.
#pragma once

#include <QtGlobal>

#include <array>

namespace vestrel {

class GroupFreshness {
public:
    static constexpr int groupCount = 6;
    // Length of a pass before a whole one has been seen.
    static constexpr qint64 defaultPassMs = 1000;

    // A status polling pass begins.
    void passStarted(qint64 nowMs);
    // Status polling has stopped (nothing more arrives until the next passStarted).
    void pollingStopped(qint64 nowMs);
    // The device went away (or another board answers): polling stops, and nothing
    // received before is current any more, at once rather than a pass later.
    void linkLost(qint64 nowMs);
    // Group `group` (1..6) arrived.
    void received(int group, qint64 nowMs);
    // Forgets every arrival (entering the page anew).
    void clear();

    // Whole passes that have gone by since the group last arrived: 0 while it arrived in
    // the pass under way or the one before; -1 when it never arrived.
    qint64 passesMissed(int group, qint64 nowMs) const;
    bool isCurrent(int group, qint64 nowMs) const { return passesMissed(group, nowMs) == 0; }

    // The number of the pass under way (counting the clock's passes while stopped).
    qint64 passUnderWay(qint64 nowMs) const;
    bool polling() const { return polling_; }

private:
    qint64 pass_ = 1; // the last pass begun (arrivals before the first marker count in pass 1)
    qint64 passStart_ = 0; // when it began
    qint64 lastPassMs_ = -1; // length of the last whole pass; -1 before one
    bool polling_ = false;
    bool started_ = false; // a pass was begun since clear()
    qint64 stoppedAt_ = 0;
    std::array<qint64, groupCount> receivedIn_{}; // pass of the last arrival, 0 = never
};

// A monotonic clock in milliseconds for the rule above.
qint64 monotonicMs();

} // namespace vestrel
