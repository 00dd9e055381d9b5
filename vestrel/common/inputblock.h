// Keeping the user's clicks and keys away from the program's windows while a long
// operation runs on the GUI thread and lets events flow (as a modal progress dialog
// does): the windows repaint, timers fire and queued signals arrive, but nothing the
// user does can start a second operation on top of the first one.
#pragma once

#include <QObject>
#include <functional>

namespace vestrel {

// For its lifetime, drops mouse, wheel, keyboard, touch, shortcut and context-menu
// events sent to every top-level window that exists when it is created (the main window,
// graph windows) and to their children. Windows opened later (the operation's own
// progress window, its messages and questions) take input as usual. Close requests are
// not dropped: a window that must not close meanwhile defers them (afterRelease).
// Blocks nest; GUI thread only.
class UserInputBlock {
public:
    UserInputBlock();
    ~UserInputBlock();
    UserInputBlock(const UserInputBlock&) = delete;
    UserInputBlock& operator=(const UserInputBlock&) = delete;

    // Whether a block is in place now.
    static bool active();
    // Runs `fn` once no block is in place any more: queued after the last block ends,
    // or queued at once when none is active. Dropped if `context` is destroyed first.
    static void afterRelease(QObject* context, std::function<void()> fn);

private:
    QObject* filter_;
};

} // namespace vestrel
