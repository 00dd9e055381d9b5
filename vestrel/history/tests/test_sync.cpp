// Sharing through a real PostgreSQL server, started once for the whole program: two
// laptops syncing both ways, a sync cut by killing the server mid-transaction and then
// completed, two processes syncing at once, the team role that cannot change or delete,
// and a server whose schema is newer (read, never written).
#include "history/schema.h"
#include "history/store.h"
#include "history/sync.h"
#include "historyfixtures.h"
#include "pgserver.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vestrel::history;
using namespace vestrel::history::testing;

namespace {

// Adds n records of a stove made on the store's laptop.
void addRecords(Store& store, int n, const QString& serial)
{
    QList<Record> rs;
    for (int i = 0; i < n; ++i) {
        // Kinds alternate, even i a visit and odd i a journal record, so a batch carries both. The
        // uuid, laptop and sequence are not set here.
        Record r;
        r.kind = QString::fromLatin1(i % 2 ? kind::journal : kind::visit);
        r.serial = serial;
        r.model = QStringLiteral("SOLIS");
        // The quotes, the backslash and the ü have to come through both databases unchanged;
        // bothWaysThroughTheServer compares this text on the two laptops.
        r.summary = QStringLiteral("record %1 'quoted' \\ ü").arg(i);
        // Records 0, 10, 20 and so on carry a file, the others none. The length 10 is given
        // because the bytes start with a NUL, which would otherwise end the array at once.
        r.file = i % 10 == 0 ? QByteArray("\0\x01\xff binary", 10) : QByteArray();
        rs << r;
    }
    Store::Counts c;
    // A failed check returns from this helper only: the test is marked as failed, but the calling
    // test function runs on.
    QVERIFY2(store.add(rs, &c), qPrintable(store.lastError()));
    QCOMPARE(c.added, n);
}

// Counts as the postgres role, whatever the team role may see. The condition goes into the SQL as
// it stands, so it must bring its own WHERE. A failed query gives -1, which cannot pass for an
// empty table.
int serverCount(PgServer& server, const QString& where = QString())
{
    QString out;
    if (!server.psql(QStringLiteral("SELECT count(*) FROM records %1").arg(where), QStringLiteral("postgres"),
            &out))
        return -1;
    return out.trimmed().toInt();
}

int localCount(Store& store)
{
    QSqlQuery q(store.database());
    return q.exec(QStringLiteral("SELECT count(*) FROM records")) && q.next() ? q.value(0).toInt() : -1;
}

// The child process's part of twoProcessesAtOnce: its own store, its records, a sync.
int childSync(const QStringList& args)
{
    // main has checked that there are six arguments: args[2] is the store's path, args[3] the
    // laptop's name, args[4] the connection string and args[5] the number of records. Each way to
    // fail has its own exit code, 2 to 5, which the parent compares with 0.
    OpenResult opened;
    auto store = Store::open(args[2], Author{QStringLiteral("child"), args[3]}, &opened);
    if (!store)
        return 2;
    QList<Record> rs;
    for (int i = 0; i < args[5].toInt(); ++i) {
        Record r;
        r.kind = QString::fromLatin1(kind::journal);
        // The laptop's name serves as the serial number too, so the parent can ask a timeline for
        // the records of one child.
        r.serial = args[3];
        r.model = QStringLiteral("UNDA");
        rs << r;
    }
    Store::Counts c;
    if (!store->add(rs, &c))
        return 3;
    SyncOptions o;
    // With 300 records this makes 12 batches, which gives the two processes many transactions in
    // which to meet.
    o.batch = 25;
    const SyncResult s = syncWithServer(*store, args[4], o);
    if (!s.error.isEmpty()) {
        qWarning("%s", qPrintable(s.error));
        return 4;
    }
    return s.sent == rs.size() ? 0 : 5;
}

} // namespace

// Tests of syncWithServer that share one server and one folder of stores. Qt Test runs the slots
// in the order declared, and the records of one test stay on the server for the next, so counts
// are compared with one taken at the start of the test. A test that needs a fresh laptop must use
// a name no other test has used.
class SyncTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void bothWaysThroughTheServer();
    void cutMidTransactionThenCompleted();
    void twoProcessesAtOnce();
    void teamRoleCannotChangeOrDelete();
    void newerServerIsReadNeverWritten();
    void passwordFromFileOrAsked();
    void anotherServerGetsEverything();

