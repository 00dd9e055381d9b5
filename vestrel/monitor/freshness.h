// How current the status groups are: the one rule behind what the status page shows as
// live, where the live chart breaks its lines and which fields a recording line fills.
//
// A group is current while it was received in the pass under way or in the pass before
// it, and none of these has happened since it last arrived:
//   - its own request in the pass under way got no answer (the whole retry schedule
//     failed);
//   - twice the length of the last good pass has gone by (a good pass: a whole pass in
//     which something arrived and no request failed);
//   - no group at all has arrived for three times the spacing of the arrivals in the
//     last good pass (the middle one of the times into which its arrivals cut it, so
//     that a retry or two in it do not stretch the spacing): the
//     board has stopped answering. One attempt without an answer, answered at the
//     next, stays within it.
// The clock's bounds are never shorter than a second, and before a good pass has been
// seen they do not apply. A silent board makes a pass last as long as all its retry
// schedules together (half a minute at 9600 bit/s); the bounds keep the values of the
// groups still to be asked from looking live meanwhile.
// Once a group is not current its values are old: the page shows them as unknown, the
// chart does not join them to the next reading and a recording writes empty fields for
// them.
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
    // The clock's bounds are never shorter than this.
    static constexpr qint64 shortestBoundMs = 1000;

    // A status polling pass begins.
    void passStarted(qint64 nowMs);
    // Status polling has stopped (nothing more arrives until the next passStarted).
    void pollingStopped(qint64 nowMs);
    // The device went away (or another board answers): polling stops, and nothing
    // received before is current any more, at once rather than a pass later.
    void linkLost(qint64 nowMs);
    // Group `group` (1..6) arrived.
    void received(int group, qint64 nowMs);
    // The request for group `group` (1..6) got no answer in the pass under way.
    void requestFailed(int group, qint64 nowMs);
    // Forgets every arrival (entering the page anew). The length of the last good pass
    // is the link's, not the page's: it stays.
    void clear();

    // Whole passes that have gone by since the group last arrived: 0 while it arrived in
    // the pass under way or the one before; -1 when it never arrived.
    qint64 passesMissed(int group, qint64 nowMs) const;
    bool isCurrent(int group, qint64 nowMs) const;
    // When the group stops being current if nothing else happens: -1 when it is not
    // current now, the largest qint64 when no clock bound applies.
    qint64 currentUntil(int group, qint64 nowMs) const;

    // The number of the pass under way (counting the clock's passes while stopped).
    qint64 passUnderWay(qint64 nowMs) const;
    bool polling() const { return polling_; }
    // Length of the last good pass and the spacing of its arrivals; -1 before one.
    qint64 goodPassMs() const { return goodPassMs_; }
    qint64 goodSpacingMs() const { return goodSpacingMs_; }

private:
    qint64 pass_ = 1; // the last pass begun (arrivals before the first marker count in pass 1)
    qint64 passStart_ = 0; // when it began
    qint64 lastPassMs_ = -1; // length of the last whole pass; -1 before one
    qint64 goodPassMs_ = -1; // length of the last good pass; -1 before one
    qint64 goodSpacingMs_ = -1; // the middle spacing of its arrivals
    bool passGood_ = true; // no request failed in the pass under way
    static constexpr int keptSpacings = 8;
    std::array<qint64, keptSpacings> spacings_{}; // of the arrivals in the pass under way
    int passBrought_ = 0; // arrivals in the pass under way
    qint64 lastArrivalAt_ = 0; // of any group
    bool polling_ = false;
    bool started_ = false; // a pass was begun since clear()
    qint64 stoppedAt_ = 0;
    std::array<qint64, groupCount> receivedIn_{}; // pass of the last arrival, 0 = never
    std::array<qint64, groupCount> receivedAt_{}; // time of the last arrival
    std::array<bool, groupCount> failed_{}; // its request failed since it last arrived
};

// A monotonic clock in milliseconds for the rule above.
qint64 monotonicMs();
// Puts a clock of the caller's in place of the monotonic one, for every reader of
// monotonicMs() (tests that step through time); null brings the real clock back.
void setMonotonicClock(qint64 (*clock)());

} // namespace vestrel
