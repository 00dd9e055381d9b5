/*
 * Turns a reading of a board's rows into a parameter file on disk. makeBackup drives the sequence:
 * it reads the rows, has boardParameterFile format them, and hands the bytes to saveBackup, which
 * picks a free name and writes them. No state is kept here between calls, so name clashes are
 * settled against the folder itself.
 */
#include "parameters/backup.h"
#include "parameters/historyfeed.h"

#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace vestrel {

QString backupFolder() { return QStringLiteral("par/backup"); }

QString backupFileName(int modelType, const QDateTime& when)
{
    QString model = modelName(modelType).toUpper();
    model.remove(QLatin1Char(' '));
    return QStringLiteral("%1-%2.prm").arg(model, when.toString(QStringLiteral("yyyyMMdd-hhmmss")));
}

QString saveBackup(const QString& folder, int modelType, const QDateTime& when, const QByteArray& content,
    QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("%1: cannot create the folder").arg(folder));
    const QString name = backupFileName(modelType, when);
    for (int n = 1;; ++n) {
        // chopped(4) takes off ".prm", so for n = 2 "X.prm" becomes "X-2.prm".
        const QString path = QDir(folder).filePath(
            n == 1 ? name : name.chopped(4) + QStringLiteral("-%1.prm").arg(n));
        if (QFileInfo::exists(path))
            continue;
        // Written beside and renamed when complete; the rename never replaces a file, so
        // a name another program took meanwhile (a backup of a board of the same model in
        // the same second) is left to it and the next one tried. A failure leaves nothing
        // under the name.
        QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".backup-XXXXXX")));
        // Flushing brings out write errors before the rename. QTemporaryFile creates its file for
        // the owner alone, hence the wider permissions.
        if (!file.open() || file.write(content) != content.size() || !file.flush()
            || !file.setPermissions(
                QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther))
            return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
        if (file.rename(path)) {
            // Without this the destructor would delete the finished backup under its new name.
            file.setAutoRemove(false);
            tellBackupSaved(path, content);
            return path;
        }
        // With the name still free, the rename failed for another reason, and trying further
        // numbers could loop forever.
        if (!QFileInfo::exists(path))
            return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
}

QByteArray boardParameterFile(int modelType, const QString& firmware, const RowValues& values)
{
    QList<double> shown;
    // A row without a value becomes 0, which keeps the later values at their positions.
    for (const std::optional<double>& v : values)
        shown << v.value_or(0);
    return formatParameterFile(modelType, firmware, 0, shown);
}

BackupOutcome makeBackup(int modelType, const QString& firmware, const BeforeRow& beforeRow,
    bool giveUpAtFailure)
{
    BackupOutcome out;
    out.reading = readRowValues(modelType, allRows(modelType), beforeRow, giveUpAtFailure);
    // Here path and error both stay empty; the caller learns the cause from reading.
    if (out.reading.stopped || !out.reading.failed.isEmpty())
        return out;
    out.path = saveBackup(backupFolder(), modelType, QDateTime::currentDateTime(),
        boardParameterFile(modelType, firmware, out.reading.values), &out.error);
    return out;
}

} // namespace vestrel
