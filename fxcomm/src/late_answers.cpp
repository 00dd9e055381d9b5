// The late-answer bookkeeping of the controller exchanges (late_answers.h).
#include "late_answers.h"

#include "fxcomm.h"

#include <algorithm>

namespace fxcomm::ctl {

namespace {

// How long the line must stay quiet before it is taken to carry no more answers: as
// long as a try waits for its answer (with a gap limit, a read of 255 bytes; when reads
// return at once, T1 of idle line).
int64_t quietMs()
{
    Timeouts t;
    if (!lastSerialTimeouts(&t))
        return 0;
    if (t.t3 == -1)
        return std::max<int64_t>(t.t1, 0);
    return std::max<int64_t>(planRead(t, kMaxReadPerCall).totalMs, 0);
}

} // namespace

// Drops what arrives until the line has stayed quiet for quietMs(), or the line has
// delivered as many bytes as a wait looks through (noise that never ends).
void waitForQuiet()
{
    Timeouts t;
    const bool polling = lastSerialTimeouts(&t) && t.t3 == -1;
    const int64_t quiet = quietMs();
    discardInput();
    uint8_t scratch[kMaxReadPerCall];
    std::size_t taken = 0;
    int64_t idleSince = monotonicMs();
    while (portOpen() && taken < kMaxBytesPerWait) {
        uint32_t got = 0;
        const bool read = polling ? ReadComm(scratch, kMaxReadPerCall, &got) == 1
                                  : readWithin(scratch, kMaxReadPerCall, kMaxReadPerCall, &got);
        if (!read)
            return;
        if (got > 0) {
            taken += got;
            idleSince = monotonicMs();
            continue;
        }
        if (!polling || monotonicMs() - idleSince >= quiet)
            return; // a read waited its whole time-out, or the line stayed idle long enough
        sleepMs(1);
    }
}

Unanswered unanswered;
AddressEcho addressEcho;

} // namespace fxcomm::ctl
