// The one-exchange procedure of every operation against a scripted link: what is sent,
// in which order with which sleeps, and what a reply of any shape does to the result
// and the outputs.
#include "board/commands.h"
#include "board/link.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>

#include <functional>

using namespace vestrel;

namespace {

// A scripted link: records every call as one line and answers reads with `reply`.
struct Script {
    // Each flag makes one step fail: `open` the drain, `writeOk` the write, `readOk` the read. By
    // default they succeed and the reply is empty.
    bool open = true;
    bool writeOk = true;
    bool readOk = true;
    QByteArray reply;
    QStringList calls;
};
// The link operations are plain functions without a context argument, so they reach the current
// test's script through this pointer.
Script* script = nullptr;

// Like the other fakes, it records the call before answering, so a step that fails still appears
// in the list.
int fakeClear()
{
    script->calls << QStringLiteral("clear");
    return script->open;
}
int fakeWrite(const char* bytes, int count)
{
    // The carriage return is spelled out as <CR> to keep the expected lines readable.
    script->calls << QStringLiteral("write ") + QString::fromLatin1(bytes, count).replace('\r', "<CR>");
    return script->writeOk;
}
int fakeRead(char* buffer, int maximum, unsigned* received)
{
    script->calls << QStringLiteral("read %1").arg(maximum);
    if (!script->readOk)
        return 0;
    // Never hands over more than the caller asked for: a scripted reply of 30 bytes read with a
    // maximum of 24 arrives as 24. No terminating zero is added.
    const int n = int(qMin<qsizetype>(script->reply.size(), maximum));
    memcpy(buffer, script->reply.constData(), size_t(n));
    *received = unsigned(n);
    return 1;
}
// Returns at once, so the pauses are checked by their recorded lengths and cost the tests no time.
bool fakeSleep(int ms)
{
    script->calls << QStringLiteral("sleep %1").arg(ms);
    return true;
}
// The order of the initialisers must match the members of LinkOps: clear, write, read, sleep.
const LinkOps fakeOps{fakeClear, fakeWrite, fakeRead, fakeSleep};

class Commands : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so `s` starts with its defaults here.
    void SetUp() override
    {
        script = &s;
        setLinkOps(&fakeOps);
    }
    void TearDown() override
    {
        // The fakes are taken out before the pointer is cleared; called with a null `script` they
        // would crash.
        setLinkOps(nullptr);
        script = nullptr;
    }
    Script s;
};

} // namespace

TEST_F(Commands, ParameterExchangesSplitThePauseAroundTheWrite)
{
    s.reply = "P05=012\r";
    // A third of the pause, rounded down, comes before the write and the rest after it: 250 gives
    // 83 and 167, and 225 below gives 75 and 150.
    EXPECT_EQ(writeParameter(0, 5, 12, 250), 1);
    EXPECT_EQ(s.calls, QStringList({"clear", "sleep 83", "write WRGENP05012<CR>", "sleep 167", "read 24"}));

    s.calls.clear();
    s.reply = "P03=-12\r";
    short v = 0;
    EXPECT_EQ(readParameter(1, 3, &v, 225), 1);
    EXPECT_EQ(v, -12);
    EXPECT_EQ(s.calls, QStringList({"clear", "sleep 75", "write READTECP03<CR>", "sleep 150", "read 24"}));
}

TEST_F(Commands, OtherExchangesSleepTheWholePauseAfterTheWrite)
{
    // The reply is the two-digit group followed by three fields of three digits: 03, then 123, 045
    // and 678.
    s.reply = "03123045678\r";
    short a = 0, b = 0, c = 0;
    EXPECT_EQ(readStatusPage(3, &a, &b, &c, 75), 1);
    EXPECT_EQ(QList<short>({a, b, c}), QList<short>({123, 45, 678}));
    EXPECT_EQ(s.calls, QStringList({"clear", "write DEBUG03<CR>", "sleep 75", "read 24"}));
}

