#include "history/schema.h"

#include "history/rows.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace vestrel::history {

namespace {

// {blob}, {arrival}: the dialect's binary type and, on the server, the column that
// numbers records in the order they arrived (what a laptop fetches from).
const char* const migration1[] = {
    "CREATE TABLE schema_version (version INTEGER PRIMARY KEY, applied TEXT NOT NULL)",
    "CREATE TABLE records ("
    " uuid TEXT PRIMARY KEY,"
    " kind TEXT NOT NULL,"
    " serial TEXT NOT NULL,"
    " model TEXT NOT NULL,"
    " customer TEXT NOT NULL,"
    " happened TEXT NOT NULL,"
    " summary TEXT NOT NULL,"
    " body TEXT NOT NULL,"
    " values_hash TEXT NOT NULL,"
    " file_name TEXT NOT NULL,"
    " file {blob},"
    " corrects TEXT,"
    " technician TEXT NOT NULL,"
    " laptop TEXT NOT NULL,"
    " recorded TEXT NOT NULL,"
    " sequence BIGINT NOT NULL"
    "{arrival})",
    "CREATE INDEX records_stove ON records (serial, model, happened)",
    "CREATE INDEX records_customer ON records (customer)",
    "CREATE INDEX records_corrects ON records (corrects)",
    "CREATE INDEX records_laptop ON records (laptop, sequence)",
};

// Laptop only: which records each team server (by its identity) is known to hold, and
// how far its records have been fetched (a row per sync step; the highest counts).
const char* const laptopTables[] = {
    "CREATE TABLE shared (server TEXT NOT NULL, uuid TEXT NOT NULL, PRIMARY KEY (server, uuid))",
    "CREATE TABLE fetched (server TEXT NOT NULL, arrival BIGINT NOT NULL, synced TEXT NOT NULL)",
    "CREATE INDEX fetched_server ON fetched (server, arrival)",
};

// Each laptop's own identity, made once with its store: the records it makes carry it
// and its own count, so two laptops of one name (the host name by default) never share
// a count. Records made before it carry none.
const char* const migration2[] = {
    "ALTER TABLE records ADD COLUMN laptop_id TEXT NOT NULL DEFAULT ''",
    "CREATE INDEX records_laptop_id ON records (laptop_id, sequence)",
};
const char* const laptopTables2[] = {
    "CREATE TABLE laptop_identity (id TEXT NOT NULL)",
    "INSERT INTO laptop_identity (id) VALUES (lower(hex(randomblob(16))))",
};

QString forDialect(QString s, Dialect d)
{
    s.replace(QLatin1String("{blob}"), d == Dialect::Sqlite ? QLatin1String("BLOB") : QLatin1String("BYTEA"));
    s.replace(QLatin1String("{arrival}"),
        d == Dialect::Sqlite ? QLatin1String("") : QLatin1String(", arrival BIGSERIAL UNIQUE NOT NULL"));
    return s;
}

} // namespace

int knownSchemaVersion() { return 2; }

QStringList migrationStatements(int version, Dialect dialect)
{
    QStringList out;
    if (version == 1) {
        for (const char* s : migration1)
            out << forDialect(QString::fromLatin1(s), dialect);
        if (dialect == Dialect::Sqlite)
            for (const char* s : laptopTables)
                out << QString::fromLatin1(s);
    }
    if (version == 2) {
        for (const char* s : migration2)
            out << forDialect(QString::fromLatin1(s), dialect);
        if (dialect == Dialect::Sqlite)
            for (const char* s : laptopTables2)
                out << QString::fromLatin1(s);
    }
    return out;
}

int schemaVersion(QSqlDatabase& db, QString* error)
{
    const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
    QSqlQuery q(db);
    const QString exists =
        sqlite ? QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'")
               : QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'schema_version'");
    if (!q.exec(exists) || !q.next()) {
        if (error)
            *error = q.lastError().text();
        return -1;
    }
    if (q.value(0).toInt() == 0)
        return 0;
    if (!q.exec(QStringLiteral("SELECT max(version) FROM schema_version")) || !q.next()) {
        if (error)
            *error = q.lastError().text();
        return -1;
    }
    return q.value(0).toInt();
}

bool migrate(QSqlDatabase& db, bool* readOnly, QString* error)
{
    *readOnly = false;
    const int have = schemaVersion(db, error);
    if (have < 0)
        return false;
    if (have > knownSchemaVersion()) {
        *readOnly = true;
        return true;
    }
    for (int version = have + 1; version <= knownSchemaVersion(); ++version) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            *error = q.lastError().text();
            return false;
        }
        // Another process may have migrated meanwhile.
        if (schemaVersion(db) >= version) {
            q.exec(QStringLiteral("COMMIT"));
            continue;
        }
        bool ok = true;
        for (const QString& s : migrationStatements(version, Dialect::Sqlite)) {
            if (!q.exec(s)) {
                ok = false;
                break;
            }
        }
        if (ok) {
            ok = q.prepare(QStringLiteral("INSERT INTO schema_version (version, applied) VALUES (?, ?)"));
            q.addBindValue(version);
            q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
            ok = ok && q.exec();
        }
        if (!ok) {
            *error = q.lastError().text();
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return false;
        }
        if (!q.exec(QStringLiteral("COMMIT"))) {
            *error = q.lastError().text();
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    return true;
}

QString serverSetupScript(const QString& teamRole)
{
    QString s = QStringLiteral("-- The team's shared history of stoves. Run once as the database's owner:\n"
                               "--   psql -v ON_ERROR_STOP=1 -d vestrel -f server-schema.sql\n"
                               "-- then make each technician's login role a member of the team role:\n"
                               "--   CREATE ROLE anna LOGIN PASSWORD '...' IN ROLE %1;\n"
                               "-- A server made by an earlier script takes the migrations above the\n"
                               "-- version its schema_version table names, each in a transaction.\n"
                               "BEGIN;\n")
                    .arg(teamRole);
    for (int v = 1; v <= knownSchemaVersion(); ++v) {
        s += QStringLiteral("-- migration %1\n").arg(v);
        for (const QString& st : migrationStatements(v, Dialect::Postgres))
            s += st + QStringLiteral(";\n");
        s += QStringLiteral("INSERT INTO schema_version (version, applied) VALUES (%1, now()::text);\n")
                 .arg(v);
    }
    // The server's identity, made once: a laptop moved to another server, or to one
    // made again from scratch, sends it everything it lacks.
    s += QStringLiteral("CREATE TABLE server_identity (id TEXT PRIMARY KEY);\n"
                        "INSERT INTO server_identity (id) VALUES (gen_random_uuid()::text);\n");
    // The team may read, and add records with every column but the server's own
    // numbering of arrivals; nobody but the owner may change or delete anything.
    s += QStringLiteral(
        "DO $$ BEGIN CREATE ROLE %1 NOLOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$;\n"
        "REVOKE ALL ON records, schema_version, server_identity FROM PUBLIC;\n"
        "GRANT SELECT ON schema_version, server_identity TO %1;\n"
        "GRANT SELECT ON records TO %1;\n"
        "GRANT INSERT (%2) ON records TO %1;\n"
        "GRANT USAGE ON SEQUENCE records_arrival_seq TO %1;\n"
        "COMMIT;\n")
             .arg(teamRole, recordColumns());
    return s;
}

} // namespace vestrel::history
