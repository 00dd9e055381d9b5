// Graph geometry: value heights, sample positions, lanes, ticks, label spacing and
// the min/max envelope used when samples share a pixel column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "graphs/geometry.h"
#include "graphs/recording.h"

using namespace vestrel::graphs;

TEST(Geometry, ValuesKeepThreePercentFromTopAndBottom)
{
    struct Case {
        double v, y;
    } cases[] = {{0, 465.6}, {50, 240}, {100, 14.4}, {25, 352.8}};
    for (const Case& c : cases)
        EXPECT_NEAR(valueY(c.v, 0, 100, 480), c.y, 1e-9) << c.v;
    EXPECT_NEAR(valueY(-5, -5, 15, 200), 194, 1e-9);
}

TEST(Geometry, SampleXIsTruncatedIntervalMultiple)
{
    struct Case {
        qint64 seconds;
        int interval, pixels, x;
    } cases[] = {
        {0, 10, 53, 0}, {10, 10, 53, 53}, {20, 10, 53, 106}, {15, 10, 53, 79}, {9, 10, 53, 47},
        {-10, 10, 53, -53}, {5, 0, 53, 265}, // no interval: one second
        {qint64(1) << 40, 1, 53, 1000000000}, // clamped, no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(sampleX(c.seconds, c.interval, c.pixels), c.x) << c.seconds;
}

TEST(Geometry, LanesSpreadEvenlyOverTheHeight)
{
    // Two flat lines in a 480 high scene lie at 160 and 320.
    EXPECT_DOUBLE_EQ(480 * laneFraction(0, 2, 1.0), 160);
    EXPECT_DOUBLE_EQ(480 * laneFraction(1, 2, 1.0), 320);
    EXPECT_DOUBLE_EQ(laneFraction(0, 1, 0.01), 0.5);
    EXPECT_DOUBLE_EQ(laneFraction(0, 0, 0.01), 0.01);
    EXPECT_DOUBLE_EQ(laneFraction(3, 0, 1.0), 1.0);
}

TEST(Geometry, LabelStrideKeepsLabelsApart)
{
    struct Case {
        double pixelsPerItem, minimum;
        int stride;
    } cases[] = {
        {53, 30, 1},
        {53, 53, 1},
        {20, 30, 2},
        {7, 30, 5},
        {1, 30, 50},
        {0.001, 30, 50000},
        {0, 30, 1 << 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labelStride(c.pixelsPerItem, c.minimum), c.stride) << c.pixelsPerItem;
}

TEST(Geometry, TickRangeCoversExposedPart)
{
    struct Case {
        double x0, x1;
        int count, first, last;
    } cases[] = {
        {0, 2120, 40, 0, 40}, // last tick at 39 * 53 = 2067
        {2067, 2067, 40, 39, 40},
        {54, 105, 40, 2, 2}, // between two ticks
        {-500, 10, 40, 0, 1},
        {5000, 6000, 40, 40, 40},
        {0, 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const IndexRange r = tickRange(c.x0, c.x1, 53, c.count);
        EXPECT_EQ(r.first, c.first) << c.x0;
        EXPECT_EQ(r.last, c.last) << c.x0;
    }
}

TEST(Geometry, DateLabelsOnFirstTickAndDayChangesOnly)
{
    const QDateTime start = parseTimeStamp("14/12/2026@23:59:30");
    // 10 s ticks: 23:59:30, :40, :50, 00:00:00 (day change at tick 3), ...
    EXPECT_EQ(dateLabelTicks(start, 10, 0, 20), QList<int>({0, 3}));
    EXPECT_EQ(dateLabelTicks(start, 10, 1, 20), QList<int>({3}));
    EXPECT_EQ(dateLabelTicks(start, 10, 4, 20), QList<int>());
    // A day at 1 s: ticks 0, 30 and 86430.
    EXPECT_EQ(dateLabelTicks(start, 1, 0, 100000), QList<int>({0, 30, 86430}));
    // A stamp landing after midnight, not on it.
    EXPECT_EQ(dateLabelTicks(parseTimeStamp("14/12/2026@23:59:55"), 7, 0, 5), QList<int>({0, 1}));
    // Intervals of more than a day label every tick.
    EXPECT_EQ(dateLabelTicks(start, 90000, 0, 3), QList<int>({0, 1, 2}));
}

TEST(Geometry, EnvelopeKeepsPeaksAndLonePoints)
{
    // Three samples in column 10, one alone in column 12.
    const double xs[] = {10.1, 10.4, 10.9, 12.3};
    const double ys[] = {50, 5, 90, 40};
    QPolygonF out;
    appendEnvelope(xs, ys, 4, out);
    ASSERT_EQ(out.size(), 5);
    EXPECT_EQ(out[0], QPointF(10.5, 50)); // first
    double low = 1e9, high = -1e9;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].x(), 10.5);
        low = qMin(low, out[i].y());
        high = qMax(high, out[i].y());
    }
    EXPECT_EQ(low, 5);
    EXPECT_EQ(high, 90);
    EXPECT_EQ(out[3].y(), 90); // last of the column joins the next point
    EXPECT_EQ(out[4], QPointF(12.3, 40));

    // Points in columns of their own are kept exactly (the normal zoom look).
    const double xs2[] = {0, 53, 106};
    const double ys2[] = {465.6, 240, 14.4};
    QPolygonF exact;
    appendEnvelope(xs2, ys2, 3, exact);
    EXPECT_EQ(exact, QPolygonF({{0, 465.6}, {53, 240}, {106, 14.4}}));
}

