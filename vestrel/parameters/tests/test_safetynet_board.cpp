// The parameter safety net against the simulated board: the change journal against the
// simulator's command log, backups before a wipe (also when the board stops answering),
// the comparison with a file and its two actions, and an offline session that sends
// nothing at all.
#include "pagesharness.h"

#include "board/commands.h"
#include "board/protocol.h"
#include "board/schedules.h"
#include "common/testsupport/simboard.h"
#include "fxcomm.h"
#include "parameters/boardvalues.h"
#include "parameters/comparedialog.h"
#include "parameters/journal.h"
#include "parameters/pagelayout.h"
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"
#include "parameters/parametertools.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

using namespace vestrel;
using paramtest::boardWrite;
using paramtest::collapse;
using paramtest::modelOf;
using paramtest::Scripted;
using paramtest::Window;
using vestrel::testing::SimBoard;
using vestrel::testing::TempHome;

namespace {

QString boardKey(const ParameterDefinition& d)
{
    return QString("%1%2").arg(d.kind == 0 ? 'G' : 'T').arg(d.commandNumber, 2, 10, QChar('0'));
}

// The shown value of every row from the simulator's state.
QStringList shownFromState(const QMap<QString, QString>& state, int model)
{
    QStringList out;
    for (int i = 0; i < parameterCount(model); ++i)
        out << shownTextFromBoard(model, i, state.value(boardKey(*parameterAt(model, i)), "-1").toInt());
    return out;
}

QStringList shownFromFile(const QByteArray& content, int model)
{
    QStringList out;
    const RowValues v = fileValuesForRows(model, parseParameterFile(content));
    for (int i = 0; i < parameterCount(model); ++i)
        out << (v[i] ? shownText(model, i, *v[i]) : QString("none"));
    return out;
}

QList<QByteArray> writesIn(const QList<QByteArray>& commands)
{
    QList<QByteArray> out;
    for (const QByteArray& c : commands)
        if (c.startsWith("WR"))
            out << c;
    return out;
}

QList<JournalEntry> journalNow()
{
    QFile f(journalPath());
    return f.open(QIODevice::ReadOnly) ? parseJournal(f.readAll()) : QList<JournalEntry>{};
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList backups()
{
    return QDir("par/backup").entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A valid value for every row, different from the board's where the row allows it.
void fillOther(Window& w, int model, const QMap<QString, QString>& state)
{
    for (int i = 0; i < parameterCount(model); ++i) {
        const ParameterDefinition& d = *parameterAt(model, i);
        QDoubleSpinBox* box = w.pages.valueBox(i);
        if (!d.wholeValue) {
            box->setValue(d.safeToEnable ? 1 : 0);
            continue;
        }
        const double now = displayFromBoard(d, activeVariant(d), state.value(boardKey(d)).toInt());
        box->setValue(now == box->minimum() ? box->maximum() : box->minimum());
    }
}

} // namespace

class SafetyNetBoardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> home;
    std::unique_ptr<SimBoard> sim;
    std::unique_ptr<Window> w;
    std::unique_ptr<ParameterTools> tools;
    Scripted prompts;

    void windowUp(bool open)
    {
        w = std::make_unique<Window>();
        w->pages.setPrompts(&prompts);
        tools = std::make_unique<ParameterTools>(*w, w->pages, w->form);
        if (open)
            QCOMPARE(w->openBoardPort(), 0);
    }

    void boardUp(const QString& model, const QStringList& args = {})
    {
        sim = std::make_unique<SimBoard>(model, args);
        QVERIFY(sim->start(0));
        modelType = modelOf(model);
        windowUp(true);
        w->pages.build(modelType);
        tools->refresh();
    }

    QList<QByteArray> since(int from) const { return sim->commands().mid(from); }

private slots:
    void initTestCase() { paramtest::setUpProgram(); }

    void init()
    {
        home = std::make_unique<TempHome>(); // working folder: log/ and par/ are its own
        prompts = Scripted();
        sessionBoardValues().clear();
    }

    void cleanup()
    {
        tools.reset();
        w.reset();
        sim.reset();
        home.reset();
    }

    void models_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("SOLIS") << "SOLIS";
        QTest::newRow("UNDA") << "UNDA";
        QTest::newRow("VENTO-DUCT") << "VENTO-DUCT";
    }

