// The link lost and found again: the device watch, the exchange layer's part (a device
// that goes away is noted, nothing is sent while it is gone) and the polling thread's
// reconnection against a scripted board whose device name comes and goes in a
// temporary folder.
#include "board/commands.h"
#include "board/devicewatch.h"
#include "board/link.h"
#include "board/linkstate.h"
#include "board/pause.h"
#include "board/port.h"
#include "board/schedules.h"
#include "board/serialthread.h"
#include "base/programstate.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace vestrel;

namespace {

// Looks at the condition every 2 ms until it holds or the limit has passed. The condition runs on
// the calling thread and must take whatever lock its data needs; nothing is held between two
// looks.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// The link leads to a character device that Linux always has, so the name counts as a device
// without any adapter. Linking fails if the name already exists, so an old entry must be removed
// first.
bool makeDevice(const QString& path) { return QFile::link(QStringLiteral("/dev/null"), path); }

} // namespace

TEST(DeviceWatch, FollowsThePathAsItComesAndGoes)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/by-id");
    const QString device = folder + QStringLiteral("/adapter");
    DeviceWatch watch(QFile::encodeName(device).toStdString());
    Wakeup wakeup;
    EXPECT_FALSE(watch.present());
    // The folder itself is missing: its parent is watched.
    EXPECT_EQ(watch.watched(), std::vector<std::string>{QFile::encodeName(dir.path()).toStdString()});
    EXPECT_EQ(watch.wait(wakeup, 50), DeviceWatch::TimedOut);

    std::thread maker([&] {
        QThread::msleep(100);
        QDir(dir.path()).mkdir(QStringLiteral("by-id"));
    });
    EXPECT_EQ(watch.wait(wakeup, 5000), DeviceWatch::Changed);
    maker.join();
    EXPECT_EQ(watch.watched(), std::vector<std::string>{QFile::encodeName(folder).toStdString()});

    std::thread plugger([&] {
        QThread::msleep(100);
        makeDevice(device);
    });
    EXPECT_EQ(watch.wait(wakeup, 5000), DeviceWatch::Changed);
    plugger.join();
    EXPECT_TRUE(watch.present());

    // A wake-up from another thread ends a wait without a change.
    std::thread waker([&] {
        QThread::msleep(100);
        wakeup.wake();
    });
    // The folders watched are shared with the rest of the machine (the link's target is
    // /dev/null), so changes of others may come first: they are not what is tested here.
    DeviceWatch::Result woken = DeviceWatch::Changed;
    while (woken == DeviceWatch::Changed)
        woken = watch.wait(wakeup, 5000);
    EXPECT_EQ(woken, DeviceWatch::Woken);
    waker.join();
    EXPECT_NE(watch.wait(wakeup, 20), DeviceWatch::Woken); // the wake-up was taken

    // A plain file in the device's place is no device; a link to a missing target has
    // the target's folder watched too.
    QFile::remove(device);
    QFile plain(device);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(watch.present());
    QFile::remove(device);
    const QString target = dir.path() + QStringLiteral("/pts/7");
    ASSERT_TRUE(QFile::link(target, device));
    std::thread unplugged([&] {
        QThread::msleep(50);
        QFile::remove(device);
        makeDevice(device);
    });
    EXPECT_EQ(watch.wait(wakeup, 5000), DeviceWatch::Changed);
    unplugged.join();
}

namespace {

// A board behind a device that can go away: while gone every link call fails and says
// so; it answers MODELLO with its identification and DEBUGnn with a status group.
struct Board {
    // Guards every field below: the polling thread and the test thread both use the board.
    QMutex lock;
    QList<QByteArray> received;
    QByteArray last;
    // Separate from open: a device that goes away stays open on the program's side until the port
    // is closed.
    bool gone = false;
    // Silent is not gone: reads still succeed but bring no bytes.
    bool silent = false;
    bool open = false;
    // Opens also counts attempts that fail, so repeated tries on an absent device would show.
    int opens = 0, closes = 0;
    QByteArray identity = "SOLIS      01.23120313\r";

