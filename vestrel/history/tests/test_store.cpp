// The laptop's store: every record kind kept as made, the timeline's order, search by
// serial number, parameter differences, migrations, the refusal of a network folder and
// a damaged file set aside.
#include "history/differences.h"
#include "history/schema.h"
#include "history/store.h"
#include "history/sync.h"
#include "historyfixtures.h"
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace vestrel;
using namespace vestrel::history;
using namespace vestrel::history::testing;

namespace {

// Fills in only what the tests vary. The uuid and sequence are left for Store::add, which writes
// them back into the record it is given, so tests can read them from their own copy afterwards. An
// empty serial makes a record that belongs to no stove yet.
Record make(const char* kind, const QString& serial, const QString& model, const QDateTime& happened,
    const QString& summary = QString())
{
    Record r;
    r.kind = QString::fromLatin1(kind);
    r.serial = serial;
    r.model = model;
    r.happened = happened;
    r.summary = summary;
    return r;
}

// Text without an offset is read as local time; comparing two QDateTime values compares the
// instants, so a store that returns UTC still matches.
QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

// The factory values of a model as its parameter file shows them, with row `changed`
// (when >= 0) set to `value`.
QByteArray factoryFile(int modelType, int changed = -1, double value = 0)
{
    QList<double> shown;
    for (int p = 0; p < parameterCount(modelType); ++p) {
        const ParameterDefinition& d = *parameterAt(modelType, p);
        // `value` is in displayed units, not the board's raw ones, and goes into the file as
        // given. The default of -1 matches no row, which leaves the pure factory file.
        shown << (p == changed ? value : displayFromBoard(d, d.variants[0], d.variants[0].rawDefault));
    }
    return formatParameterFile(modelType, QStringLiteral("1.0"), 0, shown);
}

} // namespace

// The slots share one temporary folder but keep their stores in separate subfolders. Rows of a
// data-driven slot may reuse a store, so its contents carry over from row to row.
// twoProcessesShareOneStore also starts this same program again, and main() sends those copies to
// addChild() instead of the tests.
class StoreTest : public QObject {
    Q_OBJECT

private slots:
    void everyKindKeptAsMade_data();
    void everyKindKeptAsMade();
    void timelineNewestFirst();
    void addedTwiceKeptOnce();
    void assignedLater();
    void findSerialByPrefix_data();
    void findSerialByPrefix();
    void parameterDifferences();
    void migrationsAndNewerSchema();
    void laptopsOfOneNameCountApart();
    void networkFolderRefused_data();
    void networkFolderRefused();
    void damagedFileSetAside();
    void twoProcessesShareOneStore();
    void connectionStrings_data();
    void connectionStrings();
    void serverScriptShipped();

private:
    QTemporaryDir dir;
    // Lives in the test object because the rows all add to one store file: the first row expects
    // sequence 1, the fifth expects 5. It must go up once for each record added there.
    int made = 0; // records of everyKindKeptAsMade so far
};

void StoreTest::everyKindKeptAsMade_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QByteArray>("file");
    // The length is given because the bytes include a zero: eight characters, a newline, the zero
    // and an x make 11. Without it the array would end at the zero.
    QTest::newRow("visit") << "visit"
                           << "SN-1001"
                           << "Rossi & Figli" << QByteArray("%PDF-1.4\n\0x", 11);
    // Quotes and SQL text in a serial number have to come back as plain text, with the table still
    // there for the rows that follow.
    QTest::newRow("backup") << "backup"
                            << "O'Brien\"; DROP TABLE records; --"
                            << "Café «Ünïcode» 日本" << QByteArray("MODEL=SOLIS\nPG1=2\n");
    // A serial that looks like a path, for the check at the end that no folder is made from it;
    // this row also has no file.
    QTest::newRow("journal") << "journal"
                             << "../../etc/passwd"
                             << "a\\b/c%_" << QByteArray();
    // Ten thousand characters, so any cutting to a column width would show in the comparison.
    QTest::newRow("firmware") << "firmware" << QString(10000, QChar(u'Z')) << QString(10000, QChar(u'ß'))
                              << QByteArray("S0030000FC\n");
    QTest::newRow("recording") << "recording"
                               << ""
                               << "" << QByteArray();
}

