/*
 * Runs a private PostgreSQL cluster by calling its command-line programs one after another. The
 * constructor only settles the folder, the programs and the user; start() then makes the cluster,
 * writes its access rules, starts it through restart(), leaves a watchdog behind and creates the
 * database that psql() and connection() use by default. The server programs and psql go through
 * run(), which changes user when needed and keeps a failure's text in error_. running_ tells the
 * destructor whether there is a server to stop.
 */
#include "pgserver.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QVersionNumber>

#include <unistd.h>

namespace vestrel::history::testing {

namespace {

// The newest installed server's programs ("/usr/lib/postgresql/<n>/bin" on Debian).
QString serverPrograms()
{
    QString best;
    QVersionNumber newest;
    for (const QString& v :
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
        // Compared as version numbers, so 16 beats 9, which would win as text. A folder without
        // initdb is passed over; if none has it, the result stays empty and start() reports that.
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QVersionNumber::fromString(v) > newest) {
            newest = QVersionNumber::fromString(v);
            best = bin;
        }
    }
    return best;
}

} // namespace

PgServer::PgServer()
    : dir_(QDir::tempPath() + QStringLiteral("/vpg-XXXXXX")) // short: a socket's path is limited
      ,
      bin_(serverPrograms()), asRoot_(geteuid() == 0)
{
}

PgServer::~PgServer()
{
    // This runs before dir_ is destroyed, so the server is down before its folder is removed.
    if (running_)
        run(bin_ + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                QStringLiteral("immediate"), QStringLiteral("stop")});
}

bool PgServer::run(const QString& program, const QStringList& args, QString* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The server refuses to run as root: as root, it runs as nobody.
    if (asRoot_)
        p.start(QStringLiteral("runuser"),
            QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program}
                + args);
    else
        p.start(program, args);
    // Also false when the program could not be started at all, so both cases end in the same
    // message.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        error_ = program + QStringLiteral(": did not finish");
        return false;
    }
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = out;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = program + QStringLiteral(": ") + out;
        return false;
    }
    return true;
}

bool PgServer::start()
{
    if (bin_.isEmpty()) {
        error_ = QStringLiteral("no PostgreSQL server installed (scripts/install-deps.sh installs it)");
        return false;
    }
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    // The folder becomes the server's (runuser itself runs as root).
    if (asRoot_
        && QProcess::execute(QStringLiteral("chown"), {QStringLiteral("nobody:"), dir_.path()}) != 0) {
        error_ = QStringLiteral("cannot hand %1 to nobody").arg(dir_.path());
        return false;
    }
    // The C locale makes text sort alike on every machine; --no-sync saves the flush to disk,
    // which a throwaway cluster does not need.
    if (!run(bin_ + QStringLiteral("/initdb"),
            {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-A"),
                QStringLiteral("trust"), QStringLiteral("-U"), QStringLiteral("postgres"),
                QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                QStringLiteral("--no-sync")}))
        return false;
    // Role carol signs in with a password; everyone else is trusted on the socket.
    QFile hba(dir_.filePath(QStringLiteral("data/pg_hba.conf")));
    // Truncating the file initdb made keeps its owner, so a server running as nobody can still
    // read it.
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = hba.fileName() + QStringLiteral(": cannot be written");
        return false;
    }
    // The first matching line decides: with the two swapped, carol would get in without a
    // password.
    hba.write("local all carol scram-sha-256\nlocal all all trust\n");
    hba.close();
    if (!restart())
        return false;
    // Should this process die without its destructors (a crash, a time-out's kill), a
    // watchdog stops the server and removes the folder once it has gone.
    const QString prefix = asRoot_ ? QStringLiteral("runuser -u nobody -- ") : QString();
    QProcess watchdog;
    watchdog.setProgram(QStringLiteral("sh"));
    // Its own output goes nowhere, so that nobody waits for the test's output to end.
    watchdog.setStandardOutputFile(QProcess::nullDevice());
    watchdog.setStandardErrorFile(QProcess::nullDevice());
    // kill -0 sends no signal, it only asks whether the process still exists. The semicolon before
    // rm removes the folder even when there was nothing to stop.
    watchdog.setArguments({QStringLiteral("-c"),
        QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                       "[ -d '%2/data' ] && %3'%4/pg_ctl' -D '%2/data' -m immediate stop >/dev/null 2>&1; "
                       "rm -rf '%2'")
            .arg(QCoreApplication::applicationPid())
            .arg(dir_.path(), prefix, bin_)});
    watchdog.startDetached();
    // Connects to the database "postgres", which initdb makes, because "vestrel" does not exist
    // yet.
    return psql(QStringLiteral("CREATE DATABASE vestrel"), QStringLiteral("postgres"), nullptr,
        QStringLiteral("postgres"));
}

bool PgServer::restart()
{
    // Only starts, so a running server has to be stopped first, as kill() does. -w waits until
    // connections are accepted. Commits survive kill() even with fsync off, since the operating
    // system still holds what was written.
    running_ = run(bin_ + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-l"),
            dir_.filePath(QStringLiteral("log")), QStringLiteral("-w"), QStringLiteral("-o"),
            QStringLiteral("-c listen_addresses= -k %1 -c fsync=off -c max_connections=40").arg(dir_.path()),
            QStringLiteral("start")});
    return running_;
}

void PgServer::kill()
{
    run(bin_ + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-m"),
            QStringLiteral("immediate"), QStringLiteral("stop")});
    running_ = false;
}

bool PgServer::psql(const QString& sql, const QString& role, QString* output, const QString& database)
{
    const QString file = dir_.filePath(QStringLiteral("script.sql"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Each call overwrites the same script file, so calls must not overlap.
    f.write(sql.toUtf8());
    f.close();
    // As root, the file belongs to root while psql runs as nobody and has to read it.
    f.setPermissions(f.permissions() | QFileDevice::ReadOther);
    // Without ON_ERROR_STOP, psql would go on after a failed statement and still exit with 0. -X,
    // -q, -A and -t leave just the bare values in the output.
    return run(QStringLiteral("psql"),
        {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
            QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), dir_.path(),
            QStringLiteral("-U"), role, QStringLiteral("-d"), database, QStringLiteral("-f"), file},
        output);
}

QString PgServer::connection(const QString& role, const QString& database) const
{
    // libpq takes a host that begins with a slash as the folder of a Unix socket.
    return QStringLiteral("host=%1 dbname=%2 user=%3").arg(dir_.path(), database, role);
}

} // namespace vestrel::history::testing
