/*
 * Groups chart series into value scales and picks the round marks for an axis. The two functions
 * keep no state between calls. sharedScales widens a flat range because axisTicks gives no marks
 * for one.
 */
#include "monitor/chartscales.h"

#include <cmath>

namespace vestrel {

QList<ChartScale> sharedScales(const QList<ChartSeries>& series)
{
    QList<ChartScale> scales;
    for (const ChartSeries& s : series) {
        // Looked up afresh for each series, since appending to the list may move its elements.
        ChartScale* shared = nullptr;
        if (!s.unit.isEmpty())
            for (ChartScale& c : scales)
                if (c.unit == s.unit)
                    shared = &c;
        if (shared) {
            shared->low = std::min(shared->low, s.low);
            shared->high = std::max(shared->high, s.high);
            shared->keys << s.key;
        } else {
            scales << ChartScale{s.unit, s.low, s.high, {s.key}};
        }
    }
    for (ChartScale& c : scales)
        if (!(c.high > c.low)) {
            c.low -= 1;
            c.high += 1;
        }
    return scales;
}

QList<double> axisTicks(double low, double high, int most)
{
    // Written as a negation so that a NaN bound is turned away too.
    if (!(high > low) || most < 1 || !std::isfinite(low) || !std::isfinite(high))
        return {};
    most = std::max(most, 2);
    const auto marks = [&](double step) {
        QList<double> ticks;
        // The tolerance keeps a mark at either end that rounding would push just outside.
        for (double t = std::ceil(low / step - 1e-9) * step; t <= high + step * 1e-9; t += step)
            ticks << (std::abs(t) < step * 1e-9 ? 0.0 : t);
        return ticks;
    };
    // The largest 1-2-5 step that gives no more marks than allowed; where that leaves
    // fewer than two inside a narrow range, the step before it.
    const double power = std::pow(10.0, std::floor(std::log10((high - low) / most)) - 1);
    QList<double> before;
    for (int k = 0; k < 12; ++k) {
        // For 0..100 with most 5, power is 1 and the steps run 1, 2, 5, 10, 20, 50: 20 still gives
        // six marks, so 50 is taken with three.
        const double step = power * std::pow(10.0, k / 3) * (k % 3 == 0 ? 1 : k % 3 == 1 ? 2 : 5);
        const QList<double> ticks = marks(step);
        if (ticks.size() <= most)
            return ticks.size() >= 2 || before.isEmpty() ? ticks : before;
        before = ticks;
    }
    return before;
}

} // namespace vestrel
