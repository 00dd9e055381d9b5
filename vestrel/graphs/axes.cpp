/*
 * Draws a time axis along the bottom of a graphics scene, made of stretches of evenly spaced ticks
 * with gaps where time was skipped. The constructor sets up one stretch and setPlacement replaces
 * it with those of a layout; ticks are numbered through all stretches, and tickTime and tickX turn
 * such a number into a time and a position. paint works from the same stretches, finding those in
 * view by binary search, which needs them in ascending x0.
 */
#include "graphs/axes.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>

#include "graphs/brokenline.h"
#include "graphs/geometry.h"
#include "graphs/recording.h"

using namespace vestrel::graphs;

// Starts with a single stretch at x = 0, so stretches_ is never empty, which stretchOfTick relies
// on. An invalid start counts as second 0 of the epoch.
Axes::Axes(const QTime& interval, const QDateTime& start, int tickCount)
    : interval_(interval), start_(start), tickCount_(tickCount)
{
    // Without this flag Qt does not work out a precise exposedRect, and paint could not limit
    // itself to the part in view.
    setFlag(ItemUsesExtendedStyleOption);
    stretches_.push_back(
        Stretch{0, start.isValid() ? start.toSecsSinceEpoch() : 0, tickCount, 0, intervalSeconds(interval)});
}

// Changes the distance between ticks only. The x0 of each stretch stays as it was until
// setPlacement supplies new ones.
void Axes::setTickSpacing(int pixels)
{
    prepareGeometryChange();
    tickSpacing_ = pixels;
}

// A null or empty layout is ignored and the present stretches stay. Otherwise they are copied,
// each with the running number of its first tick: stretches of 5 and 3 ticks get first ticks 0 and
// 5, and the total is 8.
void Axes::setPlacement(std::shared_ptr<const Timeline::Layout> placement)
{
    if (!placement || placement->stretches.empty())
        return;
    prepareGeometryChange();
    stretches_.clear();
    int total = 0;
    for (const Timeline::Stretch& s : placement->stretches) {
        stretches_.push_back(Stretch{s.x0, s.start, s.ticks, total, s.interval});
        total += s.ticks;
    }
    tickCount_ = total;
}

// Finds the first stretch that begins after tick i and steps back one. With first ticks 0 and 5,
// tick 4 is in the first stretch and tick 5 in the second. A negative i gives the first stretch,
// and one past the end gives the last.
const Axes::Stretch* Axes::stretchOfTick(int i) const
{
    const auto it = std::upper_bound(stretches_.begin(), stretches_.end(), i,
        [](int v, const Stretch& s) { return v < s.firstTick; });
    return it == stretches_.begin() ? &stretches_.front() : &*(it - 1);
}

// Counts from the start of the tick's own stretch, so pauses are skipped. With first tick 5, start
// 1000 and an interval of 10 s, tick 7 is at second 1020. The qint64 keeps long recordings from
// overflowing int.
QDateTime Axes::tickTime(int i) const
{
    const Stretch* s = stretchOfTick(i);
    return QDateTime::fromSecsSinceEpoch(s->start + qint64(i - s->firstTick) * s->interval, Qt::UTC);
}

double Axes::tickX(int i) const
{
    const Stretch* s = stretchOfTick(i);
    return s->x0 + double(i - s->firstTick) * tickSpacing_;
}

// Needs k >= 1. The gap runs from the last tick of the stretch before to the start of stretch k,
// less a quarter of the spacing at each side. With spacing 10, five ticks from x = 0 and the next
// stretch at 80, it covers 42.5 to 77.5.
QRectF Axes::gapBefore(size_t k, double h) const
{
    const Stretch& before = stretches_[k - 1];
    const double left = before.x0 + double(before.ticks - 1) * tickSpacing_;
    return QRectF(left + tickSpacing_ * 0.25, h - textLineHeight_,
        stretches_[k].x0 - left - tickSpacing_ * 0.5, 3 * textLineHeight_);
}

QList<QRectF> Axes::gaps() const
{
    QList<QRectF> g;
    const double h = scene() ? scene()->sceneRect().height() : 0;
    for (size_t k = 1; k < stretches_.size(); ++k)
        g << gapBefore(k, h);
    return g;
}

// Reaches 50 units above and below the height of the scene, to leave room for the labels under the
// line.
QRectF Axes::boundingRect() const
{
    const QRectF r = scene() ? scene()->sceneRect() : QRectF();
    return QRectF(0, r.height() - 50, r.width(), 100);
}

