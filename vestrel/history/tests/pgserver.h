// A PostgreSQL server of the tests' own: made with initdb in a temporary folder, run as
// an unprivileged user when the tests run as root, listening only on a Unix socket in
// that folder; stopped when the object goes (also when a test fails).
#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vestrel::history::testing {

class PgServer {
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Makes the cluster and starts it; false with error() set when that fails. Every
    // role is trusted on the socket but "carol", who has to give her password.
    bool start();
    // Kills it at once, as a crash would (open transactions are lost).
    void kill();
    bool restart();

    // Runs SQL with psql as the superuser, or as `role`; false when psql fails.
    // In the database "vestrel" unless another is named.
    bool psql(const QString& sql, const QString& role = QStringLiteral("postgres"), QString* output = nullptr,
        const QString& database = QStringLiteral("vestrel"));
    // A connection string for `role` to a database.
    QString connection(const QString& role, const QString& database = QStringLiteral("vestrel")) const;
    QString error() const { return error_; }
    QString socketFolder() const { return dir_.path(); }

private:
    bool run(const QString& program, const QStringList& args, QString* output = nullptr);

    QTemporaryDir dir_;
    QString bin_;
    bool asRoot_ = false;
    bool running_ = false;
    QString error_;
};

} // namespace vestrel::history::testing
