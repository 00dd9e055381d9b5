// Composition of every command and checking of every reply, as byte vectors.
#include "board/commands.h"
#include "board/protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace vestrel;
using namespace vestrel::protocol;

// The width wins over the value: the result has exactly that many characters, zeros filling the
// left and only the low digits kept. So 1234 at width 3 gives "234", 32767 at width 2 gives "67",
// and -3 at width 3 gives "000" with no sign.
TEST(FormatDigits, PadsTruncatesAndClampsNegatives)
{
    struct Row {
        int value, width;
        const char* expected;
    };
    const Row rows[] = {
        {5, 2, "05"},
        {12, 3, "012"},
        {1234, 3, "234"},
        {0, 3, "000"},
        {-3, 3, "000"},
        {7, 1, "7"},
        {12, 1, "2"},
        {999, 3, "999"},
        {32767, 2, "67"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(formatDigits(r.value, r.width), QByteArray(r.expected)) << r.value << "/" << r.width;
}

// Leading blanks and tabs are skipped, then one sign is taken, then digits up to the first other
// character. A field without a leading number gives 0: in "--1" the second sign already ends the
// number.
TEST(FieldValue, FollowsAtoiOverTheFieldOnly)
{
    struct Row {
        const char* field;
        short expected;
    };
    const Row rows[] = {
        {"-12", -12},
        {" 7", 7},
        {"  7", 7},
        {"1a2", 1},
        {"abc", 0},
        {"012", 12},
        {"+05", 5},
        {"999", 999},
        {"-", 0},
        {"", 0},
        {"\t-9", -9},
        {"--1", 0},
        {"1-2", 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(fieldValue(r.field, int(std::strlen(r.field))), r.expected) << r.field;
    EXPECT_EQ(fieldValue("12345", 3), 123); // never reads past the field
}

// The comparison covers the whole command, length and closing CR included, so a byte too many
// fails as surely as a wrong one.
TEST(Compose, EveryCommandByteForByte)
{
    struct Row {
        const char* name;
        Command c;
        const char* bytes;
    };
    // Some rows pin down less obvious rules. Bank 12 goes out as its last digit 2, once after a
    // zero and then three times. Inputs 5 and 8 share READPR, so the bytes alone do not tell which
    // was asked. The room fan has a word of its own for 100, while 150 keeps its last two digits,
    // "50". The igniter goes off for 7, not just for 0. A parameter value of -3 is sent as 000.
    const Row rows[] = {
        {"TESTOFF", modeCommand(0), "TESTOFF\r"},
        {"TESTON", modeCommand(1), "TESTON\r"},
        {"SAVEPAR", modeCommand(2), "SAVEPAR\r"},
        {"igniter on", loadCommand(1, 1), "RESISTENCEON\r"},
        {"igniter off", loadCommand(1, 7), "RESISTENCEOFF\r"},
        {"auger on", loadCommand(3, 1), "COCLEAON\r"},
        {"auger off", loadCommand(3, 0), "COCLEAOFF\r"},
        {"led green", loadCommand(5, 1), "LEDG\r"},
        {"led red", loadCommand(5, 2), "LEDR\r"},
        {"led both", loadCommand(5, 3), "LEDGR\r"},
        {"led off", loadCommand(5, 4), "LEDOFF\r"},
        {"outputs on", loadCommand(10, 1), "OUTON\r"},
        {"outputs off", loadCommand(10, 0), "OUTOFF\r"},
        {"input 1", inputCommand(1), "READT1\r"},
        {"input 2", inputCommand(2), "READT2\r"},
        {"input 3", inputCommand(3), "READT3\r"},
        {"input 4", inputCommand(4), "READPOT\r"},
        {"input 5", inputCommand(5), "READPR\r"},
        {"input 6", inputCommand(6), "READEN\r"},
        {"input 7", inputCommand(7), "READIN\r"},
        {"input 8", inputCommand(8), "READPR\r"},
        {"input 9", inputCommand(9), "READPCC\r"},
        {"model", modelCommand(), "MODELLO\r"},
        {"bank 1", dataBankCommand(1), "WRBANP01111\r"},
        {"bank 12", dataBankCommand(12), "WRBANP02222\r"},
        {"status 3", statusCommand(3), "DEBUG03\r"},
        {"extractor 5", fanCommand(2, 5), "EFUMI005\r"},
        {"room fan 100", fanCommand(4, 100), "VENT1ON\r"},
        {"room fan 150", fanCommand(4, 150), "VVENT50\r"},
        {"room fan 7", fanCommand(4, 7), "VVENT07\r"},
        {"output 3", outputCommand(3, 1), "OUT03001\r"},
        {"output 10 off", outputCommand(10, 0), "OUT10000\r"},
        {"write general", writeParameterCommand(0, 5, 12), "WRGENP05012\r"},
        {"write negative", writeParameterCommand(0, 5, -3), "WRGENP05000\r"},
        {"write technical", writeParameterCommand(1, 40, 999), "WRTECP40999\r"},
        {"read general", readParameterCommand(0, 7), "READGENP07\r"},
        {"read technical", readParameterCommand(1, 3), "READTECP03\r"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.c.toByteArray(), QByteArray(r.bytes)) << r.name;
}

// Each bad selector comes with an otherwise valid second argument, so the selector alone causes
// the refusal. For inputs, 0 and 10 are the neighbours of the valid range 1 to 9; the load numbers
// have gaps, and 2 lies in one.
TEST(Compose, SelectorsOutOfRangeGiveNoCommand)
{
    const Command none[] = {
        modeCommand(5),
        modeCommand(-1),
        loadCommand(2, 1),
        loadCommand(0, 1),
        inputCommand(0),
        inputCommand(10),
        fanCommand(3, 10),
        fanCommand(0, 10),
        writeParameterCommand(2, 1, 1),
        readParameterCommand(-1, 1),
    };
    // A size of 0 is how a caller recognises that there is nothing to send.
    for (const Command& c : none)
        EXPECT_EQ(c.size, 0) << c.toByteArray().constData();
}

namespace {
// One reply check: does `reply` pass, and (when it does) which value comes out.
constexpr short unchanged = 4321; // the output before the check: kept unless decoded

struct ReplyRow {
    const char* name;
    // One signature for decoders and plain checks lets them share a table; the checks ignore the
    // output pointer.
    std::function<bool(const char*, int, short*)> check;
    QByteArray reply;
    bool ok;
    // Compared only when ok is true. For a refused reply the loop expects the old content instead,
    // so the 0 in those rows is just a filler.
    short value;
};
} // namespace

TEST(Replies, AcceptOnlyTheExactLayout)
{
    const auto input = [](short i) {
        return [i](const char* r, int n, short* v) { return decodeInput(i, r, n, v); };
    };
    const auto param = [](short i) {
        return [i](const char* r, int n, short* v) { return decodeParameter(i, r, n, v); };
    };
    // No value comes out of an output or bank check, so its accepted rows expect the output to
    // stay at 4321.
    const auto output = [](short o, short val) {
        return [o, val](const char* r, int n, short*) { return checkOutput(o, val, r, n); };
    };
    const auto bank = [](short b) {
        return [b](const char* r, int n, short*) { return checkDataBank(b, r, n); };
    };
    // The command is captured by value because the parameter is gone by the time the returned
    // check runs.
    const auto echo = [](Command c) { return [c](const char* r, int n, short*) { return isEcho(c, r, n); }; };
    // Only the layout decides acceptance: prefix, exact length and, except for outputs, the
    // closing CR. "EN=abc" therefore passes and reads as 0. The SET and SCC values have two
    // digits, the other inputs three. An output reply carries a state of 0 or 1 and then the value
    // in two digits: for value 1, "001" and "101" pass, but "201" and "102" do not.
    const ReplyRow rows[] = {
        {"T1", input(1), "T1=123\r", true, 123},
        {"T2 negative", input(2), "T2=-05\r", true, -5},
        {"T3 blank padded", input(3), "T3= 42\r", true, 42},
        {"SET two digits", input(4), "SET=07\r", true, 7},
        {"SET too short", input(4), "SET=7\r", false, 0},
        {"PR for 5", input(5), "PR=250\r", true, 250},
        {"PR for 8", input(8), "PR=250\r", true, 250},
        {"EN", input(6), "EN=001\r", true, 1},
        {"IN", input(7), "IN=100\r", true, 100},
        {"SCC", input(9), "SCC=12\r", true, 12},
        {"wrong prefix", input(1), "T2=123\r", false, 0},
        {"no CR", input(1), "T1=1234", false, 0},
        {"too long", input(1), "T1=123\r\r", false, 0},
        {"nothing", input(1), "", false, 0},
        {"garbage value", input(6), "EN=abc\r", true, 0},
        {"param read", param(3), "P03=-12\r", true, -12},
        {"param echo", param(5), "P05=012\r", true, 12},
        {"param other index", param(5), "P06=012\r", false, 0},
        {"param no equals", param(5), "P05-012\r", false, 0},
        {"param no CR", param(5), "P05=012 ", false, 0},
        {"param short", param(5), "P05=12\r", false, 0},
        {"output state 0", output(3, 1), "O03=001\r", true, unchanged},
        {"output state 1", output(3, 1), "O03=101\r", true, unchanged},
        {"output byte 7 free", output(3, 1), "O03=101X", true, unchanged},
        {"output state 2", output(3, 1), "O03=201\r", false, unchanged},
        {"output other value", output(3, 1), "O03=102\r", false, unchanged},
        {"output other number", output(4, 1), "O03=001\r", false, unchanged},
        {"output short", output(3, 1), "O03=01\r", false, unchanged},
        {"bank 12", bank(12), "P02=222\r", true, unchanged},
        {"bank mixed digits", bank(2), "P02=223\r", false, unchanged},
        {"bank no CR", bank(2), "P02=222 ", false, unchanged},
        {"echo", echo(modeCommand(1)), "TESTON\r", true, unchanged},
        {"echo other", echo(modeCommand(1)), "TESTOFF\r", false, unchanged},
        {"echo partial", echo(modeCommand(1)), "TESTO", false, unchanged},
        {"echo with junk", echo(modeCommand(1)), "TESTON\r\r", false, unchanged},
    };
    for (const ReplyRow& r : rows) {
        // Set afresh for each row, so that a value left by an earlier row cannot pass for a
        // decoded one.
        short v = unchanged;
        EXPECT_EQ(r.check(r.reply.constData(), int(r.reply.size()), &v), r.ok) << r.name;
        EXPECT_EQ(v, r.ok ? r.value : unchanged) << r.name;
    }
}

// A status reply has 12 bytes: two digits for the group, three fields of three characters, and CR.
// "03123045678" splits into 03, 123, 045 and 678.
TEST(Replies, StatusGroupDecodesThreeFields)
{
    short a = 1, b = 2, c = 3;
    EXPECT_TRUE(decodeStatus(3, "03123045678\r", 12, &a, &b, &c));
    EXPECT_EQ(a, 123);
    EXPECT_EQ(b, 45);
    EXPECT_EQ(c, 678);
    // The fields are "-12", "  9" and "abc". They follow the same number rules as any field, so
    // blanks are skipped and text gives 0 without the reply being refused.
    EXPECT_TRUE(decodeStatus(6, "06-12  9abc\r", 12, &a, &b, &c));
    EXPECT_EQ(a, -12);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(c, 0);

    // In turn: another group, a blank in place of CR, one byte short, one byte long.
    for (const char* bad : {"04123045678\r", "03123045678 ", "0312304567\r", "03123045678\r\r"}) {
        short x = 7, y = 7, z = 7;
        EXPECT_FALSE(decodeStatus(3, bad, int(std::strlen(bad)), &x, &y, &z)) << bad;
        // Three times 7 is 21: a refused reply leaves all three outputs as they were.
        EXPECT_EQ(x + y + z, 21) << bad;
    }
}

TEST(Replies, ModelTakesTwentyThreeBytesAndKeepsTwentyTwo)
{
    // Exactly 22 bytes with no room for a terminator, so the content must be read with an explicit
    // length.
    char area[22];
    std::memset(area, '#', sizeof area);
    // One byte short is refused, and the area keeps its filling.
    EXPECT_FALSE(decodeModel("SOLIS      01.23120313", 22, area));
    EXPECT_EQ(area[0], '#');
    // The 23rd byte is counted but not checked: 0x7f passes here where a board would send CR.
    EXPECT_TRUE(decodeModel("SOLIS      01.23120313\x7f", 23, area));
    EXPECT_EQ(QByteArray(area, 22), QByteArray("SOLIS      01.23120313"));
}
