// A reason with each change and going back from the history, against the simulated
// board: the reason in the journal and in History, reverting a visit's changes (exact
// writes, a row changed since shown and left out unless ticked, the journal), and a
// revert of rows no longer in the table or without a board.
#include "pagesharness.h"

#include "common/testsupport/simboard.h"
#include "parameters/changereason.h"
#include "parameters/historydialog.h"
#include "parameters/journal.h"
#include "parameters/parametertable.h"
#include "parameters/parametertools.h"
#include "parameters/reasonfield.h"
#include "parameters/revertdialog.h"
#include "base/programstate.h"
#include "base/texts.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace vestrel;
using paramtest::boardWrite;
using paramtest::collapse;
using paramtest::Window;
using vestrel::testing::SimBoard;
using vestrel::testing::TempHome;

namespace {

QByteArray journalText()
{
    QFile f(journalPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList column(QAbstractItemModel* m, int c)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, c).data().toString();
    return out;
}

QStringList revertRows(RevertDialog* d)
{
    QStringList out;
    QTableWidget* t = d->table();
    for (int r = 0; r < t->rowCount(); ++r)
        out << QString("%1 %2>%3 %4 %5")
                   .arg(t->item(r, 0)->text(), t->item(r, 2)->text(), t->item(r, 3)->text())
                   .arg(t->item(r, 0)->checkState() == Qt::Checked ? "ticked" : "-")
                   .arg(t->item(r, 4)->text());
    return out;
}

// The writes among the commands (a bit's read just before its write kept).
QList<QByteArray> writesOf(const QList<QByteArray>& commands)
{
    QList<QByteArray> out;
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const QByteArray& c = commands[i];
        if (c.startsWith("WR") || c.startsWith("SAVE"))
            out << c;
        else if (c.startsWith("READ") && i + 1 < commands.size() && commands[i + 1].startsWith("WR")
                 && commands[i + 1].mid(2, 6) == c.mid(4, 6))
            out << c;
    }
    return out;
}

} // namespace

class RevertBoardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> home;
    std::unique_ptr<SimBoard> sim;
    std::unique_ptr<Window> w;
    std::unique_ptr<ParameterTools> tools;

    // A SOLIS board with PG1 18, PG2 4, PG3 45 and PT5 (bit 1 of T04) set, all read.
    void boardUp()
    {
        sim = std::make_unique<SimBoard>("SOLIS");
        QVERIFY(sim->start(0));
        modelType = 1;
        w = std::make_unique<Window>();
        QCOMPARE(w->openBoardPort(), 0);
        w->pages.build(1);
        tools = std::make_unique<ParameterTools>(*w, w->pages, w->form);
        QVERIFY(boardWrite(0, 1, 18));
        QVERIFY(boardWrite(0, 2, 4));
        QVERIFY(boardWrite(0, 3, 45));
        QVERIFY(boardWrite(1, 4, 2));
        w->pages.viewAll();
    }

    void set(int position, double value)
    {
        w->pages.valueBox(position)->setValue(value);
        w->pages.setButton(position)->click();
    }

    HistoryDialog* history()
    {
        tools->openHistory();
        return tools->historyDialog();
    }