void StoreTest::everyKindKeptAsMade()
{
    QFETCH(QString, kind);
    QFETCH(QString, serial);
    QFETCH(QString, customer);
    QFETCH(QByteArray, file);
    auto store = openStore(dir.filePath(QStringLiteral("kinds/h.sqlite")));
    QVERIFY(store);
    // Counted beforehand so the check below is about the increase and does not rely on the serial
    // being new to the shared store.
    const int before = store->recordCount(serial, QStringLiteral("SOLIS"));
    Record r = make(kind.toLatin1().constData(), serial, QStringLiteral("SOLIS"), at("2026-12-01T10:00:00"),
        QStringLiteral("one line"));
    r.customer = customer;
    r.body = QJsonObject{{"key", "PG12"}, {"values", QJsonArray{1, "two"}}};
    r.file = file;
    r.fileName = QStringLiteral("f.bin");
    r.valuesHash = QStringLiteral("abc");
    QCOMPARE(store->add(r), Store::Added::New);
    QVERIFY(!r.uuid.isNull());

    // Everything is compared with a fresh read by uuid, since `r` itself would only show what was
    // put in.
    const std::optional<Record> back = store->record(r.uuid);
    QVERIFY(back);
    QCOMPARE(back->kind, kind);
    QCOMPARE(back->serial, serial);
    QCOMPARE(back->customer, customer);
    QCOMPARE(back->happened, r.happened);
    QCOMPARE(back->body, r.body);
    QCOMPARE(back->file, file);
    QCOMPARE(back->valuesHash, QStringLiteral("abc"));
    QCOMPARE(back->technician, QStringLiteral("Anna"));
    QCOMPARE(back->laptop, QStringLiteral("laptop-1"));
    // The store stamps this time itself, so only closeness can be checked: within ten minutes
    // either way.
    QVERIFY(qAbs(back->recorded.secsTo(QDateTime::currentDateTimeUtc())) < 600);
    // The laptop's own count goes on from its last record.
    QCOMPARE(back->sequence, qint64(++made));
    QCOMPARE(store->recordCount(serial, QStringLiteral("SOLIS")), before + 1);
    // Lists leave the bytes out but tell their size.
    const Record listed = store->timeline(serial, QStringLiteral("SOLIS"), 1).value(0);
    // value(0) above gives an empty Record for an empty list, so a missing record fails here
    // instead of reading past the end.
    QCOMPARE(listed.uuid, r.uuid);
    QVERIFY(listed.file.isEmpty());
    // For the visit row this is 11 although `file` is empty; a caller can tell that there is a
    // file without loading it.
    QCOMPARE(listed.fileBytes, qint64(file.size()));
    // Nothing is made in the folder from a serial number.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("kinds"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
        0);
}

void StoreTest::timelineNewestFirst()
{
    auto store = openStore(dir.filePath(QStringLiteral("order/h.sqlite")));
    QVERIFY(store);
    const QString s = QStringLiteral("T-1");
    // The order in this list matters: sequences are given in it, and they decide between "b" and
    // "c", which happened in the same second.
    QList<Record> rs{make("visit", s, "UNDA", at("2025-01-10T09:00:00"), "a"),
        make("journal", s, "UNDA", at("2026-01-10T09:00:00"), "b"),
        make("journal", s, "UNDA", at("2026-01-10T09:00:00"),
            "c"), // the same second: made later, shown first
        make("backup", s, "UNDA", at("2024-05-01T00:00:00"), "d"),
        make("visit", s, "SOLIS", at("2027-01-01T00:00:00"), "another model"),
        make("visit", "T-10", "UNDA", at("2027-01-01T00:00:00"), "another stove")};
    Store::Counts counts;
    // Adding the whole list also fills in the sequences of `rs`, which the last check reads.
    QVERIFY2(store->add(rs, &counts), qPrintable(store->lastError()));
    QCOMPARE(counts.added, 6);
    QStringList order;
    for (const Record& r : store->timeline(s, QStringLiteral("UNDA")))
        order << r.summary;
    // By date this is 2026, 2026, 2025, 2024. The two 2027 records would come first if the model
    // were ignored or if "T-1" also matched "T-10".
    QCOMPARE(order, (QStringList{"c", "b", "a", "d"}));
    // Limit 2 after skipping 1: "c" is passed over, so the page is "b", "a".
    QCOMPARE(store->timeline(s, QStringLiteral("UNDA"), 2, 1).first().summary, QStringLiteral("b"));
    // Each model is named once, although UNDA has four records on this stove.
    QCOMPARE(store->modelsOf(s), (QStringList{"SOLIS", "UNDA"}));
    // A laptop's count orders its records whatever its clock says.
    QCOMPARE(rs[2].sequence, rs[1].sequence + 1);
}

