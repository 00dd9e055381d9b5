// The callers' attempt counts and pauses, all in one place: attempt k (counted from 1)
// waits base + step * k milliseconds.
#pragma once

#include "base/programstate.h"
#include "board/link.h"

#include <QMutexLocker>

namespace vestrel {

struct Schedule {
    int attempts;
    int base;
    int step;
    constexpr int pause(int k) const { return base + step * k; }
};

namespace schedules {
inline constexpr Schedule identify{4, 50, 25}; // readModel
inline constexpr Schedule statusPolling{7, 25, 50}; // readStatusPage, per group
inline constexpr Schedule inputPolling{7, 50, 50}; // readInput, per input
inline constexpr Schedule readOne{7, 175, 50}; // readParameter for display / before a bit write
inline constexpr Schedule readAll{5, 150, 75}; // readParameter, View all
inline constexpr Schedule readAtBuild{3, 175, 50}; // readParameter while the pages are built
inline constexpr Schedule writeOne{5, 250, 50}; // writeParameter, whole value
inline constexpr Schedule writeBit{6, 200, 50}; // writeParameter, single bit
inline constexpr Schedule writeAll{5, 250, 50}; // writeParameter, Set all
inline constexpr Schedule storeOnRequest{1, 700, 0}; // SAVEPAR on request and after Set all
inline constexpr Schedule storeAfterReset{6, 700, 0}; // SAVEPAR after reset / firmware update
inline constexpr Schedule resetWrite{6, 250, 25}; // writeParameter table 1 during reset
inline constexpr Schedule firmwarePrepWrite{5, 275, 25}; // writeParameter table 1 before firmware update
inline constexpr Schedule dataBank{6, 250, 25}; // writeDataBank
inline constexpr Schedule storeAfterBank{6, 550, 75}; // SAVEPAR after a data bank
inline constexpr Schedule enterTest{4, 0, 50}; // TESTON
inline constexpr Schedule leaveTest{3, 50, 50}; // TESTOFF
inline constexpr Schedule outputsOff{3, 225, 75}; // OUT10000 and OUTOFF
inline constexpr Schedule testButton{4, 50, 25}; // switchLoad / switchOutput buttons and LED
inline constexpr Schedule testAnalog{3, 50, 50}; // driveFan / switchOutput analog outputs
inline constexpr Schedule automaticTest{4, 50, 25}; // automatic hardware test
} // namespace schedules

// Runs op(pause) for attempts k = 1..s.attempts, each attempt holding portMutex for that
// one call only, and stops at the first attempt that returns non-zero, or once the link
// is lost (the device went away: no attempt can reach the board). Returns whether one
// succeeded.
template <typename Op> bool withAttempts(const Schedule& s, Op op)
{
    for (int k = 1; k <= s.attempts && !linkLost(); ++k) {
        int ok;
        {
            QMutexLocker lock(&portMutex());
            ok = op(s.pause(k));
        }
        if (ok)
            return true;
    }
    return false;
}

} // namespace vestrel
