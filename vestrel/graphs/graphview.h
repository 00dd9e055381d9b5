// The view of a graph scene: drag with the mouse to pan, turn the wheel to zoom the
// time axis in and out (the height never changes).
#pragma once

#include <QGraphicsView>

class GraphView : public QGraphicsView {
    Q_OBJECT
public:
    GraphView(QGraphicsScene* scene, QWidget* parent = nullptr);

    static constexpr double wheelFactor = 1.05;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};