void StoreTest::addedTwiceKeptOnce()
{
    auto store = openStore(dir.filePath(QStringLiteral("twice/h.sqlite")));
    QVERIFY(store);
    Record r = make("visit", "X", "SOLIS", at("2026-01-01T00:00:00"), "first");
    QCOMPARE(store->add(r), Store::Added::New);
    // Copied after the add, so it carries the uuid the store gave; that uuid alone makes it a
    // duplicate, whatever the other fields say.
    Record again = r;
    again.summary = QStringLiteral("changed");
    QCOMPARE(store->add(again), Store::Added::AlreadyThere);
    // The second add neither failed nor overwrote anything: the first text stands.
    QCOMPARE(store->record(r.uuid)->summary, QStringLiteral("first"));
    QCOMPARE(store->recordCount("X", "SOLIS"), 1);
    // A correction is a record of its own naming the one it corrects.
    Record correction = make("visit", "X", "SOLIS", r.happened, "corrected");
    correction.corrects = r.uuid;
    QCOMPARE(store->add(correction), Store::Added::New);
    QCOMPARE(store->record(correction.uuid)->corrects, r.uuid);
    QCOMPARE(store->recordCount("X", "SOLIS"), 2);
}

// What was done while no stove was named is put on one later, and moved when that was
// the wrong one; nothing is changed, every step is a record.
void StoreTest::assignedLater()
{
    auto store = openStore(dir.filePath(QStringLiteral("assign/h.sqlite")));
    QVERIFY(store);
    Record own = make("visit", "A-1", "SOLIS", at("2026-01-01T10:00:00"), "own");
    // The empty serial leaves it unassigned. It happened five minutes after "own", so it is listed
    // first wherever both are on one stove.
    Record loose = make("journal", "", "SOLIS", at("2026-01-01T10:05:00"), "loose");
    QCOMPARE(store->add(own), Store::Added::New);
    QCOMPARE(store->add(loose), Store::Added::New);
    // Queries the store at every call, so each check sees the assignments made up to that point.
    auto summaries = [&](const QString& serial) {
        QStringList out;
        for (const Record& r : store->timeline(serial, "SOLIS"))
            out << r.summary;
        return out;
    };
    QCOMPARE(store->unassigned().size(), 1);

    QVERIFY(store->assign({loose.uuid}, "A-1", "SOLIS"));
    QCOMPARE(summaries("A-1"), (QStringList{"loose", "own"}));
    // The count follows assignments just as the timeline does: one record made for A-1 and one put
    // there.
    QCOMPARE(store->recordCount("A-1", "SOLIS"), 2);
    QCOMPARE(store->unassigned().size(), 0);

    // The wrong stove: the newest assignment counts, also for a stove's own record.
    QVERIFY(store->assign({loose.uuid, own.uuid}, "B-2", "SOLIS"));
    QCOMPARE(summaries("A-1"), QStringList());
    QCOMPARE(summaries("B-2"), (QStringList{"loose", "own"}));
    // Going back to the stove it was made for takes another assignment, because the earlier one to
    // B-2 would otherwise still count.
    QVERIFY(store->assign({own.uuid}, "A-1", "SOLIS"));
    QCOMPARE(summaries("A-1"), QStringList{"own"});
    QCOMPARE(summaries("B-2"), QStringList{"loose"});
    // Only the lists and counts follow an assignment. Reading the record itself still gives the
    // empty serial.
    QCOMPARE(store->record(loose.uuid)->serial, QString()); // as it was made
}

