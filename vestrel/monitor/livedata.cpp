/*
 * Keeps a queue of readings for each picked key in series_, where having an entry is what makes a
 * key picked. pick() must therefore come before add(), and unpicking a key discards its readings.
 */
#include "monitor/livedata.h"

namespace vestrel {

void LiveData::pick(int key, bool on)
{
    if (on)
        series_[key];
    else
        series_.erase(key);
}

QList<int> LiveData::pickedKeys() const
{
    QList<int> keys;
    for (const auto& [key, points] : series_)
        keys << key;
    return keys;
}

void LiveData::add(int key, qint64 ms, double value, bool joined)
{
    const auto it = series_.find(key);
    if (it == series_.end())
        return;
    std::deque<Point>& points = it->second;
    points.push_back(Point{ms, value, joined});
    while (qsizetype(points.size()) > maxPoints)
        points.pop_front();
    dropOlderThan(ms);
}

void LiveData::dropOlderThan(qint64 nowMs)
{
    // Trims the other series too, even those that get no new readings. Only the front is looked
    // at, which relies on readings being added in time order; one exactly window_ old stays.
    for (auto& [key, points] : series_)
        while (!points.empty() && points.front().ms < nowMs - window_)
            points.pop_front();
}

const std::deque<LiveData::Point>& LiveData::points(int key) const
{
    static const std::deque<Point> none;
    const auto it = series_.find(key);
    return it == series_.end() ? none : it->second;
}

double chartValue(const QString& boxText, bool* ok)
{
    QString t = boxText.trimmed();
    *ok = true;
    if (t == QLatin1String("OFF"))
        return 0;
    if (t == QLatin1String("MAX"))
        return 100;
    if (t.endsWith(QLatin1Char('%')))
        t.chop(1);
    return t.toDouble(ok);
}

} // namespace vestrel
