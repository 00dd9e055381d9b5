// The parameter tools without a board: the search field finds every row and shows it,
// the history lists the journal of one model, a journal that cannot be written is
// reported once, and writing a comparison's differences on a scripted line whose device
// goes away in the middle.
#include "pagesharness.h"

#include "board/commands.h"
#include "board/link.h"
#include "common/testsupport/simboard.h"
#include "parameters/boardvalues.h"
#include "parameters/comparedialog.h"
#include "parameters/parameterfile.h"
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
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace vestrel;
using paramtest::Window;
using vestrel::testing::TempHome;

namespace {

// The texts of one column of the history's table, top down.
QStringList cells(HistoryDialog* h, int column)
{
    QStringList out;
    const QAbstractItemModel* m = h->table()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, column).data().toString();
    return out;
}

// The UNDA pages and their tools, in a working folder of their own.
struct UndaDesk {
    // Members are destroyed in reverse order: the tools go before the window whose pages and form
    // they were given, and the working folder goes last.
    TempHome home;
    Window w;
    std::unique_ptr<ParameterTools> tools;

    UndaDesk()
    {
        // Set by hand, because no board identifies the model here; 2 is UNDA.
        modelType = 2;
        w.pages.build(2);
        tools = std::make_unique<ParameterTools>(w, w.pages, w.form);
    }
    HistoryDialog* history()
    {
        tools->openHistory();
        return tools->historyDialog();
    }
};

// Appends a set of one parameter to the journal.
bool journalLine(const QDateTime& t, const char* model, const char* key, const char* name,
    const char* written, const char* result)
{
    // Firmware, revision and the earlier value "1" are fixed, so lines differ only by the
    // arguments. The result is false when the append fails, which callers check at once.
    return appendJournal(journalPath(),
        {t, model, "1.23", "12/03/13", journal::set, key, name, "1", written, result});
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(content), content.size());
}

