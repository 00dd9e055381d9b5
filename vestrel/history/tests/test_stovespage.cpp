// The STOVES page on a store made for it (stovesfixture.h): searching, a stove's
// timeline newest first and read a page at a time, the differences of the points
// chosen, opening and saving what a record keeps, putting records made with no stove
// named on one, and the stores it cannot write to or open.
#include "history/tests/stovesfixture.h"
#include "history/tests/historyfixtures.h"

#include "base/texts.h"
#include "common/testsupport/fakeshell.h"
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"
#include "history/backupviewer.h"
#include "history/schema.h"
#include "history/stovespage.h"
#include "history/timelinemodel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace vestrel;
using namespace vestrel::history;
using namespace vestrel::history::testing;

namespace {

class ChoosingPrompts : public vestrel::testing::ScriptedPrompts {
public:
    QStringList chooseLabels;
    QList<QStringList> offered;
    int chosen = -1;
    int choose(QWidget*, const QString& label, const QStringList& items) override
    {
        chooseLabels << label;
        offered << items;
        return chosen;
    }
};

} // namespace

class StovesPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsHome> home_;
    vestrel::testing::FakeShell shell_;
    ChoosingPrompts prompts_;
    std::unique_ptr<QWidget> widget_;
    std::unique_ptr<StovesPage> page_;
    QStringList recordingsOpened_;
    QList<QUrl> urlsOpened_;
    QList<QByteArray> written_;

    void makePage()
    {
        widget_ = std::make_unique<QWidget>();
        StovesHost host;
        host.openRecording = [this](const QString& p) { recordingsOpened_ << p; };
        host.openUrl = [this](const QUrl& u) {
            urlsOpened_ << u;
            return true;
        };
        host.writeBackup = [this](const QByteArray& prm, const QString&) -> QObject* {
            written_ << prm;
            return nullptr;
        };
        page_ = std::make_unique<StovesPage>(shell_, widget_.get(), host,
            [this]() -> vestrel::Prompts* { return &prompts_; });
        page_->open();
    }
    void fill()
    {
        auto store = openStore(storePath());
        QVERIFY(store);
        QVERIFY(fillDemoStore(*store, QStringLiteral("log/20260112.csv")));
    }
    void search(const QString& t)
    {
        page_->form().searchEdit->setText(t);
        page_->searchTyped();
    }
    QStringList column(QTableWidget* t, int c)
    {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << t->item(r, c)->text();
        return out;
    }
    // Chooses timeline rows whose kind is `kind`, the n-th ones given.
    void choose(const QList<int>& rows)
    {
        QTableView* v = page_->form().timelineView;
        v->clearSelection();
        for (int r : rows)
            v->selectionModel()->select(v->model()->index(r, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    int rowOf(const char* k, int nth = 0)
    {
        for (int r = 0; r < page_->timeline().rowCount(); ++r)
            if (page_->timeline().recordAt(r)->kind == QLatin1String(k) && nth-- == 0)
                return r;
        return -1;
    }

private slots:
    void init()
    {
        home_ = std::make_unique<SettingsHome>();
        textTable = defaultTexts();
        prompts_ = ChoosingPrompts();
        recordingsOpened_.clear();
        urlsOpened_.clear();
        written_.clear();
    }
    void cleanup()
    {
        page_.reset();
        widget_.reset();
        home_.reset();
    }

    void searchFinds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("serials");
        QTest::newRow("serial prefix") << "SN-10" << QStringList{"SN-1001", "SN-1002"};
        QTest::newRow("customer, any case") << "rossi" << QStringList{"SN-1001"};
        QTest::newRow("model") << "UNDA" << QStringList{longSerial(), "SN-1002", "SN-2000"};
        QTest::newRow("quotes, slash, Unicode") << "O'Brien \"Caffè\" /" << QStringList{oddSerial()};
        QTest::newRow("serial with them") << "SN 42/\"Ä" << QStringList{oddSerial()};
        QTest::newRow("10,000 characters") << longSerial() << QStringList{longSerial()};
        QTest::newRow("SQL in the text") << "x'); DROP TABLE records; --" << QStringList{};
        QTest::newRow("LIKE wildcards are letters") << "%" << QStringList{};
    }
    void searchFinds()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, serials);
        fill();
        makePage();
        page_->form().searchEdit->setText(typed);
        page_->search();
        QTableWidget* t = page_->form().resultsTable;
        QStringList found;
        for (int r = 0; r < t->rowCount(); ++r)
            found << t->item(r, 0)->data(Qt::UserRole).toString();
        found.removeDuplicates();
        QCOMPARE(found, serials);
        if (serials.isEmpty())
            QCOMPARE(page_->form().messageLabel->text(), text(925).arg(typed.left(60)));
        // Every record is still there.
        QCOMPARE(page_->store()->recordCount(QStringLiteral("SN-1001"), QStringLiteral("SOLIS")), 7);
        // The shown texts are cut short, the stove keeps its whole serial number.
        if (typed == longSerial()) {
            QVERIFY(t->item(0, 0)->text().size() < 100);
            t->selectRow(0);
            QCOMPARE(page_->timeline().serial(), longSerial());
            QVERIFY(page_->form().stoveLabel->text().size() < 300);
        }
    }

    // Newest first by when it happened, whichever laptop recorded it; a colleague's
    // laptop with a clock three hours behind shows its own time beside.
    void timelineNewestFirst()
    {
        fill();
        makePage();
        search(QStringLiteral("SN-1001"));
        TimelineModel& m = page_->timeline();
        QCOMPARE(m.total(), 7);
        QCOMPARE(m.rowCount(), 7);
        QStringList kinds;
        for (int r = 0; r < m.rowCount(); ++r) {
            kinds << m.recordAt(r)->kind;
            if (r > 0)
                QVERIFY(m.recordAt(r - 1)->happened >= m.recordAt(r)->happened);
        }
        QCOMPARE(kinds,
            (QStringList{"recording", "backup", "visit", "firmware", "journal", "backup", "visit"}));
        const int colleague = int(kinds.indexOf("visit"));
        QCOMPARE(m.recordAt(colleague)->laptop, QStringLiteral("laptop-2"));
        QCOMPARE(m.index(colleague, TimelineModel::Recorded).data().toString(),
            QStringLiteral("laptop-2, %1").arg(shownTime(at("2026-01-12T07:06:00Z"))));
        QCOMPARE(m.index(0, TimelineModel::What).data().toString(), text(921)); // with alarms
        // The newest is chosen: its times and laptop in the details.
        QVERIFY(page_->form().detailsLabel->text().contains(QStringLiteral("laptop-1")));
    }

    // A stove with thousands of lines is read a page at a time as the view scrolls.
    void timelinePaged()
    {
        {
            auto store = openStore(storePath());
            QList<Record> lines;
            QDateTime t = at("2024-01-01T00:00:00Z");
            for (int i = 0; i < 450; ++i)
                lines << journalAt(QStringLiteral("BIG"), QStringLiteral("SOLIS"),
                    qPrintable(t.addSecs(60 * i).toString(Qt::ISODate)), QStringLiteral("PG1"),
                    QString::number(i), QString::number(i + 1));
            Store::Counts c;
            QVERIFY(store->add(lines, &c));
        }
        makePage();
        search(QStringLiteral("BIG"));
        TimelineModel& m = page_->timeline();
        QCOMPARE(m.total(), 450);
        QCOMPARE(m.rowCount(), TimelineModel::pageSize);
        QVERIFY(m.canFetchMore({}));
        page_->form().timelineView->scrollToBottom();
        while (m.canFetchMore({}))
            m.fetchMore({});
        QCOMPARE(m.rowCount(), 450);
        for (int r = 1; r < m.rowCount(); ++r)
            QVERIFY(m.recordAt(r - 1)->happened > m.recordAt(r)->happened);
        QCOMPARE(m.recordAt(449)->body.value("before").toString(), QStringLiteral("0"));
    }

    void differencesOfChosenPoints()
    {
        fill();
        makePage();
        search(QStringLiteral("SN-1001"));
        const int newer = rowOf(kind::backup, 0), older = rowOf(kind::backup, 1);
        QTableWidget* t = page_->form().differencesTable;
        // Two backups: rows 1 and 3 were changed between them.
        choose({newer, older});
        const QString k1 = parameterKey(*parameterAt(Solis, 1)), k3 = parameterKey(*parameterAt(Solis, 3));
        QCOMPARE(column(t, 0), (QStringList{k1, k3}));
        QCOMPARE(t->horizontalHeaderItem(2)->text(), text(419));
        const Difference d = differences(*page_->timeline().recordAt(older),
            *page_->timeline().recordAt(newer))[0];
        QCOMPARE(t->item(0, 2)->text(), d.before);
        QCOMPARE(t->item(0, 3)->text(), d.after);
        QVERIFY(!t->item(0, 1)->text().isEmpty());
        // The order chosen in does not matter: older is before.
        choose({older, newer});
        QCOMPARE(t->item(0, 2)->text(), d.before);
        // One backup against the factory values.
        choose({newer});
        QCOMPARE(column(t, 0), (QStringList{k1, k3}));
        QCOMPARE(t->horizontalHeaderItem(2)->text(), text(916));
        choose({older});
        QCOMPARE(t->rowCount(), 0);
        QCOMPARE(page_->form().differencesLabel->text(),
            text(914).arg(0).arg(shownTime(at("2025-01-12T09:20:00Z"))));
        // No backup chosen: how to choose.
        choose({rowOf(kind::journal)});
        QCOMPARE(t->rowCount(), 0);
        QCOMPARE(page_->form().differencesLabel->text(), text(912));
        QVERIFY(!page_->form().writeButton->isEnabled());
        choose({newer});
        QVERIFY(page_->form().writeButton->isEnabled());
        page_->form().writeButton->click();
        QCOMPARE(written_, QList<QByteArray>{backupFile(Solis, {1, 3})});
    }

    void openFromTheTimeline()
    {
        fill();
        makePage();
        search(QStringLiteral("SN-1001"));
        // The recording's file is gone: the summary stays, the page says so.
        choose({rowOf(kind::recording)});
        page_->form().openButton->click();
        QVERIFY(recordingsOpened_.isEmpty());
        QCOMPARE(page_->form().messageLabel->text(),
            text(927).arg(QDir::toNativeSeparators("log/20260112.csv")));
        writeFile(QStringLiteral("log/20260112.csv"), "MODEL=SOLIS\n");
        page_->form().openButton->click();
        QCOMPARE(recordingsOpened_, QStringList{"log/20260112.csv"});
        // The report's PDF, from the store, in a file named by the record.
        const int visit = rowOf(kind::visit, 1);
        choose({visit});
        page_->form().openButton->click();
        QCOMPARE(urlsOpened_.size(), 1);
        const QString pdf = urlsOpened_[0].toLocalFile();
        QCOMPARE(QFileInfo(pdf).fileName(),
            page_->timeline().recordAt(visit)->uuid.toString(QUuid::WithoutBraces) + ".pdf");
        QCOMPARE(readFile(pdf), QByteArray("%PDF-1.4 first visit\n"));
        // A visit without one: nothing opened, said why.
        choose({rowOf(kind::visit, 0)});
        page_->form().openButton->click();
        QCOMPARE(urlsOpened_.size(), 1);
        QCOMPARE(page_->form().messageLabel->text(), text(926));
        // A backup in the viewer, rows off the factory values marked with them.
        choose({rowOf(kind::backup, 0)});
        page_->form().openButton->click();
        BackupViewer* viewer = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<BackupViewer*>(w))
                viewer = v;
        QVERIFY(viewer);
        QCOMPARE(viewer->table()->rowCount(), parameterCount(Solis));
        QVERIFY(!viewer->table()->item(1, 3)->text().isEmpty());
        QVERIFY(viewer->table()->item(0, 3)->text().isEmpty());
        delete viewer;
        // Its file saved where asked.
        prompts_.saveName = home_->home->path() + "/saved.prm";
        page_->form().saveButton->click();
        QCOMPARE(readFile(prompts_.saveName), backupFile(Solis, {1, 3}));
    }

    void notAssignedPutOnAStove()
    {
        fill();
        makePage();
        QCOMPARE(page_->form().unassignedButton->text(), text(907).arg(2));
        page_->form().unassignedButton->click();
        QVERIFY(!page_->form().assignBox->isHidden());
        QCOMPARE(page_->timeline().rowCount(), 2);
        QVERIFY(!page_->form().writeButton->isEnabled());
        choose({0, 1});
        // No serial number: said what is missing, nothing assigned.
        page_->form().assignButton->click();
        QCOMPARE(page_->form().messageLabel->text(), text(928));
        // A serial number known with another model: asked which stove.
        page_->form().assignSerialEdit->setText(QStringLiteral("SN-1002"));
        page_->form().assignModelCombo->setCurrentIndex(0); // SOLIS
        prompts_.chosen = -1;
        page_->form().assignButton->click();
        QCOMPARE(prompts_.offered.value(0), (QStringList{"UNDA", "SOLIS"}));
        QCOMPARE(page_->timeline().rowCount(), 2); // not answered: nothing changed
        prompts_.chosen = 0;
        page_->form().assignButton->click();
        QCOMPARE(page_->timeline().rowCount(), 0);
        QCOMPARE(page_->form().unassignedButton->text(), text(907).arg(0));
        QCOMPARE(page_->store()->recordCount(QStringLiteral("SN-1002"), QStringLiteral("UNDA")), 4);
        QCOMPARE(page_->store()->recordCount(QStringLiteral("SN-1002"), QStringLiteral("SOLIS")), 0);
    }

    void serialWithTwoModelsAsked()
    {
        fill();
        makePage();
        search(QStringLiteral("SN-2000"));
        QCOMPARE(prompts_.offered.value(0), (QStringList{"SOLIS", "UNDA"}));
        QCOMPARE(prompts_.chooseLabels.value(0), text(917).arg("SN-2000"));
        QCOMPARE(page_->timeline().rowCount(), 0); // no answer: no stove
        QCOMPARE(page_->form().resultsTable->rowCount(), 2); // both are listed
        prompts_.chosen = 1;
        search(QStringLiteral("SN-2000"));
        QCOMPARE(page_->timeline().model(), QStringLiteral("UNDA"));
        QCOMPARE(page_->timeline().recordAt(0)->customer, QStringLiteral("Neri"));
    }

    // A store that cannot be opened leaves everything as it was and is tried again; a
    // damaged one is set aside; one of a newer program is read, never written.
    void storesItCannotUse()
    {
        QDir().mkpath(storePath()); // a folder where the file should be
        makePage();
        QVERIFY(!page_->store());
        QVERIFY(page_->form().messageLabel->text().startsWith(text(923).arg(QString()).trimmed()));
        QVERIFY(QFileInfo(storePath()).isDir());
        QDir().rmdir(storePath());
        fill();
        page_->open();
        QVERIFY(page_->store());
        search(QStringLiteral("SN-1001"));
        QCOMPARE(page_->timeline().total(), 7);

        page_.reset();
        {
            auto store = openStore(storePath());
            QSqlQuery q(store->database());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO schema_version (version, applied) VALUES (%1, 'x')")
                               .arg(knownSchemaVersion() + 1)));
        }
        makePage();
        QVERIFY(page_->store()->readOnly());
        QCOMPARE(page_->form().messageLabel->text(), text(924));
        page_->form().unassignedButton->click();
        QVERIFY(!page_->form().assignButton->isEnabled());
        search(QStringLiteral("SN-1001"));
        QCOMPARE(page_->timeline().total(), 7);

        page_.reset();
        QFile::remove(storePath() + "-wal");
        QFile::remove(storePath() + "-shm");
        writeFile(storePath(), QByteArray(4096, 'j'));
        makePage();
        QVERIFY(page_->store());
        QVERIFY(page_->form().messageLabel->text().startsWith(text(891).left(20)));
        QCOMPARE(QDir(QStringLiteral("history")).entryList({"history.sqlite.damaged-*"}, QDir::Files).size(),
            1);
    }
};

QTEST_MAIN(StovesPageTest)
#include "test_stovespage.moc"
