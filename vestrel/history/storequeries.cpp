// The store's reading: a stove's timeline, a record, the stoves found by serial number,
// customer or model.
#include "history/rows.h"
#include "history/store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace vestrel::history {

namespace {

// Every column but the file's bytes, then their length.
QString listColumns()
{
    // The bytes are replaced by NULL, not left out, so that every other column keeps the position
    // recordFromRow() reads it from. This relies on the text "file, " standing in recordColumns()
    // for that column alone.
    QString c = recordColumns();
    c.replace(QLatin1String("file, "), QLatin1String("NULL, "));
    return c + QStringLiteral(", length(file)");
}

// timeline() puts this after a UNION ALL, where SQLite sorts only by columns of the result, so all
// five must stay in listColumns().
const char newestFirst[] =
    " ORDER BY happened DESC, recorded DESC, laptop_id DESC, laptop DESC, sequence DESC";

// The records of a stove (serial and model bound twice): its own that no assignment
// moved, and those whose newest assignment names it.
const char onStove[] =
    "SELECT %1 FROM records WHERE serial = ? AND model = ? AND kind <> 'assignment'"
    " AND NOT EXISTS (SELECT 1 FROM records a WHERE a.corrects = records.uuid"
    "  AND a.kind = 'assignment')"
    " UNION ALL "
    "SELECT %1 FROM records WHERE uuid IN (SELECT a.corrects FROM records a"
    "  WHERE a.serial = ? AND a.model = ? AND a.kind = 'assignment'"
    "  AND NOT EXISTS (SELECT 1 FROM records b WHERE b.corrects = a.corrects"
    "   AND b.kind = 'assignment'"
    "   AND (b.recorded, b.laptop_id, b.laptop, b.sequence) > (a.recorded, a.laptop_id, a.laptop, a.sequence)))";

QList<Record> readRecords(QSqlQuery& q)
{
    QList<Record> out;
    while (q.next()) {
        out << recordFromRow(q);
        // The length follows the columns of recordColumns(), which take 0 to 16. A column added
        // there moves this index.
        out.last().fileBytes = q.value(17).toLongLong();
    }
    return out;
}

// The smallest text above every text that starts with prefix (binary order).
QString pastPrefix(const QString& prefix) { return prefix + QChar(0xDBFF) + QChar(0xDFFF); }

// The backslash is escaped first; done later, it would double the ones put before % and _. The
// text 50%_a becomes %50\%\_a%, which matches those characters literally under ESCAPE '\'.
QString likePattern(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    t.replace(QLatin1String("%"), QLatin1String("\\%"));
    t.replace(QLatin1String("_"), QLatin1String("\\_"));
    return QStringLiteral("%") + t + QStringLiteral("%");
}

} // namespace

// A record made on stove A, then assigned to B and later to C, is listed under C only: having an
// assignment takes it from A, and the newer one beats B's. The halves of the query cannot both
// give a record, as one wants no assignment and the other wants one. The record listed keeps the
// serial and model it was made with. A negative limit means none to SQLite.
QList<Record> Store::timeline(const QString& serial, const QString& model, int limit, int offset)
{
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QString::fromLatin1(onStove).arg(listColumns()) + QLatin1String(newestFirst)
              + QStringLiteral(" LIMIT ? OFFSET ?"));
    // onStove has four places, serial and model for each half, and they must be bound before limit
    // and offset.
    for (int twice = 0; twice < 2; ++twice) {
        q.addBindValue(serial);
        q.addBindValue(model);
    }
    q.addBindValue(limit);
    q.addBindValue(offset);
    if (!q.exec()) {
        error_ = q.lastError().text();
        return {};
    }
    return readRecords(q);
}

// Counts over the same condition as timeline(), so the two agree when no limit is set. A failed
// query gives 0.
int Store::recordCount(const QString& serial, const QString& model)
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT count(*) FROM (%1)")
                  .arg(QString::fromLatin1(onStove).arg(QStringLiteral("uuid"))));
    for (int twice = 0; twice < 2; ++twice) {
        q.addBindValue(serial);
        q.addBindValue(model);
    }
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

// Reads the file's bytes too, which the lists leave out. An unknown UUID and a failed query both
// give nothing, and lastError() is not set.
std::optional<Record> Store::record(const QUuid& uuid)
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT %1 FROM records WHERE uuid = ?").arg(recordColumns()));
    q.addBindValue(uuid.toString(QUuid::WithoutBraces));
    if (!q.exec() || !q.next())
        return std::nullopt;
    return recordFromRow(q);
}

