// Port and link layer over local serial ports: pseudo-terminals play the devices.
#include "fxcomm.h"
#include "link_internal.h"
#include "link_support.h"
#include "serial_port.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

using fxtest::Bytes;
using fxtest::PtyPeer;

namespace {

// Uses the steady clock, so a change of the system time cannot distort a measurement. The cast
// drops fractions: 149.9 ms is reported as 149, so a lower bound that passes was really reached.
std::int64_t msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
        .count();
}

struct ReadResult {
    int result;
    Bytes data;
    std::int64_t ms;
};

// Runs one ReadComm and times that call alone, leaving out the buffer set-up and the trimming of
// the data afterwards.
ReadResult readComm(int count)
{
    // A count of 0 or less still gets one byte of storage, so that data() points at real memory
    // and the count alone decides the outcome.
    std::vector<std::uint8_t> buf(std::size_t(count > 0 ? count : 1), 0);
    // Larger than every count these tests ask for, so a ReadComm that returned without setting the
    // number of bytes would trip the check below.
    std::uint32_t got = 12345;
    const auto t0 = std::chrono::steady_clock::now();
    const int r = ReadComm(buf.data(), count, &got);
    const std::int64_t ms = msSince(t0);
    EXPECT_LE(got, std::uint32_t(count > 0 ? count : 0));
    // The check above does not stop the test, so the size is capped here. Without the cap, a wrong
    // number of bytes would grow the buffer with zeros that never came from the line.
    buf.resize(std::min<std::size_t>(got, buf.size()));
    return {r, buf, ms};
}

int writeComm(const std::string& text)
{
    return WriteComm(reinterpret_cast<const std::uint8_t*>(text.data()), int(text.size()));
}

// The calls under test work on link state shared by the whole process. Resetting on both sides of
// a test keeps a port left open by a failed ASSERT from reaching the next one.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { fxtest::resetLink(); }
    void TearDown() override { fxtest::resetLink(); }
};

} // namespace

// ---- Time-out arithmetic ---------------------------------------------------------

TEST(ReadPlan, TimeoutsMakeFixedPerByteAndGapParts)
{
    // A total or gap of -1 means no such limit. The total is T1 + T2 * count, as in 100 + 5 * 10 =
    // 150, and T3 is the gap. The last row gives 32767 + 32767 * 16379 = 536723460, far beyond the
    // 16 bits of the inputs. With T3 = -1 and a count of 0, the per-byte part is 5 * 0, which
    // leaves nothing to wait for.
    struct Row {
        const char* name;
        std::int16_t t1, t2, t3;
        int count;
        bool immediate;
        std::int64_t total, gap;
    } rows[] = {
        {"all zero waits for the count", 0, 0, 0, 10, false, -1, -1},
        {"fixed part only", 100, 0, 0, 10, false, 100, -1},
        {"fixed plus per byte", 100, 5, 0, 10, false, 150, -1},
        {"per byte only", 0, 5, 0, 10, false, 50, -1},
        {"all three", 100, 5, 20, 10, false, 150, 20},
        {"gap only", 0, 0, 20, 10, false, -1, 20},
        {"T3 -1 and T2 0 returns at once, T1 ignored", 100, 0, -1, 10, true, -1, -1},
        {"T3 -1 drops the fixed part", 100, 5, -1, 10, false, 50, -1},
        {"T3 -1 with a count of 0", 100, 5, -1, 0, true, -1, -1},
        {"negative parts count as 0", -5, -5, -5, 10, false, -1, -1},
        {"largest values do not overflow", 32767, 32767, 32767, 16379, false, 32767 + 32767LL * 16379, 32767},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const fxcomm::ReadPlan p = fxcomm::planRead({r.t1, r.t2, r.t3}, r.count);
        EXPECT_EQ(p.immediate, r.immediate);
        // An immediate plan has no waiting time, so its two limits are not part of what is
        // checked.
        if (!r.immediate) {
            EXPECT_EQ(p.totalMs, r.total);
            EXPECT_EQ(p.gapMs, r.gap);
        }
    }
}