    // The caller holds the lock. "DEBUG03\r" is answered with "03001002003\r": the group number
    // taken from the command, then the values 1, 2 and 3. An unknown command gets an empty answer.
    QByteArray answer(const QByteArray& c) const
    {
        if (c == "MODELLO\r")
            return identity;
        if (c.startsWith("DEBUG") && c.size() == 8)
            return c.mid(5, 2) + "001002003\r";
        return {};
    }
};
// The link table holds plain functions without a context argument, so they reach the current
// test's board through this pointer. It must be set while the table is in use.
Board* board = nullptr;

int boardClear()
{
    QMutexLocker l(&board->lock);
    return board->open && !board->gone ? 1 : 0;
}
int boardWrite(const char* bytes, int count)
{
    QMutexLocker l(&board->lock);
    if (!board->open || board->gone)
        return 0;
    // A read is not told which command it belongs to, so the last one written is kept to choose
    // the answer.
    board->last = QByteArray(bytes, count);
    board->received << board->last;
    return 1;
}
int boardRead(char* buffer, int, unsigned* received)
{
    QMutexLocker l(&board->lock);
    *received = 0;
    if (!board->open || board->gone)
        return 0;
    const QByteArray a = board->silent ? QByteArray() : board->answer(board->last);
    memcpy(buffer, a.constData(), size_t(a.size()));
    *received = unsigned(a.size());
    return 1;
}
// Ten times shorter so that the retries run fast, yet still a pause that a stop can interrupt.
bool boardSleep(int ms) { return pause(ms / 10); }
int boardOpen(int, int, short, short, short, const char*)
{
    QMutexLocker l(&board->lock);
    ++board->opens;
    if (board->gone)
        return -3;
    board->open = true;
    return 0;
}
void boardClose()
{
    QMutexLocker l(&board->lock);
    ++board->closes;
    board->open = false;
}
bool boardGone()
{
    QMutexLocker l(&board->lock);
    // True only between the loss and the close; once the port is closed there is no open device
    // left to lose.
    return board->open && board->gone;
}
const LinkOps boardOps{boardClear, boardWrite, boardRead, boardSleep, boardOpen, boardClose, boardGone};

// Each test starts with the port open, the board identified and the link live, but with the
// polling thread not yet started. Tests then move the device through unplug() and plugIn() and
// judge by what the board received.
class Reconnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        board = &b;
        setLinkOps(&boardOps);
        device = dir.path() + QStringLiteral("/adapter");
        ASSERT_TRUE(makeDevice(device));
        PortSettings s;
        s.device = device;
        ASSERT_EQ(openPort(s), 0);
        char area[22];
        // The identity noted here is what the board found after a reconnection is compared with.
        ASSERT_TRUE(withAttempts(schedules::identify, [&](int p) { return readModel(area, p); }));
        LinkState::instance().identified(decodeIdentity(area));
        EXPECT_EQ(LinkState::instance().state(), LinkState::Live);
        // Without a receiver object the slot runs directly in the emitting thread, hence the lock
        // around the list.
        QObject::connect(&thread, &SerialThread::passStarted, [this](int mode) {
            QMutexLocker l(&kindsLock);
            kinds << mode;
        });
        // The thread object belongs to the test's thread, which runs no event loop, so a queued
        // call would never arrive. Direct calls run in the emitting thread, which is why the
        // counters are atomic.
        QObject::connect(
            &LinkState::instance(), &LinkState::reconnected, &thread, [this] { ++reconnected; },
            Qt::DirectConnection);
        QObject::connect(
            &LinkState::instance(), &LinkState::anotherBoard, &thread, [this] { ++others; },
            Qt::DirectConnection);
    }
    void TearDown() override
    {
        // The thread must end first, since it reaches the board through the table. The port is
        // then closed while the table is still in place, and only after that are table and pointer
        // taken away.
        thread.stopAndWait();
        closePort();
        setLinkOps(nullptr);
        board = nullptr;
        modelType.store(0);
    }
    // Returns once the first status command is out, so the loss that follows hits a thread that is
    // already polling. Model 1 polls six status groups.
    void poll(int model = 1)
    {
        modelType.store(model);
        thread.setMode(SerialThread::StatusPolling);
        thread.start();
        ASSERT_TRUE(waitFor([&] { return sentSince(0, "DEBUG01\r") > 0; }));
    }
    void unplug()
    {
        {
            // The board fails before its name disappears. The lock is released before the file is
            // touched.
            QMutexLocker l(&b.lock);
            b.gone = true;
        }
        QFile::remove(device);
    }
    void plugIn()
    {
        {
            // The reverse matters here: the board must work before its name appears, or the
            // watching thread could open it too early and get -3.
            QMutexLocker l(&b.lock);
            b.gone = false;
        }
        makeDevice(device);
    }
    // Serves as a mark: commands from this position on were sent after the call.
    qsizetype sent()
    {
        QMutexLocker l(&b.lock);
        return b.received.size();
    }
    int sentSince(qsizetype from, const QByteArray& command)
    {
        QMutexLocker l(&b.lock);
        int n = 0;
        for (qsizetype i = from; i < b.received.size(); ++i)
            n += b.received[i] == command ? 1 : 0;
        return n;
    }
    int count(int Board::*field)
    {
        QMutexLocker l(&b.lock);
        return b.*field;
    }

    QTemporaryDir dir;
    QString device;
    Board b;
    SerialThread thread;
    std::atomic<int> reconnected{0}, others{0};
    QMutex kindsLock;
    QList<int> kinds; // what passStarted reported
};

} // namespace