void Axes::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (!scene())
        return;
    const QRectF r = scene()->sceneRect();
    const double h = r.height();
    const QRectF exposed = onDevice(option ? option->exposedRect : boundingRect(), painter);
    const QTransform t = painter->worldTransform();
    // Used as a divisor below, so a scale that is zero or negative is replaced by 1.
    const double sx = t.m11() > 0 ? t.m11() : 1.0;
    const auto dev = [&](double x, double y) { return t.map(QPointF(x, y)); };

    painter->save();
    // Drawn in device pixels so that texts and ticks keep their size at any zoom.
    painter->setWorldTransform(QTransform());
    const QPen axisPen(Qt::gray, 2, Qt::SolidLine);
    const QFontMetricsF fm(painter->font());
    // Widths of sample texts stand for all labels, so the spacing does not depend on the digits
    // shown.
    const double dateWidth = fm.horizontalAdvance(QStringLiteral("00/00/0000"));
    const double timeWidth = fm.horizontalAdvance(QStringLiteral("00:00:00"));
    const double s = tickSpacing_;
    const double pixelsPerTick = s * sx;
    const int labelEvery = labelStride(pixelsPerTick, timeWidth + 8);
    const int tickEvery = labelStride(pixelsPerTick, 8);
    const QColor textColour = scene()->palette().color(QPalette::Text);
    const QPen textPen(textColour, 1);
    painter->setRenderHint(QPainter::TextAntialiasing);

    // Only the stretches in view: labels reach to the right of their tick, so those
    // starting a label's width left of the exposed part too. A file with thousands of
    // pauses costs no more than the few stretches on show.
    const double from = exposed.left() - (dateWidth + 4) / sx;
    const double to = exposed.right() + 2 / sx;
    const auto firstShown = std::upper_bound(stretches_.begin(), stretches_.end(), from,
        [](double x, const Stretch& st) { return x < st.x0; });
    // Steps back one, because the stretch that starts at or before the left edge may still reach
    // into view.
    const size_t k0 = firstShown == stretches_.begin() ? 0 : size_t(firstShown - stretches_.begin() - 1);

    // The line: broken between stretches, each gap marked by two slanted strokes (one
    // mark per few pixels when many gaps share them).
    const double devLeft = t.map(QPointF(exposed.left(), 0)).x() - 4;
    const double devRight = t.map(QPointF(exposed.right(), 0)).x() + 4;
    QVector<QLineF> axisLines, gapMarks;
    double lastMark = -1e300;
    for (size_t k = k0; k < stretches_.size() && stretches_[k].x0 <= to; ++k) {
        // The first stretch's line begins at the scene's left edge and the last one's ends at the
        // right edge; in between, lines stop where the gaps begin.
        const double a = k == 0 ? r.x() : gapBefore(k, h).right();
        const double b = k + 1 < stretches_.size() ? gapBefore(k + 1, h).left() : r.x() + r.width();
        const QPointF pa = dev(a, r.y() + h), pb = dev(b, r.y() + h);
        const double left = qMax(pa.x(), devLeft), right = qMin(pb.x(), devRight);
        if (left <= right)
            axisLines << QLineF(QPointF(left, pa.y()), QPointF(right, pb.y()));
        if (k + 1 < stretches_.size()) {
            const QPointF mid = dev(gapBefore(k + 1, h).center().x(), r.y() + h);
            // Keeps marks at least 12 pixels apart: of gaps centred at 100, 106 and 113, those at
            // 100 and 113 are marked.
            if (mid.x() - lastMark >= 12 && mid.x() >= devLeft - 8 && mid.x() <= devRight + 8) {
                lastMark = mid.x();
                for (double dx : {-3.0, 3.0})
                    gapMarks << QLineF(mid + QPointF(dx - 3, 6), mid + QPointF(dx + 3, -6));
            }
        }
    }
    painter->setPen(axisPen);
    painter->drawLines(axisLines);
    painter->setPen(QPen(textColour, 2));
    painter->drawLines(gapMarks);

    QVector<QLineF> ticks;
    // Kept across stretches, so that a label at the start of one cannot run into the last label of
    // the one before.
    double lastDateRight = -1e300, lastTimeRight = -1e300, lastTick = -1e300;
    for (size_t k = k0; k < stretches_.size() && stretches_[k].x0 <= to; ++k) {
        const Stretch& st = stretches_[k];
        // Positions are taken relative to the stretch, and the range is half-open: last itself is
        // not drawn.
        const IndexRange range = tickRange(from - st.x0, to - st.x0, s, st.ticks);
        if (range.first >= range.last)
            continue;
        const QDateTime start = QDateTime::fromSecsSinceEpoch(st.start, Qt::UTC);
        const auto timeOf = [&](int i) { return start.addSecs(qint64(i) * st.interval); };

        // Dates: the first tick of the stretch and the first tick of each later day.
        painter->setPen(textPen);
        // If even the last tick in view lies under the previous date, no date of this stretch can
        // fit and the search for days is skipped.
        if (dev(st.x0 + (range.last - 1) * s, 0).x() >= lastDateRight) {
            for (int i : dateLabelTicks(start, st.interval, range.first, range.last)) {
                const QPointF at = dev(st.x0 + i * s, h + textLineHeight_);
                if (at.x() < lastDateRight)
                    continue; // days closer together than a label at this zoom
                painter->drawText(at, timeOf(i).toString(QStringLiteral("dd/MM/yyyy")));
                lastDateRight = at.x() + dateWidth + 6;
            }
        }

        // Rounded down to a multiple of the stride, so ticks fall on the same indices whichever
        // part is repainted. With first 7 and stride 5 it starts at 5, skips it and draws 10.
        const int first = range.first - range.first % tickEvery;
        for (int i = first; i < range.last; i += tickEvery) {
            if (i < range.first)
                continue;
            const double x = st.x0 + i * s;
            const double devX = dev(x, 0).x();
            if (i % labelEvery == 0 && devX >= lastTimeRight) {
                painter->setPen(textPen);
                painter->drawText(dev(x, h + 2 * textLineHeight_),
                    timeOf(i).toString(QStringLiteral("h:mm:ss")));
                lastTimeRight = devX + timeWidth + 8;
            }
            // Ticks that fall in the same pixel column are drawn once: 10.2 and 10.7 give one
            // line, 11.1 a new one.
            if (std::floor(devX) != std::floor(lastTick))
                ticks << QLineF(dev(x, int(h + tickHalfLength_)), dev(x, int(h - tickHalfLength_)));
            lastTick = devX;
        }
    }
    // The ticks were only collected so far, because the labels needed another pen; one call now
    // draws them all.
    painter->setPen(axisPen);
    painter->drawLines(ticks);
    painter->restore();
}
