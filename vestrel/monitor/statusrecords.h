// What the status groups leave for a recording, and the recording's lines: the latest
// CSV fragment of every status group with how often and in which polling pass each has
// arrived, and the writer that appends the header and then one line per interval. No
// widgets: the status page and its recorder, and the command-line tool, record through
// these. Whoever polls tells the records where the polling passes begin and when the
// polling stops (SerialThread::passStarted) and which requests got no answer
// (SerialThread::statusRequestFailed), so that they know which groups are current.
#pragma once

#include "monitor/freshness.h"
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
    // A status polling pass begins / the status polling has stopped (a pass of another
    // kind, the link lost, the thread ended).
    void passStarted();
    void pollingStopped();
    void linkLost(); // the device went away: nothing received so far is current
    // The request for group `group` got no answer: the group is not current until it
    // arrives again.
    void requestFailed(int group);
    // Forgets which groups are current (the page is entered anew); the fragments stay.
    void forgetArrivals() { freshness_.clear(); }

    // Whether group `group` (1..6) is current: it arrived in the polling pass under way
    // or the one before it, its request has not failed since, and it is not older than
    // the clock's bound (see GroupFreshness).
    bool isCurrent(int group) const { return freshness_.isCurrent(group, monotonicMs()); }
    // Whether any group is current: false once the board has stopped answering.
    bool anyCurrent() const;
    const GroupFreshness& freshness() const { return freshness_; }

    // One fragment per status group 1..6 (empty until the group first arrives).
    const QStringList& fragments() const { return fragments_; }
    // How many times group `group` (1..6) has arrived: a fragment is fresh when this has
    // moved since the reader last looked.
    quint64 arrivals(int group) const { return arrivals_.value(group - 1); }

private:
    QStringList fragments_;
    QList<quint64> arrivals_;
    GroupFreshness freshness_;
};

// A recording being written into one file. Each piece is appended whole (see
// appendWhole): the header when the recording starts, then one data line per interval.
class RecordingLines {
public:
    // Appends the header of a model's recording to `path` (an existing file keeps its
    // content). False when it could not be written; the recording may go on.
    bool writeHeader(const QString& path, int modelType);
    // The recording's time starts now.
    void begin();
    // Appends one data line stamped with the start time plus the whole seconds elapsed.
    // A group's values are written while they are current (StatusRecords::isCurrent: a
    // pass takes longer than the shortest interval, so the pass before counts). Once the
    // group is not (its request got no answer, the polling stopped, the link was lost,
    // the value grew too old) it is written as empty fields, like a group never
    // received: its old values under a new time stamp would pass for a reading.
    // False when the line could not be written (nothing of it reaches the file).
    bool writeLine(const StatusRecords& records);
    // Lines written since begin() in which no group was current although the board had
    // answered before (it stopped answering), whether or not they reached the file.
    int unansweredLines() const { return unanswered_; }

    QString path() const { return path_; }
    QDateTime startTime() const { return start_; }
    // Milliseconds since begin(), 0 before.
    qint64 elapsedMs() const { return elapsed_.isValid() ? elapsed_.elapsed() : 0; }

private:
    QString path_;
    int modelType_ = 0;
    QDateTime start_;
    QElapsedTimer elapsed_;
    int unanswered_ = 0;
};

} // namespace vestrel