void StoreTest::findSerialByPrefix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // The lists are compared in order too, so the results must come sorted by serial, with the
    // accented letter after the hyphen.
    QTest::newRow("prefix") << "AB" << QStringList{"AB-1", "AB-2", "AB\u00e9"};
    QTest::newRow("exact") << "AB-1" << QStringList{"AB-1"};
    QTest::newRow("unicode") << "AB\u00e9" << QStringList{"AB\u00e9"};
    // Taken as a wildcard, the percent sign would let "A%" match the three AB serials as well.
    QTest::newRow("percent is no wildcard") << "A%" << QStringList{"A%1"};
    QTest::newRow("quote") << "O'" << QStringList{"O'Hara"};
    // The name stored is "Maria Bianchi", so the text matches inside the customer's name, whereas
    // a serial is matched from its start.
    QTest::newRow("customer ignoring case") << "bianchi" << QStringList{"AB-2"};
    QTest::newRow("model") << "VENTO" << QStringList{"O'Hara"};
    QTest::newRow("nothing") << "ZZ" << QStringList{};
}

void StoreTest::findSerialByPrefix()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    auto store = openStore(dir.filePath(QStringLiteral("find/h.sqlite")));
    QVERIFY(store);
    // The rows share one store and only the first to run fills it. Filling it again would add new
    // records under new uuids.
    if (store->recordCount("AB-1", "SOLIS") == 0) {
        QList<Record> rs{make("visit", "AB-1", "SOLIS", at("2026-01-01T00:00:00")),
            make("visit", "AB-2", "UNDA", at("2026-01-01T00:00:00")),
            make("visit", "AB\u00e9", "UNDA", at("2026-01-01T00:00:00")),
            make("visit", "A%1", "UNDA", at("2026-01-01T00:00:00")),
            make("visit", "O'Hara", "VENTO - DUCTED", at("2026-01-01T00:00:00")),
            make("journal", "", "SOLIS", at("2026-01-01T00:00:00"))};
        rs[1].customer = QStringLiteral("Maria Bianchi");
        Store::Counts c;
        QVERIFY(store->add(rs, &c));
    }
    QStringList serials;
    for (const StoveSummary& s : store->search(text))
        serials << s.serial;
    QCOMPARE(serials, found);
}

void StoreTest::parameterDifferences()
{
    const auto factory = backupRecord(factoryFile(1), QStringLiteral("f.prm"));
    const ParameterDefinition& row = *parameterAt(1, 0);
    // Picks a raw value that surely differs from the default as long as the range is wider than
    // one value. With a default of 5, a range of 0 to 5 gives 0, and 0 to 9 gives 9.
    const double other = row.variants[0].rawMax == row.variants[0].rawDefault ? row.variants[0].rawMin
                                                                              : row.variants[0].rawMax;
    // The parameter file holds displayed values, so the raw one is converted before it is written.
    const double shown = displayFromBoard(row, row.variants[0], int(other));
    const auto changed = backupRecord(factoryFile(1, 0, shown), QStringLiteral("c.prm"));
    QVERIFY(factory && changed);
    QCOMPARE(factory->model, QStringLiteral("SOLIS"));
    QCOMPARE(differencesFromFactory(*factory).size(), 0);
    // Equal values give equal hashes even under another file name, so the hash depends on the
    // values and not on where they came from.
    QCOMPARE(factory->valuesHash, backupRecord(factoryFile(1), QStringLiteral("again.prm"))->valuesHash);
    QVERIFY(factory->valuesHash != changed->valuesHash);

    const QList<Difference> d = differences(*factory, *changed);
    // Only row 0 was changed, so a second difference would mean that some value does not survive
    // the trip through the file.
    QCOMPARE(d.size(), 1);
    QCOMPARE(d[0].key, parameterKey(row));
    QVERIFY(!d[0].name.isEmpty());
    QCOMPARE(d[0].after.toDouble(), shown);
    const QList<Difference> f = differencesFromFactory(*changed);
    QCOMPARE(f.size(), 1);
    // Comparing with the factory table and comparing with a factory backup must give the same
    // starting value.
    QCOMPARE(f[0].before, d[0].before);
    // Text without a single parameter line gives no record at all, not an empty backup.
    QVERIFY(!backupRecord("no parameter lines here\n", QStringLiteral("junk.prm")));
}

