// What the program does, kept as it happens: the journal's lines, backups and firmware
// updates told by their feeds land on the stove named (or stay not assigned before one
// is), and a store that cannot be used is told once while the journal file is written
// as always.
#include <algorithm>
#include "firmware/update.h"
#include "firmware/updatefeed.h"
#include "history/keeper.h"
#include "historyfixtures.h"
#include "monitor/recordingfeed.h"
#include "parameters/changejournal.h"
#include "parameters/historyfeed.h"
#include "parameters/journal.h"
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vestrel;
using namespace vestrel::history;
using namespace vestrel::history::testing;

// Each slot opens its own Keeper on a store in its own subfolder of the shared temporary folder,
// so one slot's records cannot upset another's counts. After listen(), events are raised through
// ChangeJournal and the free tell functions, none of which is handed the keeper, and the results
// are read back through keeper.store().
class KeeperTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void feedsLandOnTheStoveNamed()
    {
        // Declared before the keeper, whose callback holds it by reference, so it outlives the
        // keeper.
        QStringList told;
        Keeper keeper(
            Author{"Anna", "laptop-1"}, [&](const QString& why) { told << why; },
            dir.filePath("named/h.sqlite"));
        // Has to come before the first event, since nothing below passes the keeper to the journal
        // or to the tell functions.
        keeper.listen();
        ChangeJournal journal(
            [] {
            return ChangeJournal::Identity{"1.23", "12/03/13"};
            },
            {}, dir.filePath("named/changes.csv"));
        journal.row(journal::set, 1, 0, 17, 18, journal::written); // no stove named yet
        keeper.setStove("SN 7", "Rossi");
        keeper.setBoardModel(1);
        // The semicolon is deliberate: the record must give the whole sentence back, not the part
        // before it. The reason is set ahead of the row because row() takes none itself.
        journal.setReason("flame too low; customer says");
        journal.row(journal::set, 1, 1, std::nullopt, 5, journal::written);
        journal.setReason({});
        QList<double> shown;
        for (int p = 0; p < parameterCount(1); ++p) {
            const ParameterDefinition& d = *parameterAt(1, p);
            shown << displayFromBoard(d, d.variants[0], d.variants[0].rawDefault);
        }
        tellBackupSaved(dir.filePath("named/SOLIS-1.prm"), formatParameterFile(1, "1.23", 0, shown));
        const QString image = dir.filePath("named/new.mot");
        // The image must really exist on disk, as the firmware record is expected to carry a
        // checksum of it.
        writeFile(image, "S0030000FC\n");
        firmware::UpdateRequest request;
        request.configuration = "Solis";
        request.board.model = "SOLIS";
        request.board.firmware = "1.23";
        firmware::UpdateOutcome outcome;
        outcome.end = firmware::UpdateOutcome::Failed;
        outcome.image = image;
        firmware::tellUpdateRun(request, outcome);
        // No such file was written, so no "recording" may turn up among the kinds below.
        tellRecordingEnded(dir.filePath("named/not-a-recording.csv")); // nothing to summarise

        Store& store = *keeper.store();
        const QList<Record> unassigned = store.unassigned();
        QCOMPARE(unassigned.size(), 1);
        QCOMPARE(unassigned[0].body.value("before").toString(), QString("17"));
        QStringList kinds;
        for (const Record& r : store.timeline("SN 7", "SOLIS")) {
            kinds << r.kind;
            QCOMPARE(r.technician, QString("Anna"));
            QCOMPARE(r.customer, QString("Rossi"));
        }
        // Sorted because the events follow each other too closely for this check to depend on
        // their order.
        kinds.sort();
        QCOMPARE(kinds, QStringList({"backup", "firmware", "journal"}));
        // With a limit of 1 the newest record comes back, which is the update, told last of the
        // three.
        const Record fw = store.timeline("SN 7", "SOLIS", 1).first();
        QVERIFY(fw.summary.endsWith("new.mot (failed)"));
        QCOMPARE(fw.body.value("imageCrc").toString().size(), 8);
        // Kept in a named list because the iterator found next points into it; a temporary would
        // be gone by then.
        const QList<Record> changes = store.timeline("SN 7", "SOLIS");
        const auto change = std::find_if(changes.begin(), changes.end(),
            [](const Record& r) { return r.kind == "journal"; });
        QVERIFY(change != changes.end());
        QCOMPARE(change->body.value("reason").toString(), QString("flame too low; customer says"));
        QVERIFY(told.isEmpty());
        // Both rows are in the file, the one written before a stove was named and the one after.
        QCOMPARE(parseJournal(readFile(dir.filePath("named/changes.csv"))).size(), 2);
    }

    // The board restarts after an update: the version it left is told by the next
    // identification, once, as a correction of the update; a failed update gets none.
    void versionAfterAnUpdateToldByTheNextIdentification()
    {
        Keeper keeper(Author{"Anna", "laptop-1"}, {}, dir.filePath("after/h.sqlite"));
        keeper.listen();
        keeper.setStove("SN 9");
        keeper.setBoardModel(1);
        keeper.boardIdentified("1.23", "12/03/13"); // no update yet: nothing to tell
        firmware::UpdateRequest request;
        request.configuration = "Solis";
        request.board.model = "SOLIS";
        request.board.firmware = "1.23";
        request.board.revision = "12/03/13";
        firmware::UpdateOutcome outcome;
        outcome.end = firmware::UpdateOutcome::Succeeded;
        firmware::tellUpdateRun(request, outcome);
        keeper.boardIdentified("1.24", "01/12/26");
        keeper.boardIdentified("1.24", "01/12/26"); // told once
        QList<Record> records = keeper.store()->timeline("SN 9", "SOLIS");
        QCOMPARE(records.size(), 2);
        // Newest first: the correction is at 0 and the update it names at 1. A second correction
        // from the repeated identification would have made three records.
        QCOMPARE(records[0].corrects, records[1].uuid);
        QCOMPARE(records[0].body.value("versionAfter").toString(), QString("1.24"));
        QCOMPARE(records[0].body.value("revisionAfter").toString(), QString("01/12/26"));
        QVERIFY(records[0].summary.contains("1.23 -> 1.24"));

        outcome.end = firmware::UpdateOutcome::Failed;
        firmware::tellUpdateRun(request, outcome);
        keeper.boardIdentified("1.23", "12/03/13");
        // Two records from before plus the failed update make 3; a correction of that update would
        // make 4.
        QCOMPARE(keeper.store()->timeline("SN 9", "SOLIS").size(), 3);
    }

    // A store that cannot be made: said once, the journal's lines are written all the same.
    void unusableStoreToldOnce()
    {
        // A plain file holds the folder's name, so the folder for h.sqlite cannot be created.
        writeFile(dir.filePath("blocked"), "a file where the store's folder would be");
        QStringList told;
        Keeper keeper(
            Author{"Anna", "laptop-1"}, [&](const QString& why) { told << why; },
            dir.filePath("blocked/h.sqlite"));
        keeper.listen();
        keeper.setStove("SN 8");
        // The journal gets a folder of its own, so that only the store is blocked.
        ChangeJournal journal({}, {}, dir.filePath("blocked-journal/changes.csv"));
        for (int i = 0; i < 3; ++i)
            journal.row(journal::set, 1, i, std::nullopt, 1, journal::written);
        // Three rows meet the unusable store but one message is expected: the failure is told per
        // keeper, not per row.
        QCOMPARE(told.size(), 1);
        QCOMPARE(parseJournal(readFile(dir.filePath("blocked-journal/changes.csv"))).size(), 3);
    }
};

QTEST_GUILESS_MAIN(KeeperTest)
#include "test_keeper.moc"
