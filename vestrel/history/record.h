// One record of a stove's history. Records are never changed or deleted: a correction is
// a new record naming the one it corrects. Every record carries a UUID made where it was
// made, the technician, the laptop's name, the laptop's clock and the laptop's own count,
// so that records of a laptop whose clock is wrong still keep their order on that laptop.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>

namespace vestrel::history {

// What a record tells, as stored (language independent).
namespace kind {
inline constexpr char visit[] = "visit"; // a service visit: the report's JSON, its PDF
inline constexpr char backup[] = "backup"; // a parameter backup: every row's value, the .prm
inline constexpr char journal[] = "journal"; // one line of the change journal
inline constexpr char firmware[] = "firmware"; // a firmware update: the program backup (.mot)
inline constexpr char recording[] = "recording"; // a recording's summary and its path
inline constexpr char stove[] = "stove"; // what is known of a stove (customer, place)
// Puts the record it corrects on the stove it names (a record made while no stove was
// named, or put on the wrong one); the newest assignment of a record counts.
inline constexpr char assignment[] = "assignment";
} // namespace kind

struct Record {
    QUuid uuid;
    QString kind;
    QString serial; // as on the nameplate; empty: not assigned to a stove yet
    QString model; // one-line model name ("SOLIS"); empty when unknown
    QString customer;
    QDateTime happened; // when the thing happened (the laptop's clock), UTC
    QString summary; // one line for a timeline
    QJsonObject body; // the kind's content
    QString valuesHash; // parameter backups: hash of the rows' values
    QString fileName; // the kept file's name (no folder), or a recording's path
    QByteArray file; // a small file kept with the record (report PDF, .prm, .mot)
    qint64 fileBytes = 0; // its size, also where lists leave the bytes out
    QUuid corrects; // the record this one corrects (null: none)
    // Set by the store when the record is made (the technician only when empty).
    QString technician;
    QString laptop;
    QDateTime recorded; // the laptop's clock when the record was made, UTC
    qint64 sequence = 0; // the laptop's count of records it made, from 1
    QString laptopId; // the laptop's store's own identity (empty: made before it had one)
};

// The UUID of a record made from something found in a folder: the same finding gives
// the same UUID on every laptop, so an import run twice, or on two laptops, adds it once.
QUuid importedUuid(const QString& sourceKey);

// Hash of a parameter backup's values (key=value lines in row order): two backups with
// equal hashes hold the same values.
QString valuesHash(const QList<QPair<QString, QString>>& values);

// Time stored as text: "yyyy-MM-ddTHH:mm:ss.zzzZ" (UTC); sorts as the times do.
QString storedTime(const QDateTime& time);
QDateTime fromStoredTime(const QString& text);

} // namespace vestrel::history
