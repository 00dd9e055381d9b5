// Simulated controller speaking the binary controller protocol: a sparse memory, a
// function address table, parameter descriptor tables with their texts, flash
// sectors, keys, and faults a test can switch on (silence, corrupt or foreign
// answers, stray bytes, short or oversize reads, split answers).
#ifndef DEVSIM_CONTROLLER_H
#define DEVSIM_CONTROLLER_H

#include "ptydevice.h"

#include <map>
#include <ostream>
#include <string>

namespace devsim {

struct ControllerFrame {
    uint8_t address = 0;
    uint8_t command = 0;
    uint8_t byte5 = 0;
    uint32_t argument = 0;
    Bytes data;
};

// Faults apply to the next answers; each counter drops by one per answer it spoils.
struct ControllerFaults {
    int silent = 0; // answer nothing
    int badChecksum = 0; // spoil the header checksum
    int wrongEcho = 0; // echo another command code
    int zeroLength = 0; // read answers carrying no data
    int oversize = 0; // read answers carrying one byte more than asked
    Bytes stray; // bytes sent before every answer
    int maxDelivered = 127; // read answers deliver at most this many bytes
    int splitDelayMs = 0; // send each answer in two halves this far apart
    int answerDelayMs = 0; // wait before answering
    int ignoreCommand = -1; // never answer this command
    // The answer to the next read at this address is held back (the try is given up on)
    // and goes out lateReadMs after the answer to the request that comes next (its retry,
    // or another request).
    int64_t lateReadAt = -1;
    int lateReadMs = 2;
    int64_t lostWriteAt = -1; // writes at this address are acknowledged but not stored
    bool garbage = false; // answer every request with line noise that never holds
        // its answer: random bytes, bad checksums, foreign or
        // cut-off headers, oversize lengths
};

// What a controller puts into bytes 6 to 9 of its answers: the request's argument (for
// memory transfers the start address), zeros, or junk that differs from answer to answer.
enum class AnswerArgument { Echo, Zero, Junk };

// "echo", "zero" or "junk"; false for any other text.
bool answerArgumentFromName(const std::string &name, AnswerArgument *out);
const char *answerArgumentName(AnswerArgument a);
inline std::ostream &operator<<(std::ostream &out, AnswerArgument a) { return out << answerArgumentName(a); }

class ControllerDevice : public Device {
public:
    ControllerDevice();

    std::vector<Output> feed(const uint8_t *bytes, std::size_t n) override;

    // Memory, big-endian values.
    void setBytes(uint32_t address, const Bytes &bytes);
    Bytes bytes(uint32_t address, std::size_t n) const;
    void setLong(uint32_t address, uint32_t v);
    void setWord(uint32_t address, uint16_t v);
    uint32_t getLong(uint32_t address) const;

    // Function address table by function code, and names for the lookup command.
    void setFunction(uint8_t code, uint32_t address) { functions_[code] = address; }
    uint32_t function(uint8_t code) const;
    void setNamedFunction(const std::string &name, uint32_t address) { names_[name] = address; }
    void setVersion(const std::string &text) { version_ = text; }

    // A default layout: every function code at its own 64 KiB area, and small
    // general and axis parameter tables with texts.
    void loadDemoLayout();

    // Appends a parameter record to the general (axis = false) or axis table.
    // valueAddress 0 makes a record without value. Returns the record's index.
    int addParameter(bool axis, uint16_t textNumber, const std::string &text, uint32_t valueAddress,
        uint16_t kind, uint16_t attributes = 0, uint32_t attribute1 = 0, uint32_t attribute2 = 0);

    ControllerFaults faults;
    // Bytes 6 to 9 of every answer. Not a fault: the protocol leaves them to the
    // controller.
    AnswerArgument answerArgument = AnswerArgument::Echo;

    // What arrived, decoded.
    std::vector<ControllerFrame> frames;
    std::vector<uint8_t> erasedSectors;
    int stores = 0;

private:
    Bytes answer(uint8_t command, uint8_t address, uint32_t argument, const Bytes *data, uint8_t length);
    std::vector<Output> handle(const ControllerFrame &f);
    Bytes noise(uint8_t command, bool withData); // withData: the request is answered with data
    uint32_t argumentOfAnswer(uint32_t requestArgument);

    Bytes pending_;
    std::vector<Output> heldBack_; // a late answer, see ControllerFaults::lateReadAt
    std::map<uint32_t, uint8_t> memory_;
    std::map<uint8_t, uint32_t> functions_;
    std::map<std::string, uint32_t> names_;
    std::string version_ = "CTRL 2.04";
    int generalCount_ = 0;
    int axisCount_ = 0;
    uint32_t nextText_ = 0;
    uint32_t noiseSeed_ = 12345;
    uint32_t junkSeed_ = 0x2545F491;
};

} // namespace devsim

#endif
