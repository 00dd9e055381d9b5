#include "common/inputblock.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace vestrel {

namespace {

class InputFilter : public QObject {
public:
    explicit InputFilter(const QList<QWidget*>& windows)
    {
        for (QWidget* w : windows)
            blocked_ << w;
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!isUserInput(event->type()) || !receiver->isWidgetType())
            return false;
        const QWidget* window = static_cast<QWidget*>(receiver)->window();
        for (const QPointer<QWidget>& w : blocked_)
            if (w && w == window)
                return true;
        return false;
    }

private:
    static bool isUserInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Drop: return true;
        default: return false;
        }
    }

    // Guarded pointers: a window deleted meanwhile must not block a new one that gets
    // its address (a message box asking the user something).
    QList<QPointer<QWidget>> blocked_;
};

struct Blocks {
    QList<QObject*> filters;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

Blocks& blocks()
{
    static Blocks b;
    return b;
}

void queue(QObject* context, std::function<void()> fn)
{
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

} // namespace

UserInputBlock::UserInputBlock() : filter_(new InputFilter(QApplication::topLevelWidgets()))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(filter_);
    blocks().filters << filter_;
}

UserInputBlock::~UserInputBlock()
{
    Blocks& b = blocks();
    if (b.filters.size() == 1) {
        // Input that piled up while the operation kept the thread busy (no events are
        // processed during an erase) is delivered now, while still blocked, so that a
        // click made then cannot start anything once the windows take input again.
        QCoreApplication::processEvents();
    }
    b.filters.removeOne(filter_);
    delete filter_; // leaves the application's filters with it
    if (!b.filters.isEmpty())
        return;
    const auto waiting = std::exchange(b.waiting, {});
    for (const auto& [context, fn] : waiting)
        if (context)
            queue(context, fn);
}

bool UserInputBlock::active() { return !blocks().filters.isEmpty(); }

void UserInputBlock::afterRelease(QObject* context, std::function<void()> fn)
{
    if (!context)
        return;
    if (active())
        blocks().waiting.append({QPointer<QObject>(context), std::move(fn)});
    else
        queue(context, std::move(fn));
}

} // namespace vestrel