private slots:
    void initTestCase() { paramtest::setUpProgram(); }
    void init()
    {
        home = std::make_unique<TempHome>();
        sessionReason() = SessionReason();
    }
    void cleanup()
    {
        tools.reset();
        w.reset();
        sim.reset();
        home.reset();
        sessionReason() = SessionReason();
    }

    void reasonInTheJournalAndInHistory()
    {
        boardUp();
        QLineEdit* reason = tools->reasonField()->edit();
        QTest::keyClicks(reason, "pump; \"seized\"");
        set(0, 20);
        reason->selectAll();
        QTest::keyClick(reason, Qt::Key_Backspace);
        set(0, 21);
        QTest::keyClicks(reason, "second visit");
        // Kept for the session: another field shows it.
        QCOMPARE(ReasonField().edit()->text(), QString("second visit"));
        set(1, 5);

        const QList<QByteArray> lines = journalText().split('\n');
        QVERIFY2(
            lines.value(1).endsWith(";set;PG1;Maximum ignition time;18;20;written;\"pump; \"\"seized\"\"\""),
            lines.value(1));
        QVERIFY2(lines.value(2).endsWith(";21;written"), lines.value(2)); // no reason: ten columns
        const QList<JournalEntry> j = parseJournal(journalText());
        QCOMPARE(j.size(), 3);
        QCOMPARE(j[0].reason, QString("pump; \"seized\""));
        QCOMPARE(j[1].reason, QString());
        QCOMPARE(j[2].reason, QString("second visit"));

        HistoryDialog* h = history();
        QAbstractItemModel* m = h->table()->model();
        QCOMPARE(m->headerData(9, Qt::Horizontal).toString(), text(980));
        QCOMPARE(column(m, 9), (QStringList{"second visit", "", "pump; \"seized\""}));
        h->reasonFilterField()->setText(" SEIZED ");
        QCOMPARE(column(m, 5), (QStringList{"20"}));
        h->filterField()->setText("PG2");
        QCOMPARE(m->rowCount(), 0);
        h->reasonFilterField()->clear();
        QCOMPARE(column(m, 5), (QStringList{"5"}));

        // While a visit runs its reason is recorded, and the field shows it, not to be typed over.
        sessionReason().startVisit(visitReason(QDateTime(QDate(2027, 1, 4), QTime(9, 0)), "annual service"));
        ReasonField during;
        QVERIFY(during.edit()->isReadOnly());
        set(0, 22);
        QCOMPARE(parseJournal(journalText()).last().reason,
            QString("visit 2027-01-04 09:00:00: annual service"));
    }

    void revertingAVisitsChanges()
    {
        boardUp();
        sessionReason().startVisit(visitReason(QDateTime(QDate(2027, 1, 4), QTime(9, 0)), "annual service"));
        set(0, 25); // PG1 18 -> 25
        set(1, 7); // PG2 4 -> 7
        set(36, 0); // PT5 1 -> 0
        sessionReason().endVisit();
        set(2, 50); // PG3, after the visit: stays
        QVERIFY(boardWrite(0, 2, 9)); // PG2 changed since, by another tool

        HistoryDialog* h = history();
        QVERIFY(h);
        QCOMPARE(column(h->table()->model(), 2), (QStringList{"PG3", "PT5", "PG2", "PG1"}));
        h->table()->selectRow(0);
        QVERIFY(!h->revertVisitButton()->isEnabled()); // no visit's change
        h->table()->selectRow(1);
        QVERIFY(h->revertVisitButton()->isEnabled());
        h->revertVisitButton()->click();
        RevertDialog* d = tools->revertDialog();
        QVERIFY(d);
        const QString since = text(992).arg("7");
        QCOMPARE(revertRows(d), (QStringList{"PG1 25>18 ticked ", "PG2 9>4 - " + since, "PT5 0>1 ticked "}));
        QVERIFY(d->problemsLabel()->isHidden());

        int from = int(sim->commands().size());
        d->writeButton()->click();
        QCOMPARE(writesOf(collapse(sim->commands().mid(from))),
            (QList<QByteArray>{"WRGENP01018\r", "READTECP04\r", "WRTECP04002\r", "SAVEPAR\r"}));
        QCOMPARE(sim->state().value("G02"), QString("9")); // left as it is
        QCOMPARE(QDir("par/backup").entryList(QDir::Files).size(), 1);
        QCOMPARE(w->prompts.reports.last().kind, Prompts::Information);

        QList<JournalEntry> j = parseJournal(journalText());
        QCOMPARE(j.size(), 6);
        const QString visitTime = j[0].time.toString("yyyy-MM-dd hh:mm:ss");
        QCOMPARE(j[4].action, QString(journal::revert));
        QCOMPARE(j[4].key, QString("PG1"));
        QCOMPARE(j[4].before, QString("25"));
        QCOMPARE(j[4].written, QString("18"));
        QCOMPARE(j[4].reason, "reverts " + visitTime + " PG1 set");
        QCOMPARE(j[5].key, QString("PT5"));
        QCOMPARE(j[5].written, QString("1"));
        QCOMPARE(j[5].reason, "reverts " + j[2].time.toString("yyyy-MM-dd hh:mm:ss") + " PT5 bit");

        // Again: the rows put back are back, the one changed since is written once ticked.
        h = history();
        h->table()->selectRow(3); // the visit's first change
        h->revertVisitButton()->click();
        d = tools->revertDialog();
        QCOMPARE(revertRows(d),
            (QStringList{"PG1 18>18 - " + text(993), "PG2 9>4 - " + since, "PT5 1>1 - " + text(993)}));
        d->table()->item(1, 0)->setCheckState(Qt::Checked);
        from = int(sim->commands().size());
        d->writeButton()->click();
        QCOMPARE(writesOf(collapse(sim->commands().mid(from))),
            (QList<QByteArray>{"WRGENP02004\r", "SAVEPAR\r"}));
        j = parseJournal(journalText());
        QCOMPARE(j.size(), 7);
        QCOMPARE(j[6].before, QString("9"));
        QCOMPARE(j[6].written, QString("4"));
        // It names the PG2 change of the visit (whose second may be after the first change's).
        QCOMPARE(j[6].reason, "reverts " + j[1].time.toString("yyyy-MM-dd hh:mm:ss") + " PG2 set");
    }

    void revertOfRowsNotInTheTableOrWithoutABoard()
    {
        boardUp();
        set(0, 20);
        QVERIFY(appendJournal(journalPath(), {QDateTime::currentDateTime(), "SOLIS", "1.23", "12/03/13",
                                                 journal::set, "PG99", "gone", "1", "2", journal::written}));
        HistoryDialog* h = history();
        h->table()->selectAll();
        const QList<JournalEntry> chosen = h->chosenChanges();
        QCOMPARE(chosen.size(), 2);

        // No board: said so, nothing sent.
        w->closeBoardPort();
        int from = int(sim->commands().size());
        tools->revert(chosen);
        QVERIFY(!tools->revertDialog());
        QCOMPARE(w->prompts.reports.last().text, text(996));
        QCOMPARE(sim->commands().size(), from);

        // A row no longer in the table is named and left out.
        QCOMPARE(w->openBoardPort(), 0);
        tools->revert(chosen);
        RevertDialog* d = tools->revertDialog();
        QVERIFY(d);
        QVERIFY(d->problemsLabel()->text().contains("PG99 gone: " + text(999)));
        QCOMPARE(revertRows(d), (QStringList{"PG1 20>18 ticked "}));

        // The link lost before Write: no backup, asked, and on No nothing written.
        const int lines = int(parseJournal(journalText()).size());
        sim->stop();
        d->writeButton()->click();
        QCOMPARE(parseJournal(journalText()).size(), lines);
        QCOMPARE(w->prompts.questions.size(), 1);
        QVERIFY2(w->prompts.questions[0].endsWith(text(430)), qPrintable(w->prompts.questions[0]));
    }
};

QTEST_MAIN(RevertBoardTest)
#include "test_revert_board.moc"
