// vestrel-cli's history commands, the real program, no board: the import of a folder the
// program left (twice: the second adds nothing), the timelines of stoves whose serial
// numbers hold quotes, slashes, SQL and Unicode, a serial number known with two models,
// a store of a newer program only read, and the sync: not configured, the server out of
// reach (nothing lost), a password wanted, then through a PostgreSQL server of the
// test's own to a second laptop.
#include "base/settingskeys.h"
#include "common/testsupport/ser2net.h"
#include "common/testsupport/simboard.h"
#include "history/schema.h"
#include "history/store.h"
#include "history/tests/pgserver.h"
#include "parameters/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <unistd.h>

using vestrel::testing::TempHome;
using namespace vestrel;

namespace {

const QString quoted = QString::fromUtf8("SN 42/\"Ä\"-ü\\1");
const QString sqlLike = QStringLiteral("x'); DROP TABLE records; --");

struct Run {
    int status = -1;
    QByteArray out, err;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

QByteArray report(const QString& serial, const char* model, const char* started, const QString& backup,
    const char* writeTime)
{
    QJsonObject board{{"model", model}};
    if (!backup.isEmpty())
        board.insert("backup", backup);
    QJsonArray writes;
    if (writeTime)
        writes.append(QJsonObject{{"time", writeTime}, {"key", "PG1"}, {"after", "3"}});
    const QJsonObject o{{"format", "vestrel-service-report"}, {"version", 1},
        {"visit", QJsonObject{{"started", started}, {"customer", "Rossi"}, {"serial", serial},
                      {"technician", "Marco"}, {"reason", "yearly"}}},
        {"board", board}, {"parameters", QJsonObject{{"writes", writes}}}};
    return QJsonDocument(o).toJson();
}

QByteArray journalLine(const char* time)
{
    JournalEntry e;
    e.time = QDateTime::fromString(QString::fromLatin1(time), Qt::ISODate);
    e.model = QStringLiteral("SOLIS");
    e.action = QString::fromLatin1(journal::set);
    e.key = QStringLiteral("PG1");
    e.name = QStringLiteral("Power");
    e.before = QStringLiteral("2");
    e.written = QStringLiteral("3");
    e.result = QString::fromLatin1(journal::written);
    return formatJournalLine(e);
}

// The program's folder after visits of three stoves (two share a serial number and
// differ in model), with junk among the files: 4 visits, 1 backup, 2 journal lines.
void fillFolder(const QString& root)
{
    writeFile(root + "/reports/a.json", report(quoted, "SOLIS", "2026-12-14T17:00:00",
                                            "par/backup/SOLIS-20261214-170500.prm", "2026-12-14T17:10:00"));
    writeFile(root + "/reports/b.json", report(quoted, "UNDA", "2026-12-15T09:00:00", {}, nullptr));
    writeFile(root + "/reports/c.json", report(sqlLike, "SOLIS", "2026-12-16T09:00:00", {}, nullptr));
    writeFile(root + "/reports/d.json", report(sqlLike, "SOLIS", "2026-12-17T09:00:00", {}, nullptr));
    writeFile(root + "/reports/notes.json", "{\"not\": \"a report\"}");
    writeFile(root + "/par/backup/SOLIS-20261214-170500.prm", "MODEL=SOLIS\nHUBA=0\nPG1=2\nPG2=5.0\n");
    writeFile(root + "/par/backup/empty.prm", "nothing to see\n");
    writeFile(root + "/log/changes.csv", journalHeader() + journalLine("2026-12-14T17:10:00")
                                             + journalLine("2026-12-20T08:00:00")
                                             + "a line that is no entry\n");
}

QJsonObject object(const QByteArray& out) { return QJsonDocument::fromJson(out).object(); }

} // namespace

class CliHistory : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> home;

    // The program in the test's home, which holds "lang": the program's folder is the
    // home.
    Run cli(const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(home->path());
        p.start(testing::binDir() + QStringLiteral("/vestrel-cli"), args);
        if (!p.waitForStarted())
            return {};
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
    }

    // The kinds of a stove's timeline, newest first, from --json.
    QStringList kinds(const QStringList& args)
    {
        const Run r = cli(QStringList{"--json", "history"} + args);
        if (r.status != 0)
            qWarning("%s", r.err.constData());
        QStringList out;
        for (const QJsonValue& v : object(r.out).value("records").toArray())
            out << v.toObject().value("kind").toString();
        return out;
    }

private slots:
    void initTestCase() { settings::setApplicationIdentity(); }

    void init()
    {
        home = std::make_unique<TempHome>();
        QVERIFY(QDir(home->path()).mkpath(QStringLiteral("lang")));
    }

    void cleanup() { home.reset(); }

    void importTwiceThenTimelines()
    {
        fillFolder(home->path());
        Run r = cli({"history", "import"}); // the program's folder
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray("7 added, 0 already there, 3 skipped\n"));
        QVERIFY(r.err.contains("skipped reports/notes.json"));
        QVERIFY(r.err.contains("skipped par/backup/empty.prm"));

        r = cli({"history", "import", home->path(), "--json"});
        QCOMPARE(r.status, 0);
        const QJsonObject again = object(r.out);
        QCOMPARE(again.value("added").toInt(), 0);
        QCOMPARE(again.value("alreadyThere").toInt(), 7);
        QCOMPARE(again.value("skipped").toInt(), 3);

