#include "monitor/chartscales.h"

#include <cmath>

namespace vestrel {

QList<ChartScale> sharedScales(const QList<ChartSeries>& series)
{
    QList<ChartScale> scales;
    for (const ChartSeries& s : series) {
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
    QList<double> ticks;
    if (!(high > low) || most < 1 || !std::isfinite(low) || !std::isfinite(high))
        return ticks;
    const double rough = (high - low) / std::max(most - 1, 1);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= rough)
            break;
    }
    for (double t = std::ceil(low / step - 1e-9) * step; t <= high + step * 1e-9; t += step)
        ticks << (std::abs(t) < step * 1e-9 ? 0.0 : t);
    while (ticks.size() > most) { // a range just over the rough step: one step up
        QList<double> fewer;
        for (int i = 0; i < ticks.size(); i += 2)
            fewer << ticks[i];
        ticks = fewer;
    }
    return ticks;
}

} // namespace vestrel
