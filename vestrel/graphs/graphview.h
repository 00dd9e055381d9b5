// The view of a graph scene: drag with the mouse to pan, turn the wheel to zoom the
// time axis in and out (the height never changes). The pointer's place, clicks that
// are not drags, and the left and right keys are passed on for the cursor readout,
// which the window draws over the graphs through setOverlay().
#pragma once

#include <QGraphicsView>
#include <functional>

class GraphView : public QGraphicsView {
    Q_OBJECT
public:
    GraphView(QGraphicsScene* scene, QWidget* parent = nullptr);

    static constexpr double wheelFactor = 1.05;

    // Drawn over the scene, in viewport pixels.
    using Overlay = std::function<void(QPainter*)>;
    void setOverlay(Overlay overlay) { overlay_ = std::move(overlay); }
    // While set, left and right are passed on as steps instead of scrolling the view.
    void setStepping(bool on) { stepping_ = on; }
    // The whole recording across the view's width (also the Home key).
    void showWhole();

signals:
    void pointerMoved(QPointF scenePos);
    void pointerLeft();
    void clicked(QPointF scenePos);
    void stepped(int samples); // -1 left, +1 right

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    Overlay overlay_;
    QPoint pressedAt_;
    bool pressed_ = false;
    bool stepping_ = false;
};
