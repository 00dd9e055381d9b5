// The freshness rule: a status group is current while it arrived in the polling pass
// under way or the one before it, its request has not failed since, and it is not older
// than twice the last good pass.
#include "monitor/freshness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

using vestrel::GroupFreshness;

namespace {

// One step of a script: a pass marker, an arrival, a failed request, a stop, or a look
// at a group.
struct Step {
    enum Kind { Pass, Arrive, Fail, Stop, Expect } kind;
    qint64 ms;
    int group = 1;
    qint64 missed = 0; // for Expect: passes missed (-1 never arrived)
    bool current = false; // for Expect
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

Step pass(qint64 ms) { return {Step::Pass, ms}; }
Step arrive(qint64 ms, int group = 1) { return {Step::Arrive, ms, group}; }
Step fail(qint64 ms, int group = 1) { return {Step::Fail, ms, group}; }
Step stop(qint64 ms) { return {Step::Stop, ms}; }
Step expect(qint64 ms, qint64 missed, int group = 1)
{
    return {Step::Expect, ms, group, missed, missed == 0};
}
// A group that came in the pass under way or the one before, but is not current.
Step expectOld(qint64 ms, int group = 1) { return {Step::Expect, ms, group, 0, false}; }

void run(GroupFreshness& f, const Case& c)
{
    for (const Step& s : c.steps) {
        switch (s.kind) {
        case Step::Pass: f.passStarted(s.ms); break;
        case Step::Arrive: f.received(s.group, s.ms); break;
        case Step::Fail: f.requestFailed(s.group, s.ms); break;
        case Step::Stop: f.pollingStopped(s.ms); break;
        case Step::Expect:
            EXPECT_EQ(f.passesMissed(s.group, s.ms), s.missed)
                << c.name << ": group " << s.group << " at " << s.ms << " ms";
            EXPECT_EQ(f.isCurrent(s.group, s.ms), s.current)
                << c.name << ": group " << s.group << " at " << s.ms << " ms";
            // The page's timer: a current group stays so until the time it is given.
            if (s.current) {
                const qint64 until = f.currentUntil(s.group, s.ms);
                EXPECT_TRUE(until > s.ms) << c.name << " at " << s.ms << " ms";
                if (until != std::numeric_limits<qint64>::max()) {
                    EXPECT_TRUE(f.isCurrent(s.group, until - 1)) << c.name << " until " << until;
                    EXPECT_FALSE(f.isCurrent(s.group, until)) << c.name << " until " << until;
                }
            } else {
                EXPECT_EQ(f.currentUntil(s.group, s.ms), -1) << c.name << " at " << s.ms << " ms";
            }
            break;
        }
    }
}

} // namespace

TEST(GroupFreshness, CountsWholePassesWithoutTheGroup)
{
    const std::vector<Case> cases{
        {"every pass brings the group", {pass(0), arrive(100), pass(1000), arrive(1100), expect(1900, 0),
                                            pass(2000), arrive(2100), expect(2900, 0)}},
        // A pass takes longer than a line gap: the value of the pass before stays current
        // until the next pass begins, even where the group comes late in the pass.
        {"current through the next pass", {pass(0), arrive(900), pass(1000), expect(1050, 0), expect(1999, 0),
                                              arrive(1950), pass(2000), expect(2001, 0)}},
        {"one whole pass without it",
            {pass(0), arrive(100), pass(1000), expect(1500, 0), pass(2000), expect(2000, 1), pass(3000),
                expect(3000, 2), arrive(3100), expect(3100, 0)}},
        {"never arrived", {pass(0), expect(10, -1), pass(1000), expect(1000, -1)}},
        {"other groups do not count",
            {pass(0), arrive(10, 2), pass(1000), expect(1000, -1), expect(1000, 0, 2)}},
        {"arrivals before the first marker belong to the first pass",
            {arrive(0), pass(50), expect(60, 0), pass(1050), expect(1060, 0), pass(2050), expect(2060, 1)}},
        // Polling stops (the page is left, the link is lost): the passes go on by the
        // length of the last whole one.
        {"stopped: old after one more pass length",
            {pass(0), pass(3000), arrive(3500), stop(4000), expect(4000, 0), expect(6999, 0), expect(7000, 1),
                expect(10000, 2)}},
        {"stopped in the first pass: its length so far",
            {pass(0), arrive(100), stop(600), expect(1199, 0), expect(1200, 1)}},
        // The thread announces a stop once its pass is over: that pass was whole.
        {"the pass that ended with the stop was whole",
            {pass(0), arrive(100), pass(1000), stop(1500), expect(1500, 1)}},
        {"a second stop changes nothing",
            {pass(0), pass(1000), arrive(1100), stop(1500), stop(2400), expect(2499, 0), expect(2500, 1)}},
        {"polling again after a short stop", {pass(0), pass(1000), arrive(1100), stop(1500), pass(1800),
                                                 expect(1900, 0), pass(2800), expect(2800, 1)}},
        {"polling again after a long stop", {pass(0), pass(1000), arrive(1100), stop(1500), pass(5000),
                                                expect(5000, 3), arrive(5100), expect(5100, 0)}},
    };
    for (const Case& c : cases) {
        GroupFreshness f;
        run(f, c);
    }
}

// Passes of 1000 ms bringing group 1 at 100 ms into the pass, then what happens.
std::vector<Step> goodPasses(std::vector<Step> then)
{
    std::vector<Step> steps{pass(0), arrive(100), pass(1000), arrive(1100)};
    steps.insert(steps.end(), then.cbegin(), then.cend());
    return steps;
}

TEST(GroupFreshness, AFailedRequestOrTheClockEndsIt)
{
    const std::vector<Case> cases{
        {"its own request failed", goodPasses({expect(1500, 0), fail(1600), expectOld(1600), expectOld(1999),
                                       expect(1600, -1, 2), arrive(1700), expect(1700, 0)})},
        {"another group's failure leaves it current", goodPasses({fail(1600, 2), expect(1600, 0)})},
        {"older than twice the last good pass", goodPasses({expect(3099, 0), expectOld(3100)})},
        {"the bound is never shorter than a second",
            {pass(0), arrive(10), pass(200), arrive(210), expect(1209, 0), expectOld(1210)}},
        {"a pass with a failed request is not good",
            goodPasses({fail(1200, 2), pass(5000), arrive(5100), expect(7099, 0), expectOld(7100)})},
        {"a pass that brought nothing is not good", {pass(0), pass(250), arrive(900), expect(1500, 0)}},
        {"no clock bound before a good pass", {pass(0), arrive(100), expect(60000, 0)}},
        // Passes of 3000 ms bringing five groups 600 ms apart: the board is taken as silent
        // 1800 ms after the last arrival of any group.
        {"no arrival for three spacings",
            {pass(0), arrive(600, 1), arrive(1200, 2), arrive(1800, 3), arrive(2400, 4), arrive(3000, 5),
                pass(3000), arrive(3600, 1), expect(5399, 0, 5), expectOld(5400, 5), expectOld(5400, 1)}},
        {"any arrival keeps the others",
            {pass(0), arrive(600, 1), arrive(1200, 2), arrive(1800, 3), arrive(2400, 4), arrive(3000, 5),
                pass(3000), arrive(3600, 1), arrive(5000, 2), expect(6799, 0, 5), expectOld(6800, 5)}},
        // Polling stopped: the clock's passes and the bound, whichever comes first.
        {"stopped: the bound first", goodPasses({fail(1200, 2), pass(5000), arrive(5100), stop(5200),
                                         expect(7099, 0), expectOld(7100)})},
        {"stopped: the clock's pass first",
            {pass(0), arrive(100), pass(3000), arrive(3100), stop(3200), expect(6199, 0), expect(6200, 1)}},
    };
    for (const Case& c : cases) {
        GroupFreshness f;
        run(f, c);
    }
}

// A board falls silent: its values stop being current within 2 s of the first request
// that gets no answer, though the pass under way then lasts as long as every group's
// retry schedule together and most of the groups' own requests have not failed yet.
TEST(GroupFreshness, ASilentBoardsValuesAreOldWithinTwoSeconds)
{
    // As at 9600 bit/s: five groups 610 ms apart, passes of 3050 ms; from 6100 ms
    // nothing answers and each request gives up after 5800 ms.
    GroupFreshness f;
    for (qint64 start : {0, 3050}) {
        f.passStarted(start);
        for (int g = 1; g <= 5; ++g)
            f.received(g, start + 610 * g);
    }
    const qint64 silent = 6100;
    f.passStarted(silent);
    for (int g = 1; g <= 5; ++g)
        EXPECT_TRUE(f.isCurrent(g, silent)) << g;
    // The first request gives up at silent + 5800 ms, the others 5800 ms apart after it.
    for (int g = 1; g <= 5; ++g)
        EXPECT_FALSE(f.isCurrent(g, silent + 2000)) << g;
    qint64 latest = 0;
    for (int g = 1; g <= 5; ++g)
        latest = std::max(latest, f.currentUntil(g, silent));
    EXPECT_LE(latest, silent + 2000);
}

TEST(GroupFreshness, ALostLinkMakesEveryValueOldAtOnce)
{
    GroupFreshness f;
    f.passStarted(0);
    f.received(1, 10);
    f.passStarted(1000);
    f.received(2, 1010);
    f.linkLost(1020);
    EXPECT_FALSE(f.polling());
    EXPECT_FALSE(f.isCurrent(1, 1020));
    EXPECT_FALSE(f.isCurrent(2, 1020));
    EXPECT_EQ(f.passesMissed(3, 1020), -1);
    // Polling again after the reconnection: what arrives is current, the rest stays old.
    f.passStarted(5000);
    f.received(2, 5010);
    EXPECT_TRUE(f.isCurrent(2, 5020));
    EXPECT_FALSE(f.isCurrent(1, 5020));
}

TEST(GroupFreshness, ClearForgetsAndRejectsOtherGroups)
{
    GroupFreshness f;
    f.passStarted(0);
    f.received(3, 10);
    f.received(0, 10);
    f.received(7, 10);
    f.requestFailed(0, 10);
    f.requestFailed(7, 10);
    EXPECT_TRUE(f.isCurrent(3, 20));
    EXPECT_EQ(f.passesMissed(0, 20), -1);
    EXPECT_EQ(f.passesMissed(7, 20), -1);
    f.passStarted(700);
    f.clear();
    EXPECT_EQ(f.passesMissed(3, 20), -1);
    EXPECT_FALSE(f.polling());
    // The link's pace stays: a value received after entering the page again is bound
    // by it from the first pass on.
    EXPECT_EQ(f.goodPassMs(), 700);
    f.passStarted(1000);
    f.received(3, 1010);
    EXPECT_FALSE(f.isCurrent(3, 2410));
}
