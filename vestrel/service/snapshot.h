// The status snapshot and the inputs of a visit: every status group and input of the
// model read once with the polling schedules, and what they show, decoded as the status
// and test pages decode them.
#pragma once

#include "service/visit.h"

#include <QList>
#include <QString>

namespace vestrel::service {

// Reads each status group of the model once ("DEBUGnn\r", the polling schedule's
// attempts, each holding portMutex). A group that does not answer is listed unanswered.
QList<GroupReading> readStatusGroups(int modelType);
// Reads each input of the model once, likewise.
QList<InputReading> readInputs(int modelType);

// A caption and what it shows.
struct Shown {
    QString caption;
    QString value;
    bool answered = true;
};

// The status values of the groups read, in the recording's column order and with its
// titles in the language in use: each value as the status page's box shows it ("OFF",
// "MAX", "45%", the state and the alarm spelled out), the input bits as onText or
// offText, a group that did not answer shown with notRead in each of its columns.
QList<Shown> statusShown(int modelType, const QList<GroupReading>& groups, int hubaMode,
    const QString& notRead, const QString& onText, const QString& offText);

// The inputs read, in the rows of the test page with their captions: a reading box's
// text, or on/off for the LED rows (onText, offText).
QList<Shown> inputsShown(int modelType, const QList<InputReading>& inputs, const QString& notRead,
    const QString& onText, const QString& offText);

// The alarm named by the snapshot (SOLIS group 6), empty when none or not read.
QString alarmOf(int modelType, const QList<GroupReading>& groups);

} // namespace vestrel::service