private:
    // The name is both the store's folder and its author's laptop, so two names are two separate
    // laptops. Gives null when the store cannot be opened; callers check that before using it.
    std::unique_ptr<Store> store(const QString& name)
    {
        OpenResult r;
        auto s = Store::open(dir.filePath(name + QStringLiteral("/h.sqlite")),
            Author{QStringLiteral("Anna"), name}, &r);
        return s;
    }

    PgServer server;
    QTemporaryDir dir;
};

void SyncTest::initTestCase()
{
    // When a check in initTestCase fails, Qt Test runs none of the tests, so they can rely on the
    // server and both roles.
    QVERIFY2(server.start(), qPrintable(server.error()));
    // As the administrator would: the setup script, then a login role per technician.
    QVERIFY2(server.psql(serverSetupScript()), qPrintable(server.error()));
    // IN ROLE needs vestrel_team to exist already, hence after the setup script. Roles belong to
    // the whole PostgreSQL server, not to one database, so anna can also log in to the database
    // made in anotherServerGetsEverything.
    QVERIFY2(server.psql(QStringLiteral("CREATE ROLE anna LOGIN IN ROLE vestrel_team;"
                                        "CREATE ROLE ben LOGIN IN ROLE vestrel_team;")),
        qPrintable(server.error()));
}

void SyncTest::bothWaysThroughTheServer()
{
    auto a = store(QStringLiteral("laptop-a"));
    auto b = store(QStringLiteral("laptop-b"));
    QVERIFY(a && b);
    // Both laptops record the same stove, so its timeline must end up with 3 + 2 = 5 records on
    // each.
    addRecords(*a, 3, QStringLiteral("S-1"));
    addRecords(*b, 2, QStringLiteral("S-1"));
    QCOMPARE(a->unshared(), 3);
    const QString anna = server.connection(QStringLiteral("anna")),
                  ben = server.connection(QStringLiteral("ben"));

    SyncResult r = syncWithServer(*a, anna);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.sent, 3);
    r = syncWithServer(*b, ben);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.sent, 2);
    // Only records new to the laptop count as fetched: the server now holds 5, but 2 of them are
    // b's own. In the same way a's second sync below fetches 2, not 5.
    QCOMPARE(r.fetched, 3);
    r = syncWithServer(*a, anna);
    QCOMPARE(r.sent, 0);
    QCOMPARE(r.fetched, 2);
    QCOMPARE(a->unshared(), 0);
    QCOMPARE(b->unshared(), 0);
    QVERIFY(a->lastSync().isValid());

    // Both laptops hold the same records, each as its laptop made it.
    const QList<Record> ta = a->timeline(QStringLiteral("S-1"), QStringLiteral("SOLIS"));
    QCOMPARE(ta.size(), 5);
    for (const Record& t : ta) {
        // Records are matched by uuid. Laptop, sequence and time must still be those of the laptop
        // that made the record, not replaced by those of the one that fetched it.
        const std::optional<Record> other = b->record(t.uuid);
        QVERIFY(other);
        const Record mine = *a->record(t.uuid);
        QCOMPARE(other->laptop, mine.laptop);
        QCOMPARE(other->sequence, mine.sequence);
        QCOMPARE(other->recorded, mine.recorded);
        QCOMPARE(other->summary, mine.summary);
        QCOMPARE(other->file, mine.file);
    }
    r = syncWithServer(*b, ben);
    QCOMPARE(r.sent + r.fetched, 0);
}