// The journal's entries as the file holds them now.
QList<JournalEntry> journalNow()
{
    QFile f(journalPath());
    return f.open(QIODevice::ReadOnly) ? parseJournal(f.readAll()) : QList<JournalEntry>();
}

} // namespace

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
        // Keyboard focus exists only in an active window; without this wait the focusWidget()
        // check below could fail for reasons unrelated to the search.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit* field = tools.searchField();
        QVERIFY(field->isEnabled());
        QSet<int> pagesSeen;
        for (int i = 0; i < parameterCount(model); ++i) {
            field->clear();
            field->setFocus();
            // Typed key by key because QLineEdit starts its completer on user input, not on
            // setText().
            QTest::keyClicks(field, searchEntry(model, i));
            QCompleter* c = tools.completer();
            // The full entry of a row must be unambiguous: one completion, whose UserRole data is
            // the row's position in the model's table.
            QCOMPARE(c->completionCount(), 1);
            QCOMPARE(c->completionModel()->index(0, 0).data(Qt::UserRole).toInt(), i);
            // Stands for picking the entry in the popup. The checks after it retry while events
            // run, so the jump may finish at once or a little later.
            emit c->activated(c->completionModel()->index(0, 0));
            QTRY_COMPARE(w.pages.currentPage(), pageOfPosition(model, i));
            QTRY_COMPARE(QApplication::focusWidget(), w.pages.valueBox(i));
            QVERIFY(field->text().isEmpty());
            pagesSeen.insert(w.pages.currentPage());
        }
        // The set drops repeats, so this proves that the rows together reached as many different
        // pages as the model has.
        QCOMPARE(pagesSeen.size(), modelConstant(model, "PARPAGES"));

        // A fragment lists the rows of every page that has one.
        field->clear();
        QTest::keyClicks(field, "depressure");
        QList<int> listed;
        for (int r = 0; r < tools.completer()->completionCount(); ++r)
            listed << tools.completer()->completionModel()->index(r, 0).data(Qt::UserRole).toInt();
        // Compares order as well as content: the completer must list the rows in the order
        // rowsMatching() gives them.
        QCOMPARE(listed, rowsMatching(model, "depressure"));
    }

    void historyListsOneModelNewestFirst()
    {
        UndaDesk desk;
        QDateTime t = QDateTime::currentDateTime();
        const struct {
            const char* model;
            const char* name;
            const char* result;
        } lines[] = {{"UNDA", "Alarms delay", journal::written}, {"SOLIS", "Alarms delay", journal::written},
            {"UNDA", "Smoke depressure (boot)", journal::failed}, {"UNDA", "Alarms delay", journal::stopped}};
        for (const auto& l : lines) {
            // One second apart, so the order by time has no ties: the four lines lie at 1, 2, 3
            // and 4 seconds after the start.
            t = t.addSecs(1);
            QVERIFY(journalLine(t, l.model, "PG5", l.name, "2", l.result));
        }
        HistoryDialog* h = desk.history();
        QVERIFY(h);
        // Four lines were written and the SOLIS one is left out. The rows from the top are
        // stopped, failed, written.
        QCOMPARE(cells(h, 0).size(), 3);
        QCOMPARE(cells(h, 6)[0], text(452)); // newest first: stopped
        QCOMPARE(cells(h, 3)[1], QString("Smoke depressure (boot)"));
        QCOMPARE(cells(h, 1)[0], text(46));
        // Upper case finds "Smoke depressure (boot)", so case is ignored. All lines share the key
        // PG5, so the match must come from the name.
        QTest::keyClicks(h->filterField(), "SMOKE");
        QCOMPARE(cells(h, 6), QStringList{text(451)});
        h->filterField()->setText("nothing like it");
        QCOMPARE(h->table()->model()->rowCount(), 0);
        QCOMPARE(h->findChild<QLabel*>("historyNote")->text(), text(449));
    }

    // A journal far longer than years of changes: its newest line is the first shown.
    void historyOfAHugeJournalShowsTheNewestFirst()
    {
        UndaDesk desk;
        const QDateTime t = QDateTime::currentDateTime();
        QVERIFY(journalLine(t, "UNDA", "PG5", "Alarms delay", "2", journal::written));
        {
            // 64 MB of older lines; one damaged line stands for them here.
            QFile f(journalPath());
            QVERIFY(f.open(QIODevice::Append));
            // The closing newline ends the damaged line; without it the PG6 entry would be glued
            // to the x's and lost. The block closes the file, which flushes it before the next
            // append.
            QVERIFY(f.write(QByteArray(64 * 1024 * 1024, 'x') + '\n') > 0);
        }
        QVERIFY(
            journalLine(t.addSecs(1), "UNDA", "PG6", "Minimum starting temperature", "55", journal::written));
        HistoryDialog* h = desk.history();
        QVERIFY(h);
        // The entry in front of the damaged line is still found, so the bad line is skipped rather
        // than ending the list.
        QCOMPARE(cells(h, 2), (QStringList{"PG6", "PG5"}));
        QTest::keyClicks(h->filterField(), "alarm");
        QCOMPARE(cells(h, 5), QStringList{"2"});
    }

    // The device goes away while the differences of a comparison are written: the row
    // under way is written or has failed, the rest is journalled as not sent, nothing is
    // stored, and the report says the link was lost; a row not sent keeps the board's
    // value on the page.
    void lostLinkEndsWritingTheDifferences_data()
    {
        QTest::addColumn<bool>("firstAnswered");
        QTest::addColumn<QStringList>("results");
        QTest::newRow("gone under the first write")
            << false << QStringList{journal::failed, journal::stopped, journal::stopped};
        QTest::newRow("gone after the first write")
            << true << QStringList{journal::written, journal::failed, journal::stopped};
    }

    void lostLinkEndsWritingTheDifferences()
    {
        QFETCH(bool, firstAnswered);
        QFETCH(QStringList, results);
        UndaDesk desk;
        Window& w = desk.w;
        const int m = Unda;
        // The pages hold the board's factory values; a file differs in three rows.
        sessionBoardValues().clear();
        QList<double> inFile;
        QList<int> differing;
        for (int i = 0; i < parameterCount(m); ++i) {
            const ParameterDefinition& d = *parameterAt(m, i);
            const ParameterVariant& v = activeVariant(d);
            const int raw = d.wholeValue ? v.rawDefault : 0;
            sessionBoardValues().note(d.kind, d.commandNumber, raw);
            w.pages.putBoardValue(i, boxValueFromBoard(d, v, raw));
            inFile << w.pages.valueBox(i)->value();
            if (d.wholeValue && differing.size() < 3 && v.rawMin >= 0 && v.rawMax <= 999
                && v.rawMin != v.rawMax) {
                inFile.last() = boxValueFromBoard(d, v, raw == v.rawMax ? v.rawMin : v.rawMax);
                differing << i;
            }
        }
        QCOMPARE(differing.size(), 3);
        w.prompts.openName = QDir::current().filePath("other.prm");
        writeFile(w.prompts.openName, formatParameterFile(m, w.version, 0, inFile));
        desk.tools->compare();
        CompareDialog* dialog = desk.tools->compareDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->differingRows(), differing);
        QVERIFY(dialog->writeButton()->isEnabled());

        paramtest::PulledLine pulled(firstAnswered);
        QCOMPARE(w.openBoardPort(), 0);
        dialog->writeButton()->click();
        const bool lost = linkLost();
        w.closeBoardPort();

        QVERIFY(lost);
        const ParameterDefinition& first = *parameterAt(m, differing[0]);
        const int firstRaw = rawForShown(first, inFile[differing[0]]);
        QCOMPARE(pulled.heard,
            QList<QByteArray>{(first.kind == 0 ? "WRGENP" : "WRTECP") + formatDigits(first.commandNumber, 2)
                              + formatDigits(firstRaw, 3) + "\r"});
        QStringList journalled;
        for (const JournalEntry& e : journalNow()) {
            QCOMPARE(e.action, QString(journal::compare));
            journalled << e.result;
        }
        QCOMPARE(journalled, results);
        QCOMPARE(w.prompts.reports.size(), 1);
        QCOMPARE(w.prompts.reports[0].kind, Prompts::Warning);
        QCOMPARE(w.prompts.reports[0].text, text(482).arg(firstAnswered ? 1 : 0).arg(3));
        QVERIFY(desk.tools->holdsBoardValue(differing[2]));
    }

    void unwritableJournalIsReportedOnce()
    {
        TempHome home;
        Window w;
        w.revision = " 12/03/13 "; // as the window's label shows it
        // The log is declared after the window because it keeps using it, and its callback
        // captures the window by reference.
        ChangeLog log(w, [&w] { return static_cast<Prompts*>(&w.prompts); });
        // The name is relative to the temporary working folder. While a plain file holds it, no
        // folder of that name can be created and each append fails.
        QFile blocker("log"); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        log.row(journal::set, 1, 0, 18, 20, journal::written);
        // A second failure in a row must not add a second report.
        log.row(journal::set, 1, 1, 18, 20, journal::written);
        QCOMPARE(w.prompts.reports.size(), 1);
        QCOMPARE(w.prompts.reports[0].kind, Prompts::Warning);
        QVERIFY(w.prompts.reports[0].text.startsWith(text(432)));
        QVERIFY(w.prompts.reports[0].text.endsWith(text(433)));
        QVERIFY(QFile::remove("log"));
        // The same log object writes again once the folder can be made. No earlier value is known
        // here, which is stored as an empty text.
        log.row(journal::set, 1, 2, std::nullopt, 20, journal::written);
        QFile f(journalPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<JournalEntry> e = parseJournal(f.readAll());
        // Only the third row is there: the two that failed are not kept back and written later.
        QCOMPARE(e.size(), 1);
        // Positions count from 0 and keys from 1, so position 2 is PG3.
        QCOMPARE(e[0].key, QString("PG3"));
        QCOMPARE(e[0].before, QString());
        QCOMPARE(e[0].firmware, QString("1.23"));
        // The blanks around the window's label are trimmed before it is stored.
        QCOMPARE(e[0].revision, QString("12/03/13"));
        QCOMPARE(w.prompts.reports.size(), 1);
    }
};

// The test class is defined in this source file, so its moc output has to be included below for
// the program to link.
QTEST_MAIN(ParameterToolsTest)
#include "test_parametertools.moc"
