/*
 * Extends the stock graphics view's input and painting, reporting pointer activity as signals in
 * scene coordinates. A press records its button and place, and the release compares against them
 * to tell a click from a pan. Horizontal zoom lives only in the view's transform: the wheel
 * multiplies it and showWhole() replaces it.
 */
#include "graphs/graphview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

GraphView::GraphView(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent)
{
    setRenderHint(QPainter::Antialiasing);
    setCacheMode(CacheNone);
    setViewportUpdateMode(BoundingRectViewportUpdate);
    setDragMode(ScrollHandDrag);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void GraphView::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    pressedAt_ = event->position().toPoint();
    QGraphicsView::mousePressEvent(event);
}

void GraphView::mouseMoveEvent(QMouseEvent* event)
{
    QGraphicsView::mouseMoveEvent(event);
    // Mapped after the base handler, which may just have scrolled the view during a drag.
    emit pointerMoved(mapToScene(event->position().toPoint()));
}

void GraphView::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
    // A press and release in about the same place is a click; anything longer is a
    // drag that panned the view.
    const QPoint at = event->position().toPoint();
    // Manhattan length adds both axes: 2 across and 1 down gives 3, still a click; 2 and 2 gives
    // 4, a drag.
    if (pressed_ && event->button() == Qt::LeftButton && (at - pressedAt_).manhattanLength() <= 3)
        emit clicked(mapToScene(at));
    pressed_ = false;
}

void GraphView::leaveEvent(QEvent* event)
{
    QGraphicsView::leaveEvent(event);
    emit pointerLeft();
}

void GraphView::showWhole()
{
    const double width = sceneRect().width();
    if (width <= 0 || viewport()->width() <= 0)
        return;
    // Replaces the transform, so earlier zoom does not accumulate; m22 carries the vertical scale
    // over. An 800 pixel viewport over a 1600 wide scene gives 0.5.
    setTransform(QTransform::fromScale(viewport()->width() / width, transform().m22()));
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

void GraphView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        showWhole();
        event->accept();
        return;
    }
    if (stepping_ && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        emit stepped(event->key() == Qt::Key_Left ? -1 : 1);
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void GraphView::wheelEvent(QWheelEvent* event)
{
    const double factor = event->angleDelta().y() > 0 ? wheelFactor : 1 / wheelFactor;
    scale(factor, 1);
    event->accept();
}

void GraphView::drawForeground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawForeground(painter, rect);
    if (!overlay_)
        return;
    painter->save();
    // Drops the scene transform so zoom does not stretch the overlay; restore() brings it back.
    painter->setWorldTransform(QTransform());
    overlay_(painter);
    painter->restore();
}