// Plans hold milliseconds while readWaitUs takes and returns microseconds. A result of 0 means the
// read is over, and -1 means it may wait without limit.
TEST(ReadPlan, WaitEndsAtTheFirstLimitReached)
{
    using fxcomm::ReadPlan;
    const ReadPlan both{false, 100, 20}, totalOnly{false, 100, -1}, gapOnly{false, -1, 20},
        none{false, -1, -1}, immediate{true, -1, -1};
    // A sinceLastUs of -1 says that no byte has arrived yet. Where both limits run, the nearer one
    // wins: at 90000 us elapsed the total leaves 100000 - 90000 = 10000 and the gap 20000 - 5000 =
    // 15000, so the wait is 10000.
    struct Row {
        const char* name;
        ReadPlan plan;
        std::int64_t elapsedUs, sinceLastUs, wait;
    } rows[] = {
        {"nothing yet: the total", both, 0, -1, 100000},
        {"gap no limit before the first byte", gapOnly, 5000000, -1, -1},
        {"gap counts from the last byte", gapOnly, 5000000, 5000, 15000},
        {"total closer than gap", both, 90000, 5000, 10000},
        {"gap closer than total", both, 10000, 5000, 15000},
        {"gap passed", both, 50000, 20000, 0},
        {"total passed", totalOnly, 100000, -1, 0},
        {"no limits", none, 99999999, 99999, -1},
        {"immediate", immediate, 0, -1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(fxcomm::readWaitUs(r.plan, r.elapsedUs, r.sinceLastUs), r.wait);
    }
}

// ---- Port mapping and opening ---------------------------------------------------------

TEST(PortMapping, DefaultTableAndOverride)
{
    // The rows sit mostly at the edges of the device families. USB names start at port 4, so port
    // 9 becomes ttyUSB5, and ACM names start at port 12. A number outside 0 to 15 gives an empty
    // path instead of an error code.
    struct Row {
        int port;
        const char* device;
    } rows[] = {{0, "/dev/ttyS0"}, {3, "/dev/ttyS3"}, {4, "/dev/ttyUSB0"}, {9, "/dev/ttyUSB5"},
        {11, "/dev/ttyUSB7"}, {12, "/dev/ttyACM0"}, {15, "/dev/ttyACM3"}, {16, ""}, {-1, ""}};
    for (const Row& r : rows)
        EXPECT_EQ(fxcomm::serialDevicePath(r.port), r.device) << "port " << r.port;
    // FXCOMM_COM10 names the tenth port, number 9.
    fxtest::ScopedEnv com10("FXCOMM_COM10", "/dev/pts/77");
    EXPECT_EQ(fxcomm::serialDevicePath(9), "/dev/pts/77");
    // The override touches its own port only: number 8 keeps the default name, 8 - 4 = 4.
    EXPECT_EQ(fxcomm::serialDevicePath(8), "/dev/ttyUSB4");
}

// The codes tell the causes apart: -1 for the port number, -2 for the speed, -3 for the device.
// The rows with a bad number or speed use a working pseudo-terminal, so the device cannot be what
// refuses them.
TEST_F(LinkTest, OpenCommResultCodes)
{
    PtyPeer pty;
    struct Row {
        const char* name;
        int port;
        int baud;
        std::string device;
        int expected;
    } rows[] = {
        {"pty at 9600", 2, 9600, pty.path(), 0},
        {"pty at 115200", 2, 115200, pty.path(), 0},
        {"port 16", 16, 9600, pty.path(), -1},
        {"port -1", -1, 9600, pty.path(), -1},
        {"speed 4800", 2, 4800, pty.path(), -2},
        {"speed 0", 2, 0, pty.path(), -2},
        {"missing device", 2, 9600, "/nonexistent/ttyX", -3},
        {"not a serial port", 2, 9600, "/dev/null", -3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // COM3 is port number 2, the one used by the rows with a valid number. It has to be set
        // before OpenComm, which looks up the device.
        fxtest::ScopedEnv map("FXCOMM_COM3", r.device);
        EXPECT_EQ(OpenComm(r.port, r.baud, 0, 10, 1, 1), r.expected);
        CloseComm();
    }
}

// A port number out of range must be turned down before any state changes. The write at the end
// shows that the first port is still active and that its line still carries data.
TEST_F(LinkTest, RefusedPortNumberLeavesTheOpenPortAlone)
{
    PtyPeer pty;
    auto map = pty.mapAsPort(0);
    ASSERT_EQ(OpenComm(0, 9600, 0, 50, 1, 1), 0);
    EXPECT_EQ(OpenComm(16, 9600, 0, 50, 1, 1), -1);
    EXPECT_EQ(OpenComm(-1, 9600, 0, 50, 1, 1), -1);
    EXPECT_EQ(fxcomm::activePort(), 0);
    EXPECT_TRUE(fxcomm::portOpen());
    EXPECT_EQ(writeComm("OK\r"), 1);
    EXPECT_EQ(pty.receive(3), fxtest::bytes("OK\r"));
}

// Two port numbers are mapped to one device, so the second open competes with the first inside the
// same process. The later part repeats the contest between two processes.
TEST_F(LinkTest, PortHeldElsewhereIsRefusedUntilReleased)
{
    PtyPeer pty;
    auto map0 = pty.mapAsPort(0);
    auto map1 = pty.mapAsPort(1);
    ASSERT_EQ(OpenComm(0, 9600, 0, 50, 1, 1), 0);
    EXPECT_EQ(OpenComm(1, 9600, 0, 50, 1, 1), -3); // same device, another holder
    SetActiveComm(0);
    // Reopening the slot that holds the port closes it first instead of refusing itself.
    EXPECT_EQ(OpenComm(0, 19200, 0, 50, 1, 1), 0);
    CloseComm();
    EXPECT_EQ(OpenComm(1, 9600, 0, 50, 1, 1), 0);

    // A process of its own holding the device keeps it too.
    CloseComm();
    // The port is closed before the fork, so the child inherits no hold on the device and has to
    // take it by itself.
    const pid_t child = fork();
    if (child == 0) {
        // The parent probes the same device and may have it open for a moment, so one failure
        // proves nothing. 200 tries 5 ms apart give the child about a second.
        for (int i = 0; i < 200; ++i) {
            if (OpenComm(0, 9600, 0, 50, 1, 1) == 0) {
                sleep(3);
                // _exit skips the exit handlers and the flushing of output buffers copied from the
                // parent, which would otherwise run or print twice.
                _exit(0);
            }
            usleep(5000);
        }
        _exit(1);
    }
    bool refused = false;
    // If the parent gets the device first, it must close it again and pause, or the child could
    // never take it. The loop ends at the first refusal.
    for (int i = 0; i < 100 && !refused; ++i) {
        refused = OpenComm(1, 9600, 0, 50, 1, 1) == -3;
        if (!refused) {
            CloseComm();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_TRUE(refused);
    kill(child, SIGKILL);
    // Waits until the killed child is really gone, which also means that its hold on the device
    // has ended and no zombie remains.
    waitpid(child, nullptr, 0);
}

// On Linux both ends of a pseudo-terminal share one set of line settings, so what the library sets
// on its end can be read back from the device's end.
TEST_F(LinkTest, LineSettingsAreRaw8N1AtTheRequestedSpeed)
{
    PtyPeer pty;
    auto map = pty.mapAsPort(5);
    ASSERT_EQ(OpenComm(5, 57600, 0, 50, 1, 1), 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(pty.fd(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B57600));
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    // With ICRNL set, a received 0x0D would turn into 0x0A, and with IXON set, 0x11 and 0x13 would
    // be swallowed as flow control. Binary data survives only with these off.
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
}

TEST_F(LinkTest, BytesGoBothWaysUnchanged)
{
    PtyPeer pty;
    auto map = pty.mapAsPort(0);
    ASSERT_EQ(OpenComm(0, 9600, 0, 500, 2, 50), 0);
    Bytes all;
    for (int i = 0; i < 256; ++i)
        all.push_back(std::uint8_t(i));
    EXPECT_EQ(WriteComm(all.data(), int(all.size())), 1);
    EXPECT_EQ(pty.receive(all.size()), all);
    pty.send(all);
    // The count is reached: the read ends without waiting for a time-out.
    ReadResult r = readComm(200);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.data, Bytes(all.begin(), all.begin() + 200));
    // Only 56 of the 255 bytes asked for are left, so this read cannot end by its count. It ends
    // at the 50 ms gap after the last byte, well before the total of 500 + 2 * 255 = 1010 ms.
    r = readComm(255);
    EXPECT_EQ(r.data, Bytes(all.begin() + 200, all.end()));
}

TEST_F(LinkTest, ReadsAndWritesRefusedWithoutAnOpenPortOrBytes)
{
    PtyPeer pty;
    auto map = pty.mapAsPort(0);
    std::uint8_t buf[8];
    std::uint32_t got = 0;
    EXPECT_EQ(ReadComm(buf, 8, &got), 0); // never opened
    EXPECT_EQ(writeComm("x"), 0);
    ASSERT_EQ(OpenComm(0, 9600, 0, 20, 1, 1), 0);
    EXPECT_EQ(ReadComm(buf, 0, &got), 0);
    EXPECT_EQ(ReadComm(buf, -1, &got), 0);
    EXPECT_EQ(ReadComm(nullptr, 8, &got), 0);
    EXPECT_EQ(WriteComm(buf, 0), 0);
    EXPECT_EQ(WriteComm(nullptr, 3), 0);
    CloseComm();
    EXPECT_EQ(ReadComm(buf, 8, &got), 0);
    EXPECT_EQ(writeComm("x"), 0);
    // Confirms from the device's side that none of the refused writes put a byte on the line.
    EXPECT_EQ(pty.receive(1, 100), Bytes{});
}

TEST_F(LinkTest, HungUpLineFailsInsteadOfHanging)
{
    PtyPeer pty;
    auto map = pty.mapAsPort(0);
    // With all three time-outs at 0 the read has neither a total nor a gap limit, so only noticing
    // the hang-up can end it.
    ASSERT_EQ(OpenComm(0, 9600, 0, 0, 0, 0), 0); // no time-out at all
    pty.hangUp();
    EXPECT_EQ(readComm(10).result, 0);
}

// A device that goes away is told apart from a quiet line; the results of the calls
// that meet it stay as they always were.
TEST_F(LinkTest, DeviceGoneIsToldApartFromAQuietLine)
{
    // Reads and writes each have to notice the loss by themselves, so each gets a turn at being
    // the first call after the hang-up.
    for (const bool writeFirst : {false, true}) {
        PtyPeer pty;
        auto map = pty.mapAsPort(0);
        EXPECT_EQ(CommGone(), 0); // closed
        ASSERT_EQ(OpenComm(0, 9600, 0, 30, 0, 2), 0);
        EXPECT_EQ(readComm(4).result, 1); // quiet: a read that times out
        EXPECT_EQ(ClearComm(), 1);
        EXPECT_EQ(CommGone(), 0);
        pty.hangUp();
        if (writeFirst)
            EXPECT_EQ(writeComm("MODELLO\r"), 0);
        else
            EXPECT_EQ(readComm(4).result, 0);
        EXPECT_EQ(CommGone(), 1) << (writeFirst ? "after a write" : "after a read");
        EXPECT_EQ(ClearComm(), 0);
        EXPECT_EQ(writeComm("x"), 0);
        // The state sticks through further failed calls and is cleared by CloseComm, as the last
        // check of the loop shows.
        EXPECT_EQ(CommGone(), 1);
        CloseComm();
        EXPECT_EQ(CommGone(), 0);
    }
}

// A device set with SetCommDevice takes precedence over the one mapped to the port, and a null
// pointer drops that choice. Each change is made while the port is closed and shows at the next
// OpenComm.
TEST_F(LinkTest, ChosenDeviceReplacesThePortsOwn)
{
    PtyPeer usual, chosen;
    auto map = usual.mapAsPort(2);
    EXPECT_EQ(SetCommDevice(2, chosen.path().c_str()), 1);
    ASSERT_EQ(OpenComm(2, 9600, 0, 30, 0, 2), 0);
    EXPECT_EQ(writeComm("A"), 1);
    EXPECT_EQ(chosen.receive(1, 500), Bytes{'A'});
    CloseComm();
    EXPECT_EQ(SetCommDevice(2, nullptr), 1); // back to the usual device
    ASSERT_EQ(OpenComm(2, 9600, 0, 30, 0, 2), 0);
    EXPECT_EQ(writeComm("B"), 1);
    EXPECT_EQ(usual.receive(1, 500), Bytes{'B'});
    CloseComm();
    EXPECT_EQ(SetCommDevice(2, ""), 1);
    EXPECT_EQ(SetCommDevice(16, "/dev/null"), 0);
    EXPECT_EQ(SetCommDevice(-1, "/dev/null"), 0);
}

// ---- Read time-outs -------------------------------------------------------------

TEST_F(LinkTest, QuietLineReadLastsTheTotalTimeout)
{
    PtyPeer pty;
    auto map = pty.mapAsPort(0);
    // No byte ever comes, so the gap limit never starts: the second row lasts 20 * 10 = 200 ms
    // despite its T3 of 5. The last row keeps only 15 * 10 = 150 ms.
    struct Row {
        const char* name;
        std::int16_t t1, t2, t3;
        int count;
        std::int64_t atLeastMs;
    } rows[] = {
        {"fixed part", 150, 0, 0, 10, 150},
        {"per-byte part", 0, 20, 5, 10, 200},
        {"T3 -1 ignores T1, keeps the per-byte part", 30000, 15, -1, 10, 150},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(OpenComm(0, 9600, 0, r.t1, r.t2, r.t3), 0);
        const ReadResult res = readComm(r.count);
        EXPECT_EQ(res.result, 1);
        EXPECT_TRUE(res.data.empty());
        EXPECT_GE(res.ms, r.atLeastMs);
        // The 30 s fixed part of the last row is ignored; the bound leaves a loaded
        // machine seconds of room.
        EXPECT_LT(res.ms, 10000);
        CloseComm();
    }
}

TEST_F(LinkTest, T3MinusOneWithoutPerBytePartReturnsAtOnce)
{
    PtyPeer pty;
    auto map = pty.mapAsPort(0);
    // "At once": far sooner than the 30 s fixed part, with seconds of room for a loaded
    // machine.
    ASSERT_EQ(OpenComm(0, 9600, 0, 30000, 0, -1), 0);
    ReadResult r = readComm(10); // nothing there: 0 bytes, still a completed read
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(r.data.empty());
    EXPECT_LT(r.ms, 10000);
    pty.send(fxtest::bytes("abc"));
    // This read does not wait, so the bytes must already have reached the port when it starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    r = readComm(10);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.data, fxtest::bytes("abc"));
    EXPECT_LT(r.ms, 10000);
}

TEST_F(LinkTest, PacedDeviceReadEndsAsItsTimeoutsSay)
{
    struct Piece {
        int pauseMs; // before the piece is sent
        const char* text;
    };
    // In the first row "cd" comes at about 20 ms, the gap runs out near 620 ms, and "ef" is sent
    // only after 2020 ms. In the second row nothing but the fifth byte can end the read.
    struct Row {
        const char* name;
        std::int16_t t1, t2, t3;
        std::vector<Piece> pieces;
        int count;
        const char* expected;
    } rows[] = {
        // Ended by the gap, not the 5 s total. The pauses are far from the gap either
        // way, so that a loaded machine's late wake-ups do not move a piece across it.
        {"gap between bytes", 5000, 0, 600, {{0, "ab"}, {20, "cd"}, {2000, "ef"}}, 10, "abcd"},
        {"all-zero time-outs wait for the full count", 0, 0, 0, {{0, "abc"}, {150, "de"}}, 5, "abcde"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PtyPeer pty;
        auto map = pty.mapAsPort(0);
        ASSERT_EQ(OpenComm(0, 9600, 0, row.t1, row.t2, row.t3), 0);
        // The read blocks this thread, so the device needs its own. The lambda refers to locals of
        // the loop body, which is why the thread is joined before they go out of scope.
        std::thread device([&] {
            for (const Piece& piece : row.pieces) {
                std::this_thread::sleep_for(std::chrono::milliseconds(piece.pauseMs));
                pty.send(fxtest::bytes(piece.text));
            }
        });
        const ReadResult r = readComm(row.count);
        device.join();
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.data, fxtest::bytes(row.expected));
        CloseComm();
    }
}

TEST_F(LinkTest, ChatteringLineEndsAtTheTotalWithWhatCame)
{
    PtyPeer pty;
    auto map = pty.mapAsPort(0);
    // A byte every 20 ms for a second: about 50, nowhere near none or 255 however late
    // the threads are woken.
    ASSERT_EQ(OpenComm(0, 9600, 0, 1000, 0, 0), 0);
    pty.startChatter(20);
    const ReadResult r = readComm(255);
    pty.stopChatter();
    EXPECT_EQ(r.result, 1);
    EXPECT_GT(r.data.size(), 0u);
    EXPECT_LT(r.data.size(), 255u);
    EXPECT_GE(r.ms, 1000);
}

// ---- Draining, CTS, slots -------------------------------------------------------------

TEST_F(LinkTest, ClearCommDrainsAQuietLineButNotAChatteringOne)
{
    PtyPeer pty;
    auto map = pty.mapAsPort(0);
    EXPECT_EQ(ClearComm(), 0); // closed port: nothing read
    ASSERT_EQ(OpenComm(0, 9600, 0, 30, 0, 5), 0);
    EXPECT_EQ(ClearComm(), 1);
    // 300 stale bytes: 255, 45, then a read with nothing.
    pty.send(Bytes(300, 0x55));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ClearComm(), 1);
    EXPECT_TRUE(readComm(10).data.empty());
    // 600 stale bytes: all three reads bring some, the line is not known quiet.
    pty.send(Bytes(600, 0x55));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ClearComm(), 0);
    EXPECT_EQ(ClearComm(), 1);
    // Each read lasts its whole 150 ms total while the device keeps sending.
    ASSERT_EQ(OpenComm(0, 9600, 0, 150, 0, 0), 0);
    pty.startChatter(2);
    EXPECT_EQ(ClearComm(), 0);
    pty.stopChatter();
}

TEST_F(LinkTest, CtsFlowControlFollowsSetCts)
{
    PtyPeer pty;
    auto map = pty.mapAsPort(0);
    EXPECT_EQ(SetCts(1), 0); // no open port
    ASSERT_EQ(OpenComm(0, 9600, 0, 30, 1, 1), 0);
    // The 7 shows that any value other than 0 switches flow control on, not just 1.
    for (std::uint8_t on : {1, 0, 7}) {
        EXPECT_EQ(SetCts(on), 1);
        termios tio{};
        ASSERT_EQ(tcgetattr(pty.fd(), &tio), 0);
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, on != 0) << int(on);
    }
    // A pseudo-terminal has no modem lines: the read fails and reports CTS off.
    std::int16_t cts = 7;
    EXPECT_EQ(ReadCts(&cts), 0);
    EXPECT_EQ(cts, 0);
    CloseComm();
    cts = 7;
    EXPECT_EQ(ReadCts(&cts), 0);
    EXPECT_EQ(cts, 0);
}

// The third argument of OpenComm, the controller type, is kept per slot and follows the active
// one. Opening a port makes it active, so the first write goes to port 7 without a SetActiveComm.
TEST_F(LinkTest, SetActiveCommSwitchesBetweenOpenSlots)
{
    PtyPeer a, b;
    auto mapA = a.mapAsPort(0);
    auto mapB = b.mapAsPort(7);
    ASSERT_EQ(OpenComm(0, 9600, 1, 30, 1, 1), 0);
    ASSERT_EQ(OpenComm(7, 9600, 3, 30, 1, 1), 0);
    EXPECT_EQ(fxcomm::controllerType(), 3);
    EXPECT_EQ(writeComm("B"), 1);
    SetActiveComm(0);
    EXPECT_EQ(fxcomm::controllerType(), 1);
    EXPECT_EQ(writeComm("A"), 1);
    SetActiveComm(16); // ignored
    EXPECT_EQ(fxcomm::activePort(), 0);
    EXPECT_EQ(a.receive(1), fxtest::bytes("A"));
    EXPECT_EQ(b.receive(1), fxtest::bytes("B"));
    CloseComm(); // closes slot 0 only
    EXPECT_EQ(writeComm("A"), 0);
    // CloseComm acted on slot 0 alone, so slot 7 can be made active and used without being opened
    // again.
    SetActiveComm(7);
    EXPECT_EQ(writeComm("B"), 1);
}

// The values come back as they were given to OpenComm, with T3 still -1 and not turned into the
// limits of a read plan.
TEST_F(LinkTest, LastSerialTimeoutsAreKept)
{
    PtyPeer pty;
    auto map = pty.mapAsPort(0);
    ASSERT_EQ(OpenComm(0, 9600, 0, 77, 0, -1), 0);
    fxcomm::Timeouts t;
    ASSERT_TRUE(fxcomm::lastSerialTimeouts(&t));
    EXPECT_EQ(t.t1, 77);
    EXPECT_EQ(t.t3, -1);
}

// The first octet lands in the highest byte: 192, 168, 1, 10 are C0, A8, 01, 0A in hexadecimal.
// Setting an address does not switch proxy mode on by itself.
TEST(LinkAddress, SetRemoteIPPacksTheOctets)
{
    struct Row {
        int a, b, c, d;
        std::uint32_t packed;
    } rows[] = {{192, 168, 1, 10, 0xC0A8010Au}, {127, 0, 0, 1, 0x7F000001u}, {0, 0, 0, 0, 0u},
        {255, 255, 255, 255, 0xFFFFFFFFu}};
    for (const Row& r : rows)
        EXPECT_EQ(SetRemoteIP(r.a, r.b, r.c, r.d), r.packed);
    EXPECT_FALSE(fxcomm::proxyMode());
}

TEST(LinkDebug, DoDebugReturnsTheFlag)
{
    EXPECT_EQ(DoDebug(5), 5);
    EXPECT_TRUE(fxcomm::debugOn());
    // Besides checking the way back, this leaves the process-wide flag off for the tests that
    // follow.
    EXPECT_EQ(DoDebug(0), 0);
    EXPECT_FALSE(fxcomm::debugOn());
}
