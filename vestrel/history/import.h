// Import of what the program left in its folders before the store existed: the service
// visits' reports (reports/*.json and the PDF beside each), the parameter backups
// (par/backup/*.prm), the change journal (log/changes.csv), the firmware backups
// (fw/backup/*.mot and their .info) and the recordings (log/*.csv). Each finding's
// record has a UUID made from what was found, so an import run again adds nothing it
// added before. Files that are none of these are skipped and counted.
#pragma once

#include "history/store.h"

#include <QString>
#include <QStringList>
#include <QUuid>

namespace vestrel::history {

// Files kept in the store with their record up to this size (report PDFs, .prm, .mot).
inline constexpr qint64 maxKeptFileBytes = 16 * 1024 * 1024;

struct ImportResult {
    int added = 0;
    int alreadyThere = 0;
    int skipped = 0; // files (and journal lines) that were none of the known kinds
    QStringList skippedFiles; // their names, relative to the folder
    QString error; // the store refused: nothing of the failed batch was added
};

// The UUIDs an import gives what it finds, also given to the same things when they are
// kept as they happen, so that an import after them adds nothing twice: a visit's report
// (its JSON's bytes), a parameter backup (its file name and bytes), the n-th line of the
// journal that reads exactly so (0 for the first), a firmware backup (file name and
// bytes), a recording (file name and the file's bytes).
QUuid visitUuid(const QByteArray& reportJson);
QUuid backupUuid(const QString& fileName, const QByteArray& prm);
QUuid journalUuid(const QByteArray& line, int sameBefore = 0);
QUuid firmwareBackupUuid(const QString& fileName, const QByteArray& mot);
QUuid recordingUuid(const QString& fileName, const QString& path);

// Imports from `folder`, the program's folder that holds reports, par, log and fw.
// Journal lines and backups named in a visit's report are assigned to its stove; the
// rest stays not assigned.
ImportResult importFolders(Store& store, const QString& folder);

} // namespace vestrel::history