    // Set, a single bit, Set all, a bank and a reset: one journal line per row written,
    // before = the board's value read earlier, written = what the board holds afterwards.
    void journalHoldsExactlyTheWrites_data() { models_data(); }
    void journalHoldsExactlyTheWrites()
    {
        QFETCH(QString, model);
        boardUp(model);
        const int m = modelType;
        w->pages.viewAll();
        const QMap<QString, QString> before = sim->state();
        const QStringList shownBefore = shownFromState(before, m);
        QVERIFY(journalNow().isEmpty()); // reading is no write

        // One whole value and one bit.
        int bitRow = -1;
        for (int i = 0; i < parameterCount(m); ++i)
            if (!parameterAt(m, i)->wholeValue && parameterAt(m, i)->safeToEnable)
                bitRow = i;
        QVERIFY(bitRow >= 0);
        QDoubleSpinBox* box = w->pages.valueBox(0);
        box->setValue(box->value() == box->maximum() ? box->minimum() : box->maximum());
        w->pages.setButton(0)->click();
        w->pages.valueBox(bitRow)->setValue(w->pages.valueBox(bitRow)->value() ? 0 : 1);
        w->pages.setButton(bitRow)->click();
        QMap<QString, QString> after = sim->state();
        QList<JournalEntry> j = journalNow();
        QCOMPARE(j.size(), 2);
        QCOMPARE(j[0].action, QString(journal::set));
        QCOMPARE(j[0].key, QString("PG1"));
        QCOMPARE(j[0].model, modelName(m));
        QCOMPARE(j[0].firmware, QString("1.23"));
        QCOMPARE(j[0].before, shownBefore[0]);
        QCOMPARE(j[0].written, shownFromState(after, m)[0]);
        QCOMPARE(j[0].result, QString(journal::written));
        QCOMPARE(j[1].action, QString(journal::bit));
        QCOMPARE(j[1].before, shownBefore[bitRow]);
        QCOMPARE(j[1].written, shownFromState(after, m)[bitRow]);

        // Set all: every row once, each with the board's values before and after.
        fillOther(*w, m, after);
        const QStringList shownBeforeAll = shownFromState(after, m);
        int from = sim->commands().size();
        w->pages.setAll();
        after = sim->state();
        const QStringList shownAfterAll = shownFromState(after, m);
        j = journalNow().mid(2);
        QCOMPARE(j.size(), parameterCount(m));
        QSet<QString> keysWritten;
        for (const QByteArray& c : collapse(writesIn(since(from))))
            keysWritten << QString::fromLatin1(c.mid(2, 1) == "G" ? "G" : "T")
                               + QString::fromLatin1(c.mid(6, 2));
        for (int i = 0; i < j.size(); ++i) {
            const ParameterDefinition& d = *parameterAt(m, i);
            QCOMPARE(j[i].action, QString(journal::setAll));
            QCOMPARE(j[i].result, QString(journal::written));
            QCOMPARE(j[i].before, shownBeforeAll[i]);
            QCOMPARE(j[i].written, shownAfterAll[i]);
            QVERIFY(keysWritten.contains(boardKey(d))); // the simulator heard that write
        }

        // A bank (where the model has them) and a reset.
        if (m != 1) {
            w->pages.bankButtons().at(1)->click();
            j = journalNow();
            QCOMPARE(j.last().action, QString(journal::bank));
            QCOMPARE(j.last().written, QString("2"));
            QCOMPARE(j.last().result, QString(journal::written));
        }
        from = sim->commands().size();
        w->pages.parDef(w->parDefResult, w->imageFile);
        QVERIFY(collapse(since(from)).contains("WRTECP09255\r"));
        j = journalNow();
        QCOMPARE(j.last().action, QString(journal::reset));
        QCOMPARE(j.last().key, QString("PT9"));
        QCOMPARE(j.last().written, QString("255"));
        QCOMPARE(j.last().result, QString(journal::written));
        const int lines = j.size();

        // The board stops answering: the write is journalled as failed.
        QCOMPARE(w->openBoardPort(), 0);
        sim->setSilent(true);
        w->pages.valueBox(1)->setValue(w->pages.valueBox(1)->minimum() + 1);
        w->pages.setButton(1)->click();
        j = journalNow();
        QCOMPARE(j.size(), lines + 1);
        QCOMPARE(j.last().key,
            QString(parameterAt(m, 1)->kind ? "PT" : "PG") + QString::number(parameterAt(m, 1)->keyNumber));
        QCOMPARE(j.last().result, QString(journal::failed));
        QVERIFY(j.last().before.isEmpty()); // the reset made every board value unknown
    }