void StoreTest::migrationsAndNewerSchema()
{
    const QString path = dir.filePath(QStringLiteral("schema/h.sqlite"));
    {
        auto store = openStore(path);
        QVERIFY(store);
        QCOMPARE(schemaVersion(store->database()), knownSchemaVersion());
        Record r = make("visit", "M", "SOLIS", at("2026-01-01T00:00:00"));
        QCOMPARE(store->add(r), Store::Added::New);
        QSqlQuery q(store->database());
        // Marks the file as written by a later schema. The store goes out of scope right after, so
        // the next open reads the version afresh.
        QVERIFY(q.exec("INSERT INTO schema_version (version, applied) VALUES (99, 'later')"));
    }
    OpenResult result;
    auto store = openStore(path, QStringLiteral("laptop-1"), &result);
    QVERIFY(store);
    // A newer schema is still opened for reading: the old record is found, while the add below
    // fails and leaves the count at 1.
    QVERIFY(result.readOnly);
    QCOMPARE(store->recordCount("M", "SOLIS"), 1);
    Record r = make("visit", "M", "SOLIS", at("2026-01-02T00:00:00"));
    QCOMPARE(store->add(r), Store::Added::Failed);
    QCOMPARE(store->recordCount("M", "SOLIS"), 1);
}

// Two laptops of one name (both "laptop-1") each count their own records, and a store of
// the schema before laptop identities keeps its records and counts on from them.
void StoreTest::laptopsOfOneNameCountApart()
{
    const QString earlier = dir.filePath(QStringLiteral("identity/earlier.sqlite"));
    {
        QDir().mkpath(QFileInfo(earlier).absolutePath());
        // Stays inside this block with its query, because Qt requires that no object still uses a
        // connection when removeDatabase() is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier"));
        db.setDatabaseName(earlier);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Runs only the first migration, so the file has the earlier schema and the later ones are
        // left for openStore.
        for (const QString& s : migrationStatements(1, Dialect::Sqlite))
            QVERIFY2(q.exec(s), qPrintable(q.lastError().text()));
        QVERIFY(q.exec("INSERT INTO schema_version VALUES (1, 'then')"));
        // The values go in by position, so they depend on the column order of the first migration.
        // The closing 7 is the sequence the upgraded store has to go on from.
        QVERIFY(q.exec("INSERT INTO records VALUES ('6f1c2a4e-0000-4000-8000-000000000001', 'visit', 'M', "
                       "'SOLIS', '', '2026-01-01T00:00:00.000Z', 'before', '{}', '', '', NULL, NULL, 'Anna', "
                       "'laptop-1', '2026-01-01T00:00:00.000Z', 7)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("earlier"));

    // Opening is what upgrades the earlier file; the version check below relies on it.
    auto first = openStore(earlier);
    auto second = openStore(dir.filePath(QStringLiteral("identity/second.sqlite")));
    QVERIFY(first && second);
    QCOMPARE(schemaVersion(first->database()), knownSchemaVersion());
    QCOMPARE(first->laptopId().size(), 32);
    QVERIFY(first->laptopId() != second->laptopId());
    QCOMPARE(openStore(earlier)->laptopId(), first->laptopId()); // kept with the store

    Record a = make("visit", "M", "SOLIS", at("2026-02-01T00:00:00"));
    Record b = make("visit", "M", "SOLIS", at("2026-02-01T00:00:00"));
    QCOMPARE(first->add(a), Store::Added::New);
    QCOMPARE(second->add(b), Store::Added::New);
    QCOMPARE(a.sequence, 8); // on from the records of the earlier schema
    // The second store has the same laptop name but no records, so its count starts at 1,
    // untouched by the 8 in the first.
    QCOMPARE(b.sequence, 1);
    const QList<Record> t = first->timeline("M", "SOLIS");
    QCOMPARE(t.size(), 2);
    QCOMPARE(t[0].laptopId, first->laptopId());
    // The upgrade does not put the new identity on old records: the January one keeps an empty
    // laptopId.
    QCOMPARE(t[1].laptopId, QString());
    QCOMPARE(t[1].summary, QStringLiteral("before"));
}

// The numbers are file system types as the system reports them. A type that cannot be told, -1,
// counts as local, so a laptop is not locked out of its own disk.
void StoreTest::networkFolderRefused_data()
{
    QTest::addColumn<qint64>("type");
    QTest::addColumn<bool>("network");
    QTest::newRow("nfs") << qint64(0x6969) << true;
    QTest::newRow("smb") << qint64(0x517B) << true;
    QTest::newRow("cifs") << qint64(0xFF534D42) << true;
    QTest::newRow("smb2") << qint64(0xFE534D42) << true;
    QTest::newRow("ext4") << qint64(0xEF53) << false;
    QTest::newRow("tmpfs") << qint64(0x01021994) << false;
    QTest::newRow("unknown") << qint64(-1) << false;
}

void StoreTest::networkFolderRefused()
{
    QFETCH(qint64, type);
    QFETCH(bool, network);
    QCOMPARE(isNetworkFileSystem(type), network);
    // One folder per row, named after the row, so the existence check cannot be met by a file
    // another row left.
    const QString path = dir.filePath(QStringLiteral("net-%1/h.sqlite").arg(QTest::currentDataTag()));
    OpenResult result;
    // The last argument answers in place of the real file system query, which lets a local folder
    // pass for a network one.
    auto store = Store::open(path, Author{}, &result, [&](const QString&) { return type; });
    QCOMPARE(!store, network);
    QCOMPARE(result.networkRefused, network);
    QCOMPARE(result.error.contains(QStringLiteral("team server")), network);
    // A refusal has to come before anything is created, so no database file may be left behind.
    QCOMPARE(QFileInfo::exists(path), !network);
    // This machine's own temporary folder is no network folder.
    QVERIFY(!isNetworkFileSystem(fileSystemType(dir.path())));
}

void StoreTest::damagedFileSetAside()
{
    const QString path = dir.filePath(QStringLiteral("damaged/h.sqlite"));
    // Not a database: an SQLite file begins with a fixed header text, and these bytes are all the
    // letter x.
    const QByteArray junk(8192, 'x');
    writeFile(path, junk);
    OpenResult result;
    auto store = openStore(path, QStringLiteral("laptop-1"), &result);
    QVERIFY2(store, qPrintable(result.error));
    QVERIFY(!result.setAside.isEmpty());
    // The damaged file is moved, not emptied or repaired, so its bytes can still be examined
    // afterwards.
    QCOMPARE(readFile(result.setAside), junk);
    Record r = make("visit", "D", "SOLIS", at("2026-01-01T00:00:00"));
    QCOMPARE(store->add(r), Store::Added::New);
    // A good store opened again is kept.
    store.reset();
    // The first store was closed just before. The same `result` is passed again, so the empty
    // setAside below also shows that open() clears what an earlier call left in it.
    store = openStore(path, QStringLiteral("laptop-1"), &result);
    QVERIFY(store);
    QVERIFY(result.setAside.isEmpty());
    QCOMPARE(store->recordCount("D", "SOLIS"), 1);
}

void StoreTest::connectionStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("refused");
    // The host and user are taken out and the remaining options joined with semicolons. No timeout
    // was given here, so connect_timeout=10 is added at the end.
    QTest::newRow("tls") << "host=db.example.org port=5432 dbname=vestrel user=anna sslmode=verify-full "
                            "sslrootcert=/etc/ssl/team.pem"
                         << "db.example.org"
                         << "anna"
                         << "sslmode=verify-full;sslrootcert=/etc/ssl/team.pem;connect_timeout=10" << false;
    // Single quotes allow a space inside a value and a backslash keeps the quote in the name. The
    // timeout of 3 given here stands, with no second one added.
    QTest::newRow("quoted") << "host='/run/pg sock' user='o\\'brien' connect_timeout=3"
                            << "/run/pg sock"
                            << "o'brien"
                            << "connect_timeout=3" << false;
    // A password makes the whole string fail. The empty columns are only placeholders, since a
    // refused row is not compared any further.
    QTest::newRow("password refused") << "host=db user=anna password=secret"
                                      << ""
                                      << ""
                                      << "" << true;
    QTest::newRow("junk") << "host=db ???"
                          << ""
                          << ""
                          << "" << true;
}

void StoreTest::connectionStrings()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(QString, options);
    QFETCH(bool, refused);
    const ServerAddress a = parseConnectionString(text);
    QCOMPARE(!a.error.isEmpty(), refused);
    // An address with an error has no fields to rely on, so the row ends here.
    if (refused)
        return;
    QCOMPARE(a.host, host);
    QCOMPARE(a.user, user);
    QCOMPARE(a.options, options);
}

// The script a team's administrator runs is the one the server tests run: a migration
// added to the code is added to it too (the script as the code makes it is left in the
// test's folder to copy).
void StoreTest::serverScriptShipped()
{
    const QString shipped = qEnvironmentVariable("VESTREL_SOURCE_DIR") + "/vestrel/history/server-schema.sql";
    const QByteArray script = serverSetupScript().toUtf8();
    // Written before the comparison, because a failing QCOMPARE leaves the function at once and
    // the new script would not be saved.
    if (readFile(shipped) != script)
        writeFile(QDir::currentPath() + "/server-schema.sql", script);
    QCOMPARE(readFile(shipped), script);
}

// The window and the command-line tool of one laptop adding at once: every record kept,
// the laptop's count never given twice.
void StoreTest::twoProcessesShareOneStore()
{
    const QString path = dir.filePath(QStringLiteral("shared/h.sqlite"));
    QList<QProcess*> children;
    // Both children are started before either is waited for; otherwise they would run one after
    // the other and not compete for the file.
    for (int i = 0; i < 2; ++i) {
        auto* p = new QProcess(this);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        // Starts this same program. With its own name these make the four arguments main() looks
        // for, and 150 is the number of records each child adds.
        p->start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--add-child"), path, QStringLiteral("150")});
        children << p;
    }
    for (QProcess* p : children) {
        QVERIFY(p->waitForFinished(120000));
        // addChild() returns 2 when the store could not be opened and 3 when an add failed; its
        // warning appears in this test's output.
        QCOMPARE(p->exitCode(), 0);
    }
    auto store = openStore(path, QStringLiteral("same-laptop"));
    QVERIFY(store);
    QSqlQuery q(store->database());
    QVERIFY(q.exec("SELECT count(*), count(DISTINCT sequence), min(sequence), max(sequence) FROM records"));
    QVERIFY(q.next());
    // Two children with 150 records each give 300 rows, 300 different sequences, lowest 1 and
    // highest 300. Together these prove that the count ran without a gap or a repeat.
    for (int column = 0; column < 4; ++column)
        QCOMPARE(q.value(column).toInt(), column == 2 ? 1 : 300);
}

namespace {

// twoProcessesShareOneStore's children: records added one at a time.
int addChild(const QString& path, int count)
{
    OpenResult opened;
    auto store = openStore(path, QStringLiteral("same-laptop"), &opened);
    if (!store) {
        qWarning("%s", qPrintable(opened.error));
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        // One add per record, not one list, so the two processes get many chances to interleave.
        Record r = make("journal", "SHARED", "SOLIS", QDateTime::currentDateTimeUtc());
        if (store->add(r) != Store::Added::New) {
            qWarning("%s", qPrintable(store->lastError()));
            return 3;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Needed before anything else: it supplies the arguments, and QProcess and the SQL drivers
    // rely on an application object.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Checked before the tests run. A child that got past this point would reach qExec with an
    // argument meant for addChild().
    if (args.size() == 4 && args[1] == QLatin1String("--add-child"))
        return addChild(args[2], args[3].toInt());
    StoreTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_store.moc"
