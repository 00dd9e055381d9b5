// The STOVES page as the window wires it, against the simulated board: a parameter
// backup chosen in a stove's timeline is written to the board through the parameters'
// safety net: the board identified, its own backup saved first, the comparison shown,
// then exactly the differing rows written and journalled, and stored.
#include "common/testsupport/fakeshell.h"
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"

#include "base/programstate.h"
#include "base/texts.h"
#include "board/serialthread.h"
#include "history/stovespage.h"
#include "history/timelinemodel.h"
#include "history/tests/stovesfixture.h"
#include "parameters/boardparameters.h"
#include "parameters/boardvalues.h"
#include "parameters/comparedialog.h"
#include "parameters/journal.h"
#include "parameters/parameterpages.h"
#include "parameters/parametertools.h"
#include "parameters/tests/recordingprompts.h"
#include "shell/vestrel.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace vestrel;
using namespace vestrel::history;

namespace {

// Gives the key under which the board's state map holds a parameter: G for kind 0, T for any other
// kind, then the command number padded with zeros to two digits. Kind 0 with number 1 gives "G01".
QString stateKey(const ParameterDefinition& d)
{
    return QStringLiteral("%1%2")
        .arg(QLatin1String(d.kind == 0 ? "G" : "T"))
        .arg(d.commandNumber, 2, 10, QLatin1Char('0'));
}

} // namespace

// One scenario in which each step rests on the one before: the board's state and command count,
// taken at the start, are the yardstick for what the window later reads and writes.
class StovesWindowTest : public QObject {
    Q_OBJECT

private slots:
    void backupWrittenThroughTheSafetyNet()
    {
        // Declared first, so destroyed last: locals go in reverse order, the window before the
        // thread it refers to, and both before the board.
        SettingsHome home;
        textTable = defaultTexts();
        vestrel::testing::SimBoard board(QStringLiteral("SOLIS"));
        QVERIFY(board.start(0));
        {
            // The simulator writes its values down after a change: its factory values
            // reloaded (the values it starts with) make it say what it holds.
            vestrel::testing::FakeShell shell;
            QCOMPARE(shell.openBoardPort(), 0);
            QVERIFY(writeBoardValue(1, 9, 255, schedules::resetWrite));
            // The port is given up here, before the window and its own SerialThread exist.
            shell.closeBoardPort();
        }
        // Marks where the preparation's commands end; what the board hears from the window starts
        // at this index.
        const int heardBefore = int(board.commands().size());
        const QMap<QString, QString> onBoard = board.state();
        QVERIFY(onBoard.contains(QStringLiteral("G01")));

        // The stove's backup: the board's values with two whole-value rows changed.
        QList<double> shown;
        // Parameter indexes in ascending order; the dialog's rows and the journal's lines are
        // later compared with it position by position.
        QList<int> changed;
        for (int p = 0; p < parameterCount(Solis); ++p) {
            const ParameterDefinition& d = *parameterAt(Solis, p);
            const ParameterVariant& v = d.variants[0];
            int raw = onBoard.value(stateKey(d)).toInt();
            // The range must hold at least three values. The new value stays within it and differs
            // from the board's: with a range of 0 to 5, 3 becomes 4 and 5 wraps to 0.
            if (d.wholeValue && d.safeToEnable && d.ordinary && changed.size() < 2
                && v.rawMax > v.rawMin + 1) {
                raw = raw == v.rawMax ? v.rawMin : raw + 1;
                changed << p;
            }
            // Every row goes in, changed or not, converted from the board's raw number to the
            // value its box shows.
            shown << boxValueFromBoard(d, v, raw);
        }
        QCOMPARE(changed.size(), 2);
        {
            // The block ends the store's life before the window is built.
            OpenResult opened;
            auto store = Store::open(storePath(), Author{QStringLiteral("Anna"), QStringLiteral("laptop-1")},
                &opened);
            QVERIFY(store);
            Record r = *backupRecord(formatParameterFile(Solis, QStringLiteral("1.0"), 0, shown),
                QStringLiteral("SOLIS-20250112.prm"));
            r.serial = QStringLiteral("SN-1001");
            r.happened = history::testing::at("2025-01-12T09:20:00Z");
            QCOMPARE(store->add(r), Store::Added::New);
        }

        SerialThread thread;
        Vestrel window(thread);
        vestrel::testing::ScriptedPrompts boxes;
        boxes.otherwise = true;
        window.setPrompts(&boxes);
        paramtest::Scripted prompts;
        prompts.answers = {true}; // the backup first: Yes
        window.findChild<ParameterPages*>()->setPrompts(&prompts);

        window.findChild<QToolButton*>("stovesToolButton")->click();
        auto* stack = window.findChild<QStackedWidget*>("stackedWidget");
        QCOMPARE(stack->currentIndex(), int(Vestrel::Stoves));
        auto* page = window.findChild<StovesPage*>();
        page->form().searchEdit->setText(QStringLiteral("SN-1001"));
        // setText does not emit textEdited, as typing would; this call brings the search up to
        // date before the rows are counted.
        page->searchTyped();
        QCOMPARE(page->timeline().rowCount(), 1);
        page->form().timelineView->selectRow(0);
        QCOMPARE(board.commands().size(), heardBefore); // nothing reached the board so far
        // No wait follows, so the backup, the reading and the comparison must all be done by the
        // time click() returns.
        page->form().writeButton->click();

        QCOMPARE(stack->currentIndex(), int(Vestrel::Parameters));
        QCOMPARE(prompts.questions.value(0), text(424));
        const QStringList backups = QDir(QStringLiteral("par/backup")).entryList(QDir::Files);
        QCOMPARE(backups.size(), 1);
        auto* dialog = window.findChild<ParameterTools*>()->compareDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->differences(), 2);
        QCOMPARE(dialog->differingRows(), changed);
        QVERIFY(dialog->writeButton()->isEnabled());
        const QList<QByteArray> beforeWrite = board.commands();
        // What the window sent before the dialog's write button was pressed, without the
        // preparation's commands.
        const QList<QByteArray> flow = beforeWrite.mid(heardBefore);
        // The backup's reading is the board's side of the comparison: each row read once.
        QCOMPARE(flow.value(0), QByteArray("MODELLO\r"));
        // A second reading made just for the comparison would raise this count to 2.
        QCOMPARE(flow.count(QByteArray("READGENP01\r")), 1);
        QVERIFY(
            std::none_of(flow.begin(), flow.end(), [](const QByteArray& c) { return c.startsWith("WR"); }));
        dialog->writeButton()->click();

