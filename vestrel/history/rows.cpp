/*
 * Carries a record into a table row and back. recordColumns and recordPlaces supply the two lists
 * of an INSERT, bindRecord fills its places, and recordFromRow reads a selected row by position.
 * All of them rely on the one column order fixed here, so a column added to one must be added to
 * the others at the same position.
 */
#include "history/rows.h"

#include <QJsonDocument>
#include <QVariant>

namespace vestrel::history {

namespace {
const char columns[] =
    "uuid, kind, serial, model, customer, happened, summary, body, values_hash, file_name, "
    "file, corrects, technician, laptop, recorded, sequence, laptop_id";
// Must equal the number of names above and of the values bindRecord binds.
constexpr int columnCount = 17;

QString uuidText(const QUuid& u) { return u.isNull() ? QString() : u.toString(QUuid::WithoutBraces); }

// Texts are never NULL in the table: an empty text is "".
QString text(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }
} // namespace

QString recordColumns() { return QString::fromLatin1(columns); }

QString recordPlaces()
{
    QStringList p;
    for (int i = 0; i < columnCount; ++i)
        p << QStringLiteral("?");
    return p.join(QStringLiteral(", "));
}

void bindRecord(QSqlQuery& q, const Record& r)
{
    q.addBindValue(uuidText(r.uuid));
    q.addBindValue(text(r.kind));
    q.addBindValue(text(r.serial));
    q.addBindValue(text(r.model));
    q.addBindValue(text(r.customer));
    q.addBindValue(text(storedTime(r.happened)));
    q.addBindValue(text(r.summary));
    q.addBindValue(QString::fromUtf8(QJsonDocument(r.body).toJson(QJsonDocument::Compact)));
    q.addBindValue(text(r.valuesHash));
    q.addBindValue(text(r.fileName));
    // A record without a file binds a typed NULL, which recordFromRow reads back as empty bytes.
    q.addBindValue(r.file.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(r.file));
    q.addBindValue(
        r.corrects.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(uuidText(r.corrects)));
    q.addBindValue(text(r.technician));
    q.addBindValue(text(r.laptop));
    q.addBindValue(text(storedTime(r.recorded)));
    q.addBindValue(r.sequence);
    q.addBindValue(text(r.laptopId));
}

Record recordFromRow(const QSqlQuery& q, int f)
{
    Record r;
    // Positions count from f, so other columns may stand before the record's: with f = 2 the uuid
    // is column 2 and laptop_id column 18.
    r.uuid = QUuid::fromString(q.value(f + 0).toString());
    r.kind = q.value(f + 1).toString();
    r.serial = q.value(f + 2).toString();
    r.model = q.value(f + 3).toString();
    r.customer = q.value(f + 4).toString();
    r.happened = fromStoredTime(q.value(f + 5).toString());
    r.summary = q.value(f + 6).toString();
    r.body = QJsonDocument::fromJson(q.value(f + 7).toString().toUtf8()).object();
    r.valuesHash = q.value(f + 8).toString();
    r.fileName = q.value(f + 9).toString();
    r.file = q.value(f + 10).toByteArray();
    // Counts only the bytes this row brought: a query that puts NULL in the file's place gets 0
    // here.
    r.fileBytes = r.file.size();
    const QString corrects = q.value(f + 11).toString();
    r.corrects = corrects.isEmpty() ? QUuid() : QUuid::fromString(corrects);
    r.technician = q.value(f + 12).toString();
    r.laptop = q.value(f + 13).toString();
    r.recorded = fromStoredTime(q.value(f + 14).toString());
    r.sequence = q.value(f + 15).toLongLong();
    r.laptopId = q.value(f + 16).toString();
    return r;
}

} // namespace vestrel::history
