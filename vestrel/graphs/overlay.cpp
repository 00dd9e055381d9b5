/*
 * Aligns two recordings by a shift in seconds and lays the other's lines on the main one's time
 * axis. alignRecordings() starts from the difference of the starts and replaces it when the asked
 * anchor exists in both. overlayPlacement() adds the shift to the other's times, asks axisX() for
 * their places and groups the lines into stretches. Both find the main stretch through
 * stretchAtOrBefore(), which searches by start time.
 */
#include "graphs/overlay.h"

#include <algorithm>
#include <cmath>

namespace vestrel::graphs {

namespace {

// The first event of the other recording like `e`: same kind, and the same state or
// alarm text where it has one.
const Event* matchingEvent(const Event& e, const Findings& other)
{
    for (const Event& o : other.events) {
        if (o.kind != e.kind)
            continue;
        if (e.kind == EventKind::StateChange && (o.state != e.state || o.text != e.text))
            continue;
        if (e.kind == EventKind::Alarm && o.text != e.text)
            continue;
        if (e.kind == EventKind::AboveLimit)
            continue; // limits are this window's own
        return &o;
    }
    return nullptr;
}

// The stretch a moment falls in or follows: -1 before the first one.
qsizetype stretchAtOrBefore(const Timeline::Layout& main, qint64 seconds)
{
    const auto& st = main.stretches;
    const auto it = std::upper_bound(st.begin(), st.end(), seconds,
        [](qint64 s, const Timeline::Stretch& stretch) { return s < stretch.start; });
    // With starts 0, 100 and 200, moment 150 finds index 2 and gives stretch 1, and so does 100
    // itself.
    return qsizetype(it - st.begin()) - 1;
}

} // namespace

Alignment alignRecordings(AlignAt at, qint64 mainStart, qint64 otherStart, const Findings& main,
    const Findings& other, const Event* chosen)
{
    // The shift of the starts stands unless a case below replaces it, so a failed match still
    // gives a usable placement.
    Alignment a{mainStart - otherStart, true};
    switch (at) {
    case AlignAt::Starts: break;
    case AlignAt::FirstIgnitions:
        if (main.ignitions.isEmpty() || other.ignitions.isEmpty())
            a.asAsked = false;
        else
            a.shift = main.ignitions.first().start - other.ignitions.first().start;
        break;
    case AlignAt::ChosenEvent: {
        const Event* match = chosen ? matchingEvent(*chosen, other) : nullptr;
        if (match)
            a.shift = chosen->time - match->time;
        else
            a.asAsked = false;
        break;
    }
    }
    return a;
}

double axisX(const Timeline::Layout& main, qint64 seconds)
{
    const auto& st = main.stretches;
    if (st.empty())
        return 0;
    // A moment before the first stretch counts back from it: with start 100, interval 10, 2 pixels
    // and x0 0, moment 80 gives -4.
    const qsizetype k = qMax<qsizetype>(stretchAtOrBefore(main, seconds), 0);
    const Timeline::Stretch& s = st[size_t(k)];
    double x = s.x0 + double(seconds - s.start) / s.interval * main.pixels;
    if (seconds > s.last && k + 1 < qsizetype(st.size()))
        x = qMin(x, double(st[size_t(k + 1)].x0 - 1));
    return x;
}

std::shared_ptr<const Timeline::Layout> overlayPlacement(const Timeline::Layout& main, const Timeline& other,
    const Timeline::Layout& otherLayout, qint64 shift)
{
    auto l = std::make_shared<Timeline::Layout>();
    l->intervalSeconds = main.intervalSeconds;
    l->pixels = main.pixels;
    const qsizetype n = other.size();
    l->xs.resize(size_t(n));
    // The other's own times of its lines without a stamp (placedTime() with this
    // placement gives the other's times, unshifted).
    l->counted = otherLayout.counted;
    Timeline::Stretch current;
    qsizetype previousMain = -2;
    qsizetype otherStretch = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 t = other.placedTime(otherLayout, i) + shift;
        const qsizetype onMain = stretchAtOrBefore(main, t);
        // i only rises, so this index moves forward through the other's stretches once for the
        // whole loop.
        while (otherStretch + 1 < qsizetype(otherLayout.stretches.size())
               && otherLayout.stretches[size_t(otherStretch)].end <= i)
            ++otherStretch;
        const double x = std::floor(axisX(main, t));
        // Kept within int range, then never left of the line before, since lineAt() searches xs as
        // a rising sequence.
        int xi = int(qBound(-2e9, x, 2e9));
        if (i > 0)
            xi = qMax(xi, l->xs[size_t(i - 1)]);
        l->xs[size_t(i)] = xi;
        const bool breaks = i == 0 || onMain != previousMain
                            || otherLayout.stretches[size_t(otherStretch)].first == i;
        if (breaks) {
            // end is exclusive and known only when the next stretch begins; the last one is closed
            // after the loop.
            if (i > 0) {
                current.end = i;
                l->stretches.push_back(current);
            }
            current = Timeline::Stretch{i, i, t, xi, xi, 1, t,
                otherLayout.stretches[size_t(otherStretch)].interval};
        }
        current.lastX = xi;
        current.last = t;
        // 25 seconds at interval 10 give 3 ticks, at 0, 10 and 20.
        current.ticks = int(qMin<qint64>((t - current.start) / qMax(current.interval, 1) + 1, 1 << 30));
        previousMain = onMain;
    }
    if (n > 0) {
        current.end = n;
        l->stretches.push_back(current);
    }
    l->width = n > 0 ? l->xs.back() + main.pixels : 0;
    return l;
}

} // namespace vestrel::graphs
