/*
 * Turns the board's current parameters into a file on disk. makeBackup has readRowValues read
 * every row, boardParameterFile turns the values into file content, and saveBackup picks an unused
 * name and writes it. Nothing is written unless every row was read, so an outcome with both path
 * and error empty means that the reading ended early or had failed rows.
 */
#include "parameters/backup.h"

#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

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
    QString path = QDir(folder).filePath(name);
    // The four characters of ".prm" are cut off so that the counter lands before the extension: if
    // X.prm exists, X-2.prm is tried, then X-3.prm.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(name.chopped(4) + QStringLiteral("-%1.prm").arg(n));
    // Written beside and renamed when complete: a failure leaves nothing under the name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    // A short write skips commit(), and QSaveFile then discards its temporary file when it goes
    // out of scope.
    if (file.write(content) != content.size() || !file.commit())
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return path;
}

QByteArray boardParameterFile(int modelType, const QString& firmware, const RowValues& values)
{
    QList<double> shown;
    for (const std::optional<double>& v : values)
        shown << v.value_or(0);
    return formatParameterFile(modelType, firmware, 0, shown);
}

BackupOutcome makeBackup(int modelType, const QString& firmware, const BeforeRow& beforeRow,
    bool giveUpAtFailure)
{
    BackupOutcome out;
    out.reading = readRowValues(modelType, allRows(modelType), beforeRow, giveUpAtFailure);
    if (out.reading.stopped || !out.reading.failed.isEmpty())
        return out;
    out.path = saveBackup(backupFolder(), modelType, QDateTime::currentDateTime(),
        boardParameterFile(modelType, firmware, out.reading.values), &out.error);
    return out;
}

} // namespace vestrel
