#include "board/serialthread.h"

#include "board/commands.h"
#include "board/link.h"
#include "board/linkstate.h"
#include "board/port.h"
#include "board/schedules.h"
#include "base/boardnames.h"
#include "base/programstate.h"

#include <QFile>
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
// Waiting for a device that has gone: the kernel says when its name comes back. Only
// when the name is there but cannot be opened yet (its permissions being set, another
// program holding it, a plain file in its place) the thread tries again at this pace.
constexpr int reopenRetryMs = 1000;
// A device that came back is given this long to settle before it is opened.
constexpr int settleMs = 100;
// A device that is back with no board answering behind it is asked again at this pace.
constexpr int identifyRetryMs = 1000;

// Attempts op(pause) on the schedule, each attempt holding portMutex for that one call;
// gives up early when the thread is told to stop or the link is lost. Returns whether an
// attempt succeeded.
template <typename Op> bool attempt(StopSignal& stop, const Schedule& s, Op op)
{
    for (int k = 1; k <= s.attempts && !stop.requested() && !linkLost(); ++k) {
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

SerialThread::SerialThread()
{
    // A change of the link (the device gone, the port closed) reaches a waiting thread
    // at once, whichever thread made it.
    connect(
        &LinkState::instance(), &LinkState::changed, this,
        [this] {
        linkChanges_.fetch_add(1);
        wakeAll();
        },
        Qt::DirectConnection);
}

SerialThread::~SerialThread() { stopAndWait(); }

void SerialThread::wakeAll()
{
    stop_.wake();
    wakeup_.wake();
}

void SerialThread::setMode(int mode)
{
    mode_.store(mode);
    wakeAll(); // an idle or resting thread looks at the new mode at once
}

SerialThread::IdleScope::IdleScope(SerialThread& thread) : thread_(thread), mode_(thread.mode())
{
    thread_.held_.store(true);
    if (mode_ != Stopped)
        thread_.setMode(Idle);
}

SerialThread::IdleScope::~IdleScope()
{
    thread_.held_.store(false);
    // A stop ordered meanwhile (the window closing) stays in force.
    if (mode_ != Stopped && thread_.mode() == Idle)
        thread_.setMode(mode_);
    thread_.wakeAll();
}

void SerialThread::stopAndWait()
{
    mode_.store(Stopped);
    stop_.request();
    wakeup_.wake();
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

void SerialThread::restUntilLinkChanges(int passMode, int ms)
{
    const unsigned seen = linkChanges_.load();
    stop_.waitUntil([&] { return mode_.load() != passMode || linkChanges_.load() != seen; }, ms);
}

void SerialThread::announce(int mode)
{
    if (mode == InputPolling || mode == StatusPolling || mode != announced_) {
        announced_ = mode;
        emit passStarted(mode);
    }
}

void SerialThread::reconnect(int passMode)
{
    LinkState& state = LinkState::instance();
    const PortSettings settings = lastPortSettings();
    const auto wanted = [&] {
        return !stop_.requested() && mode_.load() == passMode && !held_.load()
               && state.state() == LinkState::Gone && state.reopenWanted();
    };
    const auto closeDead = [] {
        if (link().close)
            link().close();
    };
    {
        QMutexLocker lock(&portMutex());
        if (!wanted())
            return;
        closeDead(); // the handle of the device that went
    }
    DeviceWatch watch(QFile::encodeName(portDevicePath(settings)).toStdString());
    bool open = false;
    while (wanted()) {
        if (!open && watch.present()) {
            QMutexLocker lock(&portMutex());
            // Asked again under the lock: the window closing the port wins over this.
            if (wanted() && link().open) {
                const QByteArray device = QFile::encodeName(settings.device);
                open = link().open(settings.port, settings.baud, settings.t1, settings.t2, settings.t3,
                           device.isEmpty() ? nullptr : device.constData())
                       == 0;
            }
        }
        if (open) {
            // The same settings, then the board says who it is before anything else is
            // sent: the pages resume only for the board they were showing.
            ReconnectionScope scope;
            char area[22] = {};
            const bool answered = attempt(stop_, schedules::identify,
                [&](int pause) { return readModel(area, pause); });
            const BoardIdentity found = answered ? decodeIdentity(area) : BoardIdentity();
            if (found.valid) {
                const BoardIdentity known = state.identity();
                if (!known.valid || sameBoard(found, known))
                    state.restored();
                else
                    state.otherBoard(found);
                return;
            }
            {
                QMutexLocker lock(&portMutex());
                if (link().gone && link().gone()) {
                    closeDead();
                    open = false;
                }
            }
            if (open) {
                // The device is there but no board answers behind it: ask again later.
                restUntilLinkChanges(passMode, identifyRetryMs);
                continue;
            }
        }
        // The name is missing: the kernel tells when it comes. It is there but would not
        // open: try again shortly.
        const bool armed = !watch.watched().empty();
        const int wait = watch.present() || !armed ? reopenRetryMs : -1;
        if (watch.wait(wakeup_, wait) == DeviceWatch::Changed)
            stop_.sleep(settleMs);
    }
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
        } else if (!stop_.requested()) {
            emit statusRequestFailed(group);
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
        if (!ok)
            noteIfGone();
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
    LinkState& linkState = LinkState::instance();
    announced_ = -1;
    for (;;) {
        const int m = mode_.load();
        if (m == Stopped || stop_.requested())
            break;
        const LinkState::State state = linkState.state();
        if (state == LinkState::Gone || state == LinkState::OtherBoard) {
            // Nothing is read while the link is lost: the device is waited for, or,
            // after another board came back, the window decides.
            announce(Reconnecting);
            if (state == LinkState::Gone && linkState.reopenWanted() && !held_.load())
                reconnect(m);
            else
                restUntilLinkChanges(m, -1);
            continue;
        }
        announce(m);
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
    if (announced_ != Stopped)
        emit passStarted(Stopped); // polling has ended
}