void SyncTest::cutMidTransactionThenCompleted()
{
    auto c = store(QStringLiteral("laptop-c"));
    QVERIFY(c);
    addRecords(*c, 250, QStringLiteral("S-2"));
    const QString anna = server.connection(QStringLiteral("anna"));
    // Earlier tests have left records on the server, so the checks below count from here.
    const int before = serverCount(server);

    // Sending: the server dies while the second batch's transaction is open.
    SyncOptions o;
    o.batch = 100;
    // Batches are numbered from 0, so batch 1 is the second. Returning true lets the sync go on to
    // a commit that the killed server can no longer answer.
    o.beforeCommit = [&](bool sending, int batch) {
        if (sending && batch == 1)
            server.kill();
        return true;
    };
    SyncResult r = syncWithServer(*c, anna, o);
    QVERIFY(!r.error.isEmpty());
    // The 250 records go as 100, 100 and 50. Only the first batch was committed, so 100 count as
    // sent and 150 stay unshared; the open transaction leaves nothing on the server.
    QCOMPARE(r.sent, 100);
    QVERIFY2(server.restart(), qPrintable(server.error()));
    QCOMPARE(serverCount(server), before + 100);
    QCOMPARE(c->unshared(), 150);

    // Fetching: a fresh laptop loses the server after its first batch.
    auto d = store(QStringLiteral("laptop-d"));
    QVERIFY(d);
    // Without clearing the hook, the next sync would kill the server again at its second batch.
    // The batch size stays 100.
    o.beforeCommit = {};
    r = syncWithServer(*c, anna, o);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.sent, 150);
    const int all = serverCount(server);
    QCOMPARE(all, before + 250);
    o.beforeCommit = [&](bool sending, int batch) {
        if (!sending && batch == 1)
            server.kill();
        return true;
    };
    r = syncWithServer(*d, anna, o);
    QVERIFY(!r.error.isEmpty());
    // The first batch must have been kept and something must still be missing. Whether the batch
    // in hand at the kill was kept is left open.
    QVERIFY(r.fetched >= 100 && r.fetched < all);
    QVERIFY2(server.restart(), qPrintable(server.error()));
    o.beforeCommit = {};
    // Laptop d made no records itself, so its count is what the cut sync kept. Adding what the
    // next sync fetches must give exactly the total: nothing skipped and nothing fetched twice.
    const int got = localCount(*d);
    r = syncWithServer(*d, anna, o);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(got + r.fetched, all);
    QCOMPARE(localCount(*d), all);
    // Nothing twice on the server.
    QString distinct;
    QVERIFY(server.psql(QStringLiteral("SELECT count(DISTINCT uuid) FROM records"),
        QStringLiteral("postgres"), &distinct));
    QCOMPARE(distinct.trimmed().toInt(), all);
}

void SyncTest::twoProcessesAtOnce()
{
    const int before = serverCount(server);
    QList<QProcess*> children;
    // Each child is this same program, sent to childSync by the flag. Both are started before
    // either is waited for; waiting inside this loop would make them sync one after the other.
    for (const char* laptop : {"proc-1", "proc-2"}) {
        auto* p = new QProcess(this);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--sync-child"),
                dir.filePath(QString::fromLatin1(laptop) + QStringLiteral("/h.sqlite")),
                QString::fromLatin1(laptop), server.connection(QStringLiteral("ben")),
                QStringLiteral("300")});
        children << p;
    }
    for (QProcess* p : children) {
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitCode(), 0);
    }
    // Two children with 300 records each.
    QCOMPARE(serverCount(server), before + 600);
    // A third laptop gets every record of both, in each one's order.
    auto e = store(QStringLiteral("laptop-e"));
    QVERIFY(e);
    const SyncResult r = syncWithServer(*e, server.connection(QStringLiteral("anna")));
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(localCount(*e), before + 600);
    for (const char* laptop : {"proc-1", "proc-2"}) {
        const QList<Record> t = e->timeline(QString::fromLatin1(laptop), QStringLiteral("UNDA"));
        QCOMPARE(t.size(), 300);
    }
}

void SyncTest::teamRoleCannotChangeOrDelete()
{
    for (const char* sql :
        {"UPDATE records SET summary = 'changed'", "DELETE FROM records", "TRUNCATE records",
            "UPDATE schema_version SET version = 0", "ALTER TABLE records DROP COLUMN summary",
            // The server's numbering of arrivals is its own.
            "INSERT INTO records (uuid, kind, serial, model, customer, happened, summary, body, values_hash, "
            "file_name, technician, laptop, recorded, sequence, arrival) VALUES ('u', 'visit', '', '', '', '', '', "
            "'{}', '', '', '', '', '', 1, 1)"}) {
        QString out;
        // The statement has to fail, and the next check wants PostgreSQL's refusal in the output,
        // so a misspelt column or a lost connection does not pass for a missing right.
        QVERIFY2(!server.psql(QString::fromLatin1(sql), QStringLiteral("anna"), &out), sql);
        QVERIFY2(out.contains(QLatin1String("permission denied"))
                     || out.contains(QLatin1String("must be owner")),
            qPrintable(out));
    }
    QVERIFY(serverCount(server) > 0);
    // The role can still log in and read, so the refusals above concern writing only.
    QVERIFY(server.psql(QStringLiteral("SELECT count(*) FROM records"), QStringLiteral("anna")));
}

