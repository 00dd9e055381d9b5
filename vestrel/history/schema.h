// The store's tables, one schema for the laptop's SQLite file and the team's PostgreSQL
// server: numbered migrations that only add, each run in one transaction and noted in
// the schema_version table.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace vestrel::history {

enum class Dialect { Sqlite, Postgres };

// The newest schema this program knows.
int knownSchemaVersion();

// The statements of migration `version` (1..knownSchemaVersion()) in a dialect.
QStringList migrationStatements(int version, Dialect dialect);

// The highest version noted in the database, 0 for one without the table; -1 when the
// database cannot be read (error says why).
int schemaVersion(QSqlDatabase& db, QString* error = nullptr);

// Brings a laptop's store up to knownSchemaVersion(), one migration per transaction.
// A store whose version is newer is left as it is (readOnly set). False when a
// migration fails (it is rolled back; error says why).
bool migrate(QSqlDatabase& db, bool* readOnly, QString* error);

// The script a team's administrator runs once on the server (psql -f): the schema, and
// a role `teamRole` (NOLOGIN; the technicians' login roles are made members of it) that
// may read and add records but never change or delete one.
QString serverSetupScript(const QString& teamRole = QStringLiteral("vestrel_team"));

} // namespace vestrel::history
