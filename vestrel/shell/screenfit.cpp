#include "shell/screenfit.h"

#include <QEvent>
#include <QScreen>
#include <QScrollBar>

ScreenBoundScrollArea::ScreenBoundScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("pageScrollArea"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
}

QSize ScreenBoundScrollArea::bounded(QSize pages) const
{
    const QScreen* s = screen();
    if (!s)
        return pages;
    const QWidget* top = window();
    // The window's frame and whatever it holds beside this area (a menu bar).
    const QSize around = (top->frameGeometry().size() - top->geometry().size()) + (top->size() - size());
    const QSize room = s->availableGeometry().size() - around.expandedTo(QSize(0, 0));
    // Where the pages do not fit one way, that way's scroll bar takes room the other way.
    QSize need = pages;
    if (pages.height() > room.height())
        need.rwidth() += verticalScrollBar()->sizeHint().width();
    if (pages.width() > room.width())
        need.rheight() += horizontalScrollBar()->sizeHint().height();
    return need.boundedTo(room);
}

QSize ScreenBoundScrollArea::sizeHint() const
{
    return widget() ? bounded(widget()->sizeHint().expandedTo(widget()->minimumSizeHint()))
                    : QScrollArea::sizeHint();
}

QSize ScreenBoundScrollArea::minimumSizeHint() const
{
    return widget() ? bounded(widget()->minimumSizeHint()) : QScrollArea::minimumSizeHint();
}

bool ScreenBoundScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
