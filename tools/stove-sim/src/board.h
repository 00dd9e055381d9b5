// The simulated stove board in service and test mode: it answers the ASCII service
// commands byte for byte, keeps the parameters of its model in four banks, keeps the
// state of every output and runs a small stove cycle that feeds the inputs and the
// status groups. No I/O here: the caller hands in whole command lines and lets time pass.
#pragma once

#include "models.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stovesim {

enum class Mode { Service, Test, Bootloader };
const char *modeName(Mode mode);

struct Identity {
    std::string name; // empty: the model's own name
    std::string fwVersion = "01.23";
    std::string revision = "120313";
};

// One thing the board did that a log should show.
struct Event {
    enum Kind { Output, Note } kind;
    std::string text; // "RESISTENCE=1" for an output, free text for a note
};

// Stove cycle states, numbered as the board reports them in status group 3.
enum class StoveState {
    Off = 8,
    Ignition = 10,
    FuelLoad = 11,
    FlameStabilization = 12,
    On = 13,
    Cleaning = 14,
    PowerOff = 15,
    Test = 19,
};

class Board {
public:
    static constexpr int kBanks = 4;

    explicit Board(Model model, Identity identity = {}, std::uint32_t seed = 1);

    // One whole command as received, ending in CR (a garbage prefix before a known
    // command is skipped). Returns the reply bytes, or nothing when the board keeps quiet.
    std::optional<std::string> handle(std::string_view line);
    // Whether `line` (ending in CR) holds a service command, garbage prefix allowed.
    static bool recognizes(std::string_view line);
    // Lets simulated time pass: the stove cycle and its readings move on.
    void advance(int ms);
    // The board starts again after its power was off: what its EEPROM keeps stays
    // (parameters of every bank, the active bank, the stores made), everything else
    // starts afresh (service mode, every output off, the stove off and cold). A board
    // whose new program is incomplete stays in its bootloader (`programComplete` false).
    void powerUp(bool programComplete);

    Model model() const { return info_->model; }
    const ModelInfo &info() const { return *info_; }
    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    int bank() const { return bank_; }
    int storedCount() const { return stored_; }
    const ParameterSet &general() const { return banks_[bank_ - 1].general; }
    const ParameterSet &technical() const { return banks_[bank_ - 1].technical; }
    // Outputs in a fixed order: RESISTENCE, COCLEA, LED, OUT, EFUMI, VENT, OUT00..OUT09.
    const std::vector<std::pair<std::string, int>> &outputs() const { return outputs_; }
    int output(std::string_view name) const;
    StoveState stoveState() const { return stove_.state; }
    int alarm() const { return stove_.alarm; }
    // atMs of the board's time from now on (in service mode, not in test) an alarm stops
    // the stove; it clears lastsMs later (0: at the next ignition, as in the cycle).
    void scheduleAlarm(int atMs, int lastsMs);

    // The status group reply values (first, second, third) as the board would send them.
    struct Triple {
        int first, second, third;
    };
    std::optional<Triple> statusGroup(int group) const;

    // Events since the last call (output changes, notes), oldest first.
    std::vector<Event> takeEvents();
    // True once after something a state file shows has changed.
    bool takeChanged();

private:
    struct Bank {
        ParameterSet general, technical;
    };
    struct Stove {
        StoveState state = StoveState::Off;
        int phaseMs = 0; // time spent in the current state
        int onPhase = 0; // 0: first "on" period of a cycle, 1: second
        int cycle = 0;
        int power = 0; // 0..5
        int alarm = 0; // 0 none, 1..8
        int nextAlarm = 1;
        double smoke = 20, air = 19, water = 22, channelProbe = 20, pressure = 0, avgPressure = 0;
        int encoder = 0;
        int inputBits = 0;
        std::uint64_t timeMs = 0;
    };

    std::string reply(std::string_view command);
    std::string writeParameter(bool technical, int number, int value);
    void setOutput(std::string_view name, int value);
    void allOutputsOff();
    void reloadDefaults();
    void note(std::string text);
    int param(int number) const; // general parameter of the active bank, 0 if absent
    int extractorSet() const; // extractor speed set, tens of RPM
    int fanSpeed() const; // room fan, %
    int cochleaTenths() const; // auger ON time, tenths of a second
    int channelSpeed(int channel) const;
    void step(int ms);
    void enter(StoveState state);
    std::uint32_t random();

    const ModelInfo *info_;
    Identity identity_;
    Mode mode_ = Mode::Service;
    Bank banks_[kBanks];
    int bank_ = 1;
    int stored_ = 0;
    bool bootloaderRequested_ = false;
    std::vector<std::pair<std::string, int>> outputs_;
    Stove stove_;
    std::int64_t alarmAtMs_ = -1; // board time of the scheduled alarm
    int alarmLastsMs_ = 0;
    std::int64_t alarmEndsMs_ = -1;
    std::uint32_t rng_;
    std::vector<Event> events_;
    bool changed_ = true;
};

// The 3-character number field of a reply: "012", "-12"; values outside -99..999 are
// clamped to fit.
std::string field3(int value);
// The 2-character number field of a reply: "07"; values outside 0..99 are clamped.
std::string field2(int value);

} // namespace stovesim
