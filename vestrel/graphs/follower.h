// Following a recording that is still being written: each look reads only what was
// added since the last one, whole lines only (a line being written is left for the
// next look). A file that was replaced or shortened is read again from its start; a
// file that is gone is said once, and read again should it come back.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "graphs/recording.h"

namespace vestrel::graphs {

class RecordingFollower {
public:
    RecordingFollower(const QString& path, int modelType);

    enum class Change {
        None, // nothing new
        Appended, // lines added: data holds them (and the header of an appended part)
        Restarted, // read again from the start: data holds the whole file
        Gone, // the file is no longer there (said once)
    };
    struct Look {
        Change change = Change::None;
        RecordingData data;
    };
    // The first look reads the whole file (Restarted).
    Look look();

    qint64 offset() const { return offset_; } // bytes of whole lines taken so far

private:
    bool sameFileAsBefore(qint64 size);
    RecordingData readFrom(qint64 offset, qint64 size);

    QString path_;
    int modelType_;
    bool started_ = false;
    bool gone_ = false;
    qint64 offset_ = 0;
    qint64 seenSize_ = -1; // size and time of change at the last look
    QDateTime seenModified_;
    QDateTime seenAt_; // when what was read was last seen to be the file's
    QByteArray head_; // the first bytes taken, to tell a replaced file
    QByteArray tail_; // the last bytes taken
};

} // namespace vestrel::graphs
