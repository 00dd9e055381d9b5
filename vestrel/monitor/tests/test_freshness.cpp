// The freshness rule: a status group is current while it arrived in the polling pass
// under way or the one before it; once a whole pass has gone by without it, it is not.
#include "monitor/freshness.h"

#include <gtest/gtest.h>

#include <vector>

using vestrel::GroupFreshness;

namespace {

// One step of a script: a pass marker, an arrival, a stop, or a look at group 1.
struct Step {
    enum Kind { Pass, Arrive, Stop, Expect } kind;
    qint64 ms;
    int group = 1;
    qint64 missed = 0; // for Expect: passes missed (-1 never arrived)
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

Step pass(qint64 ms) { return {Step::Pass, ms}; }
Step arrive(qint64 ms, int group = 1) { return {Step::Arrive, ms, group}; }
Step stop(qint64 ms) { return {Step::Stop, ms}; }
Step expect(qint64 ms, qint64 missed, int group = 1) { return {Step::Expect, ms, group, missed}; }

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
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case Step::Pass: f.passStarted(s.ms); break;
            case Step::Arrive: f.received(s.group, s.ms); break;
            case Step::Stop: f.pollingStopped(s.ms); break;
            case Step::Expect:
                EXPECT_EQ(f.passesMissed(s.group, s.ms), s.missed) << c.name << " at " << s.ms << " ms";
                EXPECT_EQ(f.isCurrent(s.group, s.ms), s.missed == 0) << c.name << " at " << s.ms << " ms";
                break;
            }
        }
    }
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
    EXPECT_TRUE(f.isCurrent(3, 20));
    EXPECT_EQ(f.passesMissed(0, 20), -1);
    EXPECT_EQ(f.passesMissed(7, 20), -1);
    f.clear();
    EXPECT_EQ(f.passesMissed(3, 20), -1);
    EXPECT_FALSE(f.polling());
}
