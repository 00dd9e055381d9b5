/*
 * Turns a recording file into the figures a run report needs: temperature and power curves with
 * their extremes, and the stretches of time the stove spent in each state. The model decides which
 * columns are read; the file is then read once, its lines are narrowed to the run's time window,
 * and both curves and states are built from that same list of line indexes. Times on the curves
 * and spans are seconds from the first line kept, so they share one axis. A curve with too many
 * samples is thinned without losing its peaks.
 */
#include "service/runsummary.h"

#include "base/programstate.h"
#include "graphs/recording.h"
#include "monitor/recordformat.h"

#include <cmath>
#include <limits>

namespace vestrel::service {

// A model outside the switch gets no columns, with power and state left at -1; summarizeRun takes
// the negative state as its sign to return an empty summary without opening the file.
RunColumns runColumns(int modelType)
{
    // Columns after the time stamp: 0 smoke, 1 air, 2 power; 6 the water probe (UNDA) or
    // the probe of channel 1 (VENTO-DUCT); 7 the stove's state on every model.
    RunColumns c;
    switch (modelType) {
    case Solis: c.temperatures = {0, 1}; break;
    case Unda:
    case VentoDuct: c.temperatures = {0, 1, 6}; break;
    default: return c;
    }
    c.power = 2;
    c.state = 7;
    return c;
}

namespace {

// Keeps each slice's lowest and highest sample, in time order.
QList<QPointF> envelope(const QList<QPointF>& points, double seconds, int maxPoints)
{
    // Each slice needs room for two points, so a limit under 4 could not give even two slices;
    // such a limit switches the thinning off and every point is returned.
    if (points.size() <= maxPoints || maxPoints < 4)
        return points;
    const int slices = maxPoints / 2;
    // When all samples fall on second 0 there is no length to divide; a width of 1 puts them
    // together in the first slice.
    const double width = seconds > 0 ? seconds / slices : 1;
    QList<QPointF> out;
    qsizetype i = 0;
    for (int s = 0; s < slices && i < points.size(); ++s) {
        // The last slice has no upper end. With 1000 seconds and 400 points there are 200 slices
        // of 5 seconds, and the sample at x = 1000 is not below 200 * 5, so a computed end would
        // drop the run's final sample.
        const double end = s == slices - 1 ? std::numeric_limits<double>::max() : (s + 1) * width;
        qsizetype lo = -1, hi = -1;
        for (; i < points.size() && points[i].x() < end; ++i) {
            if (lo < 0 || points[i].y() < points[lo].y())
                lo = i;
            if (hi < 0 || points[i].y() > points[hi].y())
                hi = i;
        }
        if (lo < 0)
            continue;
        out << points[qMin(lo, hi)];
        if (lo != hi)
            out << points[qMax(lo, hi)];
    }
    return out;
}

} // namespace

RunSummary summarizeRun(const QString& path, int modelType, const QDateTime& from, const QDateTime& to,
    int maxPoints)
{
    RunSummary summary;
    const RunColumns wanted = runColumns(modelType);
    if (wanted.state < 0)
        return summary;
    const graphs::RecordingData data = graphs::readRecordingData(path, modelType);
    // A file that opened but gave no timeline still counts as read, with zero lines.
    summary.read = data.opened;
    if (!data.opened || !data.timeline)
        return summary;
    const graphs::Timeline& timeline = *data.timeline;
    // The stamps are the wall clock's seconds as written (no time zone): compared as such.
    auto stampOf = [](const QDateTime& t, qint64 fallback) {
        return t.isValid() ? QDateTime(t.date(), t.time(), Qt::UTC).toSecsSinceEpoch() : fallback;
    };
    auto wall = [&timeline](qsizetype i) {
        const QDateTime t = timeline.time(i);
        return t.isValid() ? QDateTime(t.date(), t.time()) : QDateTime();
    };
    // An invalid from or to leaves that side of the window open.
    const qint64 firstStamp = stampOf(from, std::numeric_limits<qint64>::min());
    const qint64 lastStamp = stampOf(to, std::numeric_limits<qint64>::max());
    QList<qsizetype> lines;
    for (qsizetype i = 0; i < timeline.size(); ++i) {
        const qint64 s = timeline.stamp(i);
        if (s != graphs::Timeline::noStamp && s >= firstStamp && s <= lastStamp)
            lines << i;
    }
    if (lines.isEmpty())
        return summary;
    summary.lines = lines.size();
    summary.start = wall(lines.first());
    summary.end = wall(lines.last());
    const qint64 t0 = timeline.stamp(lines.first());
    summary.seconds = double(timeline.stamp(lines.last()) - t0);
    const QList<RecordColumn> titles = recordColumns(modelType);

    auto numeric = [&](int column, bool temperature) {
        RunSeries series;
        series.name = titles.value(column).title;
        series.temperature = temperature;
        if (column >= data.columns.size())
            return series;
        const graphs::Column& c = data.columns[column];
        QList<QPointF> points;
        for (qsizetype i : lines) {
            if (i >= c.size() || !c.present(i))
                continue;
            const double v = graphs::numberOf(c.text(i));
            const double x = double(timeline.stamp(i) - t0);
            // The first sample sets both extremes whatever its value. Later ones must be strictly
            // beyond them, so a repeated extreme keeps the time it was first reached.
            if (series.samples == 0 || v < series.minimum) {
                series.minimum = v;
                series.minimumAt = wall(i);
            }
            if (series.samples == 0 || v > series.maximum) {
                series.maximum = v;
                series.maximumAt = wall(i);
            }
            ++series.samples;
            points << QPointF(x, v);
        }
        series.points = envelope(points, summary.seconds, maxPoints);
        return series;
    };
    for (int column : wanted.temperatures)
        summary.series << numeric(column, true);
    summary.series << numeric(wanted.power, false);

    if (wanted.state < data.columns.size()) {
        const graphs::Column& c = data.columns[wanted.state];
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const qsizetype i = lines[k];
            const QString state = i < c.size() ? c.text(i) : QString();
            const double x = double(timeline.stamp(i) - t0);
            // A line's state holds until the next kept line; the last one has no successor and
            // adds no time. Lines at 0, 10 and 20 with states A, A, B give A from 0 to 20 and B
            // from 20 to 20.
            const double next = k + 1 < lines.size() ? double(timeline.stamp(lines[k + 1]) - t0) : x;
            if (!summary.states.isEmpty() && summary.states.last().state == state)
                summary.states.last().to = next;
            else
                summary.states << StateSpan{x, next, state};
        }
    }
    return summary;
}

bool answeredThroughRun(const LinkState::Snapshot& atStart, const LinkState::Snapshot& atEnd)
{
    // Comparing the loss counts catches a link that dropped and came back during the run, which
    // the state at the end alone would not show.
    return atEnd.state == LinkState::Live && atEnd.losses == atStart.losses;
}

} // namespace vestrel::service
