#include "board/serialthread.h"

#include "board/commands.h"
#include "board/link.h"
#include "board/schedules.h"
#include "base/programstate.h"

#include <QMutexLocker>

using namespace vestrel;

QList<short> polledInputs(int modelType)
{
    switch (modelType) {
    case Solis: return {1, 2, 4, 6, 8, 9};
    case Unda: return {1, 2, 3, 5, 6, 7};
    case VentoDuct: return {1, 2, 3, 6, 8, 7};
    default: return {};
    }
}

QList<short> polledStatusGroups(int modelType)
{
    switch (modelType) {
    case Solis: return {1, 2, 3, 4, 5, 6};
    case Unda:
    case VentoDuct: return {1, 2, 3, 4, 5};
    default: return {};
    }
}

namespace {

// After every exchange the thread lets go of the lock for a moment, so that an exchange
// the window is waiting to make gets the link between two of the thread's exchanges.
constexpr int handOverMs = 2;
// A pass in which every exchange failed at once (port closed, line not draining) is
// followed by this rest, so that a closed port does not turn the loop into a busy spin.
constexpr int idleAfterFailureMs = 50;
// With no identified model a polling mode has nothing to send; the thread looks again at
// this interval (a new mode wakes it at once).
constexpr int noModelRecheckMs = 250;

// Attempts op(pause) on the schedule, each attempt holding portMutex for that one call;
// gives up early when the thread is told to stop. Returns whether an attempt succeeded.
template <typename Op> bool attempt(StopSignal& stop, const Schedule& s, Op op)
{
    for (int k = 1; k <= s.attempts && !stop.requested(); ++k) {
        int ok;
        {
            QMutexLocker lock(&portMutex());
            ok = op(s.pause(k));
        }
        stop.sleep(handOverMs);
        if (ok)
            return true;
    }
    return false;
}

} // namespace

SerialThread::SerialThread() = default;

SerialThread::~SerialThread() { stopAndWait(); }

void SerialThread::setMode(int mode)
{
    mode_.store(mode);
    stop_.wake(); // an idle or resting thread looks at the new mode at once
}

SerialThread::IdleScope::IdleScope(SerialThread& thread) : thread_(thread), mode_(thread.mode())
{
    if (mode_ != Stopped)
        thread_.setMode(Idle);
}

SerialThread::IdleScope::~IdleScope()
{
    // A stop ordered meanwhile (the window closing) stays in force.
    if (mode_ != Stopped && thread_.mode() == Idle)
        thread_.setMode(mode_);
}

void SerialThread::stopAndWait()
{
    mode_.store(Stopped);
    stop_.request();
    wait();
    (void)ended_.load(std::memory_order_acquire);
    stop_.reset();
}

void waitForNewMode(StopSignal& stop, const std::atomic<int>& mode, int passMode, int ms)
{
    stop.waitUntil([&] { return mode.load() != passMode; }, ms);
}

bool SerialThread::rest(int passMode, int ms)
{
    waitForNewMode(stop_, mode_, passMode, ms);
    return !stop_.requested();
}

bool SerialThread::pollInputs(const QList<short>& inputs)
{
    bool any = false;
    for (short input : inputs) {
        short value = 0;
        if (attempt(stop_, schedules::inputPolling,
                [&](int pause) { return readInput(input, &value, pause); })) {
            emit testhwinputRead(input, value);
            any = true;
        }
        if (stop_.requested())
            break;
    }
    return any;
}

bool SerialThread::pollStatus(const QList<short>& groups)
{
    bool any = false;
    for (short group : groups) {
        short a = 0, b = 0, c = 0;
        if (attempt(stop_, schedules::statusPolling,
                [&](int pause) { return readStatusPage(group, &a, &b, &c, pause); })) {
            emit debugRead(group, a, b, c);
            any = true;
        }
        if (stop_.requested())
            break;
    }
    return any;
}

bool SerialThread::keepClear()
{
    int ok;
    {
        QMutexLocker lock(&portMutex());
        ok = link().clear();
    }
    stop_.sleep(handOverMs);
    return ok != 0;
}

void SerialThread::run()
{
    runPasses();
    // Qt's wait() synchronises through its own futex-based mutex, which ThreadSanitizer
    // cannot see; this release, taken up by stopAndWait(), makes the ordering visible.
    ended_.store(true, std::memory_order_release);
}

void SerialThread::runPasses()
{
    StopScope scope(&stop_); // the command channel's sleeps on this thread end at a stop
    int announced = -1; // the mode of the last pass announced
    for (;;) {
        const int m = mode_.load();
        if (m == Stopped || stop_.requested())
            break;
        if (m == InputPolling || m == StatusPolling || m != announced) {
            announced = m;
            emit passStarted(m);
        }
        // The model is read at the start of every pass: a new identification changes the
        // lists from the next pass on.
        const int model = modelType.load();
        const QList<short> list = m == InputPolling    ? polledInputs(model)
                                  : m == StatusPolling ? polledStatusGroups(model)
                                                       : QList<short>();
        if (m == InputPolling || m == StatusPolling) {
            if (list.isEmpty())
                rest(m, noModelRecheckMs); // no model yet: nothing to send until one is known
            else if (!(m == InputPolling ? pollInputs(list) : pollStatus(list)))
                rest(m, idleAfterFailureMs);
        } else if (m == KeepClear) {
            if (!keepClear())
                rest(m, idleAfterFailureMs);
        } else {
            rest(m, -1); // idle: wait, without the lock, for a new mode or a stop
        }
    }
    if (announced != Stopped)
        emit passStarted(Stopped); // polling has ended
}