        const QList<QByteArray> after = board.commands().mid(beforeWrite.size());
        QList<QByteArray> writes;
        for (const QByteArray& c : after)
            if (c.startsWith("WR"))
                writes << c;
        QCOMPARE(writes.size(), 2);
        // Storing comes after both writes; a write following it would be the last command instead.
        QCOMPARE(after.last(), QByteArray("SAVEPAR\r"));
        const QMap<QString, QString> now = board.state();
        for (int p = 0; p < parameterCount(Solis); ++p) {
            const ParameterDefinition& d = *parameterAt(Solis, p);
            // True when the row's value has moved since the start. The check works both ways: a
            // chosen row must have changed, and any other must not.
            const bool was = now.value(stateKey(d)) != onBoard.value(stateKey(d));
            QCOMPARE(was, changed.contains(p));
        }
        QFile journal(journalPath());
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QList<JournalEntry> lines = parseJournal(journal.readAll());
        QCOMPARE(lines.size(), 2);
        // The journal keeps the order of the writes, so line i belongs to the i-th changed row.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(lines[i].action, QString(journal::compare));
            QCOMPARE(lines[i].key, parameterKey(*parameterAt(Solis, changed[i])));
            QCOMPARE(lines[i].result, QString(journal::written));
            QVERIFY(!lines[i].before.isEmpty());
        }
        window.close();
    }
};

QTEST_MAIN(StovesWindowTest)
#include "e2e_stoves.moc"
