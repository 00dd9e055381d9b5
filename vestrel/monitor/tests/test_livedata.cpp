// The live chart's readings: only picked values, dropped once older than the window,
// bounded in number; and the numbers the status boxes show.
#include "monitor/livedata.h"

#include <gtest/gtest.h>

using vestrel::LiveData;

TEST(LiveData, KeepsPickedReadingsOfTheWindowOnly)
{
    LiveData d;
    d.setWindow(600000);
    d.pick(1, true);
    d.add(2, 0, 5); // not picked
    EXPECT_TRUE(d.points(2).empty());
    const qint64 t0 = 1'000'000;
    for (int i = 0; i <= 700; ++i)
        d.add(1, t0 + i * 1000, i);
    // 700 s of readings, one a second: the last 600 s and the reading at the edge.
    ASSERT_EQ(d.points(1).size(), 601u);
    EXPECT_EQ(d.points(1).front().ms, t0 + 100000);
    EXPECT_EQ(d.points(1).front().value, 100);
    EXPECT_EQ(d.points(1).back().value, 700);
    d.dropOlderThan(t0 + 1300000 + 1);
    EXPECT_TRUE(d.points(1).empty());
    d.pick(1, false);
    EXPECT_TRUE(d.pickedKeys().isEmpty());

    // However fast readings arrive, a series holds at most maxPoints.
    d.pick(3, true);
    for (qsizetype i = 0; i < LiveData::maxPoints + 500; ++i)
        d.add(3, t0, double(i));
    EXPECT_EQ(qsizetype(d.points(3).size()), LiveData::maxPoints);
    EXPECT_EQ(d.points(3).back().value, double(LiveData::maxPoints + 499));
}

TEST(LiveData, BoxTextsAsNumbers)
{
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"180", true, 180}, {"-3", true, -3}, {"2.5", true, 2.5}, {"OFF", true, 0},
        {"MAX", true, 100}, {"45%", true, 45}, {"", false, 0}, {"Stove On", false, 0}};
    for (const auto& c : cases) {
        bool ok = false;
        const double v = vestrel::chartValue(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}
