// The parameter procedures on a scripted board: a single bit read, modified and written
// back, the write passes of Set all and Compare ended by Stop or a lost link, reading
// rows, and what the session notes of the board's values.
#include "board/link.h"
#include "board/linkstate.h"
#include "board/port.h"
#include "parameters/boardparameters.h"
#include "parameters/boardvalues.h"
#include "parameters/journal.h"
#include "parameters/parametertable.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <gtest/gtest.h>

#include <cstring>

using namespace vestrel;

namespace {

// A board that keeps its parameters ("G05", "T05" -> raw value) and answers the read
// and write commands; it can stop answering reads or writes.
struct Board {
    QMap<QByteArray, int> values;
    bool readsAnswered = true;
    int readsLeft = -1; // reads answered before the board goes silent (-1: all)
    int readsHeard = 0;
    bool writesAnswered = true;
    QByteArray reply;
    QList<QByteArray> writes; // the write commands heard, without the CR
    int goneAfterWrites = -1; // the device goes away after this many writes (-1: never)
    bool gone() const { return goneAfterWrites >= 0 && writes.size() >= goneAfterWrites; }
};
Board* board = nullptr;

int clearLine() { return board->gone() ? 0 : 1; }
int writeLine(const char* bytes, int count)
{
    if (board->gone())
        return 0;
    const QByteArray command(bytes, count - 1);
    board->reply.clear();
    if (command.startsWith("READGENP") || command.startsWith("READTECP")) {
        const QByteArray key = (command[4] == 'G' ? "G" : "T") + command.mid(8, 2);
        ++board->readsHeard;
        if (board->readsLeft == 0)
            board->readsAnswered = false;
        else if (board->readsLeft > 0)
            --board->readsLeft;
        if (board->readsAnswered)
            board->reply = "P" + command.mid(8, 2) + "="
                           + QByteArray::number(board->values.value(key)).rightJustified(3, '0') + "\r";
    } else if (command.startsWith("WRGENP") || command.startsWith("WRTECP")) {
        board->writes << command;
        if (board->writesAnswered) {
            board->values[(command[2] == 'G' ? "G" : "T") + command.mid(6, 2)] = command.mid(8, 3).toInt();
            board->reply = "P" + command.mid(6, 2) + "=" + command.mid(8, 3) + "\r";
        }
    }
    return 1;
}
int readLine(char* buffer, int maximum, unsigned* received)
{
    const int n = int(qMin<qsizetype>(board->reply.size(), maximum));
    std::memcpy(buffer, board->reply.constData(), size_t(n));
    *received = unsigned(n);
    return 1;
}
bool noSleep(int) { return true; }
bool deviceGone() { return board->gone(); }
const LinkOps scripted{clearLine, writeLine, readLine, noSleep, nullptr, nullptr, deviceGone};

class BoardParameters : public ::testing::Test {
protected:
    void SetUp() override
    {
        board = &b;
        setLinkOps(&scripted);
        hubaMode = 0;
        sessionBoardValues().clear();
    }
    void TearDown() override
    {
        closePort(); // the link's state back to closed
        setLinkOps(nullptr);
        board = nullptr;
        sessionBoardValues().clear();
    }
    // The first single-bit row of a model and its bit.
    static int firstBitRow(int model)
    {
        for (int i = 0; i < parameterCount(model); ++i)
            if (!parameterAt(model, i)->wholeValue)
                return i;
        return -1;
    }
    Board b;
};

} // namespace

