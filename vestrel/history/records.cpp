/*
 * Builds history records from a visit report, a journal line, firmware facts or a recording file,
 * leaving the UUID and the laptop's count unset. Reports and recordings are checked first and give
 * nothing when they do not fit; journal lines and firmware facts always give a record. Models pass
 * through modelName or normalModel, so a recognized model gets one spelling whatever its source,
 * and firmware records write their check values with crc32 and crcText.
 */
#include "history/records.h"

#include "graphs/findings.h"
#include "graphs/findingstext.h"
#include "graphs/recording.h"
#include "parameters/parametertable.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <map>

namespace vestrel::history {

quint32 crc32(const QByteArray& bytes)
{
    // Built once, on the first call: entry i is what eight shift steps make of byte i, lowest bit
    // first, so the loop below handles a whole byte per lookup.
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

QString crcText(quint32 crc) { return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper(); }

QString normalModel(const QString& text)
{
    // Type 0 means the text names no known model; it is then kept, trimmed and in capitals,
    // instead of being lost.
    const int type = graphs::recordedModelType(text.trimmed());
    return type ? modelName(type) : text.trimmed().toUpper();
}

std::optional<Record> visitRecord(const QByteArray& reportJson, const QString& pdfName, const QByteArray& pdf)
{
    const QJsonObject o = QJsonDocument::fromJson(reportJson).object();
    // Bytes that are not JSON parse to an empty object, whose format is empty too, so this one
    // test turns them away as well.
    if (o.value(QStringLiteral("format")).toString() != QLatin1String("vestrel-service-report"))
        return std::nullopt;
    const QJsonObject visit = o.value(QStringLiteral("visit")).toObject();
    const QJsonObject board = o.value(QStringLiteral("board")).toObject();
    Record r;
    r.kind = QString::fromLatin1(kind::visit);
    r.serial = visit.value(QStringLiteral("serial")).toString().trimmed();
    const int type = board.value(QStringLiteral("modelType")).toInt();
    // The model number wins over the model text, which counts only when the number is missing or
    // 0.
    r.model = type ? modelName(type) : normalModel(board.value(QStringLiteral("model")).toString());
    r.customer = visit.value(QStringLiteral("customer")).toString().trimmed();
    r.technician = visit.value(QStringLiteral("technician")).toString().trimmed();
    r.happened = QDateTime::fromString(visit.value(QStringLiteral("started")).toString(), Qt::ISODate);
    r.body = o;
    r.summary = visit.value(QStringLiteral("reason")).toString().simplified();
    if (!pdf.isEmpty()) {
        r.fileName = pdfName;
        r.file = pdf;
    }
    return r;
}

Record journalRecord(const JournalEntry& e)
{
    Record r;
    r.kind = QString::fromLatin1(kind::journal);
    r.model = normalModel(e.model);
    r.happened = e.time;
    r.body = QJsonObject{{"action", e.action}, {"key", e.key}, {"name", e.name}, {"before", e.before},
        {"after", e.written}, {"result", e.result}, {"firmware", e.firmware}, {"revision", e.revision}};
    if (!e.reason.isEmpty())
        r.body.insert(QStringLiteral("reason"), e.reason);
    // All six texts go in with one arg call, so a "%2" inside a value stays as it is; simplified()
    // then closes the gaps left by empty ones.
    r.summary = QStringLiteral("%1 %2 %3: %4 -> %5 (%6)")
                    .arg(e.action, e.key, e.name, e.before, e.written, e.result)
                    .simplified();
    return r;
}

Record firmwareRecord(const FirmwareFacts& f)
{
    Record r;
    r.kind = QString::fromLatin1(kind::firmware);
    r.model = normalModel(f.model);
    // An absent image CRC is stored as "", which keeps it apart from a real CRC of 0, written
    // "00000000".
    r.body = QJsonObject{{"configuration", f.configuration}, {"versionBefore", f.versionBefore},
        {"revisionBefore", f.revisionBefore}, {"versionAfter", f.versionAfter},
        {"imageCrc", f.imageCrc ? crcText(*f.imageCrc) : QString()},
        {"backupCrc", f.backup.isEmpty() ? QString() : crcText(crc32(f.backup))}};
    r.fileName = f.backupName;
    r.file = f.backup;
    // Reads "1.4 -> 1.5" when the version after is known, otherwise just "1.4".
    const QString versions = f.versionAfter.isEmpty()
                                 ? f.versionBefore
                                 : QStringLiteral("%1 -> %2").arg(f.versionBefore, f.versionAfter);
    r.summary = QStringLiteral("%1 %2 %3").arg(f.configuration, versions, f.revisionBefore).simplified();
    return r;
}

std::optional<Record> recordingRecord(const QString& path, const QString& shownPath)
{
    // The file's own MODEL= entry decides the type; without a known one the recording's data is
    // not read.
    const int type = graphs::recordedModelType(graphs::readFileKey(path, QStringLiteral("MODEL=")));
    const graphs::RecordingData data = type ? graphs::readRecordingData(path, type) : graphs::RecordingData();
    if (!data.opened || data.dataLines == 0 || !data.timeline)
        return std::nullopt;
    const graphs::RecordingTiming timing = graphs::readRecordingTiming(path);
    QList<const graphs::Column*> columns;
    for (const graphs::Column& c : data.columns)
        columns << &c;
    const auto layout = data.timeline->layout(graphs::intervalSeconds(timing.interval), 1);
    const graphs::Findings f = graphs::findFindings(type, graphs::StateReader::shipped(), *data.timeline,
        *layout, columns);
    // Adds up each state over all parts: 40 s in one and 20 s in another become one entry of 60 s.
    // The map keeps the entries in order of state number.
    std::map<int, qint64> seconds;
    qint64 length = 0;
    for (const graphs::PartFindings& p : f.parts) {
        length += p.length;
        for (const auto& [state, s] : p.stateSeconds)
            seconds[state] += s;
    }
    QJsonArray states, alarms;
    for (const auto& [state, s] : seconds)
        states.append(QJsonObject{{"state", state}, {"name", graphs::stateText(state)}, {"seconds", s}});
    for (const graphs::AlarmFinding& a : f.alarms)
        alarms.append(QJsonObject{{"text", a.text}, {"seconds", a.seconds}});
    int lit = 0;
    for (const graphs::Ignition& i : f.ignitions)
        lit += i.outcome == graphs::IgnitionOutcome::Lit ? 1 : 0;
    Record r;
    r.kind = QString::fromLatin1(kind::recording);
    r.model = modelName(type);
    // A recording that names no valid start is dated by the file's last change.
    r.happened = timing.start.isValid() ? timing.start : QFileInfo(path).lastModified();
    r.fileName = shownPath;
    r.body = QJsonObject{{"lines", qint64(data.dataLines)}, {"seconds", length}, {"states", states},
        {"ignitions", int(f.ignitions.size())}, {"lit", lit}, {"alarms", alarms}};
    r.summary = QStringLiteral("%1: %2 s, %3 ignitions, %4 alarms")
                    .arg(QFileInfo(shownPath).fileName())
                    .arg(length)
                    .arg(f.ignitions.size())
                    .arg(f.alarms.size());
    return r;
}

} // namespace vestrel::history
