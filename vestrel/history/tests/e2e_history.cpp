// The stoves' history as the window keeps it, against the simulated board and a real
// PostgreSQL server the test starts itself: a service visit on a named stove (its
// backup, one parameter write, its report), then a firmware update of the same board,
// each in the stove's timeline as it happens; shared by the window's background sync
// (the password asked once) and found, with the visit's digest, on a second laptop's
// store after its own sync. An import of the folders afterwards adds nothing twice; a
// serial typed with another model is asked about.
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"
#include "common/testsupport/simboard.h"

#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/serialthread.h"
#include "common/shell.h"
#include "history/keeper.h"
#include "history/schema.h"
#include "history/sync.h"
#include "parameters/parameterpages.h"
#include "parameters/tests/recordingprompts.h"
#include "pgserver.h"
#include "service/serviceflow.h"
#include "shell/historykeeping.h"
#include "shell/vestrel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace vestrel;
using namespace vestrel::history;
using namespace vestrel::history::testing;

class HistoryE2E : public QObject {
    Q_OBJECT

    template <class W> W* w(const char* name) { return window_->findChild<W*>(name); }
    void click(const char* name) { w<QPushButton>(name)->click(); }
    ServiceFlow* flow() { return window_->findChild<ServiceFlow*>(); }
    void skipWith(const QString& reason)
    {
        w<QLineEdit>("skipReasonEdit")->setText(reason);
        click("skipButton");
    }
    // An image of random bytes at 0x8000, as srec_cat writes one.
    QString makeImage(const QString& folder)
    {
        QByteArray random(512, '\0');
        for (char& c : random)
            c = char(QRandomGenerator::global()->bounded(256));
        const QString bin = folder + "/new.bin", mot = folder + "/new.mot";
        QFile f(bin);
        if (!f.open(QIODevice::WriteOnly) || f.write(random) != random.size())
            return QString();
        f.close();
        QProcess p;
        p.start("srec_cat", {bin, "-binary", "-offset", "0x8000", "-o", mot, "-motorola", "-address-length=3",
                                "-header", "", "-execution-start-address=0", "-disable=data-count"});
        return p.waitForFinished(30000) && p.exitCode() == 0 ? mot : QString();
    }

    std::unique_ptr<SettingsHome> home_;
    std::unique_ptr<vestrel::testing::SimBoard> board_;
    std::unique_ptr<SerialThread> thread_;
    std::unique_ptr<Vestrel> window_;
    vestrel::testing::ScriptedPrompts boxes_;
    paramtest::Scripted params_;
    PgServer server_;

private slots:
    void initTestCase()
    {
        QVERIFY2(server_.start(), qPrintable(server_.error()));
        QVERIFY2(server_.psql(serverSetupScript()), qPrintable(server_.error()));
        QVERIFY(server_.psql("CREATE ROLE carol LOGIN PASSWORD 'pellet' IN ROLE vestrel_team;"
                             "CREATE ROLE ben LOGIN IN ROLE vestrel_team;"));
    }
    void cleanup()
    {
        if (window_)
            window_->close();
        window_.reset();
        thread_.reset();
        board_.reset();
        home_.reset();
        textTable = defaultTexts();
    }

