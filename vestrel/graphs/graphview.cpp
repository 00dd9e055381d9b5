#include "graphs/graphview.h"

#include <QWheelEvent>

GraphView::GraphView(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent)
{
    setRenderHint(QPainter::Antialiasing);
    setCacheMode(CacheNone);
    setViewportUpdateMode(BoundingRectViewportUpdate);
    setDragMode(ScrollHandDrag);
}

void GraphView::mousePressEvent(QMouseEvent* event)
{
    QGraphicsView::mousePressEvent(event);
}

void GraphView::wheelEvent(QWheelEvent* event)
{
    const double factor = event->angleDelta().y() > 0 ? wheelFactor : 1 / wheelFactor;
    scale(factor, 1);
    event->accept();
}
