// Visits and recordings for the service tests: a finished SOLIS visit with everything
// in it, and a recording file written the way the recorder writes one.
#pragma once

#include "monitor/recordfile.h"
#include "monitor/recordformat.h"
#include "monitor/statusdecoder.h"
#include "service/visit.h"

#include <QDateTime>
#include <QStringList>

namespace servicetest {

using namespace vestrel::service;

inline QDateTime at(int h, int m, int s = 0) { return QDateTime(QDate(2026, 12, 14), QTime(h, m, s)); }

// A SOLIS visit with every step done but the run check, skipped with a reason.
inline Visit solisVisit()
{
    Visit v;
    v.started = at(9, 0);
    v.customer = QStringLiteral("Rossi Hotel, via Roma 5");
    v.serial = QStringLiteral("SN-0042");
    v.technician = QStringLiteral("Marco");
    v.reason = QStringLiteral("Smoke smell at ignition");
    v.modelType = 1;
    v.firmware = QStringLiteral(" 1.23");
    v.revision = QStringLiteral("12/03/13");
    v.identifiedAt = at(9, 2);
    v.backupPath = QStringLiteral("par/backup/SOLIS-20261214-090300.prm");
    v.statusAt = at(9, 5);
    v.groups = {{1, true, 180, 22, 3}, {2, true, 45, 1200, 25}, {3, true, 50, 45, 100},
        {4, true, 150, 140, 0}, {5, true, 0, 10, 12}, {6, true, 4, 0, 0}};
    v.statusInputs = {{1, true, 21}, {2, true, 180}, {4, true, 20}, {6, true, 120}, {8, true, 37},
        {9, true, 100}};
    v.hardwareAt = at(9, 10);
    v.automaticComplete = true;
    v.outputs = plannedOutputs(1);
    for (OutputCheck& c : v.outputs) {
        c.sent = c.confirmed = 2;
        c.verdict = Verdict::Works;
    }
    v.outputs[1].verdict = Verdict::DoesNotWork;
    v.outputs[3].verdict = Verdict::NotChecked;
    v.hardwareInputs = v.statusInputs;
    v.referenceFile = QStringLiteral("par/reference.prm");
    v.remarks = QStringLiteral("Cleaned the burner.\nReplaced the gasket.");
    for (Step s : {Step::Details, Step::Board, Step::Status, Step::Hardware, Step::Parameters})
        v.markDone(s);
    v.markSkipped(Step::RunCheck, QStringLiteral("Customer had no time"));
    return v;
}

// A recording of a SOLIS board from `start`, one line every `interval` seconds: the
// smoke temperature climbs from 20 by one a line, the air stays 21..24 (a step every
// 300 lines), the power steps 1..5 (every 360 lines), and the state goes from ignition
// (10) to running (13) halfway.
inline QString writeRecording(const QString& path, const QDateTime& start, int lines, int interval = 1)
{
    vestrel::appendWhole(path, vestrel::recordBytes(vestrel::recordHeader(1)));
    for (int i = 0; i < lines; ++i) {
        const QStringList groups{
            QStringLiteral("%1;%2;%3;").arg(20 + i).arg(21 + i / 300 % 4).arg(1 + i / 360 % 5),
            QStringLiteral("45;1200;2.5;"),
            QStringLiteral("50;%1;0;").arg(vestrel::stoveStateName(short(i < lines / 2 ? 10 : 13))),
            QStringLiteral("1500;1400;"), QStringLiteral("10;12;"), QStringLiteral(";")};
        const QString stamp =
            start.addSecs(qint64(i) * interval).toString(QStringLiteral("dd/MM/yyyy@hh:mm:ss"));
        vestrel::appendWhole(path, vestrel::recordBytes(vestrel::recordDataLine(1, stamp, groups)));
    }
    return path;
}

} // namespace servicetest
