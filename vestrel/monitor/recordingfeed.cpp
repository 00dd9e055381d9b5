/*
 * Holds one replaceable callback for the whole process and calls it only when set and the path is
 * not empty.
 */
#include "monitor/recordingfeed.h"

namespace vestrel {

namespace {
RecordingListener& listener()
{
    static RecordingListener l;
    return l;
}
} // namespace

void setRecordingListener(RecordingListener l) { listener() = std::move(l); }

void tellRecordingEnded(const QString& path)
{
    if (listener() && !path.isEmpty())
        listener()(path);
}

} // namespace vestrel