void SyncTest::newerServerIsReadNeverWritten()
{
    auto f = store(QStringLiteral("laptop-f"));
    QVERIFY(f);
    addRecords(*f, 5, QStringLiteral("S-3"));
    const int before = serverCount(server);
    // One row with a version above the known one is enough to make the server count as newer.
    QVERIFY(server.psql(
        QStringLiteral("INSERT INTO schema_version VALUES (%1, 'later')").arg(knownSchemaVersion() + 1)));
    const SyncResult r = syncWithServer(*f, server.connection(QStringLiteral("anna")));
    // The row is removed before the result is checked, because a failed check leaves the function
    // at once and the later tests would then find a newer server.
    QVERIFY(server.psql(
        QStringLiteral("DELETE FROM schema_version WHERE version > %1").arg(knownSchemaVersion())));
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QVERIFY(r.serverNewer);
    QCOMPARE(r.sent, 0);
    // Laptop f is new, so it fetches all the server held, while its own 5 records stay unshared
    // for a later sync.
    QCOMPARE(r.fetched, before);
    QCOMPARE(serverCount(server), before);
    QCOMPARE(f->unshared(), 5);
}

void SyncTest::passwordFromFileOrAsked()
{
    // The doubled quote is SQL's way to write one quote, so this also tries a password with a
    // quote in it on its way into the connection.
    QVERIFY(server.psql(QStringLiteral("CREATE ROLE carol LOGIN PASSWORD 's3cr''et' IN ROLE vestrel_team")));
    auto g = store(QStringLiteral("laptop-g"));
    QVERIFY(g);
    addRecords(*g, 2, QStringLiteral("S-4"));
    const QString carol = server.connection(QStringLiteral("carol"));
    SyncOptions asked;
    SyncResult r = syncWithServer(*g, carol, asked);
    // A missing password and a wrong one are both reported through needsPassword, and neither
    // attempt marks the records as shared.
    QVERIFY(r.needsPassword);
    asked.password = QStringLiteral("wrong");
    r = syncWithServer(*g, carol, asked);
    QVERIFY(r.needsPassword);
    QCOMPARE(g->unshared(), 2);
    asked.password = QStringLiteral("s3cr'et");
    r = syncWithServer(*g, carol, asked);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.sent, 2);

    // libpq's password file, named in the connection string: nothing asked.
    const QString passfile = dir.filePath(QStringLiteral("pgpass"));
    // The fields are host, port, database, user and password; the stars match any host and port.
    writeFile(passfile, "*:*:vestrel:carol:s3cr'et\n");
    // On Unix, libpq ignores a password file that the group or others can read.
    QFile::setPermissions(passfile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    addRecords(*g, 1, QStringLiteral("S-4"));
    r = syncWithServer(*g, carol + QStringLiteral(" passfile=") + passfile);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.sent, 1);
}

// A laptop moved to another server, or to one made again from scratch at the same
// address, sends it all it lacks, whatever it sent before.
void SyncTest::anotherServerGetsEverything()
{
    // The last argument names the database to connect to. CREATE and DROP DATABASE run from
    // postgres, since a database cannot be dropped from a connection to itself.
    QVERIFY(server.psql(QStringLiteral("CREATE DATABASE other"), QStringLiteral("postgres"), nullptr,
        QStringLiteral("postgres")));
    QVERIFY(server.psql(serverSetupScript(), QStringLiteral("postgres"), nullptr, QStringLiteral("other")));
    auto h = store(QStringLiteral("laptop-h"));
    QVERIFY(h);
    addRecords(*h, 4, QStringLiteral("S-5"));
    SyncResult r = syncWithServer(*h, server.connection(QStringLiteral("anna")));
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(h->unshared(), 0);
    // Counts the records fetched from other laptops as well as the 4 made here: the new server
    // must get them all, though unshared() was 0 just before.
    const int all = localCount(*h);
    r = syncWithServer(*h, server.connection(QStringLiteral("anna"), QStringLiteral("other")));
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.sent, all);
    QCOMPARE(r.fetched, 0);
    QCOMPARE(h->unshared(), 0);

    // The same server made again from scratch, at the same place under the same name.
    QVERIFY(server.psql(QStringLiteral("DROP DATABASE other"), QStringLiteral("postgres"), nullptr,
        QStringLiteral("postgres")));
    QVERIFY(server.psql(QStringLiteral("CREATE DATABASE other"), QStringLiteral("postgres"), nullptr,
        QStringLiteral("postgres")));
    QVERIFY(server.psql(serverSetupScript(), QStringLiteral("postgres"), nullptr, QStringLiteral("other")));
    // The connection string is the same as before the drop, so it cannot be what tells the laptop
    // that this database lacks its records.
    r = syncWithServer(*h, server.connection(QStringLiteral("anna"), QStringLiteral("other")));
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.sent, all);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Has to come before qExec, which would take the child's arguments for its own. Six are the
    // program's path, the flag and the four values childSync reads.
    if (args.size() == 6 && args[1] == QLatin1String("--sync-child"))
        return childSync(args);
    SyncTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_sync.moc"
