// What the status groups leave for a recording, and the recording's lines: the latest
// CSV fragment of every status group with how often each has arrived, and the writer
// that appends the header and then one line per interval. No widgets: the status page
// and its recorder, and the command-line tool, record through these.
#pragma once

#include "monitor/statusdecoder.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

namespace vestrel {

class StatusRecords {
public:
    StatusRecords();

    // Decodes status group `group` of a board of `modelType` (decodeStatusGroup) and,
    // when the group is one of the model's, keeps its fragment and counts its arrival.
    StatusUpdate receive(int modelType, short group, short first, short second, short third, int hubaMode);

    // One fragment per status group 1..6 (empty until the group first arrives).
    const QStringList& fragments() const { return fragments_; }
    // How many times group `group` (1..6) has arrived: a fragment is fresh when this has
    // moved since the reader last looked.
    quint64 arrivals(int group) const { return arrivals_.value(group - 1); }

private:
    QStringList fragments_;
    QList<quint64> arrivals_;
};

// A recording being written into one file. Each piece is appended whole (see
// appendWhole): the header when the recording starts, then one data line per interval.
class RecordingLines {
public:
    // Appends the header of a model's recording to `path` (an existing file keeps its
    // content). False when it could not be written; the recording may go on.
    bool writeHeader(const QString& path, int modelType);
    // The recording's time starts now; the first line holds what arrives from now on.
    void begin(const StatusRecords& records);
    // Appends one data line stamped with the start time plus the whole seconds elapsed.
    // A group that has not arrived since the previous line (the board did not answer,
    // or the polling was elsewhere) is written as empty fields, like a group never
    // received: its old values under a new time stamp would pass for a reading. False
    // when the line could not be written (nothing of it reaches the file).
    bool writeLine(const StatusRecords& records);

    QString path() const { return path_; }
    QDateTime startTime() const { return start_; }
    // Milliseconds since begin(), 0 before.
    qint64 elapsedMs() const { return elapsed_.isValid() ? elapsed_.elapsed() : 0; }

private:
    void noteArrivals(const StatusRecords& records);

    QString path_;
    int modelType_ = 0;
    QDateTime start_;
    QElapsedTimer elapsed_;
    QList<quint64> arrivalsAtLastLine_;
};

} // namespace vestrel