TEST_F(BoardParameters, SingleBitRowIsReadModifiedAndWrittenBack)
{
    const int row = firstBitRow(Unda);
    ASSERT_GE(row, 0);
    const ParameterDefinition& d = *parameterAt(Unda, row);
    const QByteArray key = "T" + QByteArray::number(d.commandNumber).rightJustified(2, '0');
    const int mask = 1 << d.bitNumber;
    const struct {
        int board;
        double shown;
        int written;
    } cases[] = {
        {0xFF & ~mask, 1, 0xFF}, {0xFF, 0, 0xFF & ~mask},
        {mask, 1, mask}, // already set: written all the same
    };
    for (const auto& c : cases) {
        b.values[key] = c.board;
        b.writes.clear();
        const RowWriteResult r = writeRow(Unda, row, c.shown);
        EXPECT_TRUE(r.ok && r.sent && r.bit);
        EXPECT_EQ(r.before, c.board);
        EXPECT_EQ(r.raw, c.written);
        EXPECT_EQ(b.values[key], c.written);
        ASSERT_EQ(b.writes.size(), 1);
        EXPECT_EQ(sessionBoardValues().value(d.kind, d.commandNumber), c.written);
    }

    // The board value cannot be read: nothing is written, nothing is noted.
    sessionBoardValues().clear();
    b.readsAnswered = false;
    b.writes.clear();
    const RowWriteResult r = writeRow(Unda, row, 1);
    EXPECT_FALSE(r.ok || r.sent);
    EXPECT_TRUE(b.writes.isEmpty());
    EXPECT_FALSE(sessionBoardValues().value(d.kind, d.commandNumber));
}

TEST_F(BoardParameters, FailedWriteForgetsWhatTheSessionKnew)
{
    const ParameterDefinition& d = *parameterAt(Solis, 0);
    sessionBoardValues().note(d.kind, d.commandNumber, 18);
    b.writesAnswered = false;
    const RowWriteResult r = writeRow(Solis, 0, 20);
    EXPECT_TRUE(r.sent);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.before, 18);
    EXPECT_EQ(b.writes.size(), schedules::writeOne.attempts);
    EXPECT_FALSE(sessionBoardValues().value(d.kind, d.commandNumber));
}

TEST_F(BoardParameters, StopEndsTheWritePassAndTheRestIsStopped)
{
    const QList<BoardWrite> writes{{0, 1, 10, {0}}, {0, 2, 20, {1}}, {0, 3, 30, {2}}};
    sessionBoardValues().note(0, 3, 33);
    QList<std::pair<short, QByteArray>> told;
    const bool all = writeBoardValues(
        writes, [](int done, const BoardWrite&) { return done < 1; },
        [&](const BoardWrite& w, std::optional<int> before, const char* result) {
        told.append({w.command, QByteArray(result) + (before ? "/" + QByteArray::number(*before) : "")});
        });
    EXPECT_FALSE(all);
    EXPECT_EQ(b.writes, QList<QByteArray>({"WRGENP01010"}));
    EXPECT_EQ(told, (QList<std::pair<short, QByteArray>>{{1, journal::written}, {2, journal::stopped},
                        {3, QByteArray(journal::stopped) + "/33"}}));
}

// The device goes away in the middle of Set all: the value under way has failed, the
// rest is not sent (no retry on a lost link, nothing written across a reconnection).
TEST_F(BoardParameters, LostLinkEndsTheWritePassAndTheReading)
{
    const QList<BoardWrite> writes{{0, 1, 10, {0}}, {0, 2, 20, {1}}, {0, 3, 30, {2}}, {0, 4, 40, {3}},
        {0, 5, 50, {4}}};
    b.goneAfterWrites = 2;
    QList<std::pair<short, QByteArray>> told;
    const bool all = writeBoardValues(writes, {},
        [&](const BoardWrite& w, std::optional<int>, const char* r) {
        told.append({w.command, QByteArray(r)});
    });
    EXPECT_FALSE(all);
    EXPECT_TRUE(linkLost());
    EXPECT_EQ(b.writes, QList<QByteArray>({"WRGENP01010", "WRGENP02020"}));
    EXPECT_EQ(told, (QList<std::pair<short, QByteArray>>{{1, journal::written}, {2, journal::written},
                        {3, journal::failed}, {4, journal::stopped}, {5, journal::stopped}}));

    // Reading stops before its first row; nothing is asked of a gone device.
    int tried = 0;
    EXPECT_FALSE(
        readRows(Solis, {0, 1, 2}, schedules::readAll, {}, [&](int, std::optional<short>) { ++tried; }));
    EXPECT_EQ(tried, 0);
    EXPECT_FALSE(storeParameters(schedules::storeOnRequest));
}

