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
    if (update.accepted) {
        fragments_[group - 1] = update.fragment;
        ++arrivals_[group - 1];
    }
    return update;
}

bool RecordingLines::writeHeader(const QString& path, int modelType)
{
    path_ = path;
    modelType_ = modelType;
    return appendWhole(path, recordBytes(recordHeader(modelType)));
}

void RecordingLines::begin(const StatusRecords& records)
{
    start_ = QDateTime::currentDateTime();
    elapsed_.start();
    noteArrivals(records);
}

void RecordingLines::noteArrivals(const StatusRecords& records)
{
    arrivalsAtLastLine_.clear();
    for (int g = 1; g <= groupSlots; ++g)
        arrivalsAtLastLine_ << records.arrivals(g);
}

bool RecordingLines::writeLine(const StatusRecords& records)
{
    QStringList fragments = records.fragments();
    for (int g = 1; g <= fragments.size(); ++g)
        if (g > arrivalsAtLastLine_.size() || records.arrivals(g) == arrivalsAtLastLine_.at(g - 1))
            fragments[g - 1].clear();
    noteArrivals(records);
    const QString line = recordDataLine(modelType_, recordTimeStamp(start_, elapsedMs()), fragments);
    if (line.isEmpty())
        return true; // no model: nothing to write
    return appendWhole(path_, recordBytes(line));
}

} // namespace vestrel
