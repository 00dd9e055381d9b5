// The test mode and the automatic test walk against a scripted link: the commands in
// order, the attempt counter of a step, the pauses, and an early end.
#include "board/link.h"
#include "hwtest/automatictest.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <cstring>

using namespace vestrel::hwtest;

namespace {

// A board on a scripted link: it echoes what it hears (the output numbers get their
// "Onn=" reply), or stays silent. Every command written and every sleep is recorded.
struct Board {
    // When set, a read still succeeds but delivers no bytes.
    bool silent = false;
    QByteArray last;
    QList<QByteArray> sent;
    QList<int> sleeps;
};
// LinkOps takes plain functions, which cannot carry an object, so they reach the current test's
// board through this pointer.
Board* board = nullptr;

int clearLine() { return 1; }
int writeLine(const char* bytes, int count)
{
    board->last = QByteArray(bytes, count);
    board->sent << board->last;
    return 1;
}
// Builds the reply from the last command written. A nine-byte OUT command is turned into the
// status form: "OUT05020\r" gives "O05=120\r", where 1 means a value above 0 and 20 are the last
// two digits. Others, such as "OUTOFF\r", come back as they were.
int readLine(char* buffer, int maximum, unsigned* received)
{
    QByteArray reply = board->last;
    if (board->silent)
        reply.clear();
    else if (reply.size() == 9 && reply.startsWith("OUT")) // OUTnnvvv -> Onn=bvv
        reply = "O" + reply.mid(3, 2) + "=" + (reply.mid(5, 3).toInt() > 0 ? "1" : "0") + reply.mid(6, 2)
                + "\r";
    // Cut to the caller's buffer; a silent board gives 0 here.
    const int n = int(qMin<qsizetype>(reply.size(), maximum));
    std::memcpy(buffer, reply.constData(), size_t(n));
    *received = unsigned(n);
    return 1;
}
// Returns at once, so the tests check pauses without waiting for them.
bool sleepFor(int ms)
{
    board->sleeps << ms;
    return true;
}
const vestrel::LinkOps scripted{clearLine, writeLine, readLine, sleepFor};

// SetUp points the global at the fixture's own board before the link can use it; TearDown detaches
// the script before clearing the pointer.
class AutomaticTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        board = &b;
        vestrel::setLinkOps(&scripted);
    }
    void TearDown() override
    {
        vestrel::setLinkOps(nullptr);
        board = nullptr;
    }
    Board b;
};

QList<QByteArray> lines(std::initializer_list<const char*> list)
{
    QList<QByteArray> out;
    for (const char* s : list)
        out << QByteArray(s);
    return out;
}

} // namespace

TEST_F(AutomaticTest, AnsweringBoardGetsEveryValueOnceWithTheStepsGrowingPauses)
{
    QList<std::pair<Control, short>> told;
    EXPECT_TRUE(runAutomaticTest(vestrel::Solis, [&](const PlanStep& step, short value, bool confirmed) {
        EXPECT_TRUE(confirmed);
        told.append({step.control, value});
        return true;
    }));
    EXPECT_EQ(b.sent, lines({"RESISTENCEON\r", "RESISTENCEOFF\r", "EFUMI100\r", "EFUMI200\r", "EFUMI300\r",
                          "EFUMI000\r", "COCLEAON\r", "COCLEAOFF\r", "VVENT20\r", "VVENT50\r", "VENT1ON\r",
                          "VVENT00\r", "LEDG\r", "LEDR\r", "LEDGR\r", "LEDOFF\r"}));
    // The pause starts again at 75 for the second step but grows within it, so the attempt counter
    // belongs to the step and not to the value.
    EXPECT_EQ(b.sleeps.mid(0, 6), QList<int>({75, 100, 75, 100, 125, 150}));
    ASSERT_EQ(told.size(), 16);
    EXPECT_EQ(told.first(), std::make_pair(Control::Resistance, short(1)));
    EXPECT_EQ(told.last(), std::make_pair(Control::Led, short(0)));
}

TEST_F(AutomaticTest, SilentBoardSpendsTheStepsAttemptsOnItsFirstValue)
{
    b.silent = true;
    int values = 0;
    // The walk returns true although nothing was confirmed: its result tells whether it reached
    // the end, not whether the board answered.
    EXPECT_TRUE(runAutomaticTest(vestrel::VentoDuct, [&](const PlanStep&, short, bool confirmed) {
        EXPECT_FALSE(confirmed);
        ++values;
        return true;
    }));
    // One call per planned value, 22 in all, however many attempts were sent.
    EXPECT_EQ(values, 2 + 4 + 2 + 4 + 4 + 4 + 2);
    // The extractor step: four attempts of its first value, one of each further value,
    // the pauses going on growing.
    const qsizetype at = b.sent.indexOf("OUT05020\r");
    ASSERT_GE(at, 0);
    EXPECT_EQ(b.sent.mid(at, 7), lines({"OUT05020\r", "OUT05020\r", "OUT05020\r", "OUT05020\r", "OUT05050\r",
                                     "OUT05100\r", "OUT05000\r"}));
    // The index found in sent also fits sleeps, because each command written has one pause. Four
    // attempts use 75 to 150, and the later values go on to 225.
    EXPECT_EQ(b.sleeps.mid(at, 7), QList<int>({75, 100, 125, 150, 175, 200, 225}));
}

TEST_F(AutomaticTest, CallerEndsTheWalkBeforeTheNextValue)
{
    int values = 0;
    // The third call returns false, so the extractor's 100 is the last command sent and the walk
    // reports false.
    EXPECT_FALSE(runAutomaticTest(vestrel::Unda, [&](const PlanStep&, short, bool) { return ++values < 3; }));
    EXPECT_EQ(b.sent, lines({"OUT00001\r", "OUT00000\r", "OUT05100\r"}));
}

TEST_F(AutomaticTest, TestModeInAndOut)
{
    // Without a model there is no all-off command, only "TESTOFF\r". A silent board gets three
    // attempts of each, so a failed all-off does not keep the page from leaving test mode.
    const struct {
        int model;
        bool silent;
        bool confirmed;
        QList<QByteArray> sent;
    } cases[] = {
        {vestrel::Unda, false, true, lines({"OUT10000\r", "TESTOFF\r"})},
        {vestrel::Solis, false, true, lines({"OUTOFF\r", "TESTOFF\r"})},
        {vestrel::NoModel, false, true, lines({"TESTOFF\r"})},
        {vestrel::Solis, true, false,
            lines({"OUTOFF\r", "OUTOFF\r", "OUTOFF\r", "TESTOFF\r", "TESTOFF\r", "TESTOFF\r"})},
    };
    for (const auto& c : cases) {
        // Assigned in place, so the global pointer stays valid while the record starts empty for
        // each case.
        b = Board();
        b.silent = c.silent;
        EXPECT_EQ(leaveTestMode(c.model), c.confirmed) << c.model;
        EXPECT_EQ(b.sent, c.sent) << c.model;
    }
    b = Board();
    EXPECT_TRUE(enterTestMode());
    EXPECT_EQ(b.sent, lines({"TESTON\r"}));
}
