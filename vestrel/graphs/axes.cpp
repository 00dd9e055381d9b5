#include "graphs/axes.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cmath>

#include "graphs/geometry.h"
#include "graphs/recording.h"

using namespace vestrel::graphs;

Axes::Axes(const QString& label, const QTime& interval, const QDateTime& start, int tickCount)
    : label_(label), interval_(interval), start_(start), tickCount_(tickCount)
{
    setFlag(ItemUsesExtendedStyleOption);
}

void Axes::setTickSpacing(int pixels)
{
    prepareGeometryChange();
    tickSpacing_ = pixels;
}

QDateTime Axes::tickTime(int i) const
{
    return start_.addSecs(qint64(i) * intervalSeconds(interval_));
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
    const QRectF exposed = option ? option->exposedRect : boundingRect();
    const QTransform t = painter->worldTransform();
    const double sx = t.m11() > 0 ? t.m11() : 1.0;
    const auto dev = [&](double x, double y) { return t.map(QPointF(x, y)); };

    painter->save();
    // Drawn in device pixels so that texts and ticks keep their size at any zoom.
    painter->setWorldTransform(QTransform());
    const QPen axisPen(Qt::gray, 2, Qt::SolidLine);
    painter->setPen(axisPen);
    const double lineLeft = qMax(r.x(), exposed.left() - 2 / sx);
    const double lineRight = qMin(r.x() + r.width(), exposed.right() + 2 / sx);
    if (lineLeft <= lineRight)
        painter->drawLine(dev(lineLeft, r.y() + h), dev(lineRight, r.y() + h));

    const QFontMetricsF fm(painter->font());
    const double dateWidth = fm.horizontalAdvance(QStringLiteral("00/00/0000"));
    const double timeWidth = fm.horizontalAdvance(QStringLiteral("00:00:00"));
    const double s = tickSpacing_;
    // Labels reach to the right of their tick: include ticks left of the exposed part.
    const IndexRange range =
        tickRange(exposed.left() - (dateWidth + 4) / sx, exposed.right() + 2 / sx, s, tickCount_);
    const double pixelsPerTick = s * sx;
    const int labelEvery = labelStride(pixelsPerTick, timeWidth + 8);
    const int tickEvery = labelStride(pixelsPerTick, 8);
    const int d = intervalSeconds(interval_);
    const QColor textColour = scene()->palette().color(QPalette::Text);
    const QPen textPen(textColour, 1);
    painter->setRenderHint(QPainter::TextAntialiasing);

    // Dates: the first tick and the first tick of each later day.
    painter->setPen(textPen);
    double lastDateRight = -1e300;
    for (int i : dateLabelTicks(start_, d, range.first, range.last)) {
        const QPointF at = dev(i * s, h + textLineHeight_);
        if (at.x() < lastDateRight)
            continue; // days closer together than a label at this zoom
        painter->drawText(at, tickTime(i).toString(QStringLiteral("dd/MM/yyyy")));
        lastDateRight = at.x() + dateWidth + 6;
    }

    QVector<QLineF> ticks;
    const int first = range.first - range.first % tickEvery;
    for (int i = first; i < range.last; i += tickEvery) {
        if (i < range.first)
            continue;
        const double x = i * s;
        if (i % labelEvery == 0) {
            painter->setPen(textPen);
            painter->drawText(dev(x, h + 2 * textLineHeight_),
                              tickTime(i).toString(QStringLiteral("h:mm:ss")));
        }
        ticks << QLineF(dev(x, int(h + tickHalfLength_)), dev(x, int(h - tickHalfLength_)));
    }
    painter->setPen(axisPen);
    painter->drawLines(ticks);
    painter->restore();
}
