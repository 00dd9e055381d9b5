// The polling thread against a scripted board on the link table: what each mode sends,
// in which order, what it emits, how it idles and how promptly it stops.
#include "board/link.h"
#include "board/pause.h"
#include "board/serialthread.h"
#include "base/programstate.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <thread>

using namespace vestrel;

namespace {

// A board that answers every read command with a fixed value (or stays silent, or
// never answers one command).
struct Board {
    QMutex lock;
    QList<QByteArray> received;
    QByteArray last;
    bool silent = false;
    QByteArray mute;
    int clears = 0;
    const SerialThread* watched = nullptr; // its commands sent once it was told to stop
    int sentAfterStop = 0;

    QByteArray answer(const QByteArray& c)
    {
        static const QList<QPair<QByteArray, QByteArray>> table = {
            {"READT1\r", "T1=021\r"},
            {"READT2\r", "T2=-05\r"},
            {"READT3\r", "T3=300\r"},
            {"READPOT\r", "SET=04\r"},
            {"READPR\r", "PR=120\r"},
            {"READEN\r", "EN=001\r"},
            {"READIN\r", "IN=100\r"},
            {"READPCC\r", "SCC=12\r"},
        };
        for (const auto& row : table)
            if (row.first == c)
                return row.second;
        if (c.startsWith("DEBUG") && c.size() == 8) // group nn: nn, 1nn, 2nn, 3nn
            return c.mid(5, 2) + "1" + c.mid(5, 2) + "2" + c.mid(5, 2) + "3" + c.mid(5, 2) + "\r";
        return {};
    }
};
Board* board = nullptr;

int boardClear()
{
    QMutexLocker l(&board->lock);
    ++board->clears;
    return 1;
}
int boardWrite(const char* bytes, int count)
{
    QMutexLocker l(&board->lock);
    board->last = QByteArray(bytes, count);
    board->received << board->last;
    if (board->watched && board->watched->mode() == SerialThread::Stopped)
        ++board->sentAfterStop;
    return 1;
}
int boardRead(char* buffer, int, unsigned* received)
{
    QMutexLocker l(&board->lock);
    const QByteArray a = board->silent || board->last == board->mute ? QByteArray()
                                                                     : board->answer(board->last);
    memcpy(buffer, a.constData(), size_t(a.size()));
    *received = unsigned(a.size());
    return 1;
}
// Keeps the real, interruptible sleep, shortened tenfold so passes run fast.
bool boardSleep(int ms) { return pause(ms / 10); }
const LinkOps boardOps{boardClear, boardWrite, boardRead, boardSleep, nullptr, nullptr, nullptr};

struct Emitted {
    QMutex lock;
    QList<QList<short>> inputs, groups;
};

class PollingThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        board = &b;
        setLinkOps(&boardOps);
        QObject::connect(&thread, &SerialThread::testhwinputRead, [this](short i, short v) {
            QMutexLocker l(&e.lock);
            e.inputs << QList<short>{i, v};
        });
        QObject::connect(&thread, &SerialThread::debugRead, [this](short g, short a, short b2, short c) {
            QMutexLocker l(&e.lock);
            e.groups << QList<short>{g, a, b2, c};
        });
    }
    void TearDown() override
    {
        thread.stopAndWait();
        setLinkOps(nullptr);
        board = nullptr;
        modelType.store(0);
    }
    // Runs exactly one pass: mode 4 is set as soon as the pass has begun, so the thread
    // ends when that pass is over.
    void onePass(int model, int mode, int firstCommands = 1)
    {
        modelType.store(model);
        thread.setMode(mode);
        thread.start();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            QMutexLocker l(&b.lock);
            if (b.received.size() >= firstCommands)
                break;
            l.unlock();
            QThread::msleep(1);
        }
        thread.setMode(4);
        ASSERT_TRUE(thread.wait(10000));
    }
    // A deep copy: the thread keeps appending to the shared list.
    QList<QByteArray> received()
    {
        QMutexLocker l(&b.lock);
        QList<QByteArray> copy;
        for (const QByteArray& c : b.received)
            copy << QByteArray(c.constData(), c.size());
        return copy;
    }

    Board b;
    Emitted e;
    SerialThread thread;
};

} // namespace

