/*
 * Plays a stove's control board: it answers serial command lines and moves a simulated stove
 * through its heating cycle as time passes. A line goes into Board::handle, where parse turns its
 * text into a Command and reply carries that out and builds the answer. Time goes in through
 * advance, which calls step in small slices to move the phase, the temperatures and the sensor
 * readings. Both paths work on the same stove state, outputs and parameter banks, so a command
 * changes what later steps compute and a step changes what later commands report. What happened is
 * gathered as events and a changed flag, which the caller fetches with takeEvents and takeChanged.
 */
#include "board.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace stovesim {

const char *modeName(Mode mode)
{
    switch (mode) {
    case Mode::Test: return "test";
    case Mode::Bootloader: return "bootloader";
    case Mode::Service: break;
    }
    return "service";
}

// Clamping keeps the field at exactly three characters, which the fixed-width answers depend on: 7
// gives "007", -5 gives "-05", 1200 gives "999".
std::string field3(int value)
{
    value = std::clamp(value, -99, 999);
    char buf[16];
    if (value < 0)
        std::snprintf(buf, sizeof buf, "-%02d", -value);
    else
        std::snprintf(buf, sizeof buf, "%03d", value);
    return buf;
}

// Two digits whatever the input, by clamping: 7 gives "07", 130 gives "99". The names OUT00 to
// OUT09 are built with it too.
std::string field2(int value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", std::clamp(value, 0, 99));
    return buf;
}

