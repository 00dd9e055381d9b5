/*
 * Turns step counts and elapsed time into progress text, leaving out the time left while it is
 * unknown.
 */
#include "base/jobprogress.h"

#include "base/texts.h"

#include <algorithm>

namespace vestrel {

qint64 timeLeftMs(int done, int total, qint64 elapsedMs)
{
    if (done <= 0 || total <= 0 || elapsedMs < 1000)
        return -1;
    // Extra steps thus give 0 left, not a negative time that would read as unknown.
    done = std::min(done, total);
    return elapsedMs * (total - done) / done;
}

QString minutesSeconds(qint64 ms)
{
    // Adding 999 rounds up: 1001 ms gives 2 seconds.
    const qint64 seconds = (std::max<qint64>(ms, 0) + 999) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString progressText(int done, int total, qint64 elapsedMs)
{
    const QString count = text(1106).arg(std::clamp(done, 0, std::max(total, 0))).arg(std::max(total, 0));
    const qint64 left = timeLeftMs(done, total, elapsedMs);
    return left < 0 ? count : text(1107).arg(count, minutesSeconds(left));
}

} // namespace vestrel
