// Import of the program's folders: every kind found, assigned to the visit's stove where
// the report names it, junk files skipped and counted, and nothing added twice.
#include "firmware/backup.h"
#include "history/import.h"
#include "history/records.h"
#include "history/store.h"
#include "historyfixtures.h"
#include "parameters/journal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace vestrel;
using namespace vestrel::history;
using namespace vestrel::history::testing;

namespace {

// The slash, space and quotes become underscores in the report's file name (SN_42__A_), so the
// exact serial can only come from inside the report.
const char serial[] = "SN 42/\"A\"";

// A report whose parts point at other files of fillFolder(): the backup by its path, and the write
// by the time, key and new value of the first journal line (17:10, PG1, 3). Change them together,
// or the stove's expected timeline of three records no longer fits.
QByteArray report()
{
    const QJsonObject o{{"format", "vestrel-service-report"}, {"version", 1},
        {"visit", QJsonObject{{"started", "2026-12-14T17:00:00"}, {"customer", "Rossi"}, {"serial", serial},
                      {"technician", "Marco"}, {"reason", "yearly"}}},
        {"board", QJsonObject{{"model", "SOLIS"}, {"modelType", 1},
                      {"backup", "par/backup/SOLIS-20261214-170500.prm"}}},
        {"parameters", QJsonObject{{"writes", QJsonArray{QJsonObject{{"time", "2026-12-14T17:10:00"},
                                                  {"key", "PG1"}, {"after", "3"}}}}}}};
    return QJsonDocument(o).toJson();
}

// Everything but the time, key and new value is fixed, so two calls with the same arguments give
// identical lines; fillFolder() uses that for its repeated entry.
JournalEntry line(const char* time, const char* key, const char* after)
{
    JournalEntry e;
    e.time = QDateTime::fromString(QString::fromLatin1(time), Qt::ISODate);
    e.model = QStringLiteral("SOLIS");
    e.action = QString::fromLatin1(journal::set);
    e.key = QString::fromLatin1(key);
    e.name = QStringLiteral("Power");
    e.before = QStringLiteral("2");
    e.written = QString::fromLatin1(after);
    e.result = QString::fromLatin1(journal::written);
    return e;
}

QByteArray recording()
{
    QByteArray r = "MODEL=SOLIS\nDate;Smoke Temperature;x\n";
    const char* states[] = {"Resistance Ignition", "Resistance Ignition", "Stove On", "Stove On"};
    // Rows ten seconds apart, from 17:30:10 to 17:30:40. Two ignition rows followed by two lit
    // ones are expected to count as one ignition and one lighting, not as two of each.
    for (int i = 0; i < 4; ++i)
        r += "14/12/2026@17:30:" + QByteArray::number(10 + i * 10) + ";180;22;3;45;1200;2.5;50;" + states[i]
             + ";0;1500;1400;10;12;;\n";
    return r;
}

// A folder as the program leaves it after a visit, with junk among the files.
void fillFolder(const QString& root)
{
    writeFile(root + "/reports/20261214-1700-SOLIS-SN_42__A_.json", report());
    writeFile(root + "/reports/20261214-1700-SOLIS-SN_42__A_.pdf", "%PDF-1.4 the report");
    // Valid JSON, but without the format entry that report() writes, so it tests more than a parse
    // error.
    writeFile(root + "/reports/notes.json", "{\"not\": \"a report\"}");
    writeFile(root + "/par/backup/SOLIS-20261214-170500.prm", "MODEL=SOLIS\nHUBA=0\nPG1=2\nPG2=5.0\n");
    // No report names this older backup, so it is expected among the unassigned records.
    writeFile(root + "/par/backup/SOLIS-20250101-090000.prm", "MODEL=SOLIS\nHUBA=0\nPG1=1\nPG2=5.0\n");
    writeFile(root + "/par/backup/empty.prm", "nothing to see\n");
    QByteArray journalText = journalHeader();
    journalText += formatJournalLine(line("2026-12-14T17:10:00", "PG1", "3"));
    journalText += formatJournalLine(line("2026-12-20T08:00:00", "PG2", "6.0"));
    // Both identical lines count as records of their own: the three journal lines expected below
    // include this one, yet a second import must add neither again.
    journalText += formatJournalLine(line("2026-12-20T08:00:00", "PG2", "6.0")); // written twice
    journalText += "a line that is no entry\n";
    writeFile(root + "/log/changes.csv", journalText);
    const QString mot = root + "/fw/backup/Solis-20261214-171500.mot";
    writeFile(mot, firmware::formatImage(0x4000, QByteArray(40, '\x5a'), 16));
    // The version 2.1 given here is what the test later expects as the record's versionBefore.
    writeFile(firmware::backupInfoPath(mot),
        firmware::formatBackupInfo({QStringLiteral("Solis"), QStringLiteral("SOLIS"), QStringLiteral("2.1"),
            QStringLiteral("12/03/13")}));
    writeFile(root + "/fw/backup/broken.mot", "S2 nonsense\n");
    writeFile(root + "/log/SOLIS_14_12_26_17_30.csv", recording());
    // The length is given because the text starts with a zero byte, where QByteArray would
    // otherwise stop. Three control bytes, a space and six letters make 10.
    writeFile(root + "/log/garbage.csv", QByteArray("\x00\x01\x02 binary", 10));
}

} // namespace

