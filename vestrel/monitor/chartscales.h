// The value scales of a chart: values of one unit share one scale (two temperatures
// are compared on one axis, not each stretched over the height), a value without a unit
// keeps its own; and the round figures an axis is marked with. No widgets.
#pragma once

#include <QList>
#include <QString>

namespace vestrel {

struct ChartSeries {
    int key;
    QString unit; // "[°C]", "[%]"; empty: a scale of its own
    double low, high; // the range of its readings
};

struct ChartScale {
    QString unit;
    double low, high; // never equal: a flat range is widened by one either way
    QList<int> keys; // in the order given
};

// One scale per unit, in the order the units first come; each series without a unit
// alone.
QList<ChartScale> sharedScales(const QList<ChartSeries>& series);

// Round marks for an axis over low..high: steps of 1, 2 or 5 times a power of ten, at
// most `most` of them (at least two when the range allows), all inside the range.
QList<double> axisTicks(double low, double high, int most);

} // namespace vestrel