// One assignment is enough to take a record off this list; it then shows in the timeline of the
// stove named by its newest assignment.
QList<Record> Store::unassigned(int limit)
{
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM records WHERE serial = '' AND kind <> 'assignment'"
                             " AND NOT EXISTS (SELECT 1 FROM records a WHERE a.corrects = records.uuid"
                             "  AND a.kind = 'assignment')%2 LIMIT ?")
                  .arg(listColumns(), QLatin1String(newestFirst)));
    q.addBindValue(limit);
    q.exec();
    return readRecords(q);
}

namespace {

// Reads by position, so the order of the columns in stoveColumns and of the fields in StoveSummary
// must change together.
QList<StoveSummary> readStoves(QSqlQuery& q)
{
    QList<StoveSummary> out;
    while (q.next())
        out << StoveSummary{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toInt(), fromStoredTime(q.value(4).toString())};
    return out;
}

// The stoves of the records a condition picks: the customer of the newest visit naming one.
const char stoveColumns[] =
    "SELECT serial, model,"
    " (SELECT c.customer FROM records c WHERE c.serial = r.serial AND c.model = r.model"
    "  AND c.customer <> '' ORDER BY c.happened DESC LIMIT 1),"
    " sum(kind <> 'assignment'), max(happened) FROM records r";

} // namespace

// A range is used because LIKE would ignore case: AB1 finds AB1 and AB12, but neither AB2 nor ab1.
// An empty prefix finds every stove with a serial number. A serial number recorded with two models
// gives two entries.
QList<StoveSummary> Store::findSerial(const QString& prefix, int limit)
{
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("%1 WHERE serial >= ? AND serial < ? AND serial <> ''"
                             " GROUP BY serial, model ORDER BY serial, model LIMIT ?")
                  .arg(QLatin1String(stoveColumns)));
    q.addBindValue(prefix);
    q.addBindValue(pastPrefix(prefix));
    q.addBindValue(limit);
    if (!q.exec()) {
        error_ = q.lastError().text();
        return {};
    }
    return readStoves(q);
}

QList<StoveSummary> Store::search(const QString& text, int limit)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Serial matches come first and may fill the limit by themselves.
    QList<StoveSummary> out = findSerial(t, limit);
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("%1 WHERE serial <> '' AND (customer LIKE ? ESCAPE '\\' OR model LIKE ? ESCAPE '\\')"
                       " GROUP BY serial, model ORDER BY serial, model LIMIT ?")
            .arg(QLatin1String(stoveColumns)));
    q.addBindValue(likePattern(t));
    q.addBindValue(likePattern(t));
    // The full limit is enough here. With a limit of 50 and 30 stoves found by serial, at most 30
    // of these rows are repeats, which leaves 20 for the free places.
    q.addBindValue(limit);
    if (!q.exec()) {
        error_ = q.lastError().text();
        // The serial matches are still returned, with the failure in lastError().
        return out;
    }
    for (const StoveSummary& s : readStoves(q)) {
        const bool seen = std::any_of(out.begin(), out.end(),
            [&](const StoveSummary& o) { return o.serial == s.serial && o.model == s.model; });
        if (!seen && out.size() < limit)
            out << s;
    }
    return out;
}

// Assignment records count as well, so a model known only through an assignment is included.
// StovesPage::assignChosen() compares the chosen model with this list before it assigns. A failed
// query gives an empty list.
QStringList Store::modelsOf(const QString& serial)
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT DISTINCT model FROM records WHERE serial = ? ORDER BY model"));
    q.addBindValue(serial);
    QStringList out;
    if (q.exec())
        while (q.next())
            out << q.value(0).toString();
    return out;
}

// Newest goes by when the backup happened: an older one recorded later does not win. The file's
// bytes are read with it.
std::optional<Record> Store::latestBackup(const QString& serial, const QString& model)
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT %1 FROM records WHERE serial = ? AND model = ? AND kind = ?%2 LIMIT 1")
                  .arg(recordColumns(), QLatin1String(newestFirst)));
    q.addBindValue(serial);
    q.addBindValue(model);
    q.addBindValue(QString::fromLatin1(kind::backup));
    if (!q.exec() || !q.next())
        return std::nullopt;
    return recordFromRow(q);
}

int Store::unshared(const QString& server)
{
    QString which = server;
    if (which.isEmpty()) {
        // Both addReceived() and markShared() add rows to fetched, so a sync that only sent
        // records also decides which server was last.
        QSqlQuery last(db_);
        if (last.exec(QStringLiteral("SELECT server FROM fetched ORDER BY synced DESC LIMIT 1"))
            && last.next())
            which = last.value(0).toString();
    }
    QSqlQuery q(db_);
    q.prepare(QStringLiteral(
        "SELECT count(*) FROM records WHERE uuid NOT IN (SELECT uuid FROM shared WHERE server = ?)"));
    // With no sync yet this stays empty. When no shared row bears that name, the inner SELECT
    // gives nothing and every record is counted.
    q.addBindValue(which);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

} // namespace vestrel::history
