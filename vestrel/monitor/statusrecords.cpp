/*
 * Holds the latest decoded fragment and arrival count per status group and turns them into
 * recording lines. Arrivals, pass starts, failures and stops are all stamped from the same
 * monotonic clock, so a group's age can be judged against any of them. RecordingLines reads the
 * records only when a line is written, and needs writeHeader first, since that sets the path and
 * model type later lines use.
 */
#include "monitor/statusrecords.h"

#include "monitor/recordfile.h"
#include "monitor/recordformat.h"

namespace vestrel {

namespace {
constexpr int groupSlots = 6;
}

StatusRecords::StatusRecords()
{
    for (int g = 0; g < groupSlots; ++g) {
        fragments_ << QString();
        arrivals_ << 0;
    }
}

StatusUpdate StatusRecords::receive(int modelType, short group, short first, short second, short third,
    int hubaMode)
{
    StatusUpdate update = decodeStatusGroup(modelType, group, first, second, third, hubaMode);
    // A rejected update changes nothing; group serves as an index only after acceptance.
    if (update.accepted) {
        fragments_[group - 1] = update.fragment;
        ++arrivals_[group - 1];
        freshness_.received(group, monotonicMs());
    }
    return update;
}

void StatusRecords::passStarted() { freshness_.passStarted(monotonicMs()); }

void StatusRecords::pollingStopped() { freshness_.pollingStopped(monotonicMs()); }
void StatusRecords::linkLost() { freshness_.linkLost(monotonicMs()); }
void StatusRecords::requestFailed(int group) { freshness_.requestFailed(group, monotonicMs()); }

bool StatusRecords::anyCurrent() const
{
    for (int g = 1; g <= groupSlots; ++g)
        if (isCurrent(g))
            return true;
    return false;
}

bool RecordingLines::writeHeader(const QString& path, int modelType)
{
    path_ = path;
    modelType_ = modelType;
    return appendWhole(path, recordBytes(recordHeader(modelType)));
}

void RecordingLines::begin()
{
    start_ = QDateTime::currentDateTime();
    elapsed_.start();
    unanswered_ = 0;
}

bool RecordingLines::writeLine(const StatusRecords& records)
{
    // A copy, so blanking a field here leaves the records' own fragment intact.
    QStringList fragments = records.fragments();
    bool current = false, heard = false;
    for (int g = 1; g <= fragments.size(); ++g) {
        heard = heard || records.arrivals(g) > 0;
        if (records.isCurrent(g))
            current = true;
        else
            fragments[g - 1].clear();
    }
    const QString line = recordDataLine(modelType_, recordTimeStamp(start_, elapsedMs()), fragments);
    if (line.isEmpty())
        return true; // no model: nothing to write
    // Arrival counts outlive begin(), so a recording started after the board fell silent counts
    // from its first line.
    if (heard && !current)
        ++unanswered_;
    return appendWhole(path_, recordBytes(line));
}

} // namespace vestrel
