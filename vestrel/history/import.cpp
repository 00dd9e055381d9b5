#include "history/import.h"

#include "firmware/backup.h"
#include "firmware/srecord.h"
#include "graphs/findings.h"
#include "graphs/findingstext.h"
#include "graphs/recording.h"
#include "history/differences.h"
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

quint32 crc32(const QByteArray& bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char b : bytes)
        c = table[(c ^ quint8(b)) & 0xff] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace {

QString sha(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<QByteArray> readSmall(const QString& path, qint64 limit = maxKeptFileBytes)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > limit)
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.read(limit + 1).left(limit);
}

QStringList filesIn(const QString& folder, const QStringList& patterns)
{
    return QDir(folder).entryList(patterns, QDir::Files | QDir::NoSymLinks, QDir::Name);
}

// One-line model name of a recorded or written model text ("" when unknown).
QString normalModel(const QString& text)
{
    const int type = graphs::recordedModelType(text.trimmed());
    return type ? modelName(type) : text.trimmed().toUpper();
}

// A time in a file name: "...-yyyyMMdd-hhmmss..." (local time), else the file's own.
QDateTime timeOfFile(const QString& path)
{
    static const QRegularExpression stamp(QStringLiteral("(\\d{8}-\\d{6})"));
    const QRegularExpressionMatch m = stamp.match(QFileInfo(path).fileName());
    if (m.hasMatch()) {
        const QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-hhmmss"));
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
    QHash<QString, Stove> backupOwners; // backup file name -> the visit's stove
    QHash<QString, Stove> writeOwners; // a visit's journal line -> its stove

    void skip(const QString& relative)
    {
        ++result.skipped;
        result.skippedFiles << relative;
    }

    void add(Record r, const QString& sourceKey)
    {
        r.uuid = importedUuid(sourceKey);
        batch << r;
        if (batch.size() >= 2000)
            flush();
    }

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
            const QJsonObject o = bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
            if (o.value(QStringLiteral("format")).toString() != QLatin1String("vestrel-service-report")) {
                skip(relative);
                continue;
            }
            const QJsonObject visit = o.value(QStringLiteral("visit")).toObject();
            const QJsonObject board = o.value(QStringLiteral("board")).toObject();
            Record r;
            r.kind = QString::fromLatin1(kind::visit);
            r.serial = visit.value(QStringLiteral("serial")).toString().trimmed();
            const int type = board.value(QStringLiteral("modelType")).toInt();
            r.model = type ? modelName(type) : normalModel(board.value(QStringLiteral("model")).toString());
            r.customer = visit.value(QStringLiteral("customer")).toString().trimmed();
            r.technician = visit.value(QStringLiteral("technician")).toString().trimmed();
            r.happened = QDateTime::fromString(visit.value(QStringLiteral("started")).toString(),
                Qt::ISODate);
            r.body = o;
            r.summary = visit.value(QStringLiteral("reason")).toString().simplified();
            const QString pdf = QFileInfo(name).completeBaseName() + QStringLiteral(".pdf");
            if (const auto file = readSmall(folder + u'/' + pdf)) {
                r.fileName = pdf;
                r.file = *file;
            }
            const Stove stove{r.serial, r.model, r.customer};
            const QString backup = board.value(QStringLiteral("backup")).toString();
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
            add(r, QStringLiteral("visit:") + sha(*bytes));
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
                if (r->model.isEmpty())
                    r->model = owner->model;
            }
            add(*r, QStringLiteral("backup:%1:%2").arg(name, sha(*bytes)));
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
        int lines = 0;
        for (const QByteArray& l : text.content.split('\n'))
            lines += l.trimmed().isEmpty() ? 0 : 1;
        // The header line is no entry; anything else that did not read is junk.
        result.skipped += qMax(0, lines - 1 - int(entries.size()));
        for (const JournalEntry& e : entries) {
            const QByteArray line = formatJournalLine(e);
            const int n = seen[QString::fromUtf8(line)]++;
            Record r;
            r.kind = QString::fromLatin1(kind::journal);
            r.model = normalModel(e.model);
            r.happened = e.time;
            r.body = QJsonObject{{"action", e.action}, {"key", e.key}, {"name", e.name}, {"before", e.before},
                {"after", e.written}, {"result", e.result}, {"firmware", e.firmware},
                {"revision", e.revision}};
            r.summary = QStringLiteral("%1 %2 %3: %4 -> %5 (%6)")
                            .arg(e.action, e.key, e.name, e.before, e.written, e.result)
                            .simplified();
            if (const auto owner = writeOwners.find(writeKey(e.time, e.key, e.written));
                owner != writeOwners.end()) {
                r.serial = owner->serial;
                r.customer = owner->customer;
            }
            add(r, QStringLiteral("journal:%1:%2").arg(sha(line)).arg(n));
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
            const firmware::BackupInfo info = firmware::readBackupInfo(path).value_or(firmware::BackupInfo());
            Record r;
            r.kind = QString::fromLatin1(kind::firmware);
            r.model = normalModel(info.model);
            r.happened = timeOfFile(path);
            const QString crc = QStringLiteral("%1").arg(crc32(*bytes), 8, 16, QLatin1Char('0')).toUpper();
            r.body = QJsonObject{{"configuration", info.configuration}, {"versionBefore", info.firmware},
                {"revisionBefore", info.revision}, {"versionAfter", QString()}, {"backupCrc", crc},
                {"imageCrc", QString()}};
            r.fileName = name;
            r.file = *bytes;
            r.summary =
                QStringLiteral("%1 %2 %3").arg(info.configuration, info.firmware, info.revision).simplified();
            add(r, QStringLiteral("firmware:%1:%2").arg(name, sha(*bytes)));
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
            const int type = graphs::recordedModelType(graphs::readFileKey(path, QStringLiteral("MODEL=")));
            const graphs::RecordingData data = type ? graphs::readRecordingData(path, type)
                                                    : graphs::RecordingData();
            if (!data.opened || data.dataLines == 0 || !data.timeline) {
                skip(QStringLiteral("log/") + name);
                continue;
            }
            const graphs::RecordingTiming timing = graphs::readRecordingTiming(path);
            QList<const graphs::Column*> columns;
            for (const graphs::Column& c : data.columns)
                columns << &c;
            const auto layout = data.timeline->layout(graphs::intervalSeconds(timing.interval), 1);
            const graphs::Findings f = graphs::findFindings(type, graphs::StateReader::shipped(),
                *data.timeline, *layout, columns);
            std::map<int, qint64> seconds;
            qint64 length = 0;
            for (const graphs::PartFindings& p : f.parts) {
                length += p.length;
                for (const auto& [state, s] : p.stateSeconds)
                    seconds[state] += s;
            }
            QJsonArray states, alarms;
            for (const auto& [state, s] : seconds)
                states.append(
                    QJsonObject{{"state", state}, {"name", graphs::stateText(state)}, {"seconds", s}});
            for (const graphs::AlarmFinding& a : f.alarms)
                alarms.append(QJsonObject{{"text", a.text}, {"seconds", a.seconds}});
            int lit = 0;
            for (const graphs::Ignition& i : f.ignitions)
                lit += i.outcome == graphs::IgnitionOutcome::Lit ? 1 : 0;
            Record r;
            r.kind = QString::fromLatin1(kind::recording);
            r.model = modelName(type);
            r.happened = timing.start.isValid() ? timing.start : QFileInfo(path).lastModified();
            r.fileName = QStringLiteral("log/") + name;
            r.body = QJsonObject{{"lines", qint64(data.dataLines)}, {"seconds", length}, {"states", states},
                {"ignitions", int(f.ignitions.size())}, {"lit", lit}, {"alarms", alarms}};
            r.summary = QStringLiteral("%1: %2 s, %3 ignitions, %4 alarms")
                            .arg(name)
                            .arg(length)
                            .arg(f.ignitions.size())
                            .arg(f.alarms.size());
            QFile file(path);
            QCryptographicHash h(QCryptographicHash::Sha256);
            if (file.open(QIODevice::ReadOnly))
                h.addData(&file);
            add(r, QStringLiteral("recording:%1:%2").arg(name, QString::fromLatin1(h.result().toHex())));
        }
    }
};

} // namespace

ImportResult importFolders(Store& store, const QString& folder)
{
    Importer im{store, QDir(folder).absolutePath(), {}, {}, {}, {}};
    im.reports();
    im.parameterBackups();
    im.journal();
    im.firmwareBackups();
    im.recordings();
    im.flush();
    return im.result;
}

} // namespace vestrel::history