TEST_F(Reconnection, SameBoardBackResumesPollingWithoutABusyWait)
{
    poll();
    unplug();
    ASSERT_TRUE(waitFor([] { return LinkState::instance().state() == LinkState::Gone; }));
    EXPECT_TRUE(linkLost());
    // Nothing goes out while the device is gone; the thread waits for its name without
    // trying to open it over and over.
    ASSERT_TRUE(waitFor([&] { return count(&Board::closes) >= 1; }));
    // Taken after the close, so a single further attempt to open within the 400 ms would show.
    const int opens = count(&Board::opens);
    const qsizetype before = sent();
    QThread::msleep(400);
    EXPECT_EQ(count(&Board::opens), opens);
    EXPECT_EQ(sent(), before);
    char area[22];
    EXPECT_EQ(readModel(area, 10), 0); // another thread's exchange fails at once

    plugIn();
    ASSERT_TRUE(waitFor([&] { return reconnected.load() == 1; }));
    EXPECT_EQ(LinkState::instance().state(), LinkState::Live);
    EXPECT_EQ(sentSince(before, "MODELLO\r"), 1); // identified before anything else
    // Group 6 is the last one for model 1, so polling has gone through the whole list again.
    EXPECT_TRUE(waitFor([&] { return sentSince(before, "DEBUG06\r") > 0; }));
    {
        QMutexLocker l(&b.lock);
        // The first command after the mark is the identification; value() gives an empty array
        // rather than failing if there is none.
        EXPECT_EQ(b.received.value(before), QByteArray("MODELLO\r"));
    }
    QMutexLocker l(&kindsLock);
    EXPECT_TRUE(kinds.contains(SerialThread::Reconnecting));
    EXPECT_EQ(kinds.last(), SerialThread::StatusPolling);
    // At least one rather than exactly one: the link state is a single instance shared by the
    // tests, so earlier losses may be counted too.
    EXPECT_EQ(LinkState::instance().snapshot().losses >= 1, true);
}

