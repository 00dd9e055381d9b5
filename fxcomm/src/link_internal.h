// Internal interface of the port and link layer, shared by every protocol family.
//
// The families build a request in requestBuffer, send it with WriteComm, read the
// answer with ReadComm into answerBuffer (at most 255 bytes per read) and store the
// received length in answerLength. They never look at which transport carries the
// bytes: a local serial port and the remote proxy both sit behind Transport.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fxcomm {

// ---- Shared request and answer buffers ------------------------------------------

constexpr std::size_t kBufferSize = 256;
constexpr int kMaxReadPerCall = 255; // largest single ReadComm into answerBuffer

extern std::uint8_t requestBuffer[kBufferSize];
extern std::uint8_t answerBuffer[kBufferSize];
extern std::uint32_t answerLength; // bytes received into answerBuffer by the last read

// ---- The active port slot ---------------------------------------------------------

constexpr int kPortCount = 16;
constexpr std::uint32_t kNoProxy = 0xFFFFFFFFu;

// The seven fields of a port slot (the platform handle lives in the slot's transport).
struct SlotFields {
    std::int32_t open = 0; // 1 while open (serial) or opened on the proxy
    std::int16_t controllerType = 0; // third argument of OpenComm, 0..3
    std::uint32_t proxyAddress = kNoProxy; // a.b.c.d with a in the top byte
    std::int32_t proxyConnected = 0; // 1 while the TCP connection is up
    std::int32_t proxyPort = -1; // port the proxy was asked to open
    std::int32_t canMode = 0; // set by OpenSerCan, cleared by CloseComm
};

int activePort(); // 0..15
const SlotFields& current(); // the current copy of the active slot
bool portOpen(); // current().open != 0
std::int16_t controllerType(); // current().controllerType
bool proxyMode(); // current().proxyAddress != kNoProxy
void setCanMode(bool on); // writes the current copy and the active slot
// Successful opens of the active slot so far. What a protocol family learns about the
// device on a port holds only while this number stays the same.
std::uint32_t openCount();

// Read time-outs in milliseconds as given to OpenComm.
struct Timeouts {
    std::int16_t t1 = 0; // fixed part of the total
    std::int16_t t2 = 0; // per-byte part of the total
    std::int16_t t3 = 0; // longest gap between bytes; -1 = none and fixed part forced to 0
};

// Drops the bytes the active serial port has received and nobody has read yet, without
// waiting. Through the remote proxy nothing is dropped (its protocol has no such
// request); the answer checks of each family tell stale answers apart there.
void discardInput();

// As ReadComm of `count` bytes, but on a local port under the time-outs of a read of
// `timeoutCount` bytes: the wait for a missing answer stays as long as for a read of
// that size, yet the read ends as soon as the bytes asked for are in.
bool readWithin(std::uint8_t* buffer, int count, int timeoutCount, std::uint32_t* received);

// Time-outs applied by the last successful serial OpenComm; false when none was made yet.
bool lastSerialTimeouts(Timeouts* out);

// ---- Transport ------------------------------------------------------------------

// One carrier of bytes for a port slot: a local serial port, a line of a network serial
// server, or the remote proxy.
// Results follow the exported functions: open gives OpenComm's codes, the others
// true on success.
class Transport {
public:
    virtual ~Transport() = default;
    virtual int open(int port, std::int32_t baud, const Timeouts& timeouts) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Writes every byte or fails.
    virtual bool write(const std::uint8_t* data, int count) = 0;
    // Reads up to count bytes under the port's time-outs; *received may be 0.
    virtual bool read(std::uint8_t* buffer, int count, std::uint32_t* received) = 0;
    // As read, but waiting as long as a read of timeoutCount bytes may; the read still
    // ends once count bytes are in. A carrier that cannot shape its wait just reads.
    virtual bool readWithin(std::uint8_t* buffer, int count, int timeoutCount, std::uint32_t* received)
    {
        (void)timeoutCount;
        return read(buffer, count, received);
    }
    // Drops received bytes not read yet, without waiting; nothing where none can be.
    virtual void discardInput() {}
    // The start of ClearComm: a carrier whose far end keeps a buffer of its own (a
    // network serial server) asks it to drop it. Nothing for a local port.
    virtual void beginClear() {}
    // CTS flow control and the CTS line: false where the carrier has no such line.
    virtual bool setCtsFlowControl(bool on)
    {
        (void)on;
        return false;
    }
    virtual bool readCts(bool* asserted)
    {
        *asserted = false;
        return false;
    }
    // Whether the device behind an open carrier has gone away (a serial line hung up,
    // the device removed): every read and write fails until it is opened anew.
    virtual bool gone() const { return false; }
};

// ---- Timing -----------------------------------------------------------------------

std::int64_t monotonicMs(); // milliseconds from an arbitrary fixed start
std::int64_t monotonicUs(); // microseconds, same clock
std::int64_t timeOfDaySeconds(); // wall clock, whole seconds since the epoch
void sleepMs(std::int64_t ms); // sleeps at least ms (no-op for ms <= 0)

// The three time-outs of a serial read of `count` bytes, worked out once.
struct ReadPlan {
    bool immediate = false; // return at once with whatever has arrived
    std::int64_t totalMs = -1; // -1: no total limit
    std::int64_t gapMs = -1; // -1: no gap limit
};
ReadPlan planRead(const Timeouts& timeouts, std::int32_t count);

// How long a read may still wait for more bytes: 0 means stop now, -1 wait without
// limit, otherwise microseconds. elapsedUs counts from the start of the read,
// sinceLastByteUs from the last byte received (-1 while none has come).
std::int64_t readWaitUs(const ReadPlan& plan, std::int64_t elapsedUs, std::int64_t sinceLastByteUs);

// ---- Messages ---------------------------------------------------------------------

bool debugOn();
// Shows text in the message sink when debug reporting is on.
void report(const char* text);
// printf-style form of report.
void reportf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows text whatever the debug flag (the two close-request messages).
void reportAlways(const char* text);

} // namespace fxcomm
