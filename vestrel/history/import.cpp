/*
 * Walks the program's folders, turns what it recognises into records and adds them to the store in
 * batches. Reports are read first because they name the stove: they fill two lookup tables, one by
 * backup file name and one by journal write, from which the parameter backups and the journal then
 * take serial and customer. Each record gets a UUID derived from its content, which is how the
 * store can tell what it already has. Unreadable files are counted as skipped and do not stop the
 * run, while the first store error ends all further writing.
 */
#include "history/import.h"

#include "firmware/backup.h"
#include "firmware/srecord.h"
#include "graphs/findings.h"
#include "graphs/findingstext.h"
#include "graphs/recording.h"
#include "history/differences.h"
#include "history/records.h"
#include "parameters/backup.h"
#include "parameters/journal.h"
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace vestrel::history {

namespace {

QString sha(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<QByteArray> readSmall(const QString& path, qint64 limit = maxKeptFileBytes)
{
    const QFileInfo info(path);
    // The size check avoids reading big files at all; the capped read below also holds the limit
    // if the file grows in between.
    if (!info.isFile() || info.size() > limit)
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.read(limit + 1).left(limit);
}

// Returns bare names in name order. A folder that does not exist gives an empty list, so an import
// works with just some of the folders present.
QStringList filesIn(const QString& folder, const QStringList& patterns)
{
    return QDir(folder).entryList(patterns, QDir::Files | QDir::NoSymLinks, QDir::Name);
}

// A time in a file name: "...-yyyyMMdd-hhmmss..." (local time), else the file's own.
QDateTime timeOfFile(const QString& path)
{
    static const QRegularExpression stamp(QStringLiteral("(\\d{8}-\\d{6})"));
    const QRegularExpressionMatch m = stamp.match(QFileInfo(path).fileName());
    if (m.hasMatch()) {
        const QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-hhmmss"));
        // Digits can fit the pattern without being a date, for instance with month 13; the file's
        // modification time is used then.
        if (t.isValid())
            return t;
    }
    return QFileInfo(path).lastModified();
}

struct Stove {
    QString serial, model, customer;
};

struct Importer {
    Store& store;
    QString root;
    ImportResult result;
    QList<Record> batch;
    // Filled by reports() and only read by the later steps. If two reports name the same backup or
    // write, the later report in name order replaces the earlier one.
    QHash<QString, Stove> backupOwners; // backup file name -> the visit's stove
    QHash<QString, Stove> writeOwners; // a visit's journal line -> its stove

    void skip(const QString& relative)
    {
        ++result.skipped;
        result.skippedFiles << relative;
    }

    void add(Record r, const QUuid& uuid)
    {
        r.uuid = uuid;
        batch << r;
        if (batch.size() >= 2000)
            flush();
    }

    // Writes the queued records and adds up the counts. Once an error is set this does nothing
    // more, so the first error is the one reported and no later batch is tried. It is called by
    // add() at 2000 records and once at the end for the remainder.
    void flush()
    {
        if (batch.isEmpty() || !result.error.isEmpty())
            return;
        Store::Counts c;
        if (!store.add(batch, &c))
            result.error = store.lastError();
        result.added += c.added;
        result.alreadyThere += c.alreadyThere;
        batch.clear();
    }

    // Joins a write in a report to its line in the journal. Whole seconds since the epoch are used
    // so that a fraction of a second or another way of writing the time zone does not break the
    // match: second 1000, key PG12 and new value 5 give "1000|PG12|5".
    static QString writeKey(const QDateTime& time, const QString& key, const QString& after)
    {
        return QString::number(time.toSecsSinceEpoch()) + u'|' + key + u'|' + after;
    }

    void reports()
    {
        const QString folder = root + QStringLiteral("/reports");
        for (const QString& name : filesIn(folder, {QStringLiteral("*.json")})) {
            const QString relative = QStringLiteral("reports/") + name;
            const auto bytes = readSmall(folder + u'/' + name);
            const QString pdfName = QFileInfo(name).completeBaseName() + QStringLiteral(".pdf");
            // The PDF is optional: if it is missing or over the size limit, the visit is still
            // kept, with empty file bytes.
            const auto pdf = bytes ? readSmall(folder + u'/' + pdfName) : std::nullopt;
            std::optional<Record> visit = bytes ? visitRecord(*bytes, pdfName, pdf.value_or(QByteArray()))
                                                : std::nullopt;
            if (!visit) {
                skip(relative);
                continue;
            }
            const Record& r = *visit;
            const QJsonObject& o = r.body;
            const QJsonObject board = o.value(QStringLiteral("board")).toObject();
            const Stove stove{r.serial, r.model, r.customer};
            const QString backup = board.value(QStringLiteral("backup")).toString();
            // The report may hold a path, but parameterBackups() looks up by bare file name, so
            // the folder part is dropped here.
            if (!backup.isEmpty())
                backupOwners.insert(QFileInfo(backup).fileName(), stove);
            const QJsonArray writes =
                o.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("writes")).toArray();
            for (const QJsonValue& w : writes) {
                const QJsonObject line = w.toObject();
                writeOwners.insert(writeKey(QDateTime::fromString(
                                                line.value(QStringLiteral("time")).toString(), Qt::ISODate),
                                       line.value(QStringLiteral("key")).toString(),
                                       line.value(QStringLiteral("after")).toString()),
                    stove);
            }
            add(*visit, visitUuid(*bytes));
        }
    }

    void parameterBackups()
    {
        const QString folder = root + u'/' + vestrel::backupFolder();
        for (const QString& name : filesIn(folder, {QStringLiteral("*.prm")})) {
            const QString path = folder + u'/' + name;
            const auto bytes = readParameterFileBytes(path);
            std::optional<Record> r = bytes ? backupRecord(*bytes, name) : std::nullopt;
            if (!r) {
                skip(vestrel::backupFolder() + u'/' + name);
                continue;
            }
            r->happened = timeOfFile(path);
            if (const auto owner = backupOwners.find(name); owner != backupOwners.end()) {
                r->serial = owner->serial;
                r->customer = owner->customer;
                // The model read from the backup itself takes precedence; the visit's model only
                // fills a gap.
                if (r->model.isEmpty())
                    r->model = owner->model;
            }
            add(*r, backupUuid(name, *bytes));
        }
    }

    void journal()
    {
        const QString path = root + u'/' + journalPath();
        if (!QFileInfo(path).isFile())
            return;
        const JournalText text = readJournalTail(path);
        QHash<QString, int> seen; // identical lines are each a write of their own
        const QList<JournalEntry> entries = parseJournal(text.content);
        // Counts the non-blank lines to find how many did not parse: 13 lines with 10 entries
        // leave 13 - 1 - 10 = 2 skipped. For an empty journal the sum is -1, which qMax turns into
        // 0.
        int lines = 0;
        for (const QByteArray& l : text.content.split('\n'))
            lines += l.trimmed().isEmpty() ? 0 : 1;
        // The header line is no entry; anything else that did not read is junk.
        result.skipped += qMax(0, lines - 1 - int(entries.size()));
        for (const JournalEntry& e : entries) {
            // The entry is formatted again instead of using the raw line, because
            // Keeper::journalLine() hashes the same formatted text. Both must stay alike or a
            // write kept live would be imported a second time.
            const QByteArray line = formatJournalLine(e);
            const int n = seen[QString::fromUtf8(line)]++;
            Record r = journalRecord(e);
            if (const auto owner = writeOwners.find(writeKey(e.time, e.key, e.written));
                owner != writeOwners.end()) {
                r.serial = owner->serial;
                r.customer = owner->customer;
            }
            add(r, journalUuid(line, n));
        }
    }

    void firmwareBackups()
    {
        const QString folder = root + u'/' + firmware::backupFolder();
        for (const QString& name : filesIn(folder, {QStringLiteral("*.mot")})) {
            const QString path = folder + u'/' + name;
            const auto bytes = readSmall(path);
            bool image = false;
            if (bytes) {
                QBuffer b;
                b.setData(*bytes);
                b.open(QIODevice::ReadOnly);
                image = firmware::checkImage(b).image.has_value();
            }
            if (!image) {
                skip(firmware::backupFolder() + u'/' + name);
                continue;
            }
            // An image without readable info is still imported, just with default facts.
            const firmware::BackupInfo info = firmware::readBackupInfo(path).value_or(firmware::BackupInfo());
            Record r = firmwareRecord({info.configuration, info.model, info.firmware, info.revision,
                QString(), std::nullopt, name, *bytes});
            r.happened = timeOfFile(path);
            add(r, firmwareBackupUuid(name, *bytes));
        }
    }

    void recordings()
    {
        const QString folder = root + QStringLiteral("/log");
        const QString journalName = QFileInfo(journalPath()).fileName();
        for (const QString& name : filesIn(folder, {QStringLiteral("*.csv")})) {
            if (name == journalName)
                continue;
            const QString path = folder + u'/' + name;
            const std::optional<Record> r = recordingRecord(path, QStringLiteral("log/") + name);
            if (!r) {
                skip(QStringLiteral("log/") + name);
                continue;
            }
            add(*r, recordingUuid(name, path));
        }
    }
};

} // namespace

// The prefix in each of these UUID texts keeps the kinds apart even for equal bytes. Changing a
// prefix, the order of the parts or the hash would make every earlier import look new.
QUuid visitUuid(const QByteArray& reportJson)
{
    return importedUuid(QStringLiteral("visit:") + sha(reportJson));
}

QUuid backupUuid(const QString& fileName, const QByteArray& prm)
{
    return importedUuid(QStringLiteral("backup:%1:%2").arg(fileName, sha(prm)));
}

QUuid journalUuid(const QByteArray& line, int sameBefore)
{
    return importedUuid(QStringLiteral("journal:%1:%2").arg(sha(line)).arg(sameBefore));
}

QUuid firmwareBackupUuid(const QString& fileName, const QByteArray& mot)
{
    return importedUuid(QStringLiteral("firmware:%1:%2").arg(fileName, sha(mot)));
}

QUuid recordingUuid(const QString& fileName, const QString& path)
{
    // The file is hashed as a stream, so a recording of any size need not fit in memory. If it
    // cannot be opened, the hash is that of empty input.
    QFile file(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (file.open(QIODevice::ReadOnly))
        h.addData(&file);
    return importedUuid(
        QStringLiteral("recording:%1:%2").arg(fileName, QString::fromLatin1(h.result().toHex())));
}

ImportResult importFolders(Store& store, const QString& folder)
{
    Importer im{store, QDir(folder).absolutePath(), {}, {}, {}, {}};
    // Must run before parameterBackups() and journal(), which would otherwise find no owners and
    // leave their records without a stove.
    im.reports();
    im.parameterBackups();
    im.journal();
    im.firmwareBackups();
    im.recordings();
    im.flush();
    return im.result;
}

} // namespace vestrel::history