namespace {
// One operation with its reply, the expected result and the command that must go out.
struct OpRow {
    const char* name;
    std::function<int(short*)> call; // writes its decoded value (if any) to the argument
    QByteArray reply;
    int result;
    short value; // expected output on success; on failure the output must stay untouched
    const char* sent;
};
// Differs from the values the rows decode (-12 and 7), so an output that was written by mistake
// shows up.
constexpr short untouched = -999;
} // namespace

TEST_F(Commands, ResultsAndOutputsForEveryReplyShape)
{
    // Some rows need a second look. Writing -3 or 1000 sends 000, and even a matching echo of 000
    // counts as failure. "SET=7" fails where "SET=07" succeeds, because the reply is one byte
    // short. The junk row scripts 30 bytes, of which the fake read passes on 24.
    const OpRow rows[] = {
        {"write ok", [](short*) { return writeParameter(0, 5, 12, 0); }, "P05=012\r", 1, untouched,
            "WRGENP05012\r"},
        {"write other value", [](short*) { return writeParameter(0, 5, 12, 0); }, "P05=013\r", 0, untouched,
            "WRGENP05012\r"},
        {"write other index", [](short*) { return writeParameter(0, 5, 12, 0); }, "P06=012\r", 0, untouched,
            "WRGENP05012\r"},
        {"write negative never succeeds", [](short*) { return writeParameter(0, 5, -3, 0); }, "P05=000\r", 0,
            untouched, "WRGENP05000\r"},
        {"write above 999 never succeeds", [](short*) { return writeParameter(1, 5, 1000, 0); }, "P05=000\r",
            0, untouched, "WRTECP05000\r"},
        {"read ok", [](short* v) { return readParameter(1, 3, v, 0); }, "P03=-12\r", 1, -12, "READTECP03\r"},
        {"read garbage", [](short* v) { return readParameter(1, 3, v, 0); },
            "\x01\xff"
            "garbage",
            0, untouched, "READTECP03\r"},
        {"read partial", [](short* v) { return readParameter(0, 3, v, 0); }, "P03=1", 0, untouched,
            "READGENP03\r"},
        {"read nothing", [](short* v) { return readParameter(0, 3, v, 0); }, "", 0, untouched,
            "READGENP03\r"},
        {"input pot", [](short* v) { return readInput(4, v, 0); }, "SET=07\r", 1, 7, "READPOT\r"},
        {"input pot short", [](short* v) { return readInput(4, v, 0); }, "SET=7\r", 0, untouched,
            "READPOT\r"},
        {"input 24 bytes of junk", [](short* v) { return readInput(1, v, 0); }, QByteArray(30, 'T'), 0,
            untouched, "READT1\r"},
        {"output echo state 1", [](short*) { return switchOutput(3, 1, 0); }, "O03=101\r", 1, untouched,
            "OUT03001\r"},
        {"output state 2", [](short*) { return switchOutput(3, 1, 0); }, "O03=201\r", 0, untouched,
            "OUT03001\r"},
        {"room fan full", [](short*) { return driveFan(4, 100, 0); }, "VENT1ON\r", 1, untouched, "VENT1ON\r"},
        {"room fan 150", [](short*) { return driveFan(4, 150, 0); }, "VVENT50\r", 1, untouched, "VVENT50\r"},
        {"extractor", [](short*) { return driveFan(2, 5, 0); }, "EFUMI005\r", 1, untouched, "EFUMI005\r"},
        {"extractor wrong echo", [](short*) { return driveFan(2, 5, 0); }, "EFUMI006\r", 0, untouched,
            "EFUMI005\r"},
        {"bank", [](short*) { return writeDataBank(12, 0); }, "P02=222\r", 1, untouched, "WRBANP02222\r"},
        {"test on", [](short*) { return sendModeCommand(1, 0); }, "TESTON\r", 1, untouched, "TESTON\r"},
        {"store no answer", [](short*) { return sendModeCommand(2, 0); }, "", 0, untouched, "SAVEPAR\r"},
        {"led", [](short*) { return switchLoad(5, 3, 0); }, "LEDGR\r", 1, untouched, "LEDGR\r"},
    };
    for (const OpRow& r : rows) {
        s.calls.clear();
        s.reply = r.reply;
        // Reset for each row, so a value left by the row before cannot pass for a result.
        short v = untouched;
        EXPECT_EQ(r.call(&v), r.result) << r.name;
        // Operations that return no value never touch `v`, so their rows expect `untouched` on
        // success as well.
        EXPECT_EQ(v, r.result ? r.value : untouched) << r.name;
        const QString sent = QStringLiteral("write ") + QString::fromLatin1(r.sent).replace('\r', "<CR>");
        // Checked for failing rows too: a bad reply must not be confused with a command that never
        // went out.
        EXPECT_TRUE(s.calls.contains(sent)) << r.name << ": " << s.calls.join(", ").toStdString();
    }
}

