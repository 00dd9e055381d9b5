// The board's answers, byte for byte, for each model: a freshly started board (stove
// off, factory parameters, bank 1) fed a sequence of commands.
#include "board.h"
#include "textio.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace stovesim;

namespace {

// The command goes to the board exactly as written, so the closing CR is part of the text and a
// case can leave it out on purpose.
struct Step {
    std::string command;
    std::optional<std::string> reply; // nullopt: the board keeps quiet
};

// The steps of a case run in order on one board, so a later read sees what earlier writes left.
// The name becomes part of the test's name: it must be unique and hold only letters, digits and
// underscores.
struct Case {
    const char *name;
    Model model;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing case would be shown as raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

const std::nullopt_t none = std::nullopt;

// BanksKeepTheirOwnValues writes 55 to P01 in bank 2, still reads 018 in bank 1, and gets 055
// again once back in bank 2. In GarbagePrefix the length 11 is given explicitly because the text
// begins with a zero byte, where a plain literal would end and leave an empty command; a changed
// text needs a new count.
const Case cases[] = {
    {"SolisIdentification", Model::Solis, {{"MODELLO\r", "SOLIS      01.23120313\r"}}},
    {"UndaIdentification", Model::Unda, {{"MODELLO\r", "UNDA       01.23120313\r"}}},
    {"VentoIdentification", Model::VentoDuct, {{"MODELLO\r", "VENTO-DUCT 01.23120313\r"}}},
    {"FactoryValues", Model::Solis,
        {{"READGENP01\r", "P01=018\r"}, {"READGENP05\r", "P05=120\r"}, {"READGENP53\r", "P53=050\r"},
            // T04 holds two single-bit parameters: bit 1 on, bit 3 off.
            {"READTECP04\r", "P04=002\r"}}},
    {"UndaBitField", Model::Unda, {{"READTECP05\r", "P05=128\r"}, {"READGENP72\r", "P72=250\r"}}},
    {"VentoFactoryValues", Model::VentoDuct, {{"READGENP22\r", "P22=075\r"}, {"READTECP06\r", "P06=002\r"}}},
    {"UnknownParameterReadsZero", Model::Solis, {{"READGENP07\r", "P07=000\r"}}},
    {"WriteThenRead", Model::Solis,
        {{"WRGENP05012\r", "P05=012\r"}, {"READGENP05\r", "P05=012\r"}, {"WRTECP03005\r", "P03=005\r"},
            {"READTECP03\r", "P03=005\r"}, {"READGENP06\r", "P06=060\r"}}},
    // A program sends only the last three digits of 1234 and zeros for a negative value.
    {"WriteAboveRangeKeepsLastDigits", Model::Unda,
        {{"WRGENP05234\r", "P05=234\r"}, {"READGENP05\r", "P05=234\r"}}},
    {"WriteNegativeFormatted", Model::Unda, {{"WRGENP05000\r", "P05=000\r"}, {"READGENP05\r", "P05=000\r"}}},
    {"WriteSignedField", Model::Solis, {{"WRTECP03-12\r", "P03=-12\r"}, {"READTECP03\r", "P03=-12\r"}}},
    {"ReloadDefaults", Model::Unda,
        {{"WRGENP01099\r", "P01=099\r"}, {"WRTECP05000\r", "P05=000\r"}, {"WRTECP09255\r", "P09=255\r"},
            {"READGENP01\r", "P01=018\r"}, {"READTECP05\r", "P05=128\r"}}},
    {"OtherValueInT09DoesNotReload", Model::Unda,
        {{"WRGENP01099\r", "P01=099\r"}, {"WRTECP09254\r", "P09=254\r"}, {"READGENP01\r", "P01=099\r"}}},
    {"BanksKeepTheirOwnValues", Model::VentoDuct,
        {{"WRBANP02222\r", "P02=222\r"}, {"WRGENP01055\r", "P01=055\r"}, {"WRBANP01111\r", "P01=111\r"},
            {"READGENP01\r", "P01=018\r"}, {"WRBANP02222\r", "P02=222\r"}, {"READGENP01\r", "P01=055\r"}}},
    {"BankOutOfRangeOrMixedDigits", Model::Unda,
        {{"WRBANP05555\r", none}, {"WRBANP00000\r", none}, {"WRBANP01211\r", none}}},
    {"ModeCommandsEcho", Model::Solis,
        {{"TESTON\r", "TESTON\r"}, {"TESTOFF\r", "TESTOFF\r"}, {"SAVEPAR\r", "SAVEPAR\r"}}},
    {"SolisLoadsEcho", Model::Solis,
        {{"RESISTENCEON\r", "RESISTENCEON\r"}, {"RESISTENCEOFF\r", "RESISTENCEOFF\r"},
            {"COCLEAON\r", "COCLEAON\r"}, {"COCLEAOFF\r", "COCLEAOFF\r"}, {"LEDG\r", "LEDG\r"},
            {"LEDR\r", "LEDR\r"}, {"LEDGR\r", "LEDGR\r"}, {"LEDOFF\r", "LEDOFF\r"}, {"OUTON\r", "OUTON\r"},
            {"OUTOFF\r", "OUTOFF\r"}}},
    {"FansEcho", Model::Solis,
        {{"EFUMI250\r", "EFUMI250\r"}, {"EFUMI005\r", "EFUMI005\r"}, {"VENT1ON\r", "VENT1ON\r"},
            {"VVENT45\r", "VVENT45\r"}}},
    // Byte 4 is 1 while the output is on; then the last two digits of the value.
    {"SwitchOutputs", Model::Unda,
        {{"OUT03001\r", "O03=101\r"}, {"OUT04000\r", "O04=000\r"}, {"OUT05250\r", "O05=150\r"},
            {"OUT06100\r", "O06=100\r"}, {"OUT10000\r", "O10=000\r"}, {"OUT11001\r", none}}},
    {"SolisInputsAtRest", Model::Solis,
        {{"READT1\r", "T1=019\r"}, {"READT2\r", "T2=020\r"}, {"READPOT\r", "SET=22\r"},
            {"READEN\r", "EN=000\r"}, {"READPR\r", "PR=000\r"}, {"READPCC\r", "SCC=95\r"},
            {"READIN\r", "IN=168\r"}}},
    {"UndaInputsAtRest", Model::Unda, {{"READT3\r", "T3=020\r"}, {"READPR\r", "PR=012\r"}}},
    // A stove that is off: smoke 20, air 19, power 0; state 8; SOLIS alarm 0.
    {"SolisStatusGroups", Model::Solis,
        {{"DEBUG01\r", "01020019000\r"}, {"DEBUG02\r", "02000000000\r"}, {"DEBUG03\r", "03060008095\r"},
            {"DEBUG06\r", "06000000000\r"}, {"DEBUG07\r", none}, {"DEBUG00\r", none}}},
    {"UndaStatusGroups", Model::Unda,
        {{"DEBUG03\r", "03020008168\r"}, {"DEBUG04\r", "04000000012\r"}, {"DEBUG05\r", "05000000000\r"},
            {"DEBUG06\r", none}}},
    {"VentoStatusGroups", Model::VentoDuct,
        {{"DEBUG03\r", "03020008168\r"}, {"DEBUG05\r", "05000000000\r"}, {"DEBUG06\r", none}}},
    // A command still answers after a garbage prefix; lines that hold no command do not.
    {"GarbagePrefix", Model::Solis,
        {{std::string("\x00\xFFxyREADT1\r", 11), "T1=019\r"}, {"\nMODELLO\r", "SOLIS      01.23120313\r"},
            {"OUTOUT03001\r", "O03=101\r"}}},
    {"NotCommands", Model::Solis,
        {{"HELLO\r", none}, {"READGENP1\r", none}, {"READT1", none}, {"READT1x\r", none},
            {"WRGENP0512\r", none}, {"EFUMI25\r", none}, {"\r", none}}},
};

class Replies : public testing::TestWithParam<Case> {};

// Each case gets a board of its own, so no case depends on another having run.
TEST_P(Replies, MatchByteForByte)
{
    Board board(GetParam().model);
    for (const Step &s : GetParam().steps) {
        // Comparing optionals checks silence as strictly as text: a reply where none is expected
        // fails too. A mismatch does not end the case, so one bad write can also fail the reads
        // after it.
        const auto reply = board.handle(s.command);
        EXPECT_EQ(reply, s.reply) << "command " << escapeBytes(s.command);
    }
}

// The lambda replaces GoogleTest's running index by the case's name, which gives
// StoveSimBoard/Replies.MatchByteForByte/FactoryValues and lets a single case be chosen with a
// filter.
INSTANTIATE_TEST_SUITE_P(StoveSimBoard, Replies, testing::ValuesIn(cases),
    [](const auto &info) { return std::string(info.param.name); });

// Cuts the state text at line ends and each line at its first "=", so a value may itself hold one.
// Every line, the last included, has to end in a newline, because the next search starts one past
// it.
std::map<std::string, std::string> stateOf(const Board &board)
{
    std::map<std::string, std::string> m;
    const std::string text = stateText(board, false);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string line = text.substr(pos, end - pos);
        const size_t eq = line.find('=');
        m[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 1;
    }
    return m;
}

// Expects each name of the state file given with its value.
void expectState(const Board &board, std::initializer_list<std::pair<const char *, const char *>> want)
{
    // Not const, because operator[] adds a missing name with an empty value; a name the board does
    // not write then fails the comparison instead of stopping the test.
    auto st = stateOf(board);
    for (const auto &[name, value] : want)
        EXPECT_EQ(st[name], value) << name;
}

// The fields are 11, 5 and 6 characters wide, 22 before the CR: "DEFAULT" gets four blanks, "2.1"
// two and "0102" two.
TEST(StoveSimBoard, IdentityFromOptionsIsPaddedIntoItsFields)
{
    Board board(Model::Unda, Identity{"DEFAULT", "2.1", "0102"});
    EXPECT_EQ(board.handle("MODELLO\r"), std::string("DEFAULT    2.1  0102  \r"));
}

TEST(StoveSimBoard, OutputsAreKeptAndAllOffClearsThem)
{
    Board board(Model::Solis);
    // Any reply will do here, since the texts are checked in the table above. A command without
    // one ends the test, as the states expected next depend on all seven.
    for (const char *c :
        {"TESTON\r", "RESISTENCEON\r", "COCLEAON\r", "LEDGR\r", "EFUMI250\r", "VVENT45\r", "OUT07001\r"})
        ASSERT_TRUE(board.handle(c)) << c;
    expectState(board, {{"mode", "test"}, {"out.RESISTENCE", "1"}, {"out.COCLEA", "1"}, {"out.LED", "3"},
                           {"out.EFUMI", "250"}, {"out.VENT", "45"}, {"out.OUT07", "1"}});

    // Takes away the events of the seven commands above; otherwise their changes, such as
    // RESISTENCE=1, would stand in the list compared below.
    board.takeEvents();
    board.handle("OUTOFF\r");
    expectState(board, {{"out.RESISTENCE", "0"}, {"out.COCLEA", "0"}, {"out.LED", "0"}, {"out.EFUMI", "0"},
                           {"out.VENT", "0"}, {"out.OUT07", "0"}});
    // The log shows each output that changed, and only those.
    std::vector<std::string> changes;
    for (const Event &e : board.takeEvents())
        if (e.kind == Event::Output)
            changes.push_back(e.text);
    // The order counts as well: the outputs have to be logged in this sequence, whatever order
    // they were switched on in.
    EXPECT_EQ(changes,
        (std::vector<std::string>{"RESISTENCE=0", "COCLEA=0", "LED=0", "EFUMI=0", "VENT=0", "OUT07=0"}));

    // The named fan command and the numbered output have to act on one stored value: OUT10 with
    // 000 must leave VENT at 0 right after VENT1ON.
    board.handle("VENT1ON\r");
    board.handle("OUT10000\r");
    EXPECT_EQ(board.output("VENT"), 0);
}

// The state text shows plain numbers, so the 007 written to G12 appears as 7. G72 and T05 are not
// written here and show their factory values; "stored" counts both SAVEPAR commands.
TEST(StoveSimBoard, StateFileShowsParametersBankAndStores)
{
    Board board(Model::Unda);
    board.handle("WRBANP03333\r");
    board.handle("WRGENP12007\r");
    board.handle("SAVEPAR\r");
    board.handle("SAVEPAR\r");
    expectState(board, {{"model", "UNDA"}, {"mode", "service"}, {"bank", "3"}, {"stored", "2"}, {"G12", "7"},
                           {"G72", "250"}, {"T05", "128"}});
    // Uses count, not a lookup, because the line itself must be absent. T09 is the number whose
    // value 255 reloads the defaults.
    EXPECT_EQ(stateOf(board).count("T09"), 0u);
}

// The mode is checked between the two commands to prove that the write alone changes nothing: the
// board leaves service mode only at SAVEPAR, and still echoes that command.
TEST(StoveSimBoard, SolisEntersBootloaderAfterT08Is250AndStore)
{
    Board solis(Model::Solis);
    EXPECT_EQ(solis.handle("WRTECP08250\r"), std::string("P08=250\r"));
    EXPECT_EQ(solis.mode(), Mode::Service);
    EXPECT_EQ(solis.handle("SAVEPAR\r"), std::string("SAVEPAR\r"));
    EXPECT_EQ(solis.mode(), Mode::Bootloader);

    // On UNDA technical parameter 8 is an ordinary parameter.
    Board unda(Model::Unda);
    unda.handle("WRTECP08250\r");
    unda.handle("SAVEPAR\r");
    EXPECT_EQ(unda.mode(), Mode::Service);
    EXPECT_EQ(unda.handle("READTECP08\r"), std::string("P08=250\r"));
}

// Runs the stove for a while and records the states group 3 reports, in order.
std::vector<int> statesOverCycles(Board &board, int seconds, int *alarmsSeen)
{
    // Holds changes, not samples: 8, 8, 10 is kept as 8, 10, while a state that comes back later
    // is entered again.
    std::vector<int> states;
    for (int t = 0; t < seconds; ++t) {
        // One sample per simulated second; a state that begins and ends between two samples is not
        // seen.
        board.advance(1000);
        const auto g3 = board.statusGroup(3);
        // Only the low five bits are compared, so a change in the higher ones does not count as a
        // new state.
        const int state = g3->second & 31;
        if (states.empty() || states.back() != state)
            states.push_back(state);
        // The count of groups is tested first because a model with fewer than six has no group 6
        // to dereference. This adds one for each second with an alarm, not for each alarm, and the
        // caller must start the counter at 0.
        if (board.info().statusGroups == 6 && board.statusGroup(6)->first != 0)
            ++*alarmsSeen;
        // A status reply gives each value three characters, so -99 and 999 are the widest that
        // fit; -100 would shift everything behind it.
        for (int g = 1; g <= board.info().statusGroups; ++g) {
            const auto v = board.statusGroup(g);
            for (int x : {v->first, v->second, v->third}) {
                EXPECT_GE(x, -99) << "group " << g;
                EXPECT_LE(x, 999) << "group " << g;
            }
        }
    }
    return states;
}

TEST(StoveSimBoard, StoveRunsItsCycleWithAnAlarmNowAndThen)
{
    Board board(Model::Solis);
    int alarms = 0;
    const auto states = statesOverCycles(board, 700, &alarms);
    const std::vector<int> cycle{8, 10, 11, 12, 13, 14, 13, 15};
    // Has to stop the test when it fails, since the next line builds a range of cycle.size()
    // elements from the start of states. Only that beginning is compared; what follows in the 700
    // seconds is left open.
    ASSERT_GE(states.size(), cycle.size());
    EXPECT_EQ(std::vector<int>(states.begin(), states.begin() + static_cast<long>(cycle.size())), cycle);
    EXPECT_GT(alarms, 0);
    // While burning, the smoke is hot and the extractor runs at its set speed.
    Board hot(Model::Unda);
    hot.advance(100000);
    // The readings below are only meaningful while burning, so another state ends the test here.
    ASSERT_EQ(hot.stoveState(), StoveState::On);
    EXPECT_GT(hot.statusGroup(1)->first, 100);
    EXPECT_GE(hot.statusGroup(2)->second, 89); // lowest power: G42 39 + 50
    EXPECT_GT(hot.statusGroup(4)->second, 80); // encoder follows
}

// An alarm asked for at a time shows in group 6 from then, stops the stove and clears
// after its time (or at the next ignition when it has none).
TEST(StoveSimBoard, ScheduledAlarmComesAndClears)
{
    // The first two numbers are milliseconds, the last two seconds. With {3000, 4000} the alarm
    // shows in samples 3 to 6, so it is clear at 7. With {0, 1500} it shows only in sample 1, as
    // sample 0 is taken before time has moved.
    const struct {
        int at, lasts;
        int shownAt, clearedAt; // seconds of board time
    } cases[] = {{3000, 4000, 3, 7}, {0, 1500, 1, 2}, {5000, 0, 5, 45}, // 0: power off 20 s, off 20 s
        {5000, 50000, 5, 55}}; // the stove stays off while the alarm lasts
    for (const auto &c : cases) {
        Board board(Model::Solis);
        board.scheduleAlarm(c.at, c.lasts);
        // If no alarm shows, first stays -1 and last + 1 is 0, which match no row.
        int first = -1, last = -1;
        // Runs to 60 so that the latest clearing, at 55, is followed by samples without an alarm.
        for (int t = 0; t <= 60; ++t) {
            if (t > 0)
                board.advance(1000);
            if (board.statusGroup(6)->first != 0) {
                if (first < 0)
                    first = t;
                last = t;
                EXPECT_EQ(board.statusGroup(6)->first, 1);
            }
        }
        EXPECT_EQ(first, c.shownAt) << c.at;
        EXPECT_EQ(last + 1, c.clearedAt) << c.at;
    }
}

TEST(StoveSimBoard, TestModeReadingsFollowTheOutputs)
{
    Board board(Model::Solis);
    board.advance(100000); // burning
    board.handle("TESTON\r");
    board.handle("EFUMI200\r");
    board.handle("VVENT40\r");
    // Gives the encoder time to follow the extractor; it is then allowed to be 3 off, while the
    // set values must match exactly.
    board.advance(5000);
    EXPECT_EQ(board.statusGroup(3)->second, 19);
    EXPECT_EQ(board.statusGroup(2)->first, 40);
    EXPECT_EQ(board.statusGroup(2)->second, 200);
    EXPECT_NEAR(board.statusGroup(4)->second, 200, 3);
    // No time passes before the check: leaving test mode must show the stove as off (8) at once,
    // although it was burning when the test mode began.
    board.handle("TESTOFF\r");
    EXPECT_EQ(board.statusGroup(3)->second & 31, 8);
}

} // namespace