    void visitWriteAndUpdateReachAnotherLaptop()
    {
        const QString serial = QString::fromUtf8("SN 42/\"Ü\"");
        home_ = std::make_unique<SettingsHome>();
        textTable = defaultTexts();
        settings::write(settings::baudRate, 19200);
        settings::write(settings::historyServer, server_.connection("carol"));
        board_ = std::make_unique<vestrel::testing::SimBoard>("UNDA");
        QVERIFY(board_->start(0));
        thread_ = std::make_unique<SerialThread>();
        window_ = std::make_unique<Vestrel>(*thread_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        boxes_.otherwise = true;
        window_->setPrompts(&boxes_);
        window_->findChild<ParameterPages*>()->setPrompts(&params_);
        HistoryKeeping& history = window_->historyKeeping();
        int asked = 0;
        history.setPasswordQuestion([&asked]() -> std::optional<QString> {
            ++asked;
            return QStringLiteral("pellet");
        });

        // The visit: the details name the stove, new to the history.
        w<QToolButton>("serviceToolButton")->click();
        QTest::keyClicks(w<QLineEdit>("customerEdit"), "Rossi Hotel");
        QTest::keyClicks(w<QLineEdit>("serialEdit"), serial);
        QTest::keyClicks(w<QLineEdit>("technicianEdit"), "Marco");
        QTest::keyClicks(w<QLineEdit>("reasonEdit"), "Yearly service");
        QCOMPARE(w<QLabel>("stoveHistoryLabel")->text(), text(962));
        click("nextButton");
        click("identifyButton"); // and the safety net's backup
        QVERIFY(!flow()->visit().backupPath.isEmpty());
        click("nextButton");
        skipWith("no time");
        skipWith("no time");
        click("parametersPageButton");
        auto* pages = window_->findChild<ParameterPages*>();
        QDoubleSpinBox* box = pages->valueBox(0);
        box->setValue(box->value() + 1 <= box->maximum() ? box->value() + 1 : box->value() - 1);
        pages->setButton(0)->click();
        w<QToolButton>("homeBPar")->click();
        w<QToolButton>("serviceToolButton")->click();
        click("nextButton");
        skipWith("stove cold");
        click("reportButton");
        QVERIFY(QFile::exists(flow()->visit().reportPdf));

        // The firmware update of the same board, now in its bootloader.
        board_ = std::make_unique<vestrel::testing::SimBoard>("UNDA", QStringList{"--bootloader"});
        QVERIFY(board_->start(0));
        auto* configuration = w<QComboBox>("modelComboBox");
        configuration->setCurrentIndex(configuration->findData("Display 2x16 Unda/Vento"));
        boxes_.openName = makeImage(QDir::currentPath());
        QVERIFY(!boxes_.openName.isEmpty());
        window_->updateFWSlot();

        Store* store = history.keeper().store();
        QVERIFY(store);
        const QList<Record> timeline = store->timeline(serial, "UNDA");
        QMultiMap<QString, Record> byKind;
        for (const Record& r : timeline)
            byKind.insert(r.kind, r);
        for (const char* k : {kind::visit, kind::backup, kind::journal, kind::firmware})
            QVERIFY2(byKind.contains(k), k);
        QCOMPARE(byKind.value(kind::visit).customer, QString("Rossi Hotel"));
        QVERIFY(byKind.value(kind::visit).file.isEmpty()); // timelines leave the files out...
        QVERIFY(store->record(byKind.value(kind::visit).uuid)->file.startsWith("%PDF")); // ...kept
        QVERIFY(byKind.value(kind::firmware).summary.contains("new.mot"));
        QVERIFY(!byKind.value(kind::firmware).body.value("imageCrc").toString().isEmpty());
        for (const Record& r : timeline) {
            qInfo("%s\t%s", qPrintable(r.kind), qPrintable(r.summary));
            QCOMPARE(r.technician, QString("Marco"));
            QCOMPARE(r.laptopId, store->laptopId());
        }
        QVERIFY(store->unassigned().isEmpty());

        // The import of the folders, from the menu, finds only what was kept already.
        const int kept = store->recordCount(serial, "UNDA");
        history.importFolders();
        QVERIFY2(boxes_.reports.last().text.startsWith(text(949).arg(0).arg(kept).arg(0)),
            qPrintable(boxes_.reports.last().text));
        QCOMPARE(store->recordCount(serial, "UNDA"), kept);

        // Shared in the background, the password asked once for the session.
        QVERIFY(store->unshared() >= timeline.size());
        history.syncNow();
        QTRY_VERIFY_WITH_TIMEOUT(history.statusText().startsWith(text(942).arg(0)), 30000);
        QCOMPARE(asked, 1);
        history.syncNow();
        QTRY_VERIFY_WITH_TIMEOUT(!history.statusText().contains(text(956)), 30000);
        QVERIFY2(history.statusText().startsWith(text(942).arg(0)), qPrintable(history.statusText()));
        QCOMPARE(asked, 1);

        // A second laptop sees the stove's whole timeline, and what its visit's details say.
        OpenResult opened;
        auto other = Store::open(QDir::currentPath() + "/laptop-b/h.sqlite", Author{"Ben", "laptop-b"},
            &opened);
        QVERIFY(other);
        const SyncResult r = syncWithServer(*other, server_.connection("ben"));
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QSet<QUuid> here, there;
        for (const Record& x : timeline)
            here << x.uuid;
        for (const Record& x : other->timeline(serial, "UNDA"))
            there << x.uuid;
        QCOMPARE(there, here);
        const StoveDigest d = stoveDigest(*other, serial);
        QCOMPARE(d.lastTechnician, QString("Marco"));
        QCOMPARE(d.lastVisit.toLocalTime().date(), QDate::currentDate());
        QVERIFY(d.changedSinceFactory >= 0);

        // The same serial on a board of another model: asked; No leaves what follows not
        // assigned.
        modelType.store(1);
        boxes_.answers = {false};
        const int before = boxes_.questions.size();
        window_->showPage(Shell::Parameters);
        QVERIFY(boxes_.questions.size() > before);
        QVERIFY(boxes_.questions.last().contains(serial));
        QVERIFY(history.keeper().serial().isEmpty());
        const int questions = boxes_.questions.size();
        flow()->showStep(0); // the visit's details, still naming that serial: not asked again
        QCOMPARE(boxes_.questions.size(), questions);
        QVERIFY(history.keeper().serial().isEmpty());
    }
};

QTEST_MAIN(HistoryE2E)
#include "e2e_history.moc"
