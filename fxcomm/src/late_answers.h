// Late answers on the controller line: a try given up may still be answered, after
// its retry or during the next exchange. What the exchanges keep for that, per port
// slot: the request that went unanswered (only it may go out again until the line
// falls quiet) and which controllers repeat the start address of a memory transfer
// in their answers (so an answer for another address is known to be late).
#ifndef FXCOMM_LATE_ANSWERS_H
#define FXCOMM_LATE_ANSWERS_H

#include "controller_frames.h"
#include "link_internal.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fxcomm::ctl {

// Most bytes one try looks through: a line that keeps delivering stale answers or
// noise must not hold the caller beyond its time-outs for ever.
inline constexpr std::size_t kMaxBytesPerWait = 4 * kBufferSize;

// Drops what arrives until the line has stayed quiet as long as a try waits for its
// answer (with a gap limit, a read of 255 bytes; when reads return at once, T1 of idle
// line), or has delivered as many bytes as a wait looks through (noise that never ends).
void waitForQuiet();

// A try that went unanswered (or heard only noise) may still be answered, late: after
// its retry, or in the middle of the next exchange. Most bootloaders repeat neither the
// request nor its address in the answer, so a late answer to a read would be taken for
// the next read's own. Until the line has fallen quiet, only that same request may go
// out again (every answer to it says the same); any other request first waits for the
// line to stay quiet as long as a try waits for its answer, dropping what comes. A try
// that failed holds its request here, for each port slot until the slot is reopened.
class Unanswered {
public:
    // The request in the request buffer went unanswered in one of its tries.
    void note(std::size_t length)
    {
        Port &p = port();
        p.length = std::min(length, kBufferSize);
        std::memcpy(p.request.data(), requestBuffer, p.length);
        missed();
    }
    // A try went unanswered, whatever its request: counted for CommUnansweredTries.
    void missed() { ++missed_[std::size_t(activePort())]; }
    uint32_t missedCount() const { return missed_[std::size_t(activePort())]; }
    // Before the request in the request buffer goes out.
    void beforeSending(std::size_t length)
    {
        Port &p = port();
        if (p.length == 0
            || (p.length == length && std::memcmp(p.request.data(), requestBuffer, length) == 0))
            return;
        waitForQuiet();
        p.length = 0;
    }
    // The line was drained meanwhile: nothing unanswered is left.
    void drained() { port().length = 0; }

private:
    struct Port {
        uint32_t opens = 0;
        std::size_t length = 0; // 0: nothing unanswered
        std::array<uint8_t, kBufferSize> request{};
    };
    Port &port()
    {
        Port &p = ports_[std::size_t(activePort())];
        if (p.opens != openCount()) {
            p.length = 0;
            p.opens = openCount();
        }
        return p;
    }
    std::array<Port, kPortCount> ports_;
    std::array<uint32_t, kPortCount> missed_{}; // never reset: callers compare two counts
};
extern Unanswered unanswered;

// Which controllers repeat the start address of a memory transfer in bytes 6 to 9 of
// their answers, for each port slot, controller address and command (read, write,
// flash write): learnt from their answers since the slot was last opened.
//
// The protocol leaves those bytes to the controller, so an answer is taken whatever they
// hold until the controller has shown that it repeats the address: an answer carrying
// the start address of its request, when that address is not 0 (which a controller
// filling zeros repeats too). From then on an answer for another address is a late
// answer to an earlier request and is set aside. A controller that no longer repeats
// the address (another one on the same port) is forgotten once every try of an exchange
// heard only answers for other addresses; that exchange fails, the next one works.
class AddressEcho {
public:
    bool known(uint8_t controller, uint8_t command) { return bits(command).test(controller); }
    void learn(uint8_t controller, uint8_t command, bool repeats) { bits(command).set(controller, repeats); }

private:
    struct Port {
        uint32_t opens = 0;
        std::bitset<256> repeats[3]; // read, write, flash write
    };
    std::bitset<256> &bits(uint8_t command)
    {
        Port &p = ports_[std::size_t(activePort())];
        if (p.opens != openCount()) {
            p = Port{};
            p.opens = openCount();
        }
        return p.repeats[command == ReadMemory ? 0 : command == WriteMemory ? 1 : 2];
    }
    std::array<Port, kPortCount> ports_;
};
extern AddressEcho addressEcho;

} // namespace fxcomm::ctl

#endif