TEST(PolledLists, PerModelInOrder)
{
    EXPECT_EQ(polledInputs(1), QList<short>({1, 2, 4, 6, 8, 9}));
    EXPECT_EQ(polledInputs(2), QList<short>({1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(polledInputs(3), QList<short>({1, 2, 3, 6, 8, 7}));
    EXPECT_EQ(polledStatusGroups(1), QList<short>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(polledStatusGroups(3), QList<short>({1, 2, 3, 4, 5}));
    for (int other : {0, 4, -1}) {
        EXPECT_TRUE(polledInputs(other).isEmpty());
        EXPECT_TRUE(polledStatusGroups(other).isEmpty());
    }
}

TEST_F(PollingThread, InputPassSendsTheModelsCommandsAndEmitsTheirIndices)
{
    struct Row {
        int model;
        QList<QByteArray> commands;
        QList<QList<short>> emitted;
    };
    const Row rows[] = {
        {2, {"READT1\r", "READT2\r", "READT3\r", "READPR\r", "READEN\r", "READIN\r"},
            {{1, 21}, {2, -5}, {3, 300}, {5, 120}, {6, 1}, {7, 100}}},
        {1, {"READT1\r", "READT2\r", "READPOT\r", "READEN\r", "READPR\r", "READPCC\r"},
            {{1, 21}, {2, -5}, {4, 4}, {6, 1}, {8, 120}, {9, 12}}},
        {3, {"READT1\r", "READT2\r", "READT3\r", "READEN\r", "READPR\r", "READIN\r"},
            {{1, 21}, {2, -5}, {3, 300}, {6, 1}, {8, 120}, {7, 100}}},
    };
    for (const Row& r : rows) {
        b.received.clear();
        e.inputs.clear();
        onePass(r.model, 1);
        EXPECT_EQ(received(), r.commands) << "model " << r.model;
        EXPECT_EQ(e.inputs, r.emitted) << "model " << r.model;
    }
}

TEST_F(PollingThread, StatusPassReadsTheModelsGroups)
{
    onePass(1, 2);
    EXPECT_EQ(received(),
        QList<QByteArray>({"DEBUG01\r", "DEBUG02\r", "DEBUG03\r", "DEBUG04\r", "DEBUG05\r", "DEBUG06\r"}));
    ASSERT_EQ(e.groups.size(), 6);
    EXPECT_EQ(e.groups[3], QList<short>({4, 104, 204, 304}));

    b.received.clear();
    onePass(3, 2);
    EXPECT_EQ(received().size(), 5);
    EXPECT_EQ(received().last(), QByteArray("DEBUG05\r"));
}

// Each polling pass is announced before its readings, in the order a reader receives
// them, and the end of the polling once. A group whose every attempt went unanswered is
// reported in its place among the readings.
TEST_F(PollingThread, PassesAreAnnouncedInOrderWithTheReadings)
{
    b.mute = "DEBUG03\r";
    QList<QList<short>> seen; // {-1, mode} for a pass, {group} for a reading, {-2, group} unanswered
    QObject::connect(&thread, &SerialThread::passStarted, [&](int mode) {
        QMutexLocker l(&e.lock);
        seen << QList<short>{-1, short(mode)};
    });
    QObject::connect(&thread, &SerialThread::debugRead, [&](short g, short, short, short) {
        QMutexLocker l(&e.lock);
        seen << QList<short>{g};
    });
    QObject::connect(&thread, &SerialThread::statusRequestFailed, [&](short g) {
        QMutexLocker l(&e.lock);
        seen << QList<short>{-2, g};
    });
    onePass(3, 2);
    QMutexLocker l(&e.lock);
    ASSERT_GE(seen.size(), 7);
    EXPECT_EQ(seen.first(), QList<short>({-1, SerialThread::StatusPolling}));
    EXPECT_EQ(seen.mid(1, 5), QList<QList<short>>({{1}, {2}, {-2, 3}, {4}, {5}}));
    EXPECT_EQ(seen.last(), QList<short>({-1, SerialThread::Stopped}));
    EXPECT_EQ(received().count("DEBUG03\r"), 7); // the whole retry schedule
}

TEST_F(PollingThread, SilentBoardGetsSevenAttemptsPerInputAndNothingIsEmitted)
{
    b.silent = true;
    modelType.store(2);
    thread.setMode(1);
    thread.start();
    QElapsedTimer t;
    t.start();
    while (received().size() < 8 && t.elapsed() < 20000)
        QThread::msleep(5);
    thread.stopAndWait();
    const QList<QByteArray> sent = received();
    ASSERT_GE(sent.size(), 8);
    EXPECT_EQ(sent.mid(0, 7), QList<QByteArray>(7, "READT1\r"));
    EXPECT_EQ(sent[7], QByteArray("READT2\r"));
    EXPECT_TRUE(e.inputs.isEmpty());
}

TEST_F(PollingThread, NoModelSendsNothingAndANewModelIsPickedUp)
{
    modelType.store(0);
    thread.setMode(1);
    thread.start();
    QThread::msleep(100);
    EXPECT_TRUE(received().isEmpty());
    modelType.store(2);
    QElapsedTimer t;
    t.start();
    while (received().isEmpty() && t.elapsed() < 5000)
        QThread::msleep(5);
    EXPECT_FALSE(received().isEmpty());
}

TEST_F(PollingThread, StopsPromptlyMidPassAndReleasesThePortLock)
{
    b.silent = true; // a full pass would take many seconds
    b.watched = &thread;
    modelType.store(1);
    for (int mode : {1, 2, 3}) {
        thread.setMode(mode);
        thread.start();
        QThread::msleep(50);
        QElapsedTimer t;
        t.start();
        b.sentAfterStop = 0;
        thread.stopAndWait();
        std::printf("mode %d: stopped after %lld ms\n", mode, static_cast<long long>(t.elapsed()));
        EXPECT_TRUE(thread.isFinished());
        // Judged by what the thread does, not by the time a loaded machine takes: once
        // told to stop it sends nothing more but the one command it may have been
        // about to send (its pause is cut short, no attempt follows).
        EXPECT_LE(b.sentAfterStop, 1) << "mode " << mode;
        ASSERT_TRUE(portMutex().tryLock()) << "mode " << mode;
        portMutex().unlock();
    }
    // A stopped thread starts again and polls.
    b.silent = false;
    b.received.clear();
    e.inputs.clear();
    onePass(1, 1);
    EXPECT_EQ(e.inputs.size(), 6);
}

TEST_F(PollingThread, KeepClearDrainsWithoutSendingAndIdleWaitsWithoutTheLock)
{
    thread.setMode(3);
    thread.start();
    QElapsedTimer t;
    t.start();
    for (;;) {
        QMutexLocker l(&b.lock);
        if (b.clears >= 3 || t.elapsed() > 5000)
            break;
        l.unlock();
        QThread::msleep(5);
    }
    thread.setMode(0);
    QThread::msleep(50);
    int clearsWhenIdle;
    {
        QMutexLocker l(&b.lock);
        clearsWhenIdle = b.clears;
        EXPECT_GE(b.clears, 3);
    }
    QThread::msleep(200);
    QMutexLocker l(&b.lock);
    EXPECT_EQ(b.clears, clearsWhenIdle);
    EXPECT_TRUE(b.received.isEmpty());
    EXPECT_TRUE(portMutex().tryLock());
    portMutex().unlock();
}

TEST(IdleWait, AModeChangedAfterThePassBeganEndsTheWait)
{
    // The pass began idle; the window asks for input polling before the thread has
    // started to wait. The wait must end at once, not sleep for ever while it should poll.
    for (int ms : {-1, 60000}) {
        StopSignal stop;
        std::atomic<int> mode{0};
        const int passMode = mode.load();
        mode.store(1);
        std::atomic<bool> done{false};
        std::thread waiter([&] {
            waitForNewMode(stop, mode, passMode, ms);
            done = true;
        });
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < 10000)
            QThread::msleep(5);
        const bool ended = done;
        stop.request(); // frees a waiter that missed the change
        waiter.join();
        EXPECT_TRUE(ended) << "limit " << ms;
    }
}

TEST(IdleWait, SameModeWaitsUntilWokenOrStopped)
{
    StopSignal stop;
    std::atomic<int> mode{0};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        waitForNewMode(stop, mode, 0, -1);
        done = true;
    });
    QThread::msleep(100);
    EXPECT_FALSE(done); // nothing changed: still waiting
    mode.store(2);
    stop.wake();
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QThread::msleep(5);
    EXPECT_TRUE(done);
    stop.request();
    waiter.join();
}

namespace {
double processCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
} // namespace

TEST_F(PollingThread, IdleAndClosedPortCostAlmostNoCpu)
{
    // Idle (mode 0) and polling a closed port (every exchange fails at once) must not
    // spin. A spinning thread would use about 2 s of CPU here.
    static const LinkOps closedOps{[] { return 0; }, boardWrite, boardRead, boardSleep, nullptr, nullptr,
        nullptr};
    setLinkOps(&closedOps);
    modelType.store(1);
    for (int mode : {0, 1, 3}) {
        thread.setMode(mode);
        thread.start();
        const double before = processCpuSeconds();
        QThread::msleep(2000);
        const double used = processCpuSeconds() - before;
        std::printf("mode %d: %.1f ms CPU in 2 s\n", mode, used * 1000);
        EXPECT_LT(used, 0.4) << "mode " << mode;
        thread.stopAndWait();
    }
}

// A board procedure that opens the port itself idles the thread and gives it back its
// mode; a stop ordered meanwhile is kept.
TEST_F(PollingThread, IdleScopeRestoresTheModeAfterwards)
{
    thread.setMode(3);
    thread.start();
    int idleClears;
    {
        SerialThread::IdleScope idle(thread);
        EXPECT_EQ(thread.mode(), 0);
        QThread::msleep(50); // a drain under way when the scope began may still end
        {
            QMutexLocker l(&b.lock);
            idleClears = b.clears;
        }
        QThread::msleep(200);
        QMutexLocker l(&b.lock);
        EXPECT_EQ(b.clears, idleClears);
    }
    EXPECT_EQ(thread.mode(), 3);
    QElapsedTimer t;
    t.start();
    int clears = idleClears;
    while (t.elapsed() < 5000 && clears == idleClears) {
        QThread::msleep(5);
        QMutexLocker l(&b.lock);
        clears = b.clears;
    }
    EXPECT_GT(clears, idleClears);

    {
        SerialThread::IdleScope idle(thread);
        thread.setMode(4);
    }
    EXPECT_EQ(thread.mode(), 4);
    // The stop ends the thread by itself; the fixture's stopAndWait() then finds it
    // finished, which must still order the thread's work before the fixture goes away.
    QElapsedTimer ending;
    ending.start();
    while (!thread.isFinished() && ending.elapsed() < 5000)
        QThread::msleep(5);
    EXPECT_TRUE(thread.isFinished());
}
