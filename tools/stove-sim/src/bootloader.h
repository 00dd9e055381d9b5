// The board's bootloader: answers binary controller frames on controller address 1 and
// keeps a model of the board's flash.
//
// Flash map (addresses as in the frames and in S-record images):
//   sector 10  0x002000-0x002FFF   data area (erased at start)
//   sector 11  0x003000-0x003FFF   data area (erased at start)
//   sector 0   0x004000-0x00FFFF   program (holds an older program at start)
//   sector 1   0x010000-0x01FFFF   program (holds an older program at start)
// Erasing sets a sector to 0xFF; a flash write can only clear bits (new = old AND data),
// as real flash does, so writing over an unerased area reads back wrong. Reads outside
// the flash give the bootloader's RAM (zeros unless written with the memory write).
#pragma once

#include "frame.h"

#include <map>
#include <string>
#include <vector>

namespace stovesim {

// What the bootloader puts into bytes 6 to 9 of its answers, which the protocol leaves
// to it: the request's bytes 6 to 9 (for memory transfers the start address), zeros, or
// junk that changes from answer to answer and never repeats the request's.
enum class AnswerArgument { Echo, Zero, Junk };
// "echo", "zero" or "junk"; nothing for any other text.
std::optional<AnswerArgument> answerArgumentFromName(const std::string &name);

struct Sector {
    int number;
    std::uint32_t start, end; // end exclusive
};

class Bootloader {
public:
    static constexpr std::uint8_t kAddress = 1;
    static constexpr std::uint32_t kFlashBase = 0x002000;
    static constexpr std::uint32_t kFlashEnd = 0x020000;
    static const std::vector<Sector> &sectors();

    explicit Bootloader(int eraseMs = 500, AnswerArgument answerArgument = AnswerArgument::Echo);

    struct Answer {
        Bytes bytes; // the answer frame
        int delayMs = 0; // how long the bootloader works before answering
    };
    // One request frame. No answer for other controller addresses, unknown commands and
    // requests the bootloader refuses (unknown sector, flash write outside the flash).
    std::optional<Answer> handle(const Frame &request);

    // The whole flash, kFlashBase .. kFlashEnd.
    const Bytes &flash() const { return flash_; }
    std::uint8_t read(std::uint32_t address) const;
    // True once both program sectors were erased and written since the bootloader started
    // and no flash write went wrong: the board can start the new program.
    bool imageComplete() const;
    // The board restarted into the bootloader: a new image has to be written again.
    void restart();
    // The line went away in the middle of the writing: what was written is no whole
    // program, and the board stays in its bootloader until one is written again.
    void interrupt() { written_ = false; }
    // True when the flash changed since the last call (for writing a flash dump).
    bool takeDirty();
    std::vector<std::string> takeNotes();

    // Counters for fault injection.
    int flashWrites() const { return flashWrites_; }

private:
    Bytes answerFrame(const Frame &request, std::uint8_t length, const Bytes *data = nullptr);

    int eraseMs_;
    AnswerArgument answerArgument_;
    std::uint32_t junkSeed_ = 0x2545F491;
    Bytes flash_;
    std::map<std::uint32_t, std::uint8_t> ram_;
    bool erased0_ = false, erased1_ = false, written_ = false, writeFault_ = false;
    bool dirty_ = false;
    int flashWrites_ = 0;
    std::vector<std::string> notes_;
};

} // namespace stovesim
