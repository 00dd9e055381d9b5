// The time axis along the bottom of the graph scene: a line, one tick per interval,
// the time under every tick and the date under the first tick of each day.
#pragma once

#include <QDateTime>
#include <QGraphicsItem>
#include <QTime>

class Axes : public QGraphicsItem {
public:
    Axes(const QString& label, const QTime& interval, const QDateTime& start, int tickCount);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget = nullptr) override;

    void setTickSpacing(int pixels);
    int tickSpacing() const { return tickSpacing_; }
    int tickCount() const { return tickCount_; }
    QDateTime startTime() const { return start_; }

    // Time of tick i: the start plus i intervals.
    QDateTime tickTime(int i) const;

private:
    QString label_; // names the axis; not drawn
    QTime interval_;
    QDateTime start_;
    int tickCount_;
    const int tickHalfLength_ = 2;
    const int textLineHeight_ = 13;
    int tickSpacing_ = 0;
};