// Compare's pass of rows ends like Set all's: at Stop, and at a lost link after the row
// under way (a bit whose board value cannot be read any more is not sent).
TEST_F(BoardParameters, RowPassEndsAtStopAndAtALostLink)
{
    const int bit = firstBitRow(Unda);
    ASSERT_GE(bit, 0);
    QList<int> whole;
    for (int i = 0; i < parameterCount(Unda) && whole.size() < 2; ++i)
        if (parameterAt(Unda, i)->wholeValue)
            whole << i;
    ASSERT_EQ(whole.size(), 2);
    const QList<RowWrite> rows{{whole[0], 1}, {bit, 1}, {whole[1], 2}};
    const ParameterDefinition& last = *parameterAt(Unda, whole[1]);
    const struct {
        const char* name;
        int goneAfterWrites;
        int stopAt;
        QList<QByteArray> results;
    } cases[] = {
        {"stopped", -1, 1, {journal::written, journal::stopped, journal::stopped}},
        {"gone after the first write", 1, -1, {journal::written, journal::stopped, journal::stopped}},
        {"gone after the bit's write", 2, -1, {journal::written, journal::written, journal::failed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closePort();
        b = Board();
        b.goneAfterWrites = c.goneAfterWrites;
        sessionBoardValues().clear();
        sessionBoardValues().note(last.kind, last.commandNumber, 7);
        QList<QByteArray> told;
        std::optional<int> lastBefore;
        const bool all = writeRows(
            Unda, rows, [&](int done, int) { return done != c.stopAt; },
            [&](const RowWrite& row, const RowWriteResult& r, const char* result) {
            told << result;
            if (row.position == whole[1])
                lastBefore = r.before;
            });
        EXPECT_FALSE(all);
        EXPECT_EQ(told, c.results);
        EXPECT_EQ(lastBefore, 7);
        EXPECT_EQ(b.writes.size(), c.stopAt == 1 ? 1 : c.goneAfterWrites);
    }
}

TEST_F(BoardParameters, ReadingRowsTellsEachRowAndStops)
{
    b.values["G01"] = 18;
    b.values["G02"] = 4;
    QList<std::pair<int, std::optional<short>>> read;
    EXPECT_FALSE(readRows(
        Solis, {0, 1, 2}, schedules::readAll, [](int done, int) { return done < 2; },
        [&](int position, std::optional<short> raw) {
        read.append({position, raw});
        }));
    EXPECT_EQ(read, (QList<std::pair<int, std::optional<short>>>{{0, 18}, {1, 4}}));
    EXPECT_EQ(sessionBoardValues().value(0, 2), 4);

    b.readsAnswered = false;
    read.clear();
    EXPECT_TRUE(readRows(Solis, {0}, schedules::readAll, {}, [&](int position, std::optional<short> raw) {
        read.append({position, raw});
    }));
    EXPECT_EQ(read, (QList<std::pair<int, std::optional<short>>>{{0, std::nullopt}}));
}

TEST_F(BoardParameters, ReadingRowValuesGivesUpAtTheFirstSilentRowWhenAsked)
{
    b.values["G01"] = 18;
    b.values["G02"] = 4;
    const int attempts = schedules::readAll.attempts;
    // The board answers two reads and then nothing: the third row fails after its
    // attempts and the rest is not tried; without giving up every row is tried.
    for (const bool giveUp : {true, false}) {
        b.readsLeft = 2;
        b.readsAnswered = true;
        b.readsHeard = 0;
        const RowReading r = readRowValues(Solis, {0, 1, 2, 3, 4}, {}, giveUp);
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(r.values[0], 18);
        EXPECT_EQ(r.values[1], 4);
        EXPECT_FALSE(r.values[2] || r.values[3] || r.values[4]);
        EXPECT_EQ(r.failed, giveUp ? QList<int>({2}) : QList<int>({2, 3, 4}));
        EXPECT_EQ(b.readsHeard, 2 + (giveUp ? 1 : 3) * attempts);
    }
    // Stop still stops, and says so.
    b.readsAnswered = true;
    b.readsLeft = -1;
    const RowReading stopped = readRowValues(
        Solis, {0, 1, 2}, [](int done, int) { return done < 1; }, true);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.failed.isEmpty());
}