namespace {

enum class Kind {
    TestOff,
    TestOn,
    SavePar,
    ResistanceOn,
    ResistanceOff,
    CocleaOn,
    CocleaOff,
    LedG,
    LedR,
    LedGR,
    LedOff,
    OutOn,
    OutOff,
    Vent1On,
    ReadT1,
    ReadT2,
    ReadT3,
    ReadPot,
    ReadPr,
    ReadEn,
    ReadIn,
    ReadPcc,
    Modello,
    Bank,
    Debug,
    Efumi,
    VVent,
    Out,
    WriteGen,
    WriteTec,
    ReadGen,
    ReadTec,
};

// The numbers taken from the text: a is the group, bank, output or parameter number or a lone
// value, b the value that goes with an output or a parameter write. Both stay 0 for plain words.
struct Command {
    Kind kind;
    int a = 0, b = 0;
};

struct Word {
    std::string_view text;
    Kind kind;
};
// Compared with the whole text, so the order is free and LEDG cannot hide LEDGR.
constexpr std::array words{
    Word{"TESTOFF", Kind::TestOff},
    Word{"TESTON", Kind::TestOn},
    Word{"SAVEPAR", Kind::SavePar},
    Word{"RESISTENCEON", Kind::ResistanceOn},
    Word{"RESISTENCEOFF", Kind::ResistanceOff},
    Word{"COCLEAON", Kind::CocleaOn},
    Word{"COCLEAOFF", Kind::CocleaOff},
    Word{"LEDG", Kind::LedG},
    Word{"LEDR", Kind::LedR},
    Word{"LEDGR", Kind::LedGR},
    Word{"LEDOFF", Kind::LedOff},
    Word{"OUTON", Kind::OutOn},
    Word{"OUTOFF", Kind::OutOff},
    Word{"VENT1ON", Kind::Vent1On},
    Word{"READT1", Kind::ReadT1},
    Word{"READT2", Kind::ReadT2},
    Word{"READT3", Kind::ReadT3},
    Word{"READPOT", Kind::ReadPot},
    Word{"READPR", Kind::ReadPr},
    Word{"READEN", Kind::ReadEn},
    Word{"READIN", Kind::ReadIn},
    Word{"READPCC", Kind::ReadPcc},
    Word{"MODELLO", Kind::Modello},
};

// An empty text is refused, so digits is not handed one that would quietly read as 0.
bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks nothing: callers pass text that allDigits accepted, at most five digits long, so the int
// cannot overflow.
int digits(std::string_view s)
{
    int v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

// A parameter value field: three digits, or a minus sign and two digits.
std::optional<int> valueField(std::string_view s)
{
    if (s.size() != 3)
        return std::nullopt;
    // "-05" gives -5. "-00" is accepted as 0, so the answer to such a write shows "000".
    if (s[0] == '-')
        return allDigits(s.substr(1)) ? std::optional<int>(-digits(s.substr(1))) : std::nullopt;
    return allDigits(s) ? std::optional<int>(digits(s)) : std::nullopt;
}

// Prefix followed by exactly `width` digits.
std::optional<int> numbered(std::string_view cmd, std::string_view prefix, size_t width)
{
    // The exact length is required, so a longer number or trailing bytes do not match: "DEBUG021"
    // is not DEBUG02.
    if (cmd.size() != prefix.size() + width || cmd.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string_view rest = cmd.substr(prefix.size());
    return allDigits(rest) ? std::optional<int>(digits(rest)) : std::nullopt;
}

// Every form has to match the text from its first to its last character, without the carriage
// return. That lets handle and recognizes find a command behind noise by trying one suffix after
// another.
std::optional<Command> parse(std::string_view cmd)
{
    for (const Word &w : words)
        if (cmd == w.text)
            return Command{w.kind};
    if (auto v = numbered(cmd, "DEBUG", 2))
        return Command{Kind::Debug, *v};
    if (auto v = numbered(cmd, "EFUMI", 3))
        return Command{Kind::Efumi, *v};
    if (auto v = numbered(cmd, "VVENT", 2))
        return Command{Kind::VVent, *v};
    // Two digits of output and three of value, read as one number: "OUT03120" gives 3120, split
    // into output 3 and value 120.
    if (auto v = numbered(cmd, "OUT", 5))
        return Command{Kind::Out, *v / 1000, *v % 1000};
    if (auto v = numbered(cmd, "READGENP", 2))
        return Command{Kind::ReadGen, *v};
    if (auto v = numbered(cmd, "READTECP", 2))
        return Command{Kind::ReadTec, *v};
    // The bank digit comes four times; anything else is not a bank command.
    if (auto v = numbered(cmd, "WRBANP0", 4); v && *v % 1111 == 0)
        return Command{Kind::Bank, *v / 1111};
    for (auto [prefix, kind] : {std::pair{std::string_view("WRGENP"), Kind::WriteGen},
             std::pair{std::string_view("WRTECP"), Kind::WriteTec}}) {
        // Six characters of prefix, two of number and three of value make 11: "WRGENP12-05" writes
        // -5 to general parameter 12.
        if (cmd.size() == 11 && cmd.substr(0, 6) == prefix && allDigits(cmd.substr(6, 2)))
            if (auto value = valueField(cmd.substr(8, 3)))
                return Command{kind, digits(cmd.substr(6, 2)), *value};
    }
    return std::nullopt;
}

// Also cuts a text that is too long, so a long name cannot shift the fields behind it.
std::string padded(std::string text, size_t width)
{
    text.resize(width, ' ');
    return text;
}

// Stove cycle timing, in milliseconds of simulated time.
int phaseLength(StoveState s)
{
    switch (s) {
    case StoveState::Off: return 20000;
    case StoveState::Ignition: return 25000;
    case StoveState::FuelLoad: return 10000;
    case StoveState::FlameStabilization: return 15000;
    case StoveState::On: return 45000;
    case StoveState::Cleaning: return 10000;
    case StoveState::PowerOff: return 20000;
    case StoveState::Test: break;
    }
    // Test has no length of its own. step does not move phases on in that state; it is left
    // through setMode or powerUp.
    return 1 << 30;
}

} // namespace

// A seed of 0 is replaced by 1, because the shift-and-xor generator in random would return 0 for
// ever from a zero state. The same seed and the same calls give the same run.
Board::Board(Model model, Identity identity, std::uint32_t seed)
    : info_(&modelInfo(model)), identity_(std::move(identity)), rng_(seed ? seed : 1)
{
    if (identity_.name.empty())
        identity_.name = info_->name;
    for (Bank &b : banks_)
        b = {info_->general, info_->technical};
    // The output list is fixed here. setOutput ignores a name that is not in it and output reads
    // it as 0, so a new output has to be added here first.
    for (const char *name : {"RESISTENCE", "COCLEA", "LED", "OUT", "EFUMI", "VENT"})
        outputs_.emplace_back(name, 0);
    for (int i = 0; i < 10; ++i)
        outputs_.emplace_back("OUT" + field2(i), 0);
    stove_.air = 19;
    stove_.smoke = stove_.water = stove_.channelProbe = 20;
    // No time passes, but the encoder, pressure and input bits are worked out, so a status request
    // before the first advance finds them filled in.
    step(0);
}

// Keeps the stove state in line with the mode: test mode puts the stove into its Test state, and
// leaving for either other mode drops it to Off. Setting the mode already in force does nothing,
// so a repeated TESTON does not restart the phase or log again.
void Board::setMode(Mode mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    changed_ = true;
    note(std::string("mode ") + modeName(mode));
    if (mode == Mode::Test)
        enter(StoveState::Test);
    else if (stove_.state == StoveState::Test)
        enter(StoveState::Off);
}

// The same search as handle without carrying anything out. It tells only that the text has the
// form of a command: "DEBUG99\r" is recognized even when handle then refuses the group.
bool Board::recognizes(std::string_view line)
{
    if (line.empty() || line.back() != '\r')
        return false;
    line.remove_suffix(1);
    for (size_t i = 0; i < line.size(); ++i)
        if (parse(line.substr(i)))
            return true;
    return false;
}

std::optional<std::string> Board::handle(std::string_view line)
{
    if (line.empty() || line.back() != '\r')
        return std::nullopt;
    line.remove_suffix(1);
    // Longest suffix first, and the first that parses wins. With "TESTONMODELLO\r" nothing matches
    // until i is 6, so MODELLO is answered and TESTON counts as garbage and is not carried out.
    for (size_t i = 0; i < line.size(); ++i) {
        if (!parse(line.substr(i)))
            continue;
        if (i > 0)
            note("skipped " + std::to_string(i) + " garbage bytes before the command");
        std::string r = reply(line.substr(i));
        // An empty reply means the command was understood but refused; the caller gets nullopt,
        // the same silence as for an unknown one.
        if (r.empty())
            return std::nullopt;
        return r;
    }
    note("unknown command, not answered");
    return std::nullopt;
}

// The text must be one that parse accepts, without its carriage return, since the result is used
// unchecked; handle makes sure of that. Commands that only switch something answer with their own
// text.
std::string Board::reply(std::string_view text)
{
    const Command c = *parse(text);
    const std::string echo = std::string(text) + '\r';
    const Stove &s = stove_;
    switch (c.kind) {
    case Kind::TestOff: setMode(Mode::Service); return echo;
    case Kind::TestOn: setMode(Mode::Test); return echo;
    case Kind::SavePar:
        // Parameter writes already took effect in the bank, so a store only counts up and, if one
        // was asked for, starts the bootloader.
        ++stored_;
        changed_ = true;
        note("parameters stored");
        if (bootloaderRequested_) {
            bootloaderRequested_ = false;
            // The echo still goes out; the board restarts into its bootloader right after.
            setMode(Mode::Bootloader);
        }
        return echo;
    case Kind::ResistanceOn: setOutput("RESISTENCE", 1); return echo;
    case Kind::ResistanceOff: setOutput("RESISTENCE", 0); return echo;
    case Kind::CocleaOn: setOutput("COCLEA", 1); return echo;
    case Kind::CocleaOff: setOutput("COCLEA", 0); return echo;
    case Kind::LedG: setOutput("LED", 1); return echo;
    case Kind::LedR: setOutput("LED", 2); return echo;
    case Kind::LedGR: setOutput("LED", 3); return echo;
    case Kind::LedOff: setOutput("LED", 0); return echo;
    case Kind::OutOn: setOutput("OUT", 1); return echo;
    // Wider than its counterpart: OUTON sets the single output "OUT", while OUTOFF clears every
    // output on the list.
    case Kind::OutOff: allOutputsOff(); return echo;
    case Kind::Vent1On: setOutput("VENT", 100); return echo;
    case Kind::VVent: setOutput("VENT", c.a); return echo;
    case Kind::Efumi: setOutput("EFUMI", c.a); return echo;
    case Kind::Out: {
        if (c.a == 10) {
            // Output 10 is the whole board: value 0 switches everything off.
            if (c.b == 0)
                allOutputsOff();
            else
                note("output 10 accepts only 0 (all off)");
        } else if (c.a < 10) {
            setOutput("OUT" + field2(c.a), c.b);
        } else {
            note("no such output, not answered");
            return {};
        }
        // O nn = then an on flag and the two last digits of the value.
        char buf[16];
        // "OUT03250" answers "O03=150": the 1 is the on flag and the hundreds of the value are
        // lost. "OUT03000" answers "O03=000". A refused value for output 10 is answered in the
        // same form.
        std::snprintf(buf, sizeof buf, "O%02d=%c%02d\r", c.a, c.b > 0 ? '1' : '0', c.b % 100);
        return buf;
    }
    case Kind::ReadT1: return "T1=" + field3(std::lround(s.air)) + '\r';
    case Kind::ReadT2: return "T2=" + field3(std::lround(s.smoke)) + '\r';
    case Kind::ReadT3:
        return "T3=" + field3(std::lround(model() == Model::Unda ? s.water : s.channelProbe)) + '\r';
    case Kind::ReadPot: return "SET=" + field2(22) + '\r';
    // On UNDA the pressure follows the water temperature: water at 40 gives 12 + 2 = 14, sent as
    // "PR=014".
    case Kind::ReadPr:
        // UNDA reports its water pressure (tenths of a bar), the others the smoke pressure.
        if (model() == Model::Unda)
            return "PR=" + field3(12 + std::lround((s.water - 20) / 10)) + '\r';
        return "PR=" + field3(std::lround(s.pressure)) + '\r';
    case Kind::ReadEn: return "EN=" + field3(s.encoder) + '\r';
    case Kind::ReadIn: return "IN=" + field3(s.inputBits) + '\r';
    case Kind::ReadPcc: return "SCC=" + field2(95) + '\r';
    case Kind::Modello:
        // 10 + 1 + 5 + 6 characters and the carriage return make 23 bytes, whatever the length of
        // the identity texts.
        return padded(identity_.name, 10) + ' ' + padded(identity_.fwVersion, 5)
               + padded(identity_.revision, 6) + '\r';
    case Kind::Bank: {
        // Four zeros pass parse as bank 0, so both ends of the range are checked here.
        // writeParameter indexes the banks with this number without a check of its own.
        if (c.a < 1 || c.a > kBanks) {
            note("no such data bank, not answered");
            return {};
        }
        if (bank_ != c.a) {
            bank_ = c.a;
            changed_ = true;
            note("data bank " + std::to_string(bank_));
        }
        const char d = static_cast<char>('0' + c.a);
        return std::string{'P', '0', d, '=', d, d, d, '\r'};
    }
    case Kind::Debug: {
        const auto t = statusGroup(c.a);
        if (!t) {
            note("no such status group, not answered");
            return {};
        }
        // Two digits, three fields of three and the carriage return make 12 bytes: "02045120030\r"
        // is group 2 with 45, 120 and 30.
        return field2(c.a) + field3(t->first) + field3(t->second) + field3(t->third) + '\r';
    }
    case Kind::WriteGen: return writeParameter(false, c.a, c.b);
    case Kind::WriteTec: return writeParameter(true, c.a, c.b);
    case Kind::ReadGen:
    case Kind::ReadTec: {
        const ParameterSet &set = c.kind == Kind::ReadGen ? general() : technical();
        // A parameter that was never set reads as 0, and looking it up does not add it to the set.
        const auto it = set.find(c.a);
        return "P" + field2(c.a) + "=" + field3(it == set.end() ? 0 : it->second) + '\r';
    }
    }
    return {};
}

// Writes into the selected bank at once, without waiting for SAVEPAR, and answers with the value
// as sent, also for the two writes that are requests rather than values.
std::string Board::writeParameter(bool technical, int number, int value)
{
    const std::string answer = "P" + field2(number) + "=" + field3(value) + '\r';
    // Only 255 is caught here; another value for this number goes on to the ordinary write below.
    if (technical && number == 9 && value == 255) {
        // Technical parameter 9 is not stored: 255 there reloads the factory values.
        reloadDefaults();
        return answer;
    }
    // Other models store 250 here like any value. The request is kept until the next SAVEPAR, or
    // dropped by powerUp.
    if (technical && number == 8 && value == 250 && model() == Model::Solis) {
        // On SOLIS, 250 in technical parameter 8 asks for the bootloader at the next store.
        bootloaderRequested_ = true;
        note("bootloader requested: restarts into it at the next store");
        return answer;
    }
    // Banks are numbered from 1, the array from 0.
    ParameterSet &set = technical ? banks_[bank_ - 1].technical : banks_[bank_ - 1].general;
    // Indexing adds a missing parameter as 0, which is also how a missing one reads, so writing 0
    // to it does not count as a change.
    int &slot = set[number];
    if (slot != value) {
        slot = value;
        changed_ = true;
    }
    return answer;
}

// Every bank is reset, not just the selected one; the selection itself stays.
void Board::reloadDefaults()
{
    for (Bank &b : banks_)
        b = {info_->general, info_->technical};
    changed_ = true;
    note("factory parameters reloaded");
}

// An event and the changed flag come only from a real change, so repeating a command is answered
// but not reported again.
void Board::setOutput(std::string_view name, int value)
{
    for (auto &[n, v] : outputs_) {
        if (n != name)
            continue;
        if (v != value) {
            v = value;
            changed_ = true;
            events_.push_back({Event::Output, n + "=" + std::to_string(value)});
        }
        return;
    }
}

void Board::allOutputsOff()
{
    // setOutput walks the same list inside this loop. That works because it changes values in
    // place and neither adds nor removes entries.
    for (auto &[n, v] : outputs_)
        setOutput(n, 0);
}

int Board::output(std::string_view name) const
{
    for (const auto &[n, v] : outputs_)
        if (n == name)
            return v;
    return 0;
}

void Board::note(std::string text) { events_.push_back({Event::Note, std::move(text)}); }

// Hands the gathered events over and leaves the list empty, so each is delivered once, in the
// order it happened.
std::vector<Event> Board::takeEvents() { return std::exchange(events_, {}); }

// Reading the flag clears it: a caller that drops the result loses the change.
bool Board::takeChanged() { return std::exchange(changed_, false); }

int Board::param(int number) const
{
    const auto it = general().find(number);
    return it == general().end() ? 0 : it->second;
}

// Works in tens of RPM: a stored 70 gives 120, which is 1200 RPM. The parameters lie in a row
// around p1, with ignition, loading and cleaning just below it and powers 1 to 5 from it upward.
// PowerOff reads p1 + 4, the same parameter as power 5.
int Board::extractorSet() const
{
    // Smoke depressure parameters are extractor speeds as (RPM / 10) - 50.
    const int p1 = info_->depressurePower1;
    switch (stove_.state) {
    case StoveState::Ignition: return param(p1 - 3) + 50;
    case StoveState::FuelLoad:
    case StoveState::FlameStabilization: return param(p1 - 2) + 50;
    case StoveState::Cleaning: return param(p1 - 1) + 50;
    case StoveState::On: return param(p1 + std::max(stove_.power, 1) - 1) + 50;
    case StoveState::PowerOff: return param(p1 + 4) + 50;
    // In test mode the speed is the raw value of the output that drives the extractor, with no
    // parameter and no offset of 50.
    case StoveState::Test: return model() == Model::Solis ? output("EFUMI") : output("OUT05");
    case StoveState::Off: break;
    }
    return 0;
}

int Board::fanSpeed() const
{
    switch (stove_.state) {
    case StoveState::On:
    case StoveState::Cleaning:
        // A first parameter number of 0 marks a model without fan parameters; its speed is 20 per
        // power step, so power 3 gives 60.
        if (info_->fanPower1 == 0)
            return std::min(20 * stove_.power, 100);
        return param(info_->fanPower1 + std::max(stove_.power, 1) - 1);
    case StoveState::PowerOff: return 100;
    case StoveState::Test: return model() == Model::Solis ? output("VENT") : output("OUT06");
    default: return 0;
    }
}

// The parameters below p1 are not in cycle order: fuel load is p1 - 3, ignition p1 - 2 and
// cleaning p1 - 1. Flame stabilization shares the value of power 1.
int Board::cochleaTenths() const
{
    const int p1 = info_->cochleaPower1;
    switch (stove_.state) {
    case StoveState::Ignition: return param(p1 - 2);
    case StoveState::FuelLoad: return param(p1 - 3);
    case StoveState::FlameStabilization: return param(p1);
    case StoveState::Cleaning: return param(p1 - 1);
    case StoveState::On: return param(p1 + std::max(stove_.power, 1) - 1);
    // The test outputs serve as on or off here, so a fixed 10 stands for running.
    case StoveState::Test: return (model() == Model::Solis ? output("COCLEA") : output("OUT01")) ? 10 : 0;
    default: return 0;
    }
}

int Board::channelSpeed(int channel) const
{
    if (stove_.state == StoveState::Test)
        return output(channel == 1 ? "OUT03" : "OUT04");
    if (stove_.state != StoveState::On && stove_.state != StoveState::Cleaning)
        return 0;
    // VENTO-DUCT: G21/G22 are the lowest and highest ducted speeds.
    const int lo = param(21), hi = param(22);
    // Power 1 gives lo, power 5 gives hi. With lo 20, hi 60 and power 3 it is 20 + 40 * 2 / 4 =
    // 40, and channel 2 gets 30. Multiplying before dividing keeps the integer steps even.
    const int speed = lo + (hi - lo) * (std::max(stove_.power, 1) - 1) / 4;
    return channel == 1 ? speed : std::max(lo, speed - 10);
}

// Groups 1 and 2 are alike on all models and the rest depend on the model. The range check comes
// first because the inner default branches answer whatever higher group gets through.
std::optional<Board::Triple> Board::statusGroup(int group) const
{
    if (group < 1 || group > info_->statusGroups)
        return std::nullopt;
    const Stove &s = stove_;
    int stateValue = static_cast<int>(s.state);
    // The working level sits above the state, from bit 5 up: power 5 adds 64, powers 1 and 2 add
    // 32, powers 3 and 4 add nothing.
    if (s.state == StoveState::On)
        stateValue |= (s.power == 5 ? 2 : s.power <= 2 ? 1 : 0) << 5; // max efficiency / modulation
    const int pressure = static_cast<int>(std::lround(s.pressure));
    const int average = static_cast<int>(std::lround(s.avgPressure));
    switch (group) {
    case 1: return Triple{int(std::lround(s.smoke)), int(std::lround(s.air)), s.power};
    case 2: return Triple{fanSpeed(), extractorSet(), cochleaTenths()};
    default: break;
    }
    switch (model()) {
    case Model::Solis:
        switch (group) {
        case 3: return Triple{60, stateValue, 95};
        case 4: return Triple{extractorSet(), s.encoder, 0};
        case 5: return Triple{0, pressure, average};
        default: return Triple{s.alarm, 0, 0};
        }
    case Model::Unda: {
        // In test mode the output decides; otherwise heating runs when the water is warmer than
        // general parameter 13.
        const bool heating = s.state == StoveState::Test ? output("OUT03") > 0 : s.water > param(13);
        // Outside test mode this follows input 4, which step switches by the clock.
        const bool sanitary = s.state == StoveState::Test ? output("OUT04") > 0 : (s.inputBits & 16) != 0;
        switch (group) {
        case 3: return Triple{int(std::lround(s.water)), stateValue, s.inputBits};
        case 4: return Triple{extractorSet(), s.encoder, 12 + int(std::lround((s.water - 20) / 10))};
        default: return Triple{(heating ? 8 : 0) | (sanitary ? 16 : 0), pressure, average};
        }
    }
    case Model::VentoDuct:
        switch (group) {
        case 3: return Triple{int(std::lround(s.channelProbe)), stateValue, s.inputBits};
        case 4: return Triple{extractorSet(), s.encoder, channelSpeed(1)};
        default: return Triple{channelSpeed(2), pressure, average};
        }
    }
    return std::nullopt;
}

// A xorshift generator: each call depends on the one before, so an added or dropped call changes
// every later power level and jitter of a run.
std::uint32_t Board::random()
{
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return rng_;
}

// Phase changes go through here so that the phase clock restarts with them. Ignition clears the
// alarm and counts the cycle, which makes it the end of an alarm without a time of its own.
// Cleaning leaves the power alone, so the stove returns to On at the level it had.
void Board::enter(StoveState state)
{
    stove_.state = state;
    stove_.phaseMs = 0;
    switch (state) {
    case StoveState::Ignition:
        stove_.alarm = 0;
        stove_.power = 1;
        ++stove_.cycle;
        break;
    case StoveState::On: stove_.power = std::max(stove_.power, 1); break;
    case StoveState::Off:
    case StoveState::PowerOff:
    case StoveState::Test: stove_.power = 0; break;
    default: break;
    }
}

// Puts the stove back to a cold start but keeps the parameter banks, the bank selection, the cycle
// count and the next alarm number. Outputs go off through setOutput, so the ones that were on are
// reported.
void Board::powerUp(bool programComplete)
{
    note("power on");
    bootloaderRequested_ = false;
    for (auto &[name, value] : outputs_)
        setOutput(name, 0);
    // Saved across the reset, so that the alarm in every third cycle and the alarm numbering go on
    // where they were.
    const int cycle = stove_.cycle, nextAlarm = stove_.nextAlarm;
    stove_ = Stove();
    stove_.cycle = cycle;
    stove_.nextAlarm = nextAlarm;
    stove_.air = 19;
    stove_.smoke = stove_.water = stove_.channelProbe = 20;
    step(0);
    changed_ = true;
    // Without a complete program the board stays in its bootloader; in every other case it comes
    // up in service mode.
    if (mode_ == Mode::Bootloader && !programComplete)
        return;
    mode_ = Mode::Service;
}

void Board::advance(int ms)
{
    // Longer gaps than ten minutes change nothing more than ten minutes would.
    ms = std::clamp(ms, 0, 600000);
    while (ms > 0) {
        // Slices of at most 100 ms keep phase changes and temperature lags nearly independent of
        // how often the caller advances: 250 ms runs as 100, 100 and 50.
        const int dt = std::min(ms, 100);
        step(dt);
        ms -= dt;
    }
}

// Both times count in simulated milliseconds and negative ones become 0. The start is relative to
// now, and a new call replaces an alarm still waiting. A duration of 0 means no end of its own:
// the alarm then lasts until the next ignition.
void Board::scheduleAlarm(int atMs, int lastsMs)
{
    alarmAtMs_ = static_cast<std::int64_t>(stove_.timeMs) + std::max(atMs, 0);
    alarmLastsMs_ = std::max(lastsMs, 0);
}

// The order matters: clock, alarms, phase, then temperatures and sensors, so the readings already
// belong to the state entered in the same step.
void Board::step(int ms)
{
    Stove &s = stove_;
    s.timeMs += ms;
    s.phaseMs += ms;
    const auto now = static_cast<std::int64_t>(s.timeMs);
    // An alarm that falls due in test or bootloader mode is not lost; it is raised at the first
    // step back in service.
    if (alarmAtMs_ >= 0 && now >= alarmAtMs_ && mode_ == Mode::Service && s.state != StoveState::Test) {
        alarmAtMs_ = -1;
        s.alarm = s.nextAlarm;
        // Numbers run from 1 to 8 and start over: 8 % 8 + 1 is 1.
        s.nextAlarm = s.nextAlarm % 8 + 1;
        note("alarm " + std::to_string(s.alarm));
        enter(StoveState::PowerOff);
        // The duration counts from the moment the alarm is raised, not from when it was due.
        alarmEndsMs_ = alarmLastsMs_ > 0 ? now + alarmLastsMs_ : -1;
    }
    if (alarmEndsMs_ >= 0 && now >= alarmEndsMs_) {
        alarmEndsMs_ = -1;
        if (s.alarm != 0)
            note("alarm " + std::to_string(s.alarm) + " over");
        s.alarm = 0;
    }
    if (mode_ == Mode::Service && s.state != StoveState::Test) {
        // True in the one step that reaches or crosses a multiple of 12 s: with 100 ms steps,
        // 12050 leaves 50 and passes, 12150 leaves 150 and does not. A full On phase of 45 s
        // changes power at 12, 24 and 36 s.
        if (s.state == StoveState::On && s.phaseMs % 12000 < ms)
            s.power = 1 + static_cast<int>(random() % 5); // the room asks for more or less heat
        // Only the On phase after cleaning qualifies, 20 s into it, and the test stands before the
        // phase-length check so that it cuts the phase short. The alarm then shows through
        // PowerOff and Off, 20 s each, until ignition clears it.
        if (s.state == StoveState::On && s.onPhase == 1 && s.cycle % 3 == 0 && s.alarm == 0
            && s.phaseMs >= 20000) {
            // Every third cycle an alarm stops the stove.
            s.alarm = s.nextAlarm;
            s.nextAlarm = s.nextAlarm % 8 + 1;
            enter(StoveState::PowerOff);
        } else if (s.phaseMs >= phaseLength(s.state)) {
            // A full cycle runs Off, Ignition, FuelLoad, FlameStabilization, On, Cleaning, On
            // again and PowerOff, 190 s in all.
            switch (s.state) {
            case StoveState::Off:
                // An alarm given a time of its own keeps the stove off until it clears.
                if (s.alarm == 0 || alarmEndsMs_ < 0)
                    enter(StoveState::Ignition);
                break;
            case StoveState::Ignition: enter(StoveState::FuelLoad); break;
            case StoveState::FuelLoad: enter(StoveState::FlameStabilization); break;
            case StoveState::FlameStabilization:
                s.onPhase = 0;
                enter(StoveState::On);
                break;
            case StoveState::On:
                // onPhase tells the two On phases of a cycle apart: 0 leads to cleaning, 1 to
                // shutting down. It is set just before On is entered, as enter does not touch it.
                if (s.onPhase == 0) {
                    enter(StoveState::Cleaning);
                } else {
                    enter(StoveState::PowerOff);
                }
                break;
            case StoveState::Cleaning:
                s.onPhase = 1;
                enter(StoveState::On);
                break;
            case StoveState::PowerOff: enter(StoveState::Off); break;
            case StoveState::Test: break;
            }
        }
    }

    // Temperatures move toward the state's target with a few seconds' lag.
    double smokeTarget = s.air;
    switch (s.state) {
    case StoveState::Ignition: smokeTarget = 60; break;
    case StoveState::FuelLoad: smokeTarget = 90; break;
    case StoveState::FlameStabilization: smokeTarget = 120; break;
    case StoveState::On: smokeTarget = 130 + 10 * s.power; break;
    case StoveState::Cleaning: smokeTarget = 140; break;
    case StoveState::PowerOff: smokeTarget = 60; break;
    case StoveState::Test:
        smokeTarget = s.air + (output(model() == Model::Solis ? "RESISTENCE" : "OUT00") ? 60 : 0);
        break;
    case StoveState::Off: break;
    }
    const bool burning = s.state == StoveState::On || s.state == StoveState::Cleaning;
    const double dt = ms / 1000.0;
    // Each step closes a share of the gap: 100 ms is 0.1 / 8 = 0.0125 of it, so smoke at 20 with a
    // target of 60 rises by 0.5. The cap at 1 keeps a long step from overshooting.
    s.smoke += (smokeTarget - s.smoke) * std::min(1.0, dt / 8);
    s.air += ((burning ? 22.0 : 19.0) - s.air) * std::min(1.0, dt / 120);
    s.water += ((burning ? 40.0 + 6 * s.power : 25.0) - s.water) * std::min(1.0, dt / 30);
    s.channelProbe += ((burning ? s.air + 12 : s.air) - s.channelProbe) * std::min(1.0, dt / 20);

    const int set = extractorSet();
    // From -2 to 2, shared by encoder and pressure so that they waver together. It is drawn even
    // with the extractor off.
    const int jitter = static_cast<int>(random() % 5) - 2;
    s.encoder = set > 0 ? std::max(0, set + jitter) : 0;
    // An extractor set to 120 gives a pressure of 48, give or take 2; the average follows it with
    // a lag of about 5 s.
    s.pressure = set > 0 ? set * 0.4 + jitter : 0;
    s.avgPressure += (s.pressure - s.avgPressure) * std::min(1.0, dt / 5);

    // Inputs: 1 depressimeter (draught present), 3 pellet thermostat (closed), 4 flux
    // switch / channel 2 thermostat, 5 room thermostat, 7 heat safety thermostat (closed).
    int bits = 8 | 128;
    if (set > 0)
        bits |= 2;
    // On for the second half minute of every two minutes of simulated time.
    if ((s.timeMs / 30000) % 4 == 1)
        bits |= 16;
    // On and off in turns of 90 s, beginning with on.
    if ((s.timeMs / 90000) % 2 == 0)
        bits |= 32;
    s.inputBits = bits;
}

} // namespace stovesim
