// Reading recorded CSV files back: the key reader, the start and interval of a
// recording, the data-line test and the samples of every column. No widgets, no
// message boxes: callers are told what failed and report it themselves.
//
// A recording looks like this (see the recorder):
//
//   MODEL=SOLIS
//   Date;Smoke Temperature;...;Alarms
//   14/12/2026@17:45:10;180;22;3;45;1200;2.5;50;Stove On;0;1500;1400;10;12;;
//
// Files may hold several recordings one after the other (the recorder appends).
#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

#include "graphs/series.h"

namespace vestrel::graphs {

// Lines longer than this are not recordings (a data line is well under 1 KiB); they
// are skipped without being held in memory.
constexpr qsizetype maxLineBytes = 16 * 1024;

// Upper bound on the samples one file may give (all columns together), so that a huge
// file cannot exhaust memory: about four weeks of UNDA at one line a second. Beyond it
// the first part of the file is shown and the user is told.
constexpr qint64 maxSamples = 50'000'000;

// The text after the last "=" of the last line starting with key (case-sensitive), or
// "" when no line does. *opened (when given) tells whether the file could be read.
QString readFileKey(const QString& path, const QString& key, bool* opened = nullptr);
// The same with every ";" removed from the value.
// Whether a file is a recording: its first line names the model ("MODEL=...").
bool isRecordingFile(const QString& path);

QString readFileKeyNoSemicolons(const QString& path, const QString& key, bool* opened = nullptr);

// Model type of a recorded model name, ignoring case: "SOLIS" or "DEFAULT" 1, "UNDA" 2,
// "VENTO-DUCT" or "VENTO - DUCTED" 3, anything else 0.
int recordedModelType(const QString& name);

// A time stamp "dd/MM/yyyy@hh:mm:ss" as a wall-clock date and time (no time zone: the
// file carries none). Invalid unless the text is exactly such a stamp of a real date.
QDateTime parseTimeStamp(QByteArrayView text);
// The same as seconds since the epoch (of the wall-clock time), or Timeline::noStamp.
qint64 parseTimeStampSeconds(QByteArrayView text);

// True when the line starts with a time stamp followed by ";" (digits and separators
// in place; the date itself is not checked).
bool isDataLine(QByteArrayView line);

// Start of a recording and its sampling interval, from the first two valid time stamps
// of lines holding a "." or a ",". The interval is null with fewer than two stamps.
struct RecordingTiming {
    bool opened = false;
    QDateTime start;
    QTime interval;
};
RecordingTiming readRecordingTiming(const QString& path);

// Seconds of an interval, at least 1: a null or zero interval (a file with one data
// line or none) is drawn as one second per sample instead of dividing by zero.
int intervalSeconds(const QTime& interval);

// Number of ";"-separated pieces of a complete data line of the model, as the recorder
// writes it: 16, 22, 21; 0 for an unknown model.
int expectedFieldCount(int modelType);

// Samples of every column of a recording, column 1 first (the time stamp is column 0).
struct RecordingData {
    bool opened = false;
    std::shared_ptr<Timeline> timeline; // one stamp per data line, shared by the columns
    QList<Column> columns; // expectedFieldCount - 2 columns
    qint64 dataLines = 0; // data lines used
    QStringList header; // of the last part: its MODEL line and the titles after it
    bool truncated = false; // stopped at maxSamples; later lines were not read
};

// Incremental reader, fed one line at a time (without or with its line end). Lines
// that are not data lines are skipped. A data line with the model's field count gives
// each column its piece; any other count gives every column "0". Columns are stored
// by the kind of value the recorder writes into them.
class DataLineReader {
public:
    explicit DataLineReader(int modelType);
    void addLine(QByteArrayView line);
    void reserve(qsizetype lines);
    RecordingData take();
    qint64 sampleCount() const { return samples_; }

private:
    int fields_;
    RecordingData data_;
    qint64 samples_ = 0;
    bool afterModel_ = false;
};

// Lines [first, end) of a time line and its columns in the recorder's format, after
// the header lines: "dd/MM/yyyy@hh:mm:ss;" and each column's text followed by ";".
// Lines without a readable time stamp are left out (their time is not known).
QByteArray recordingText(const QStringList& header, const Timeline& timeline,
    const QList<const Column*>& columns, qsizetype first, qsizetype end);

RecordingData readRecordingData(const QString& path, int modelType, qint64 sampleLimit = maxSamples);

} // namespace vestrel::graphs
