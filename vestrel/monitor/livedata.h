// The readings behind the status page's live chart: for each value the user picked,
// the readings of the last minutes as the polling thread delivered them. Bounded: a
// reading older than the window is dropped, and no series keeps more than maxPoints.
// No widgets.
#pragma once

#include <QList>
#include <QString>

#include <deque>
#include <map>

namespace vestrel {

class LiveData {
public:
    static constexpr qint64 defaultWindowMs = 10 * 60 * 1000;
    static constexpr qsizetype maxPoints = 20000;

    struct Point {
        qint64 ms; // wall clock, ms since the epoch
        double value;
        bool joined = true; // drawn joined to the point before it (false after a gap)
    };

    void setWindow(qint64 ms) { window_ = ms; }
    qint64 window() const { return window_; }

    // Which values are charted (keys chosen by the caller).
    void pick(int key, bool on);
    bool picked(int key) const { return series_.count(key) != 0; }
    QList<int> pickedKeys() const;

    // A reading of a picked value (others are ignored); drops what fell out of the
    // window before `ms`. A reading that is not `joined` starts a new line: the values
    // between it and the reading before it were unknown.
    void add(int key, qint64 ms, double value, bool joined = true);
    void dropOlderThan(qint64 nowMs);
    const std::deque<Point>& points(int key) const;

private:
    qint64 window_ = defaultWindowMs;
    std::map<int, std::deque<Point>> series_;
};

// The number a status box shows, for the chart: plain numbers, "OFF" (0), "MAX" (100)
// and a percentage ("45%"). False in *ok for anything else (a state text, "").
double chartValue(const QString& boxText, bool* ok);

} // namespace vestrel
