// Text forms the simulator writes: escaped bytes for its log, its state file, and the
// parsing of its command line.
#pragma once

#include "board.h"
#include "bootloader.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stovesim {

// Printable ASCII as is, CR as \r, every other byte (backslash included) as \xNN.
std::string escapeBytes(std::string_view bytes);
// Inverse of escapeBytes.
std::string unescapeBytes(std::string_view text);

// "key=value" lines: model, mode, bank, stored, silent, Gnn, Tnn, out.<name>.
std::string stateText(const Board &board, bool silent);
// Writes `text` to `path` through a temporary file and a rename, so readers never see
// half a file. False on failure.
bool writeFileAtomically(const std::string &path, std::string_view text);

struct Options {
    Model model = Model::Solis;
    Identity identity;
    std::string link, logFile, stateFile, flashDump;
    int baud = 0; // 0: no pacing
    bool silent = false;
    int garble = 0; // garble every Nth reply (0: never)
    int delayMs = 0;
    bool partial = false;
    bool stray = false;
    int hangupAfter = 0; // hang up after N replies (0: never)
    bool bootloader = false;
    int eraseMs = 500;
    AnswerArgument answerArgument = AnswerArgument::Echo;
    bool corruptReadback = false;
    int dropAfterWrites = 0; // go quiet after N flash writes (0: never)
    int dropAfterReads = 0; // go quiet after N memory reads (0: never)
    int lateReads = 0; // every Nth memory read is answered after the next request (0: never)
    int restartMs = 3000; // a complete new program starts after this quiet time (0: never)
    int powerOffAt = 0; // ms after start: the board's power goes off (0: never; SIGUSR2 any time)
    int offMs = 3000; // how long the power stays off
    int unplugAt = 0; // ms after start: the line is unplugged (0: never; SIGRTMIN any time)
    int unpluggedMs = 3000; // how long it stays unplugged
    int alarmAt = -1; // ms after start: an alarm stops the stove (-1: only in its cycle)
    int alarmMs = 0; // how long that alarm lasts (0: until the next ignition)
    std::uint32_t seed = 1;
};

// Parses argv[1..]. On failure returns nothing and puts the reason into `error`;
// "--help" returns nothing with `error` empty.
std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &error);
extern const char kUsage[];

} // namespace stovesim
