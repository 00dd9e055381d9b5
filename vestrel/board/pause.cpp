#include "board/pause.h"

#include <QDeadlineTimer>
#include <QThread>

namespace vestrel {

namespace {
thread_local StopSignal* current = nullptr;
}

void StopSignal::request()
{
    QMutexLocker lock(&mutex_);
    stop_ = true;
    cond_.wakeAll();
}

void StopSignal::reset()
{
    QMutexLocker lock(&mutex_);
    stop_ = false;
}

bool StopSignal::requested() const
{
    QMutexLocker lock(&mutex_);
    return stop_;
}

bool StopSignal::sleep(int ms)
{
    QDeadlineTimer deadline(ms > 0 ? ms : 0);
    QMutexLocker lock(&mutex_);
    while (!stop_ && !deadline.hasExpired())
        cond_.wait(&mutex_, deadline);
    return !stop_;
}

void StopSignal::wake()
{
    QMutexLocker lock(&mutex_);
    cond_.wakeAll();
}

StopSignal* currentStopSignal() { return current; }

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
