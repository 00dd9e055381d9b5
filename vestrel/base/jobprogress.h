// How far a long job is, in words: "12 of 80, about 0:35 left". The time left is the
// time per step so far times the steps to go, so it is only said once a step is done
// and the job has run long enough for the figure to mean something. No widgets.
#pragma once

#include <QString>
#include <QtGlobal>

namespace vestrel {

// Milliseconds still to go after done of total steps in elapsedMs; -1 while unknown
// (no step done, or less than a second gone).
qint64 timeLeftMs(int done, int total, qint64 elapsedMs);

// "m:ss" of a duration, rounded up to the second ("0:01" for 1 ms).
QString minutesSeconds(qint64 ms);

// "12 of 80" and, once known, ", about 0:35 left".
QString progressText(int done, int total, qint64 elapsedMs);

} // namespace vestrel
