/*
 * Lets a sleep be cut short by a per-thread stop signal. StopScope puts a signal in the
 * thread-local slot, pause() sleeps on it when there is one and otherwise sleeps plainly to the
 * end. Scopes nest, each restoring its predecessor, so they must end in reverse order on the
 * thread that made them.
 */
#include "board/pause.h"

#include <QThread>

namespace vestrel {

namespace {
thread_local StopSignal* current = nullptr;
}

void StopSignal::request()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    cond_.notify_all();
}

void StopSignal::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
}

bool StopSignal::requested() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

bool StopSignal::sleep(int ms)
{
    // Zero or negative ms gives a deadline already reached, so the call does not block but still
    // reports a pending stop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
    std::unique_lock<std::mutex> lock(mutex_);
    cond_.wait_until(lock, deadline, [this] { return stop_; });
    return !stop_;
}

void StopSignal::wake()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // stop_ stays unchanged, so a sleeper in sleep() finds its predicate false and waits on;
    // waitUntil() returns.
    cond_.notify_all();
}

StopScope::StopScope(StopSignal* s) : previous_(current) { current = s; }
StopScope::~StopScope() { current = previous_; }

bool pause(int ms)
{
    if (StopSignal* s = current)
        return s->sleep(ms);
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
    return true;
}

} // namespace vestrel
