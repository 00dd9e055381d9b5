// Backups of the board's parameters before an action that wipes them (parameter reset,
// firmware update, Set all from a file): where they go and how they are saved. A backup
// is an ordinary parameter file; the program never deletes one.
#pragma once

#include "parameters/boardparameters.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vestrel {

// The backups' folder relative to the working folder.
QString backupFolder();

// "<MODEL>-yyyyMMdd-hhmmss.prm", the model's one-line name in upper case without blanks
// ("SOLIS", "UNDA", "VENTO-DUCTED").
QString backupFileName(int modelType, const QDateTime& when);

// Saves a complete backup into folder (created when missing) under backupFileName; an
// existing file is never replaced, also not one another program saves in the same moment
// (a suffix "-2", "-3", ... is added). The file appears
// under its name only once it is complete. Returns the path, or an empty text and the
// reason in error.
QString saveBackup(const QString& folder, int modelType, const QDateTime& when, const QByteArray& content,
    QString* error);

// The parameter file of a complete reading of a model's rows (readRowValues): what a
// page save of the same board values writes (HUBA=0, the ordinary variant).
QByteArray boardParameterFile(int modelType, const QString& firmware, const RowValues& values);

// The safety net's backup of the board's parameters: every row of the model read with
// the View-all schedule (beforeRow as for readRows: false is Stop), then, only when every
// row was read, saved as a parameter file into backupFolder() (saveBackup). giveUpAtFailure
// as for readRowValues.
struct BackupOutcome {
    RowReading reading; // stopped, or failed rows: nothing was saved
    QString path; // where the backup was saved; empty when it was not
    QString error; // why the save failed
};
BackupOutcome makeBackup(int modelType, const QString& firmware, const BeforeRow& beforeRow,
    bool giveUpAtFailure = false);

} // namespace vestrel
