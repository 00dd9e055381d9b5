// The time axis along the bottom of the graph scene: a line, one tick per interval,
// the time under every tick and the date under the first tick of each day. A file
// that holds several recordings (or a long pause) has one stretch of axis per
// uninterrupted part; between them the line is broken and the gap is marked.
#pragma once

#include <QDateTime>
#include <QGraphicsItem>
#include <QList>
#include <QTime>
#include <memory>

#include "graphs/series.h"

class Axes : public QGraphicsItem {
public:
    Axes(const QTime& interval, const QDateTime& start, int tickCount);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

    void setTickSpacing(int pixels);
    int tickSpacing() const { return tickSpacing_; }
    int tickCount() const { return tickCount_; }
    QDateTime startTime() const { return start_; }

    // The stretches of a recording's time line (placed with the tick spacing as the
    // pixels per interval); replaces the single stretch from the start time.
    void setPlacement(std::shared_ptr<const vestrel::graphs::Timeline::Layout> placement);

    // Time and x of tick i, counted over all stretches from the first.
    QDateTime tickTime(int i) const;
    double tickX(int i) const;
    // The gaps between stretches, in scene coordinates (the axis band's height).
    QList<QRectF> gaps() const;

private:
    struct Stretch {
        int x0;
        qint64 start; // seconds since the epoch
        int ticks;
        int firstTick; // of all stretches before
        int interval; // seconds per tick
    };
    const Stretch* stretchOfTick(int i) const;
    QRectF gapBefore(size_t k, double height) const; // between stretches k - 1 and k

    QTime interval_;
    QDateTime start_;
    int tickCount_;
    const int tickHalfLength_ = 2;
    const int textLineHeight_ = 13;
    int tickSpacing_ = 0;
    std::vector<Stretch> stretches_;
};