    // The backup before a reset holds the board's values row by row; the reset follows.
    void backupBeforeResetEqualsTheBoard_data() { models_data(); }
    void backupBeforeResetEqualsTheBoard()
    {
        QFETCH(QString, model);
        boardUp(model);
        const int m = modelType;
        QVERIFY(boardWrite(0, 1, 7));
        QVERIFY(boardWrite(0, 2, 9));
        const QMap<QString, QString> before = sim->state();
        w->closeBoardPort(); // from the administrator panel the port may be closed
        prompts.answers = {true};
        QVERIFY(tools->beforeWipe(Wipe::Reset));
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(backups().size(), 1);
        const QString file = backups().first();
        const QRegularExpression name("^" + modelName(m).toUpper().remove(' ') + "-\\d{8}-\\d{6}\\.prm$");
        QVERIFY2(name.match(file).hasMatch(), qPrintable(file));
        const QByteArray content = readFile("par/backup/" + file);
        QVERIFY(
            content.startsWith("MODEL=" + modelName(m).toUpper().toLatin1() + "\nFIRMWARE=1.23\nHUBA=0\n"));
        QCOMPARE(shownFromFile(content, m), shownFromState(before, m));
        QCOMPARE(prompts.reports.size(), 1);
        QVERIFY(prompts.reports[0].text.contains(file));
        w->pages.parDef(w->parDefResult, w->imageFile);
        QCOMPARE(backups().size(), 1); // the reset keeps it
        QVERIFY(sim->state().value("G01") != "7");
    }

    // A backup is what saving the board's values from the page writes, byte for byte:
    // single-bit rows as the box's 0 or 1, a value beyond a row's limits as the box holds it.
    void backupEqualsAPageSaveOfTheBoard()
    {
        boardUp("SOLIS");
        QVERIFY(boardWrite(1, 4, 10)); // bits 1 (PT5) and 3 (PT7) of one board value
        QVERIFY(boardWrite(0, 1, 150)); // PG1 beyond its limit of 99
        w->pages.viewAll();
        prompts.saveName = QDir::current().filePath("page.prm");
        w->pages.saveToFile();
        const QByteArray page = readFile(prompts.saveName);
        QVERIFY(page.contains("\nPG1=99\n"));
        QVERIFY(page.contains("\nPT5=1\nPT7=1\n"));
        prompts.answers = {true};
        QVERIFY(tools->beforeWipe(Wipe::SetAllFromFile));
        QCOMPARE(backups().size(), 1);
        QCOMPARE(readFile("par/backup/" + backups().first()), page);
    }

