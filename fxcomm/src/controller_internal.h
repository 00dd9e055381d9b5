// Exchanges of the binary controller protocol and the controller records, shared by
// the controller operations and the typed access families.
#ifndef FXCOMM_CONTROLLER_INTERNAL_H
#define FXCOMM_CONTROLLER_INTERNAL_H

#include "controller_frames.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace fxcomm::ctl {

inline constexpr int kTries = 3;
inline constexpr int kMaxControllers = 99;

struct ControllerRecord {
    int32_t configured = 0;
    char version[80] = {};
    uint32_t functions[kFunctionEntries] = {};
};

// Record of controller 1..99.
ControllerRecord &record(int controller);

// Common prologue of the operations that use a controller record: the address must
// name a record, the port must be open and the record configured. Returns the record
// and the address that goes on the wire, or nullptr when the operation must not send.
ControllerRecord *configuredRecord(uint8_t address, uint8_t *wireAddress);

// Checks a received answer and takes what the operation needs from it.
using AnswerCheck = std::function<bool(const uint8_t *bytes, std::size_t length)>;

// Sends the request held in the shared request buffer and waits for the answer to
// `command`, up to three times. `expected` is the whole answer length when known
// (0: any length); withData says whether the answer carries a data block. `check`
// decides whether a try succeeded; without it the answer only has to be found. Every
// try first discards the input already waiting: it can only answer earlier tries.
bool exchange(std::size_t requestLength, uint8_t command, bool withData, std::size_t expected,
    const AnswerCheck &check = {});

// Header-only request and acknowledgement, three tries.
bool simpleExchange(uint8_t address, uint8_t command, uint8_t byte5, uint32_t argument);

// Same, but each try keeps waiting for the acknowledgement until the seconds clock
// has advanced by `seconds` (storing into flash takes that long).
bool longExchange(uint8_t address, uint8_t command, uint8_t byte5, uint32_t argument, int seconds);

// Memory transfers in chunks of at most 127 bytes. true when all went through. An
// answer's bytes 6 to 9 count only once the controller has shown on this port that it
// repeats the start address there; from then on an answer for another address is set
// aside as a late answer to an earlier request.
bool readMemory(uint8_t address, uint32_t start, long count, uint8_t *buffer);
bool writeMemory(uint8_t address, uint8_t command, uint32_t start, long count, const uint8_t *data);

// Waits that the tests may shorten: settling time of a sector erase, how long a sector
// erase that went unacknowledged in its wait is drained for a late acknowledgement, and
// the longest wait for a store into flash, all in seconds of the monotonic clock.
extern int eraseSettleSeconds;
extern int eraseLateSeconds;
extern int storeLimitSeconds;

} // namespace fxcomm::ctl

#endif
