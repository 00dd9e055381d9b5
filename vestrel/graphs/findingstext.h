// The findings of a recording in words, in the language in use: the summary as text
// (for the window and the clipboard), the summary and the events as CSV files, and
// one line per event for the events list.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "graphs/findings.h"

namespace vestrel::graphs {

// What the texts name: the numeric columns by name and unit, in column order (the
// others may be empty), and the limits' columns.
struct FindingsNames {
    QStringList columns; // name, with its unit where it has one
    QString source; // the recording's file, "" when none
};

// A length of time as hours, minutes and seconds: "0:04:10", "171:05:00".
QString durationText(qint64 seconds);
// A moment as "dd/MM/yyyy hh:mm:ss".
QString momentText(qint64 seconds);
// A state in the language in use; an unknown one with the text it was recorded as.
QString stateText(int state, const QString& recorded = QString());
// How an ignition ended: "lit after 0:04:10".
QString outcomeText(const Ignition& ignition);
// What an event was, without its time: "Ignition: lit after 0:04:10".
QString eventText(const Event& event, const Findings& findings, const FindingsNames& names,
    const QList<Limit>& limits);
// A value as recorded numbers are written: without trailing zeros.
QString valueText(double value);

QString summaryText(const Findings& findings, const FindingsNames& names);

// ";"-separated, UTF-8, a title line first. The summary: one line per part, state,
// ignition, alarm, gap and column figures; the events: time, line, kind, what, seconds.
QByteArray summaryCsv(const Findings& findings, const FindingsNames& names);
QByteArray eventsCsv(const Findings& findings, const FindingsNames& names, const QList<Limit>& limits);

} // namespace vestrel::graphs