        // Newest first: the visit's journal line, the backup it names, the visit.
        QCOMPARE(kinds({"--model", "Solis", quoted}), (QStringList{"journal", "backup", "visit"}));
        QCOMPARE(kinds({"--model", "UNDA", "--", quoted}), QStringList{"visit"});
        QCOMPARE(kinds({"--", sqlLike}), (QStringList{"visit", "visit"}));
        r = cli({"history", sqlLike, "--json"});
        const QJsonObject stove = object(r.out);
        QCOMPARE(stove.value("serial").toString(), sqlLike);
        QCOMPARE(stove.value("model").toString(), QStringLiteral("SOLIS"));
        QCOMPARE(stove.value("customer").toString(), QStringLiteral("Rossi"));
        const QJsonObject newest = stove.value("records").toArray().first().toObject();
        QCOMPARE(newest.value("technician").toString(), QStringLiteral("Marco"));
        QCOMPARE(newest.value("summary").toString(), QStringLiteral("yearly"));
        QVERIFY(!newest.value("laptop").toString().isEmpty());
        QCOMPARE(newest.value("happened").toString().left(10), QStringLiteral("2026-12-17"));

        // The text form: a heading, then one record a line, tab-separated.
        r = cli({"history", quoted, "--model", "SOLIS"});
        QCOMPARE(r.status, 0);
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].startsWith(quoted.toUtf8()));
        QCOMPARE(lines[3].split('\t').value(1), QByteArray("visit"));
        QCOMPARE(lines[3].split('\t').value(3), QByteArray("Marco"));

        // Two models: which one is asked for; none known: the "no such" status.
        const struct {
            QStringList args;
            int status;
            const char* says;
        } refusals[] = {
            {{"history", quoted}, 2, "several models (SOLIS, UNDA): give --model"},
            {{"history", "SN 41"}, 3, "no stove with serial number 'SN 41'"},
            {{"history", quoted, "--model", "VENTO-DUCT"}, 3, "known with SOLIS, UNDA"},
        };
        for (const auto& c : refusals) {
            r = cli(c.args);
            QCOMPARE(r.status, c.status);
            QVERIFY2(r.err.contains(c.says), r.err.constData());
            QVERIFY(r.out.isEmpty());
        }

        // A store a newer program made is read, never written.
        {
            history::OpenResult opened;
            auto store = history::Store::open(home->path() + "/" + history::storePath(), {}, &opened);
            QVERIFY(store);
            QSqlQuery q(store->database());
            QVERIFY(q.exec("INSERT INTO schema_version (version, applied) VALUES (999, 'later')"));
        }
        r = cli({"history", "import"});
        QCOMPARE(r.status, 5);
        QVERIFY2(r.err.contains("made by a newer program"), r.err.constData());
        QCOMPARE(kinds({"--", sqlLike}).size(), 2);
    }

    void syncWithTheTeamServer()
    {
        fillFolder(home->path());
        QCOMPARE(cli({"history", "import", "--quiet"}).status, 0);
        Run r = cli({"history", "sync"});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains("no team server configured"), r.err.constData());

        settings::write(settings::historyServer,
            QStringLiteral("host=127.0.0.1 port=%1 dbname=vestrel user=anna").arg(testing::freeTcpPort()));
        r = cli({"history", "sync"});
        QCOMPARE(r.status, 4);
        QVERIFY2(r.err.contains("the team server cannot be reached (nothing is lost"), r.err.constData());
        QCOMPARE(kinds({quoted, "--model", "SOLIS"}).size(), 3);

        history::testing::PgServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        QVERIFY2(server.psql(history::serverSetupScript()), qPrintable(server.error()));
        QVERIFY2(server.psql("CREATE ROLE anna LOGIN IN ROLE vestrel_team; "
                             "CREATE ROLE ben LOGIN IN ROLE vestrel_team;"),
            qPrintable(server.error()));
        // A server that wants a password the password file does not give: refused.
        QVERIFY(server.psql("CREATE ROLE carol LOGIN PASSWORD 'pw' IN ROLE vestrel_team"));
        settings::write(settings::historyServer, server.connection("carol") + " passfile=/nonexistent");
        r = cli({"history", "sync"});
        QCOMPARE(r.status, 5);
        QVERIFY2(r.err.contains("wants a password"), r.err.constData());
        // Asked of a person at a terminal (script(1) gives the program one): a wrong one
        // is refused as well, the right one lets the sync through.
        for (const auto& [typed, status] : {std::pair{"wrong", 5}, std::pair{"pw", 0}}) {
            QProcess p;
            p.setWorkingDirectory(home->path());
            p.start("script", {"-qec", testing::binDir() + "/vestrel-cli history sync", "/dev/null"});
            QVERIFY(p.waitForStarted());
            QByteArray seen;
            QTRY_VERIFY2((seen += p.readAll()).contains("Password for the team server: "), seen.constData());
            p.write(QByteArray(typed) + "\n");
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), status);
        }

        settings::write(settings::historyServer, server.connection("anna"));
        r = cli({"history", "sync", "--json"});
        QCOMPARE(r.status, 0);
        QCOMPARE(object(r.out).value("sent").toInt(), 0); // carol sent them
        QCOMPARE(object(r.out).value("fetched").toInt(), 0);

        // Another laptop: everything fetched, the timeline the same.
        home.reset();
        home = std::make_unique<TempHome>();
        QVERIFY(QDir(home->path()).mkpath(QStringLiteral("lang")));
        settings::write(settings::historyServer, server.connection("ben"));
        r = cli({"history", "sync"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray("0 sent, 7 fetched\n"));
        QCOMPARE(kinds({quoted, "--model", "SOLIS"}), (QStringList{"journal", "backup", "visit"}));
    }
};

QTEST_GUILESS_MAIN(CliHistory)
#include "e2e_cli_history.moc"
