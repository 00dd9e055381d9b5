#include "common/inputblock.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vestrel {

namespace {

int blocks = 0;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

InputBlock::InputBlock(QWidget* window) : window_(window)
{
    ++blocks;
    qApp->installEventFilter(this);
}

InputBlock::~InputBlock()
{
    // Input that piled up while the procedure kept the window busy goes now, still
    // blocked; only then does the window take input again.
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
    --blocks;
    if (closeRequested_ && window_) {
        // The close the user asked for during the procedure, asked again now.
        QPointer<QWidget> w = window_;
        QTimer::singleShot(0, w, [w] {
            if (w)
                w->close();
        });
    }
}

bool InputBlock::active() { return blocks > 0; }

bool InputBlock::insideWindow(QObject* object) const
{
    if (!window_)
        return false;
    if (auto* w = qobject_cast<QWidget*>(object))
        return w->window() == window_;
    if (auto* handle = qobject_cast<QWindow*>(object))
        return handle == window_->windowHandle();
    return false;
}

bool InputBlock::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == window_) {
        closeRequested_ = true;
        event->ignore(); // a filtered close would otherwise count as accepted
        return true;
    }
    if (isUserInput(event->type()))
        return insideWindow(watched);
    if (event->type() == QEvent::Shortcut) {
        // Shortcuts reach their QShortcut or QAction, not a widget: only those of the
        // procedure's own dialog may fire.
        QObject* owner = watched;
        while (owner && !owner->isWidgetType())
            owner = owner->parent();
        QWidget* modal = QApplication::activeModalWidget();
        return !(modal && owner && static_cast<QWidget*>(owner)->window() == modal);
    }
    return false;
}

} // namespace vestrel