// The band worked out vertex by vertex, the obvious way: what the column search must
// give.
std::vector<ColumnSpan> spansByVertex(const std::vector<double>& xs, const std::vector<double>& ys)
{
    std::vector<ColumnSpan> spans;
    double previousLast = 0;
    for (size_t i = 0; i < xs.size();) {
        const double column = std::floor(xs[i]);
        ColumnSpan span{column, ys[i], ys[i], 0};
        if (!spans.empty()) {
            span.top = std::min(span.top, previousLast);
            span.bottom = std::max(span.bottom, previousLast);
        }
        size_t j = i;
        double sum = 0;
        for (; j < xs.size() && std::floor(xs[j]) == column; ++j) {
            span.top = std::min(span.top, ys[j]);
            span.bottom = std::max(span.bottom, ys[j]);
            sum += ys[j];
        }
        span.mean = sum / double(j - i);
        previousLast = ys[j - 1];
        spans.push_back(span);
        i = j;
    }
    return spans;
}

TEST(Geometry, BandSpansEveryColumnFromItsLowestToItsHighestValue)
{
    // Ten pixels a column (scale 0.1); spans as column, top, bottom, mean.
    struct Case {
        const char* what;
        std::vector<int> xs;
        std::vector<double> ys;
        bool steps;
        std::vector<ColumnSpan> spans;
    } cases[] = {
        {"column 3 holds a spike; column 5 is reached from column 3's last value", {30, 32, 39, 55},
            {100, 10, 200, 300}, false, {{3, 10, 200, 310.0 / 3}, {5, 200, 300, 300}}},
        {"on/off steps switch at the previous sample: column 0 reaches the on of column 1", {0, 5, 10, 15},
            {480, 480, 0, 0}, true, {{0, 0, 480, 480}, {1, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        const std::vector<ColumnSpan> spans = sortedColumnSpans(c.xs.data(), c.ys.data(),
            qsizetype(c.xs.size()), 0.1, 0, c.steps);
        ASSERT_EQ(spans.size(), c.spans.size()) << c.what;
        for (size_t k = 0; k < spans.size(); ++k) {
            EXPECT_EQ(spans[k].column, c.spans[k].column) << c.what << ", span " << k;
            EXPECT_EQ(spans[k].top, c.spans[k].top) << c.what << ", span " << k;
            EXPECT_EQ(spans[k].bottom, c.spans[k].bottom) << c.what << ", span " << k;
            EXPECT_NEAR(spans[k].mean, c.spans[k].mean, 1e-9) << c.what << ", span " << k;
        }
    }

    // A flat line still gives a band one pixel high.
    const ColumnSpan flat[] = {{0, 240.5, 240.5, 240.5}, {1, 240.5, 240.5, 240.5}};
    EXPECT_EQ(bandRects(flat, 2), QList<QRectF>({QRectF(0, 240, 2, 1)}));
    const ColumnSpan steps[] = {{0, 0, 479, 0}, {1, 0, 479, 0}, {2, 479, 479, 479}, {4, 479, 479, 479}};
    EXPECT_EQ(bandRects(steps, 4),
        QList<QRectF>({QRectF(0, 0, 2, 480), QRectF(2, 479, 1, 1), QRectF(4, 479, 1, 1)}));
}

TEST(Geometry, ColumnSearchGivesTheBandOfEveryVertex)
{
    // Day-like series at many zooms and scroll fractions, plain and as on/off steps
    // (each switch adds a vertex at the previous sample's x).
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + int(random() % 3000);
        std::vector<int> xs(n);
        std::vector<double> ys(n);
        int x = int(random() % 50);
        for (int i = 0; i < n; ++i) {
            x += int(random() % 4) * 53 / 3; // repeated xs too
            xs[i] = x;
            ys[i] = round % 2 ? (random() % 2 ? 0.0 : 479.0) : double(random() % 480) + 0.25;
        }
        const double scale = std::pow(10.0, -4 + (random() % 4000) / 1000.0);
        const double offset = (random() % 1000) / 1000.0;
        for (bool steps : {false, true}) {
            std::vector<double> vx, vy;
            for (int i = 0; i < n; ++i) {
                if (steps && i > 0 && ys[i] != ys[i - 1]) {
                    vx.push_back(xs[i - 1] * scale + offset);
                    vy.push_back(ys[i]);
                }
                vx.push_back(xs[i] * scale + offset);
                vy.push_back(ys[i]);
            }
            const std::vector<ColumnSpan> want = spansByVertex(vx, vy);
            const ValueBlocks blocks(ys.data(), n);
            for (const ValueBlocks* b : {static_cast<const ValueBlocks*>(nullptr), &blocks}) {
                const std::vector<ColumnSpan> got = sortedColumnSpans(xs.data(), ys.data(), n, scale, offset,
                    steps, b);
                ASSERT_EQ(got.size(), want.size()) << round << " steps " << steps;
                for (size_t k = 0; k < want.size(); ++k) {
                    ASSERT_EQ(got[k].column, want[k].column) << round << " column " << k;
                    ASSERT_EQ(got[k].top, want[k].top) << round << " column " << k;
                    ASSERT_EQ(got[k].bottom, want[k].bottom) << round << " column " << k;
                    if (!steps) { // the average of on and off is not drawn
                        ASSERT_NEAR(got[k].mean, want[k].mean, 1e-6) << round << " column " << k;
                    }
                }
            }
        }
    }
}
