// A small history of a few stoves for the STOVES page's tests and for looking at the
// page: visits, parameter backups (factory values, then two rows changed), journal
// lines, a firmware update, a recording with alarms, records of a second laptop whose
// clock was hours off, a serial number known with two models, serial numbers and
// customers with quotes, slashes, Unicode and 10,000 characters, records on no stove.
#pragma once

#include "history/differences.h"
#include "history/records.h"
#include "history/store.h"
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"

#include <QJsonArray>
#include <QTimeZone>

namespace vestrel::history::testing {

inline QDateTime at(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// A backup of a model's factory values with rows `changed` given other values (the
// row's highest, or lowest when that is the factory value).
inline QByteArray backupFile(int modelType, const QList<int>& changed = {})
{
    QList<double> shown;
    for (int p = 0; p < parameterCount(modelType); ++p) {
        const ParameterDefinition& d = *parameterAt(modelType, p);
        const ParameterVariant& v = d.variants[0];
        int raw = v.rawDefault;
        if (changed.contains(p))
            raw = v.rawMax == v.rawDefault ? v.rawMin : v.rawMax;
        shown << displayFromBoard(d, v, raw);
    }
    return formatParameterFile(modelType, QStringLiteral("1.0"), 0, shown);
}

inline Record backupAt(const QString& serial, int modelType, const char* when, const QList<int>& changed = {})
{
    Record r = *backupRecord(backupFile(modelType, changed),
        QStringLiteral("%1-%2.prm").arg(modelName(modelType), QString::fromLatin1(when).left(10)));
    r.serial = serial;
    r.happened = at(when);
    return r;
}

inline Record journalAt(const QString& serial, const QString& model, const char* when, const QString& key,
    const QString& before, const QString& after)
{
    JournalEntry e;
    e.time = at(when);
    e.model = model;
    e.action = QStringLiteral("set");
    e.key = key;
    e.name = key;
    e.before = before;
    e.written = after;
    e.result = QStringLiteral("written");
    Record r = journalRecord(e);
    r.serial = serial;
    return r;
}

inline Record visitAt(const QString& serial, const QString& model, const QString& customer, const char* when,
    const QString& reason, const QByteArray& pdf = QByteArray())
{
    Record r;
    r.kind = QString::fromLatin1(kind::visit);
    r.serial = serial;
    r.model = model;
    r.customer = customer;
    r.happened = at(when);
    r.summary = reason;
    r.body = QJsonObject{{"format", "vestrel-service-report"}};
    if (!pdf.isEmpty()) {
        r.fileName = QStringLiteral("report.pdf");
        r.file = pdf;
    }
    return r;
}

inline Record recordingAt(const QString& serial, const QString& model, const char* when, const QString& path,
    const QStringList& alarms)
{
    Record r;
    r.kind = QString::fromLatin1(kind::recording);
    r.serial = serial;
    r.model = model;
    r.happened = at(when);
    r.fileName = path;
    QJsonArray a;
    for (const QString& t : alarms)
        a.append(QJsonObject{{"text", t}, {"seconds", 120}});
    r.body = QJsonObject{{"seconds", 3600}, {"ignitions", 2}, {"lit", 1}, {"alarms", a}};
    r.summary = QStringLiteral("%1: 3600 s, 2 ignitions, %2 alarms").arg(path).arg(alarms.size());
    return r;
}

inline const QString& longSerial()
{
    static const QString s = QStringLiteral("L") + QString(9999, QLatin1Char('x'));
    return s;
}
inline QString oddSerial() { return QStringLiteral("SN 42/\"Ä\"-ü\\1"); }

// Fills a store (made on "laptop-1"). recording: the path of a recording file, or any.
inline bool fillDemoStore(Store& store, const QString& recording = QStringLiteral("log/20260112.csv"))
{
    const QString s1 = QStringLiteral("SN-1001"), solis = modelName(Solis), unda = modelName(Unda);
    const QString rossi = QStringLiteral("Rossi Mario, Via Roma 3, Bergamo");
    QList<Record> mine{visitAt(s1, solis, rossi, "2025-01-12T09:00:00Z", QStringLiteral("Installation"),
                           QByteArray("%PDF-1.4 first visit\n")),
        backupAt(s1, Solis, "2025-01-12T09:20:00Z"),
        journalAt(s1, solis, "2025-01-12T09:30:00Z", QStringLiteral("PG1"), QStringLiteral("5"),
            QStringLiteral("6")),
        [&] {
        FirmwareFacts f;
        f.configuration = QStringLiteral("Solis");
        f.model = solis;
        f.versionBefore = QStringLiteral("1.02");
        f.versionAfter = QStringLiteral("1.04");
        f.imageCrc = 0xCBF43926u;
        f.backupName = QStringLiteral("SOLIS-20250601.mot");
        f.backup = QByteArray("S00600004844521B\n");
        Record r = firmwareRecord(f);
        r.serial = s1;
        r.happened = at("2025-06-01T15:00:00Z");
        return r;
                       }(),
        backupAt(s1, Solis, "2026-01-12T10:10:00Z", {1, 3}),
        recordingAt(s1, solis, "2026-01-12T10:30:00Z", recording,
            {QStringLiteral("Alarm 3: smoke probe"), QStringLiteral("Alarm 5: no ignition")}),
        visitAt(QStringLiteral("SN-1002"), unda, QStringLiteral("Bianchi Laura"), "2025-11-03T08:00:00Z",
            QStringLiteral("Noisy fan")),
        backupAt(QStringLiteral("SN-1002"), Unda, "2025-11-03T08:10:00Z"),
        visitAt(QStringLiteral("SN-2000"), solis, QStringLiteral("Verdi"), "2025-03-01T08:00:00Z",
            QStringLiteral("Check")),
        visitAt(QStringLiteral("SN-2000"), unda, QStringLiteral("Neri"), "2025-04-01T08:00:00Z",
            QStringLiteral("Check")),
        visitAt(oddSerial(), solis, QStringLiteral("O'Brien \"Caffè\" / Bar ☕"), "2025-05-05T08:00:00Z",
            QStringLiteral("x'); DROP TABLE records; --")),
        visitAt(longSerial(), unda, QString(10000, QChar(0x00E9)), "2025-05-06T08:00:00Z",
            QStringLiteral("Long")),
        // Made while no stove was named.
        journalAt(QString(), solis, "2026-02-01T11:00:00Z", QStringLiteral("PT2"), QStringLiteral("1"),
            QStringLiteral("0")),
        backupAt(QString(), Solis, "2026-02-01T11:05:00Z", {2})};
    Store::Counts counts;
    if (!store.add(mine, &counts))
        return false;
    // A colleague's visit, fetched from the team server: its laptop's clock was three
    // hours behind when it made the record.
    Record other = visitAt(s1, solis, rossi, "2026-01-12T07:05:00Z", QStringLiteral("Second opinion"));
    other.uuid = QUuid::createUuid();
    other.technician = QStringLiteral("Luca");
    other.laptop = QStringLiteral("laptop-2");
    other.recorded = at("2026-01-12T07:06:00Z");
    other.sequence = 1;
    int added = 0;
    return store.addReceived({other}, &added, Store::Progress{QStringLiteral("demo-server"), 1});
}

} // namespace vestrel::history::testing