class ImportTest : public QObject {
    Q_OBJECT

private slots:
    void importedOnceWhateverTheRuns();
    void damagedStoreRebuiltByImport();
    void firmwareUpdateRecorded();

private:
    // Shared by the tests, so each one that writes files uses subfolders of its own ("folder" and
    // "store", "folder2" and "damaged").
    QTemporaryDir dir;
};

void ImportTest::importedOnceWhateverTheRuns()
{
    const QString root = dir.filePath("folder");
    fillFolder(root);
    auto store = openStore(dir.filePath("store/h.sqlite"));
    QVERIFY(store);
    const ImportResult first = importFolders(*store, root);
    QVERIFY2(first.error.isEmpty(), qPrintable(first.error));
    // A visit, two backups, three journal lines, a firmware backup, a recording.
    QCOMPARE(first.added, 8);
    // The four files are notes.json, empty.prm, broken.mot and garbage.csv.
    QCOMPARE(first.skipped, 5); // four junk files and the journal's junk line
    QVERIFY(first.skippedFiles.contains("reports/notes.json"));
    QVERIFY(first.skippedFiles.contains("fw/backup/broken.mot"));

    const ImportResult second = importFolders(*store, root);
    QCOMPARE(second.added, 0);
    QCOMPARE(second.alreadyThere, 8);
    // Junk is counted anew in each run, so the number stays at 5 although nothing is added.
    QCOMPARE(second.skipped, first.skipped);

    // The visit's stove: the visit, the backup its report names, the write of the visit.
    QStringList kinds;
    for (const Record& r : store->timeline(serial, "SOLIS"))
        kinds << r.kind;
    // Newest first: the write at 17:10, the backup of 17:05, the visit begun at 17:00. That is why
    // last() below is the visit.
    QCOMPARE(kinds, (QStringList{"journal", "backup", "visit"}));
    // Fetched again by its UUID because a timeline leaves the files out, and the PDF is checked
    // below.
    const Record visit = *store->record(store->timeline(serial, "SOLIS").last().uuid);
    QCOMPARE(visit.customer, QStringLiteral("Rossi"));
    QCOMPARE(visit.technician, QStringLiteral("Marco"));
    QCOMPARE(visit.file, QByteArray("%PDF-1.4 the report"));
    // Part of the name in lower case has to find "Rossi".
    QCOMPARE(store->search("ross").size(), 1);

    QHash<QString, Record> others;
    for (const Record& r : store->unassigned())
        others.insert(r.kind + QString::number(others.size()), r);
    // The 8 imported less the visit's 3: the older backup, two PG2 lines, the firmware backup and
    // the recording.
    QCOMPARE(others.size(), 5);
    bool sawFirmware = false, sawRecording = false;
    for (const Record& r : std::as_const(others)) {
        if (r.kind == kind::firmware) {
            sawFirmware = true;
            QCOMPARE(r.body.value("versionBefore").toString(), QStringLiteral("2.1"));
            // Eight characters, as a 32-bit checksum written in hexadecimal with its leading
            // zeros.
            QCOMPARE(r.body.value("backupCrc").toString().size(), 8);
            QCOMPARE(store->record(r.uuid)->file, readFile(root + "/fw/backup/Solis-20261214-171500.mot"));
        }
        if (r.kind == kind::recording) {
            sawRecording = true;
            QCOMPARE(r.body.value("ignitions").toInt(), 1);
            QCOMPARE(r.body.value("lit").toInt(), 1);
            QCOMPARE(r.fileName, QStringLiteral("log/SOLIS_14_12_26_17_30.csv"));
        }
    }
    QVERIFY(sawFirmware && sawRecording);

    // A journal that grew is imported for its new lines only.
    QFile j(root + "/log/changes.csv");
    // The text written before ends with a line break, so the appended entry starts on a line of
    // its own.
    QVERIFY(j.open(QIODevice::Append));
    j.write(formatJournalLine(line("2026-12-21T08:00:00", "PG2", "7.0")));
    j.close();
    const ImportResult third = importFolders(*store, root);
    QCOMPARE(third.added, 1);
}

