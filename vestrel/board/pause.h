// Interruptible sleeping for the thread that polls the board. The command channel sleeps
// through pause(); on the polling thread that sleep ends early when the thread is asked
// to stop, so closing the window never waits out a long retry schedule.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vestrel {

// A stop request that sleepers on one thread can wait on. (Standard mutex and condition
// variable: their waits are visible to the thread checker, unlike a wait inside QtCore.)
class StopSignal {
public:
    void request(); // wakes every sleeper; stays set until reset()
    void reset();
    bool requested() const;
    // Sleeps ms milliseconds or until request(); false when stopped (also before sleeping).
    bool sleep(int ms);
    // Sleeps until wake() or request() or ms have passed (ms < 0: no limit), whichever comes
    // first, unless `proceed()` already holds (checked under the same lock as wake()).
    template <typename Pred> void waitUntil(Pred proceed, int ms);
    void wake();

private:
    mutable std::mutex mutex_;
    std::condition_variable cond_;
    bool stop_ = false;
};

// Installs a stop signal for the calling thread for the life of the object.
class StopScope {
public:
    explicit StopScope(StopSignal* s);
    ~StopScope();

private:
    StopSignal* previous_;
};

// Sleeps ms milliseconds; on a thread with a stop signal the sleep ends at a stop request.
// Returns false when interrupted.
bool pause(int ms);

template <typename Pred> void StopSignal::waitUntil(Pred proceed, int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_ || proceed())
        return;
    if (ms < 0)
        cond_.wait(lock);
    else
        cond_.wait_for(lock, std::chrono::milliseconds(ms));
}

} // namespace vestrel