TEST_F(Reconnection, AnotherBoardIsLeftAlone)
{
    poll();
    unplug();
    ASSERT_TRUE(waitFor([] { return LinkState::instance().state() == LinkState::Gone; }));
    {
        QMutexLocker l(&b.lock);
        // Only the version differs, 01.24 for 01.23, and that is enough to make it another board.
        b.identity = "SOLIS      01.24120313\r"; // other firmware
    }
    const qsizetype before = sent();
    plugIn();
    ASSERT_TRUE(waitFor([&] { return others.load() == 1; }));
    EXPECT_EQ(LinkState::instance().state(), LinkState::OtherBoard);
    EXPECT_EQ(LinkState::instance().otherIdentity().version, QString(" 1.24"));
    QThread::msleep(300);
    EXPECT_EQ(sent(), before + 1); // MODELLO only: no status read, no command
    EXPECT_EQ(reconnected.load(), 0);
}

TEST_F(Reconnection, DeviceBackWithoutABoardIsAskedAgainUntilItAnswers)
{
    poll();
    unplug();
    ASSERT_TRUE(waitFor([] { return LinkState::instance().state() == LinkState::Gone; }));
    {
        QMutexLocker l(&b.lock);
        b.silent = true;
    }
    const qsizetype before = sent();
    plugIn();
    ASSERT_TRUE(waitFor([&] { return sentSince(before, "MODELLO\r") >= 8; })); // two rounds of four
    // The device opens again, but without an identification the link does not become live and no
    // status is read.
    EXPECT_EQ(LinkState::instance().state(), LinkState::Gone);
    EXPECT_EQ(sentSince(before, "DEBUG01\r"), 0);
    {
        QMutexLocker l(&b.lock);
        b.silent = false;
    }
    ASSERT_TRUE(waitFor([&] { return reconnected.load() == 1; }));
    EXPECT_TRUE(waitFor([&] { return sentSince(before, "DEBUG01\r") > 0; }));
}

TEST_F(Reconnection, NoReopeningWhileAProcedureOwnsThePortOrAfterTheProgramClosedIt)
{
    poll();
    {
        // The thread is idle in this scope, so it is the test's own exchange below that notices
        // the loss.
        const SerialThread::IdleScope held(thread);
        unplug();
        char area[22];
        EXPECT_EQ(readModel(area, 10), 0);
        EXPECT_EQ(LinkState::instance().state(), LinkState::Gone);
        plugIn();
        QThread::msleep(300);
        // The one open is from SetUp: the device is back, but the idle thread leaves it alone.
        EXPECT_EQ(count(&Board::opens), 1); // the first open only
        EXPECT_EQ(reconnected.load(), 0);
        closePort(); // the procedure ends with the port closed
    }
    // The scope has ended and the thread has its mode back. The device is present, yet a port
    // closed by the program stays closed.
    QThread::msleep(300);
    EXPECT_EQ(count(&Board::opens), 1);
    EXPECT_EQ(LinkState::instance().state(), LinkState::Closed);
}

TEST_F(Reconnection, NetworkLineIsOpenedAgainOnceItsServerIsBack)
{
    // A line of a network serial server has no device file to watch: the thread tries
    // to open it again until the server takes it.
    closePort();
    PortSettings s;
    s.device = QStringLiteral("rfc2217://127.0.0.1:2217");
    ASSERT_EQ(openPort(s), 0);
    poll();
    unplug(); // the server goes: every call fails and says the line is gone
    ASSERT_TRUE(waitFor([] { return LinkState::instance().state() == LinkState::Gone; }));
    ASSERT_TRUE(waitFor([&] { return count(&Board::opens) >= 3; })); // tried, refused
    plugIn();
    ASSERT_TRUE(waitFor([&] { return reconnected.load() == 1; }));
    EXPECT_EQ(LinkState::instance().state(), LinkState::Live);
}
