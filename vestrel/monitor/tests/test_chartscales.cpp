// Shared value scales and axis marks of the live chart.
#include "monitor/chartscales.h"

#include <gtest/gtest.h>

using namespace vestrel;

TEST(ChartScales, OneScalePerUnit)
{
    const QString c = "[°C]", p = "[%]";
    // Each entry is key, unit, low, high. Keys 1 and 3 share a unit, so their scale spans 19 to
    // 180; key 6 is flat at 100 but stretches key 2's scale to 20..100. Series without a unit stay
    // apart, and the flat 3..3 becomes 2..4.
    const QList<ChartScale> scales = sharedScales({{1, c, 150, 180}, {2, p, 20, 60}, {3, c, 19, 21},
        {4, "", 3, 3}, {5, "", 900, 1200}, {6, p, 100, 100}});
    ASSERT_EQ(scales.size(), 4);
    const struct {
        QString unit;
        double low, high;
        QList<int> keys;
    } expected[] = {{c, 19, 180, {1, 3}}, {p, 20, 100, {2, 6}}, {"", 2, 4, {4}}, // flat: widened
        {"", 900, 1200, {5}}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scales[i].unit, expected[i].unit) << i;
        EXPECT_EQ(scales[i].low, expected[i].low) << i;
        EXPECT_EQ(scales[i].high, expected[i].high) << i;
        EXPECT_EQ(scales[i].keys, expected[i].keys) << i;
    }
    EXPECT_TRUE(sharedScales({}).isEmpty());
}

TEST(ChartScales, RoundAxisMarks)
{
    // The limit picks the step: over 0..100 a step of 20 gives six marks, so a limit of 5 moves to
    // 50. An empty range or a limit of 0 gives none.
    const struct {
        double low, high;
        int most;
        QList<double> ticks;
    } cases[] = {
        {19, 180, 5, {50, 100, 150}},
        {0, 100, 6, {0, 20, 40, 60, 80, 100}},
        {0, 100, 5, {0, 50, 100}},
        {-1000, 0, 5, {-1000, -500, 0}},
        {2.1, 2.9, 5, {2.2, 2.4, 2.6, 2.8}},
        {0, 1, 2, {0, 1}},
        {5, 5, 5, {}},
        {0, 10, 0, {}},
        {-3, 3, 4, {-2, 0, 2}},
    };
    for (const auto& k : cases) {
        const QList<double> got = axisTicks(k.low, k.high, k.most);
        // Stops on a size mismatch, since the loop indexes both lists.
        ASSERT_EQ(got.size(), k.ticks.size()) << k.low << ".." << k.high << " " << k.most;
        for (int i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], k.ticks[i], 1e-9) << k.low << ".." << k.high;
    }
}
