// The CSV recording file: header lines, time stamps, data lines and the file name
// proposed for a new recording. Read back by the graph page, so the layout is fixed:
//
//   MODEL=SOLIS
//   Date;Smoke Temperature;...;Alarms
//   14/12/2026@17:45:10;180;22;3;45;1200;2.5;50;Stove On;0;1500;1400;10;12;;
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vestrel {

// What a recording column holds, and so how a graph draws it.
enum class RecordColumnKind : int {
    Numeric = 0, // a number
    OnOff = 1, // 1 or 0
    Text = 2, // a text such as a state or an alarm name
};

struct RecordColumn {
    QString title; // in the current language, before it is made safe for the title line
    RecordColumnKind kind;
};

// The columns of a model's recording after the time stamp, in file order; empty for a
// model type other than Solis, Unda or VentoDuct. The status groups' fragments fill
// exactly these columns.
QList<RecordColumn> recordColumns(int modelType);

// Pieces of a complete data line split at ";": the time stamp, one per column and the
// empty piece after the last ";" (16 SOLIS, 22 UNDA, 21 VENTO-DUCT); 0 for an unknown
// model.
int recordFieldCount(int modelType);

// Column titles of a model's recording in the current language (time stamp first), as
// the title line has them; empty for an unknown model.
QStringList recordTitles(int modelType);

// The header of a recording: the "MODEL=" line (the one-line model name in upper case) and, for a known model, the title line,
// each ending with "\n".
QString recordHeader(int modelType);

// recordStart plus the whole seconds of elapsedMs, as "dd/MM/yyyy@hh:mm:ss".
QString recordTimeStamp(const QDateTime& recordStart, qint64 elapsedMs);

// One data line ending with "\n": the time stamp, then the fragments of the model's
// status groups in group order. A group never received (or one whose fragment does not
// have the model's field count) gives empty fields, so every line has as many columns
// as the title line. Empty for a model type other than 1, 2 or 3.
QString recordDataLine(int modelType, const QString& timeStamp, const QStringList& groupRecords);

// The file name offered for a new recording, relative to the working folder:
// "log/SOLIS_14_12_26_17_45.csv" for a SOLIS board at 17:45 on 14 December 2026.
QString defaultRecordFileName(int modelType, const QDateTime& now);

} // namespace vestrel
