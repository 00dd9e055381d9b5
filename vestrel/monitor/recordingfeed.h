// Who hears of every recording that ended, with its file (the stoves' history keeps its
// summary). Told on the thread that recorded; nobody hears when no listener is set.
#pragma once

#include <QString>
#include <functional>

namespace vestrel {

using RecordingListener = std::function<void(const QString& path)>;
void setRecordingListener(RecordingListener listener);
void tellRecordingEnded(const QString& path);

} // namespace vestrel