void ImportTest::firmwareUpdateRecorded()
{
    const QByteArray backup = firmware::formatImage(0x4000, QByteArray(16, '\x11'), 16);
    // The facts are given by position, so their order has to follow the fields of the struct: 2.1
    // is the version before, 2.2 the one after.
    const Record r = firmwareRecord(
        {QStringLiteral("Solis"), QStringLiteral("SOLIS"), QStringLiteral("2.1"), QStringLiteral("12/03/13"),
            QStringLiteral("2.2"), crc32("123456789"), QStringLiteral("Solis-1.mot"), backup});
    QCOMPARE(r.kind, QString::fromLatin1(kind::firmware));
    QCOMPARE(r.model, QStringLiteral("SOLIS"));
    // CBF43926 is the well-known CRC-32 check value of the text "123456789", so this tests the
    // checksum as well as its formatting.
    QCOMPARE(r.body.value("imageCrc").toString(), QStringLiteral("CBF43926"));
    QCOMPARE(r.body.value("backupCrc").toString(), crcText(crc32(backup)));
    QCOMPARE(r.body.value("versionBefore").toString(), QStringLiteral("2.1"));
    QCOMPARE(r.body.value("versionAfter").toString(), QStringLiteral("2.2"));
    QCOMPARE(r.file, backup);
    QVERIFY(r.summary.contains(QStringLiteral("2.1 -> 2.2")));
}

void ImportTest::damagedStoreRebuiltByImport()
{
    const QString root = dir.filePath("folder2");
    fillFolder(root);
    const QString path = dir.filePath("damaged/h.sqlite");
    {
        // The block closes the store before its file is overwritten below.
        auto store = openStore(path);
        QVERIFY(store);
        QCOMPARE(importFolders(*store, root).added, 8);
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.seek(0);
    // An SQLite file begins with a header of 100 bytes; overwriting just that makes the file
    // unrecognisable as a database while its length stays the same.
    f.write(QByteArray(100, '\xff'));
    f.close();
    OpenResult result;
    auto store = openStore(path, QStringLiteral("laptop-1"), &result);
    QVERIFY2(store, qPrintable(result.error));
    // Opening has to succeed with an empty store in place of the damaged one, and say where the
    // old file went.
    QVERIFY(!result.setAside.isEmpty());
    QCOMPARE(store->recordCount(serial, "SOLIS"), 0);
    // All 8 come in again, since the new store knows nothing of the first import; 3 of them belong
    // to the visit's stove.
    QCOMPARE(importFolders(*store, root).added, 8);
    QCOMPARE(store->recordCount(serial, "SOLIS"), 3);
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(ImportTest)
#include "test_import.moc"
