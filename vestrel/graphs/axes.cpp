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

Axes::Axes(const QTime& interval, const QDateTime& start, int tickCount)
    : interval_(interval), start_(start), tickCount_(tickCount)
{
    setFlag(ItemUsesExtendedStyleOption);
    stretches_.push_back(Stretch{0, start.isValid() ? start.toSecsSinceEpoch() : 0, tickCount, 0});
}

void Axes::setTickSpacing(int pixels)
{
    prepareGeometryChange();
    tickSpacing_ = pixels;
}

void Axes::setPlacement(std::shared_ptr<const Timeline::Layout> placement)
{
    if (!placement || placement->stretches.empty())
        return;
    prepareGeometryChange();
    stretches_.clear();
    int total = 0;
    for (const Timeline::Stretch& s : placement->stretches) {
        stretches_.push_back(Stretch{s.x0, s.start, s.ticks, total});
        total += s.ticks;
    }
    tickCount_ = total;
}

const Axes::Stretch* Axes::stretchOfTick(int i) const
{
    const auto it = std::upper_bound(stretches_.begin(), stretches_.end(), i,
        [](int v, const Stretch& s) { return v < s.firstTick; });
    return it == stretches_.begin() ? &stretches_.front() : &*(it - 1);
}

QDateTime Axes::tickTime(int i) const
{
    const Stretch* s = stretchOfTick(i);
    return QDateTime::fromSecsSinceEpoch(s->start + qint64(i - s->firstTick) * intervalSeconds(interval_),
        Qt::UTC);
}

double Axes::tickX(int i) const
{
    const Stretch* s = stretchOfTick(i);
    return s->x0 + double(i - s->firstTick) * tickSpacing_;
}

QList<QRectF> Axes::gaps() const
{
    QList<QRectF> g;
    const double h = scene() ? scene()->sceneRect().height() : 0;
    for (size_t k = 1; k < stretches_.size(); ++k) {
        const Stretch& before = stretches_[k - 1];
        const double left = before.x0 + double(before.ticks - 1) * tickSpacing_;
        g << QRectF(left + tickSpacing_ * 0.25, h - textLineHeight_,
            stretches_[k].x0 - left - tickSpacing_ * 0.5, 3 * textLineHeight_);
    }
    return g;
}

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
    const double sx = t.m11() > 0 ? t.m11() : 1.0;
    const auto dev = [&](double x, double y) { return t.map(QPointF(x, y)); };

    painter->save();
    // Drawn in device pixels so that texts and ticks keep their size at any zoom.
    painter->setWorldTransform(QTransform());
    const QPen axisPen(Qt::gray, 2, Qt::SolidLine);
    const QFontMetricsF fm(painter->font());
    const double dateWidth = fm.horizontalAdvance(QStringLiteral("00/00/0000"));
    const double timeWidth = fm.horizontalAdvance(QStringLiteral("00:00:00"));
    const double s = tickSpacing_;
    const double pixelsPerTick = s * sx;
    const int labelEvery = labelStride(pixelsPerTick, timeWidth + 8);
    const int tickEvery = labelStride(pixelsPerTick, 8);
    const int d = intervalSeconds(interval_);
    const QColor textColour = scene()->palette().color(QPalette::Text);
    const QPen textPen(textColour, 1);
    painter->setRenderHint(QPainter::TextAntialiasing);

    // The line: broken between stretches, each gap marked by two slanted strokes.
    QList<QRectF> gapRects = gaps();
    double lineFrom = r.x();
    QVector<QLineF> axisLines, gapMarks;
    for (const QRectF& g : gapRects) {
        axisLines << QLineF(dev(lineFrom, r.y() + h), dev(g.left(), r.y() + h));
        lineFrom = g.right();
        const QPointF mid = dev(g.center().x(), r.y() + h);
        for (double dx : {-3.0, 3.0})
            gapMarks << QLineF(mid + QPointF(dx - 3, 6), mid + QPointF(dx + 3, -6));
    }
    axisLines << QLineF(dev(lineFrom, r.y() + h), dev(r.x() + r.width(), r.y() + h));
    const double devLeft = t.map(QPointF(exposed.left(), 0)).x() - 4;
    const double devRight = t.map(QPointF(exposed.right(), 0)).x() + 4;
    painter->setPen(axisPen);
    for (const QLineF& l : axisLines) {
        const double a = qMax(l.x1(), devLeft), b = qMin(l.x2(), devRight);
        if (a <= b)
            painter->drawLine(QPointF(a, l.y1()), QPointF(b, l.y2()));
    }
    painter->setPen(QPen(textColour, 2));
    painter->drawLines(gapMarks);

    QVector<QLineF> ticks;
    double lastDateRight = -1e300;
    for (const Stretch& st : stretches_) {
        // Labels reach to the right of their tick: include ticks left of the exposed part.
        const double from = exposed.left() - (dateWidth + 4) / sx - st.x0;
        const double to = exposed.right() + 2 / sx - st.x0;
        if (to < 0)
            break;
        const IndexRange range = tickRange(from, to, s, st.ticks);
        if (range.first >= range.last)
            continue;
        const QDateTime start = QDateTime::fromSecsSinceEpoch(st.start, Qt::UTC);
        const auto timeOf = [&](int i) { return start.addSecs(qint64(i) * d); };

        // Dates: the first tick of the stretch and the first tick of each later day.
        painter->setPen(textPen);
        for (int i : dateLabelTicks(start, d, range.first, range.last)) {
            const QPointF at = dev(st.x0 + i * s, h + textLineHeight_);
            if (at.x() < lastDateRight)
                continue; // days closer together than a label at this zoom
            painter->drawText(at, timeOf(i).toString(QStringLiteral("dd/MM/yyyy")));
            lastDateRight = at.x() + dateWidth + 6;
        }

        const int first = range.first - range.first % tickEvery;
        for (int i = first; i < range.last; i += tickEvery) {
            if (i < range.first)
                continue;
            const double x = st.x0 + i * s;
            if (i % labelEvery == 0) {
                painter->setPen(textPen);
                painter->drawText(dev(x, h + 2 * textLineHeight_),
                    timeOf(i).toString(QStringLiteral("h:mm:ss")));
            }
            ticks << QLineF(dev(x, int(h + tickHalfLength_)), dev(x, int(h - tickHalfLength_)));
        }
    }
    painter->setPen(axisPen);
    painter->drawLines(ticks);
    painter->restore();
}