    // The board stops answering in the middle: nothing under a backup name, the user is
    // asked and decides.
    void boardSilentMidBackupSavesNothing_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void boardSilentMidBackupSavesNothing()
    {
        QFETCH(bool, goOn);
        boardUp("SOLIS");
        const int from = sim->commands().size();
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (collapse(since(from)).size() >= 34)
                sim->setSilent(true);
        });
        poll.start(5);
        prompts.answers = {true, goOn};
        const bool result = tools->beforeWipe(Wipe::SetAllFromFile);
        poll.stop();
        QCOMPARE(result, goOn);
        QCOMPARE(prompts.questions.size(), 2);
        QVERIFY2(prompts.questions[1].startsWith(text(427)), qPrintable(prompts.questions[1]));
        QVERIFY(prompts.questions[1].contains("PT7")); // the last row was not read
        QVERIFY(prompts.questions[1].endsWith(text(430)));
        QVERIFY(backups().isEmpty());
        QVERIFY(
            QDir("par/backup").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(prompts.reports.isEmpty());
    }

    // A backup folder that cannot be made: said so, asked, nothing written.
    void unwritableBackupFolderAsks()
    {
        boardUp("SOLIS");
        QVERIFY(QDir().mkpath("par"));
        QFile blocker("par/backup");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        prompts.answers = {true, false};
        QVERIFY(!tools->beforeWipe(Wipe::Reset));
        QCOMPARE(prompts.questions.size(), 2);
        QVERIFY(prompts.questions[1].startsWith(text(429)));
        QVERIFY(prompts.questions[1].contains("par/backup"));
        QCOMPARE(readFile("par/backup"), QByteArray());
    }

    // Set all after a file was loaded offers the backup first; No writes without one.
    void setAllFromAFileOffersTheBackup()
    {
        boardUp("SOLIS");
        w->pages.viewAll();
        prompts.saveName = QDir::current().filePath("stove.prm");
        w->pages.saveToFile();
        prompts.openName = prompts.saveName;
        w->pages.loadFromFile();
        prompts.reports.clear();
        prompts.answers = {true}; // backup: yes
        const int from = sim->commands().size();
        w->pages.setAll();
        QCOMPARE(prompts.questions.value(0), text(424));
        QCOMPARE(backups().size(), 1);
        // The backup's reads come before the first write.
        const QList<QByteArray> sent = collapse(since(from));
        QVERIFY(sent.first().startsWith("READGENP01"));
        QCOMPARE(sent.last(), QByteArray("SAVEPAR\r"));
        QCOMPARE(writesIn(sent).size(), 37);
    }

    // Three values changed on the board since a file was saved: exactly those rows are
    // marked; writing the differences sends three writes and one store.
    void compareFindsAndWritesTheDifferences_data() { models_data(); }
    void compareFindsAndWritesTheDifferences()
    {
        QFETCH(QString, model);
        boardUp(model);
        const int m = modelType;
        w->pages.viewAll();
        prompts.saveName = QDir::current().filePath("before.prm");
        w->pages.saveToFile();
        const QByteArray saved = readFile(prompts.saveName);

        // Another day: three values changed behind the program's back, a new session.
        const int changed[3] = {1, 4, parameterCount(m) - 1 - (m == 1 ? 2 : 0)};
        for (int i : changed) {
            const ParameterDefinition& d = *parameterAt(m, i);
            QVERIFY(d.wholeValue);
            const ParameterVariant& v = activeVariant(d);
            const int raw = sim->state().value(boardKey(d)).toInt();
            QVERIFY(boardWrite(short(d.kind), short(d.commandNumber),
                short(raw == v.rawMin ? v.rawMax : v.rawMin)));
        }
        tools.reset();
        w.reset();
        sessionBoardValues().clear();
        windowUp(true);
        w->pages.build(m);
        tools->refresh();

        prompts.openName = prompts.saveName;
        int from = sim->commands().size();
        tools->compare();
        QVERIFY(writesIn(since(from)).isEmpty());
        CompareDialog* dialog = tools->compareDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->differingRows(), (QList<int>{changed[0], changed[1], changed[2]}));
        QCOMPARE(dialog->table()->rowCount(), parameterCount(m));
        QVERIFY(dialog->writeButton()->isEnabled());

        from = sim->commands().size();
        dialog->writeButton()->click();
        const QList<QByteArray> sent = collapse(since(from));
        QCOMPARE(writesIn(sent).size(), 3);
        QCOMPARE(sent.count("SAVEPAR\r"), 1);
        QCOMPARE(sent.last(), QByteArray("SAVEPAR\r"));
        QCOMPARE(shownFromState(sim->state(), m), shownFromFile(saved, m));
        const QList<JournalEntry> j = journalNow();
        QCOMPARE(j.size(), 3);
        for (const JournalEntry& e : j) {
            QCOMPARE(e.action, QString(journal::compare));
            QCOMPARE(e.result, QString(journal::written));
            QVERIFY(e.before != e.written);
        }
        QCOMPARE(prompts.reports.last().text, text(447) + "\n" + text(84));
    }

    // Values loaded from a file stay on the page through a comparison: it reads nothing
    // for rows that hold a value and changes no box, and the following Set all writes the
    // loaded values.
    void compareKeepsLoadedValuesForSetAll()
    {
        boardUp("SOLIS");
        const int m = modelType;
        fillOther(*w, m, sim->state());
        prompts.saveName = QDir::current().filePath("other.prm");
        w->pages.saveToFile();
        const QByteArray file = readFile(prompts.saveName);
        QVERIFY(shownFromFile(file, m) != shownFromState(sim->state(), m));
        tools.reset();
        w.reset();
        windowUp(true);
        w->pages.build(m);
        tools->refresh();

        prompts.openName = prompts.saveName;
        w->pages.loadFromFile();
        QStringList loaded;
        for (int i = 0; i < parameterCount(m); ++i)
            loaded << w->pages.valueBox(i)->text();
        int from = sim->commands().size();
        tools->compare();
        const QList<QByteArray> sentByCompare = since(from);
        CompareDialog* dialog = tools->compareDialog();
        QVERIFY(dialog);
        const QList<int> differing = dialog->differingRows();
        const bool writeOffered = dialog->writeButton()->isEnabled();
        const QString summary = dialog->findChild<QLabel*>("compareSummary")->text();
        QStringList afterCompare;
        for (int i = 0; i < parameterCount(m); ++i)
            afterCompare << w->pages.valueBox(i)->text() + (w->pages.isMarked(i) ? "*" : "");
        dialog->close();

        prompts.answers = {false}; // no backup
        from = sim->commands().size();
        w->pages.setAll();
        QList<double> values;
        for (const std::optional<double>& v : fileValuesForRows(m, parseParameterFile(file)))
            values << *v;
        QList<QByteArray> expected;
        for (const BoardWrite& bw : boardWrites(m, values))
            expected << protocol::writeParameterCommand(bw.table, bw.command, bw.value).toByteArray();
        QCOMPARE(collapse(writesIn(since(from))), expected);
        QCOMPARE(shownFromState(sim->state(), m), shownFromFile(file, m));
        QCOMPARE(prompts.reports.value(prompts.reports.size() - 2).text, text(80));

        // The comparison read nothing and left every box (and its mark) as it was.
        QCOMPARE(sentByCompare, QList<QByteArray>());
        QCOMPARE(afterCompare, loaded);
        QVERIFY(differing.isEmpty());
        // Not the board's values on the page: writing "the differences" was not offered.
        QVERIFY(!writeOffered);
        QVERIFY(summary.contains(text(521)));
    }

    // Rows the page has no value for are read for the comparison alone: the boxes stay
    // empty, the table shows the board's value as such.
    void compareReadsEmptyRowsWithoutFillingThem()
    {
        boardUp("SOLIS");
        const int m = modelType;
        QList<double> values;
        for (int i = 0; i < parameterCount(m); ++i)
            values << w->pages.valueBox(i)->minimum();
        QFile f("min.prm");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(formatParameterFile(m, "1.23", 0, values));
        f.close();
        w->pages.valueBox(0)->setValue(7); // one typed value, the rest empty
        prompts.openName = QDir::current().filePath("min.prm");
        const int from = sim->commands().size();
        tools->compare();
        QList<QByteArray> reads; // every row but the typed one
        for (int i = 1; i < parameterCount(m); ++i) {
            const ParameterDefinition& d = *parameterAt(m, i);
            reads << protocol::readParameterCommand(short(d.kind), short(d.commandNumber)).toByteArray();
        }
        QCOMPARE(collapse(since(from)), collapse(reads));
        CompareDialog* dialog = tools->compareDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->table()->item(0, 3)->text(), QString("7"));
        const QString board = shownTextFromBoard(m, 1, sim->state().value("G02").toInt());
        QCOMPARE(dialog->table()->item(1, 3)->text(), text(520).arg(board));
        QVERIFY(!dialog->writeButton()->isEnabled()); // row 0 holds a typed value
        for (int i = 1; i < parameterCount(m); ++i)
            QVERIFY(!w->pages.hasValue(i));
        QCOMPARE(w->pages.valueBox(0)->value(), 7.0);
        QVERIFY(w->pages.isMarked(0));
    }

    // "Take the file's values" fills only the differing boxes, as edits.
    void takeFileValuesMarksOnlyTheDifferences()
    {
        boardUp("UNDA");
        w->pages.viewAll();
        prompts.saveName = QDir::current().filePath("a.prm");
        w->pages.saveToFile();
        QByteArray content = readFile(prompts.saveName);
        content.replace("\nPG1=", "\nPG1=9"); // PG1 gets a leading 9
        content.replace("\nPG4=", "\nPG4=1");
        QFile f(prompts.saveName);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content + "garbage line\nPG999=1\n");
        f.close();
        prompts.openName = prompts.saveName;
        const int from = sim->commands().size();
        tools->compare();
        QVERIFY(since(from).isEmpty()); // every box holds the board's value: nothing read
        QCOMPARE(tools->compareDialog()->differingRows(), (QList<int>{0, 3}));
        QVERIFY(tools->compareDialog()->findChild<QLabel*>("compareSummary")->text().contains("2"));
        tools->compareDialog()->takeButton()->click();
        for (int i = 0; i < parameterCount(2); ++i)
            QCOMPARE(w->pages.isMarked(i), i == 0 || i == 3);
        QVERIFY(since(from).isEmpty());
    }

    // A file of another model is refused before anything is read; a board that stops
    // answering leaves rows "not read", never a value that is not the board's.
    void compareRefusesOtherModelsAndUnreadRows()
    {
        boardUp("SOLIS");
        QFile f("unda.prm");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("MODEL=UNDA\nPG1=5\n");
        f.close();
        prompts.openName = QDir::current().filePath("unda.prm");
        int from = sim->commands().size();
        tools->compare();
        QVERIFY(!tools->compareDialog());
        QCOMPARE(prompts.reports.last().text, text(100));
        QVERIFY(since(from).isEmpty());

        // Far too big for a parameter file: refused, nothing read.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("MODEL=SOLIS\n" + QByteArray(200000, '1') + "\n");
        f.close();
        tools->compare();
        QVERIFY(!tools->compareDialog());
        QVERIFY(prompts.reports.last().text.startsWith(text(455)));
        QVERIFY(since(from).isEmpty());
        // A pipe is no file: refused without waiting for a writer.
        QVERIFY(::mkfifo("pipe.prm", 0600) == 0);
        prompts.openName = QDir::current().filePath("pipe.prm");
        prompts.reports.clear();
        tools->compare();
        QVERIFY(!tools->compareDialog());
        QVERIFY(prompts.reports.value(0).text.startsWith(text(455)));
        prompts.openName = QDir::current().filePath("unda.prm");

        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("MODEL=SOLIS\nPG1=5\nPT7=1\n");
        f.close();
        sim->setSilent(true);
        QTimer stopper; // Stop once a few rows failed, to keep the run short
        connect(&stopper, &QTimer::timeout, [&] {
            auto* progress = w->findChild<QProgressDialog*>();
            if (progress && progress->value() >= 2)
                progress->cancel();
        });
        stopper.start(20);
        tools->compare();
        stopper.stop();
        CompareDialog* dialog = tools->compareDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->differingRows().isEmpty());
        QCOMPARE(dialog->table()->item(0, 3)->text(), text(444));
        QVERIFY(!w->pages.hasValue(0)); // the page shows no value it did not read
        QVERIFY(!dialog->takeButton()->isEnabled());
    }

    // An offline session: pages of a chosen model, load, edit, compare, save; the
    // simulator hears nothing, Show/Set/Set all/store/banks are disabled.
    void offlineSessionSendsNothing()
    {
        sim = std::make_unique<SimBoard>("UNDA");
        QVERIFY(sim->start(0));
        modelType = 0;
        windowUp(true); // the port was left open by a failed identification
        prompts.chosen = 1; // UNDA
        QVERIFY(tools->offerOffline());
        QVERIFY(tools->isOffline());
        QVERIFY(!w->isConnected());
        QCOMPARE(w->pages.model(), 2);
        QVERIFY(!w->pages.showButton(0)->isEnabled());
        QVERIFY(!w->pages.setButton(79)->isEnabled());
        QVERIFY(!w->pages.bankButtons().at(0)->isEnabled());
        for (QToolButton* b : {w->form.memoButton, w->form.viewAllButton, w->form.setAllButton})
            QVERIFY(!b->isEnabled());
        // Another language re-labels the offline rows too.
        const QStringList english = textTable;
        textTable[activeVariant(*parameterAt(2, 0)).nameText] = "Tempo massimo di accensione";
        tools->applyTexts();
        QCOMPARE(w->pages.nameLabel(0)->text(), QString("Tempo massimo di accensione"));
        textTable = english;
        tools->applyTexts();

        QList<double> values;
        for (int i = 0; i < parameterCount(2); ++i)
            values << w->pages.valueBox(i)->minimum();
        QFile a("a.prm"), b("b.prm");
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write(formatParameterFile(2, "1.23", 0, values));
        a.close();
        values[5] = w->pages.valueBox(5)->maximum();
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write(formatParameterFile(2, "1.23", 0, values));
        b.close();
        prompts.openName = QDir::current().filePath("a.prm");
        w->pages.loadFromFile();
        w->pages.valueBox(2)->setValue(w->pages.valueBox(2)->maximum());
        prompts.openName = QDir::current().filePath("b.prm");
        tools->compare();
        QVERIFY(tools->compareDialog());
        QCOMPARE(tools->compareDialog()->differingRows(), (QList<int>{2, 5}));
        QVERIFY(!tools->compareDialog()->writeButton()->isVisible());
        tools->compareDialog()->takeButton()->click();
        prompts.saveName = QDir::current().filePath("c.prm");
        w->pages.saveToFile();
        QCOMPARE(readFile("c.prm"), readFile("b.prm"));
        QTest::qWait(300);
        QVERIFY2(sim->commands().isEmpty(), qPrintable(QString::number(sim->commands().size())));
        QVERIFY(journalNow().isEmpty());
    }
};

QTEST_MAIN(SafetyNetBoardTest)
#include "test_safetynet_board.moc"
