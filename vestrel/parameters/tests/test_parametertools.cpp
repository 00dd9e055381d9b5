// The parameter tools without a board: the search field finds every row and shows it,
// the history lists the journal of one model, and a journal that cannot be written is
// reported once.
#include "pagesharness.h"

#include "common/testsupport/simboard.h"
#include "parameters/historydialog.h"
#include "parameters/journal.h"
#include "parameters/pagelayout.h"
#include "parameters/parametertable.h"
#include "parameters/parametertools.h"
#include "parameters/safetynet.h"
#include "parameters/search.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QTableWidget>
#include <QTest>

using namespace vestrel;
using paramtest::Window;
using vestrel::testing::TempHome;

class ParameterToolsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { paramtest::setUpProgram(); }

    void searchShowsEveryRowOnItsPage_data()
    {
        QTest::addColumn<int>("model");
        QTest::newRow("SOLIS") << 1;
        QTest::newRow("UNDA") << 2;
        QTest::newRow("VENTO-DUCT") << 3;
    }

    void searchShowsEveryRowOnItsPage()
    {
        QFETCH(int, model);
        Window w; // the port stays closed: the build's board read sends nothing
        w.pages.build(model);
        ParameterTools tools(w, w.pages, w.form);
        tools.refresh();
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit* field = tools.searchField();
        QVERIFY(field->isEnabled());
        QSet<int> pagesSeen;
        for (int i = 0; i < parameterCount(model); ++i) {
            field->clear();
            field->setFocus();
            QTest::keyClicks(field, searchEntry(model, i));
            QCompleter* c = tools.completer();
            QCOMPARE(c->completionCount(), 1);
            QCOMPARE(c->completionModel()->index(0, 0).data(Qt::UserRole).toInt(), i);
            emit c->activated(c->completionModel()->index(0, 0));
            QTRY_COMPARE(w.pages.currentPage(), pageOfPosition(model, i));
            QTRY_COMPARE(QApplication::focusWidget(), w.pages.valueBox(i));
            QVERIFY(field->text().isEmpty());
            pagesSeen.insert(w.pages.currentPage());
        }
        QCOMPARE(pagesSeen.size(), modelConstant(model, "PARPAGES"));

        // A fragment lists the rows of every page that has one.
        field->clear();
        QTest::keyClicks(field, "depressure");
        QList<int> listed;
        for (int r = 0; r < tools.completer()->completionCount(); ++r)
            listed << tools.completer()->completionModel()->index(r, 0).data(Qt::UserRole).toInt();
        QCOMPARE(listed, rowsMatching(model, "depressure"));
    }

    void historyListsOneModelNewestFirst()
    {
        TempHome home;
        Window w;
        modelType = 2;
        w.pages.build(2);
        ParameterTools tools(w, w.pages, w.form);
        QDateTime t = QDateTime::currentDateTime();
        const struct {
            const char* model;
            const char* name;
            const char* result;
        } lines[] = {{"UNDA", "Alarms delay", journal::written}, {"SOLIS", "Alarms delay", journal::written},
            {"UNDA", "Smoke depressure (boot)", journal::failed}, {"UNDA", "Alarms delay", journal::stopped}};
        for (const auto& l : lines) {
            t = t.addSecs(1);
            QVERIFY(appendJournal(journalPath(),
                {t, l.model, "1.23", "12/03/13", journal::set, "PG5", l.name, "1", "2", l.result}));
        }
        tools.openHistory();
        HistoryDialog* h = tools.historyDialog();
        QVERIFY(h);
        QCOMPARE(h->table()->rowCount(), 3);
        QCOMPARE(h->table()->item(0, 6)->text(), text(452)); // newest first: stopped
        QCOMPARE(h->table()->item(1, 3)->text(), QString("Smoke depressure (boot)"));
        QCOMPARE(h->table()->item(0, 1)->text(), text(46));
        QTest::keyClicks(h->filterField(), "SMOKE");
        QCOMPARE(h->table()->rowCount(), 1);
        QCOMPARE(h->table()->item(0, 6)->text(), text(451));
        h->filterField()->setText("nothing like it");
        QCOMPARE(h->table()->rowCount(), 0);
    }

    void unwritableJournalIsReportedOnce()
    {
        TempHome home;
        Window w;
        w.revision = " 12/03/13 "; // as the window's label shows it
        ChangeLog log(w, [&w] { return static_cast<Prompts*>(&w.prompts); });
        QFile blocker("log"); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        log.row(journal::set, 1, 0, 18, 20, journal::written);
        log.row(journal::set, 1, 1, 18, 20, journal::written);
        QCOMPARE(w.prompts.reports.size(), 1);
        QCOMPARE(w.prompts.reports[0].kind, Prompts::Warning);
        QVERIFY(w.prompts.reports[0].text.startsWith(text(432)));
        QVERIFY(w.prompts.reports[0].text.endsWith(text(433)));
        QVERIFY(QFile::remove("log"));
        log.row(journal::set, 1, 2, std::nullopt, 20, journal::written);
        QFile f(journalPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<JournalEntry> e = parseJournal(f.readAll());
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].key, QString("PG3"));
        QCOMPARE(e[0].before, QString());
        QCOMPARE(e[0].firmware, QString("1.23"));
        QCOMPARE(e[0].revision, QString("12/03/13"));
        QCOMPARE(w.prompts.reports.size(), 1);
    }
};

QTEST_MAIN(ParameterToolsTest)
#include "test_parametertools.moc"