TEST_F(Commands, StatusFailureLeavesAllThreeOutputsUntouched)
{
    // Well formed, but for group 4 while group 3 was asked for. The fields could be decoded, yet
    // none may be stored.
    s.reply = "04123045678\r";
    short a = 1, b = 2, c = 3;
    EXPECT_EQ(readStatusPage(3, &a, &b, &c, 0), 0);
    EXPECT_EQ(QList<short>({a, b, c}), QList<short>({1, 2, 3}));
}

TEST_F(Commands, SelectorsOutOfRangeTouchNothing)
{
    short v = untouched;
    // Not only values past the ends are refused: 3 is no fan although 2 and 4 are, and inputs are
    // tried on both sides, at 0 and 10.
    const std::function<int()> calls[] = {
        [] { return sendModeCommand(5, 0); },
        [] { return switchLoad(2, 1, 0); },
        [&] { return readInput(0, &v, 0); },
        [&] { return readInput(10, &v, 0); },
        [] { return driveFan(3, 50, 0); },
        [] { return writeParameter(2, 1, 1, 0); },
        [&] { return readParameter(-1, 1, &v, 0); },
    };
    s.reply = "whatever\r";
    for (const auto& call : calls)
        EXPECT_EQ(call(), 0);
    // Even the drain is missing from the record, so the selector is checked before the line is
    // used.
    EXPECT_TRUE(s.calls.isEmpty()) << s.calls.join(", ").toStdString();
    EXPECT_EQ(v, untouched);
}

TEST_F(Commands, LinkFailuresStopTheExchangeAtThatStep)
{
    s.open = false; // closed port: the drain fails, nothing is written
    EXPECT_EQ(sendModeCommand(1, 100), 0);
    EXPECT_EQ(s.calls, QStringList({"clear"}));

    // A fresh Script resets the flags and the record together; `script` still points at `s`.
    s = Script();
    s.writeOk = false;
    EXPECT_EQ(sendModeCommand(1, 100), 0);
    // After a failed write there is neither a pause nor a read.
    EXPECT_EQ(s.calls, QStringList({"clear", "write TESTON<CR>"}));

    s = Script();
    s.readOk = false;
    // The reply would be correct, so the failure can only come from the read's own result.
    s.reply = "TESTON\r";
    EXPECT_EQ(sendModeCommand(1, 100), 0);
    EXPECT_EQ(s.calls.last(), QStringLiteral("read 24"));
}

// A plain TEST without the fixture, so the fakes are not installed and the real link operations
// run. It relies on TearDown having removed them after the tests above.
TEST(CommandsOnClosedLibraryPort, FailAtOnce)
{
    // No port was opened in this process: every operation fails at the drain.
    char area[22] = {};
    short v = untouched;
    EXPECT_EQ(readModel(area, 0), 0);
    EXPECT_EQ(readInput(1, &v, 0), 0);
    EXPECT_EQ(sendModeCommand(1, 0), 0);
    EXPECT_EQ(v, untouched);
}
