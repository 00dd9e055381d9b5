// vestrel-cli against simulated boards of the three models, several at once: the
// parameter file it reads is the window's save of the same board, the writes it makes
// are exactly the ones asked for and journalled, the automatic test leaves the outputs
// off also when interrupted, the status and its recording, the administrator's jobs and
// their refusals, and bad input refused before anything reaches a board.
#include "base/boardnames.h"
#include "base/programstate.h"
#include "base/texts.h"
#include "common/testsupport/ser2net.h"
#include "common/testsupport/simboard.h"
#include "monitor/recordformat.h"
#include "base/settingskeys.h"
#include "parameters/backup.h"
#include "parameters/boardparameters.h"
#include "parameters/boardvalues.h"
#include "parameters/journal.h"
#include "parameters/pagelayout.h"
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"
#include "parameters/tests/pagesharness.h"

#include <fxcomm.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

using vestrel::testing::SimBoard;
using vestrel::testing::TempHome;
using namespace vestrel;

namespace {

const QStringList models{QStringLiteral("SOLIS"), QStringLiteral("UNDA"), QStringLiteral("VENTO-DUCT")};
const QString allPorts = QStringLiteral("COM1,COM2,COM3");

struct Run {
    int status = -1;
    QByteArray out, err;
    QList<QByteArray> lines() const
    {
        return out.trimmed().isEmpty() ? QList<QByteArray>() : out.trimmed().split('\n');
    }
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes,
    QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    f.setPermissions(mode);
}

// A board's raw parameter values from the simulator's state ("G01" -> value).
int stateValue(const QMap<QString, QString>& state, int table, int command)
{
    const QString name = QLatin1String(table == 0 ? "G" : "T")
                         + QString::number(command).rightJustified(2, u'0');
    return state.value(name).toInt();
}

// The parameter file of the values a board holds (what the window saves after View all).
QByteArray fileOfState(int model, const QMap<QString, QString>& state)
{
    RowValues values;
    for (int i = 0; i < parameterCount(model); ++i) {
        const ParameterDefinition& d = *parameterAt(model, i);
        values << boxValueFromBoard(d, d.variants[0], stateValue(state, d.kind, d.commandNumber));
    }
    return boardParameterFile(model, QStringLiteral("1.23"), values);
}

// The first single-bit row of a model that may be enabled without losing the board.
int bitRow(int model)
{
    for (int i = 0; i < parameterCount(model); ++i)
        if (!parameterAt(model, i)->wholeValue && parameterAt(model, i)->safeToEnable)
            return i;
    return -1;
}

QString key(int model, int row) { return parameterKey(*parameterAt(model, row)); }

// "KEY=VALUE" of the first `n` whole-value rows of a board, each the value it holds.
QStringList assignmentsOfState(int model, const QMap<QString, QString>& state, int n)
{
    QStringList out;
    for (int i = 0; i < parameterCount(model) && out.size() < n; ++i) {
        const ParameterDefinition& d = *parameterAt(model, i);
        if (d.wholeValue)
            out << key(model, i) + "="
                       + shownTextFromBoard(model, i, stateValue(state, d.kind, d.commandNumber));
    }
    return out;
}

} // namespace

class CliE2E : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> home;
    std::vector<std::unique_ptr<SimBoard>> sims;

    // Boards of the given models on COM1, COM2, ... (extra arguments for all of them).
    void boardsUp(const QStringList& names, const QStringList& args = {})
    {
        for (int p = 0; p < names.size(); ++p) {
            sims.push_back(std::make_unique<SimBoard>(names[p], args));
            QVERIFY(sims.back()->start(p));
            QTRY_VERIFY(!sims.back()->state().isEmpty()); // its first state is written
        }
    }

    // The program with the fast line every test uses, in the test's home folder.
    Run cli(QStringList args, const QByteArray& input = {})
    {
        QProcess p;
        p.setWorkingDirectory(home->path());
        p.start(testing::binDir() + QStringLiteral("/vestrel-cli"),
            QStringList{QStringLiteral("--speed"), QStringLiteral("19200"), QStringLiteral("--delay"),
                QStringLiteral("10")}
                + args);
        if (!p.waitForStarted())
            return {};
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(300000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
    }

    // The program started with the same line, not waited for.
    std::unique_ptr<QProcess> start(const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        p->setWorkingDirectory(home->path());
        p->start(testing::binDir() + QStringLiteral("/vestrel-cli"),
            QStringList{QStringLiteral("--speed"), QStringLiteral("19200"), QStringLiteral("--delay"),
                QStringLiteral("10")}
                + args);
        p->closeWriteChannel();
        return p;
    }

    static Run finish(QProcess& p)
    {
        p.waitForFinished(300000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
    }

    QList<JournalEntry> journal() const { return parseJournal(readAll(journalPath())); }
    // The journal without the lines of the writes of whole files.
    QList<JournalEntry> ownJournal() const
    {
        QList<JournalEntry> lines = journal();
        lines.removeIf([](const JournalEntry& e) { return e.action == QStringLiteral("set all"); });
        return lines;
    }

    // The commands a board got, from the first one after `from` on.
    QList<QByteArray> sent(int board, qsizetype from = 0) const { return sims[board]->commands().mid(from); }

    static int count(const QList<QByteArray>& commands, const char* prefix)
    {
        int n = 0;
        for (const QByteArray& c : commands)
            n += c.startsWith(prefix);
        return n;
    }

private slots:
    void initTestCase() { paramtest::setUpProgram(); }

    void init()
    {
        home = std::make_unique<TempHome>();
        QVERIFY(QDir().mkpath(QStringLiteral("lang"))); // the tool works in this folder
        sessionBoardValues().clear();
    }

    void cleanup()
    {
        sims.clear();
        home.reset();
        modelType = NoModel;
    }

    // The parameter jobs on eight boards, several programs at once. Set on a whole row
    // and a single-bit row, a write of only the differences, diff and get on the three
    // models; meanwhile params read of three others (each file the values its board
    // holds, the SOLIS one's byte for byte what the window's View all and save of the
    // board then write), a whole file with its backup written into a SOLIS board, and
    // one into an UNDA board that stops answering midway.
    void parameterJobs()
    {
        boardsUp({"SOLIS", "UNDA", "VENTO-DUCT", "SOLIS", "UNDA", "SOLIS", "UNDA", "VENTO-DUCT"});
        const QMap<QString, QString> solisBefore = sims[3]->state();
        QMap<QString, QString> solisWanted = solisBefore, undaWanted = sims[4]->state();
        solisWanted[QStringLiteral("G01")] = QString::number(stateValue(solisBefore, 0, 1) + 1);
        undaWanted[QStringLiteral("G01")] = QString::number(stateValue(undaWanted, 0, 1) + 1);
        writeFile("COM4.prm", fileOfState(Solis, solisWanted));
        writeFile("COM5.prm", fileOfState(Unda, undaWanted));
        const qsizetype fromSolis = sims[3]->commands().size(), fromUnda = sims[4]->commands().size();
        auto reads = start({"--port", "COM6,COM7,COM8", "params", "read", "-o", "{port}-read.prm"});
        auto whole = start({"--port", "COM4", "params", "write", "COM4.prm"});
        auto stopping = start({"--port", "COM5", "params", "write", "COM5.prm", "--no-backup"});

        QList<int> model, bit;
        for (int b = 0; b < 3; ++b) {
            model << paramtest::modelOf(models[b]);
            bit << bitRow(model[b]);
            QVERIFY(bit[b] >= 0);
        }
        auto bitValue = [&](int b) {
            const ParameterDefinition& d = *parameterAt(model[b], bit[b]);
            return (stateValue(sims[b]->state(), d.kind, d.commandNumber) >> d.bitNumber) & 1;
        };

        // params set: the bit's board value read first, only that bit changed.
        std::vector<std::unique_ptr<QProcess>> sets;
        QList<int> boardValueBefore;
        for (int b = 0; b < 3; ++b) {
            const ParameterDefinition& d = *parameterAt(model[b], bit[b]);
            boardValueBefore << stateValue(sims[b]->state(), d.kind, d.commandNumber);
            QStringList args{"--port", QStringLiteral("COM%1").arg(b + 1), "params", "set", "PG2=7",
                QStringLiteral("%1=%2").arg(key(model[b], bit[b])).arg(1 - bitValue(b))};
            if (b == 0) // a reason with a separator, a quote and a line break
                args << "--reason"
                     << "pump; \"seized\"\nreplaced";
            sets.push_back(start(args));
        }
        for (int b = 0; b < 3; ++b) {
            const Run r = finish(*sets[b]);
            QVERIFY2(r.status == 0, r.err.constData());
            QCOMPARE(r.lines().size(), 2);
            QCOMPARE(r.lines()[0], QByteArray("PG2=7"));
            const ParameterDefinition& d = *parameterAt(model[b], bit[b]);
            QCOMPARE(stateValue(sims[b]->state(), d.kind, d.commandNumber),
                boardValueBefore[b] ^ (1 << d.bitNumber));
        }
        for (int b = 0; b < 3; ++b) {
            QStringList actions;
            for (const JournalEntry& e : journal())
                if (e.model == modelTypeName(model[b], false) && e.action != QStringLiteral("set all")) {
                    actions << e.action + " " + e.result;
                    QCOMPARE(e.reason, b == 0 ? QString("pump; \"seized\" replaced") : QString());
                    if (e.action == QStringLiteral("bit"))
                        QVERIFY(!e.before.isEmpty()); // the bit's board value was read first
                }
            QCOMPARE(actions, QStringList({"set written", "bit written"}));
        }

        // params write --only-differences of a file with three rows, two of them new:
        // those rows read, the two written, one store; diff then finds the file's values.
        QList<qsizetype> from;
        QList<QByteArray> oldRows, newRows, header;
        QList<int> pg1;
        for (int b = 0; b < 3; ++b) {
            const QByteArray file = fileOfState(model[b], sims[b]->state());
            auto line = [&](const QString& k) {
                const qsizetype at = file.indexOf("\n" + k.toLatin1() + "=");
                return file.mid(at + 1, file.indexOf('\n', at + 1) - at);
            };
            header << file.left(file.indexOf("\nPG1=") + 1);
            pg1 << stateValue(sims[b]->state(), 0, 1);
            const QByteArray bitKey = key(model[b], bit[b]).toLatin1();
            oldRows << line("PG1") + line(key(model[b], bit[b])) + line("PG3");
            newRows << "PG1=" + QByteArray::number(pg1[b] + 1) + "\n" + bitKey + "="
                           + QByteArray::number(1 - bitValue(b)) + "\n" + line("PG3");
            writeFile(QStringLiteral("COM%1.prm").arg(b + 1), header[b] + newRows[b]);
            from << sims[b]->commands().size();
        }
        const Run write = cli(
            {"--port", allPorts, "params", "write", "{port}.prm", "--only-differences", "--no-backup"});
        QVERIFY2(write.status == 0, write.err.constData());
        for (int b = 0; b < 3; ++b) {
            const QList<QByteArray> got = sent(b, from[b]);
            QList<QByteArray> writes;
            for (const QByteArray& c : got)
                if (c.startsWith("WR"))
                    writes << c;
            const ParameterDefinition& d = *parameterAt(model[b], bit[b]);
            QCOMPARE(writes.size(), 2);
            QVERIFY(writes[0].startsWith("WRGENP01"));
            QVERIFY(writes[1].startsWith(
                (d.kind ? "WRTECP" : "WRGENP") + QByteArray::number(d.commandNumber).rightJustified(2, '0')));
            QCOMPARE(count(got, "SAVEPAR"), 1);
            QCOMPARE(stateValue(sims[b]->state(), 0, 1), pg1[b] + 1);
            QCOMPARE(bitValue(b), (boardValueBefore[b] >> d.bitNumber) & 1); // back as it was
            writeFile(QStringLiteral("old-COM%1.prm").arg(b + 1), header[b] + oldRows[b]);
        }
        QStringList compares;
        for (const JournalEntry& e : ownJournal().mid(6)) {
            compares << e.action + " " + e.key.left(2) + " " + e.result;
            QVERIFY(e.before != e.written);
        }
        QCOMPARE(compares.size(), 6);
        QCOMPARE(compares.count("compare PG written") + compares.count("compare PT written"), 6);
        QCOMPARE(cli({"--port", allPorts, "params", "diff", "{port}.prm"}).status, 0);
        const Run old = cli({"--port", allPorts, "--json", "params", "diff", "old-{port}.prm"});
        QCOMPARE(old.status, 1);
        QCOMPARE(old.lines().size(), 3);
        for (const QByteArray& l : old.lines())
            QCOMPARE(QJsonDocument::fromJson(l).object()["differences"].toArray().size(), 2);
        QCOMPARE(ownJournal().size(), 12); // diff writes nothing
        // params get of the same rows in their displayed form.
        const Run got = cli({"--port", allPorts, "--json", "params", "get", "PG1", "pg3"});
        QVERIFY2(got.status == 0, got.err.constData());
        QCOMPARE(got.lines().size(), 3);
        for (const QByteArray& l : got.lines()) {
            const QJsonObject o = QJsonDocument::fromJson(l).object();
            const int b = o["port"].toString().mid(3).toInt() - 1;
            const QJsonArray values = o["parameters"].toArray();
            QCOMPARE(values.size(), 2);
            QCOMPARE(values[0].toObject()["key"].toString(), QStringLiteral("PG1"));
            QCOMPARE(values[0].toObject()["value"].toDouble(), double(pg1[b] + 1));
            QCOMPARE(values[1].toObject()["text"].toString().toLatin1() + "\n",
                oldRows[b].mid(oldRows[b].lastIndexOf("PG3=") + 4));
        }

        QTRY_VERIFY_WITH_TIMEOUT(count(sent(4, fromUnda), "WR") >= 10, 60000);
        sims[4]->setSilent(true);

        // The window reads the SOLIS board once the program is through with it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("COM6-read.prm"), 120000);
        qputenv("FXCOMM_COM1", QFile::encodeName(sims[5]->ptyPath()));
        {
            paramtest::Window w;
            QCOMPARE(w.openBoardPort(), 0);
            modelType = Solis;
            w.pages.build(Solis);
            w.pages.viewAll();
            w.prompts.saveName = QDir::current().filePath(QStringLiteral("window.prm"));
            w.pages.saveToFile();
        }
        QCOMPARE(readAll("COM6-read.prm"), readAll("window.prm"));
        const Run read = finish(*reads);
        QVERIFY2(read.status == 0, read.err.constData());
        for (int b = 5; b < 8; ++b)
            QCOMPARE(readAll(QStringLiteral("COM%1-read.prm").arg(b + 1)),
                fileOfState(paramtest::modelOf(models[b - 5]), sims[b]->state()));

        // The whole file: the backup of what the board held, every board value once, one
        // store, each write journalled.
        const Run wrote = finish(*whole);
        QVERIFY2(wrote.status == 0, wrote.err.constData());
        QList<double> shown;
        for (const std::optional<double>& v :
            fileValuesForRows(Solis, parseParameterFile(readAll("COM4.prm"))))
            shown << *v;
        const int boardValues = int(boardWrites(Solis, shown).size());
        QCOMPARE(count(sent(3, fromSolis), "WR"), boardValues);
        QCOMPARE(count(sent(3, fromSolis), "SAVEPAR"), 1);
        QCOMPARE(fileOfState(Solis, sims[3]->state()), readAll("COM4.prm"));
        const QStringList backups = QDir(QStringLiteral("par/backup")).entryList({QStringLiteral("*.prm")});
        QCOMPARE(backups.size(), 1);
        QVERIFY(backups.first().startsWith("SOLIS-"));
        QCOMPARE(readAll("par/backup/" + backups.first()), fileOfState(Solis, solisBefore));

        // The board that stopped: a clear failure, and the journal says "written" exactly
        // for what it holds, then one value failed and the rest was not sent.
        const Run stopped = finish(*stopping);
        QCOMPARE(stopped.status, 4);
        QVERIFY2(stopped.err.contains("the board did not confirm"), stopped.err.constData());
        const QMap<QString, QString> unda = sims[4]->state();
        QMap<QString, QMap<QString, int>> results; // per model
        for (const JournalEntry& e : journal()) {
            if (e.action != QStringLiteral("set all"))
                continue;
            ++results[e.model][e.result];
            if (e.model == modelTypeName(Unda, false) && e.result == QStringLiteral("written")) {
                const int row = rowOfKey(Unda, e.key.startsWith("PG") ? 0 : 1, e.key.mid(2).toUInt());
                const ParameterDefinition& d = *parameterAt(Unda, row);
                QCOMPARE(shownTextFromBoard(Unda, row, stateValue(unda, d.kind, d.commandNumber)), e.written);
            }
        }
        QCOMPARE(results[modelTypeName(Solis, false)].value("written"), parameterCount(Solis));
        QCOMPARE(results[modelTypeName(Solis, false)].size(), 1);
        const QMap<QString, int> undaResults = results[modelTypeName(Unda, false)];
        QVERIFY(undaResults["written"] >= 10);
        QVERIFY(undaResults["failed"] >= 1);
        QVERIFY(undaResults["stopped"] > 0);
        QCOMPARE(undaResults["written"] + undaResults["failed"] + undaResults["stopped"],
            parameterCount(Unda));
    }

    // Writes cut short: a board going silent in the middle of params set, and Ctrl-C in
    // the middle of params set, params write and the reset's backup. Each ends with
    // status 4; the rows not sent are journalled as stopped and the store still follows
    // (params set only with --store); the reset writes nothing. A journal that cannot be
    // written fails the command, the board's write standing.
    void writesCutShort()
    {
        boardsUp({"SOLIS", "UNDA", "SOLIS"});
        writeFile("pw", "qa7351\n");
        writeFile("COM3.prm", fileOfState(Solis, sims[2]->state()));
        const QStringList undaRows = assignmentsOfState(Unda, sims[1]->state(), 20);
        const QStringList solisRows = assignmentsOfState(Solis, sims[0]->state(), 20);
        QCOMPARE(undaRows.size(), 20);
        QCOMPARE(solisRows.size(), 20);
        QList<qsizetype> from;
        for (auto& b : sims)
            from << b->commands().size();
        auto silent = start(QStringList{"--port", "COM2", "params", "set", "--store"} + undaRows);
        auto setStopped = start(QStringList{"--port", "COM1", "params", "set", "--store"} + solisRows);
        auto writeStopped = start({"--port", "COM3", "params", "write", "COM3.prm", "--no-backup"});
        QTRY_VERIFY_WITH_TIMEOUT(count(sent(1, from[1]), "WR") >= 3, 60000);
        sims[1]->setSilent(true);
        QTRY_VERIFY_WITH_TIMEOUT(count(sent(0, from[0]), "WR") >= 3, 60000);
        ::kill(pid_t(setStopped->processId()), SIGINT);
        QTRY_VERIFY_WITH_TIMEOUT(count(sent(2, from[2]), "WR") >= 5, 60000);
        ::kill(pid_t(writeStopped->processId()), SIGINT);
        const Run r[] = {finish(*setStopped), finish(*silent), finish(*writeStopped)};
        const char* says[] = {"interrupted", "the board did not confirm PG", "interrupted"};
        QMap<QString, QMap<QString, int>> results; // per model and action
        for (const JournalEntry& e : journal())
            ++results[e.model + " " + e.action][e.result];
        for (int b = 0; b < 3; ++b) {
            QCOMPARE(r[b].status, 4);
            QVERIFY2(r[b].err.contains(says[b]), r[b].err.constData());
            const QList<QByteArray> got = sent(b, from[b]);
            const int writes = count(got, "WR");
            QVERIFY(writes < (b == 2 ? parameterCount(Solis) : 20)); // cut short
            QCOMPARE(count(got, "SAVEPAR"), 1); // still stored
            QVERIFY(got.last().startsWith("SAVEPAR"));
        }
        const QMap<QString, int> set = results["SOLIS set"], unda = results["UNDA set"],
                                 all = results["SOLIS set all"];
        QVERIFY(set["written"] >= 3 && set["stopped"] > 0 && !set.contains("failed"));
        QCOMPARE(set["written"] + set["stopped"], 20);
        QVERIFY(unda["written"] >= 3 && unda["failed"] == 1 && unda["stopped"] > 0);
        QCOMPARE(unda["written"] + unda["failed"] + unda["stopped"], 20);
        QVERIFY(r[1].out.contains("NOT stored"));
        QVERIFY(all["written"] >= 5 && all["stopped"] > 0 && !all.contains("failed"));
        QCOMPARE(all["written"] + all["stopped"], parameterCount(Solis));

        // The adapter pulled partway through params set: nothing more is sent, not even the
        // store (the board that comes back may be another one), and the rest is journalled
        // as not sent.
        sims.push_back(
            std::make_unique<SimBoard>(QStringLiteral("SOLIS"), QStringList{"--unplugged-ms", "60000"}));
        QVERIFY(QDir().mkpath(QStringLiteral("line")));
        sims.back()->followLink(home->path() + QStringLiteral("/line/tty"));
        QVERIFY(sims.back()->start(3));
        QTRY_VERIFY(!sims.back()->state().isEmpty());
        const qsizetype journalBefore = journal().size();
        auto pulled = start(QStringList{"--port", "COM4", "params", "set", "--store"}
                            + assignmentsOfState(Solis, sims[3]->state(), 20));
        QTRY_VERIFY_WITH_TIMEOUT(count(sent(3), "WR") >= 3, 60000);
        sims[3]->unplug();
        const Run lost = finish(*pulled);
        QCOMPARE(lost.status, 4);
        QVERIFY2(lost.err.contains("the link to the board was lost"), lost.err.constData());
        QCOMPARE(count(sent(3), "SAVEPAR"), 0);
        QMap<QString, int> afterPull;
        for (const JournalEntry& e : journal().mid(journalBefore))
            ++afterPull[e.result];
        QVERIFY(afterPull["written"] >= 2 && afterPull["stopped"] > 0 && afterPull["failed"] <= 1);
        QCOMPARE(afterPull["written"] + afterPull["stopped"] + afterPull["failed"], 20);

        // Ctrl-C during the reset's backup: nothing written, no backup.
        const qsizetype fromReset = sims[0]->commands().size(), journalLines = journal().size();
        auto reset = start({"--port", "COM1", "reset", "--password-file", "pw"});
        QTRY_VERIFY_WITH_TIMEOUT(count(sent(0, fromReset), "READ") >= 5, 60000);
        ::kill(pid_t(reset->processId()), SIGINT);
        const Run stopped = finish(*reset);
        QCOMPARE(stopped.status, 4);
        QVERIFY2(stopped.err.contains("interrupted during the backup: nothing written"),
            stopped.err.constData());
        QCOMPARE(count(sent(0, fromReset), "WR"), 0);
        QCOMPARE(journal().size(), journalLines);
        QVERIFY(QDir(QStringLiteral("par/backup")).entryList(QDir::Files).isEmpty());

        // The journal cannot be written (a file where its folder should be): the value is
        // on the board, the command fails.
        QVERIFY(QDir(QStringLiteral("log")).removeRecursively());
        writeFile("log", "");
        const Run unjournalled = cli({"--port", "COM3", "params", "set", "PG2=7"});
        QCOMPARE(unjournalled.status, 4);
        QVERIFY2(unjournalled.err.contains("the change journal cannot be written"),
            unjournalled.err.constData());
        QVERIFY(sent(2).last().startsWith("WRGENP02"));
    }

    // test auto sends each model's sequence once, between test mode on and off with every
    // output off around it; interrupted, it still ends with every output off.
    void testAutoSequenceAndInterrupt()
    {
        boardsUp(models);
        const QList<QList<QByteArray>> expected{
            {"TESTON\r", "OUTOFF\r", "RESISTENCEON\r", "RESISTENCEOFF\r", "EFUMI100\r", "EFUMI200\r",
                "EFUMI300\r", "EFUMI000\r", "COCLEAON\r", "COCLEAOFF\r", "VVENT20\r", "VVENT50\r",
                "VENT1ON\r", "VVENT00\r", "LEDG\r", "LEDR\r", "LEDGR\r", "LEDOFF\r", "OUTOFF\r", "TESTOFF\r"},
            {"TESTON\r", "OUT10000\r", "OUT00001\r", "OUT00000\r", "OUT05100\r", "OUT05200\r", "OUT05300\r",
                "OUT05000\r", "OUT01001\r", "OUT01000\r", "OUT06020\r", "OUT06050\r", "OUT06100\r",
                "OUT06000\r", "OUT03001\r", "OUT03000\r", "OUT04001\r", "OUT04000\r", "OUT07001\r",
                "OUT07000\r", "OUT10000\r", "TESTOFF\r"},
            {"TESTON\r", "OUT10000\r", "OUT00001\r", "OUT00000\r", "OUT05020\r", "OUT05050\r", "OUT05100\r",
                "OUT05000\r", "OUT01001\r", "OUT01000\r", "OUT06020\r", "OUT06050\r", "OUT06100\r",
                "OUT06000\r", "OUT03020\r", "OUT03050\r", "OUT03100\r", "OUT03000\r", "OUT04020\r",
                "OUT04050\r", "OUT04100\r", "OUT04000\r", "OUT07001\r", "OUT07000\r", "OUT10000\r",
                "TESTOFF\r"},
        };
        const Run r = cli({"--port", allPorts, "test", "auto"});
        QCOMPARE(r.status, 0);
        for (int b = 0; b < 3; ++b) {
            QList<QByteArray> got = sent(b);
            QCOMPARE(got.takeFirst(), QByteArray("MODELLO\r"));
            QCOMPARE(paramtest::collapse(got), paramtest::collapse(expected[b]));
            QCOMPARE(got.size(), expected[b].size()); // every value once
        }
        QCOMPARE(r.lines().size(), 16 + 18 + 22 + 3); // a line per value and one at the end per board

        // Interrupted (a signal to the program only): each board ends with its outputs off.
        QList<qsizetype> from;
        for (auto& s : sims)
            from << s->commands().size();
        QProcess p;
        p.setWorkingDirectory(home->path());
        p.start(testing::binDir() + QStringLiteral("/vestrel-cli"),
            {"--speed", "19200", "--delay", "10", "--port", allPorts, "test", "auto"});
        QVERIFY(p.waitForStarted());
        for (int b = 0; b < 3; ++b)
            QTRY_VERIFY_WITH_TIMEOUT(sent(b, from[b]).size() >= 5, 30000); // a few values in
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 4);
        auto endedEarlyAllOff = [&](int b) {
            const QList<QByteArray> got = sent(b, from[b]);
            QCOMPARE(got.last(), QByteArray("TESTOFF\r"));
            QVERIFY(got.size() < expected[b].size()); // it ended early
            const QMap<QString, QString> state = sims[b]->state();
            QCOMPARE(state.value("mode"), QStringLiteral("service"));
            for (auto it = state.cbegin(); it != state.cend(); ++it)
                if (it.key().startsWith("out."))
                    QVERIFY2(it.value() == "0", qPrintable(models[b] + " " + it.key() + "=" + it.value()));
        };
        for (int b = 0; b < 3; ++b)
            endedEarlyAllOff(b);

        // Side by side, each board alone: its results piped into a program that stops
        // reading after two lines; a closed terminal (SIGHUP); a board that stops answering
        // partway, then Ctrl-C. The first two end as interrupted with the board put back;
        // the third does not claim so.
        for (int b = 0; b < 3; ++b)
            from[b] = sims[b]->commands().size();
        QProcess piped;
        piped.setWorkingDirectory(home->path());
        piped.start("bash", {"-c", "\"$0\" \"$@\" | head -n 2 >/dev/null; exit ${PIPESTATUS[0]}",
                                testing::binDir() + "/vestrel-cli", "--speed", "19200", "--delay", "10",
                                "--port", "COM1", "test", "auto"});
        auto hungUp = start({"--port", "COM2", "test", "auto"});
        auto silent = start({"--port", "COM3", "test", "auto"});
        QTRY_VERIFY_WITH_TIMEOUT(sent(1, from[1]).size() >= 5, 30000);
        ::kill(pid_t(hungUp->processId()), SIGHUP);
        QTRY_VERIFY_WITH_TIMEOUT(sent(2, from[2]).size() >= 5, 30000);
        sims[2]->setSilent(true);
        QByteArray silentOut;
        QTRY_VERIFY_WITH_TIMEOUT((silentOut += silent->readAllStandardOutput()).contains("no answer"), 30000);
        ::kill(pid_t(silent->processId()), SIGINT);
        QCOMPARE(finish(piped).status, 4);
        endedEarlyAllOff(0);
        const Run hangUpRun = finish(*hungUp);
        QCOMPARE(hangUpRun.status, 4);
        endedEarlyAllOff(1);
        const Run silentRun = finish(*silent);
        QCOMPARE(silentRun.status, 4);
        QVERIFY2(silentRun.err.contains("interrupted: the board did not confirm the end of the test mode"),
            silentRun.err.constData());
        QVERIFY(!silentRun.err.contains("test mode left"));

        // A reader gone before the answer is printed: the answer did not reach it.
        QProcess unread;
        unread.setWorkingDirectory(home->path());
        unread.start("bash",
            {"-c", "\"$0\" \"$@\" | true; exit ${PIPESTATUS[0]}", testing::binDir() + "/vestrel-cli",
                "--speed", "19200", "--delay", "10", "--port", "COM1", "identify"});
        QCOMPARE(finish(unread).status, 4);
    }

    // Status of three boards and a silent fourth: one pass decoded per board, a recording
    // in the window's format, and for the silent board a clear failure of its own.
    void statusRecordingAndASilentBoard()
    {
        boardsUp(models);
        sims.push_back(std::make_unique<SimBoard>(QStringLiteral("UNDA"), QStringList{"--silent"}));
        QVERIFY(sims.back()->start(3));

        const Run id = cli({"--port", allPorts + ",COM4", "identify"});
        QCOMPARE(id.status, 3);
        QCOMPARE(id.lines().size(), 3);
        for (int b = 0; b < 3; ++b)
            QVERIFY(id.out.contains(QStringLiteral("COM%1: %2 firmware 1.23 revision 12/03/13\n")
                                        .arg(b + 1)
                                        .arg(modelName(paramtest::modelOf(models[b])).toUpper())
                                        .toLatin1()));
        QVERIFY2(id.err.contains("COM4: no board answers"), id.err.constData());

        // Without --port: the port the window uses, also when it was chosen as an adapter
        // by its own name (the UNDA board's, not the one at COM1's device).
        settings::write(settings::com, 0);
        settings::write(settings::comDevice, sims[1]->ptyPath());
        const Run stored = cli({"--json", "identify"});
        QCOMPARE(stored.status, 0);
        const QJsonObject storedBoard = QJsonDocument::fromJson(stored.out).object();
        QCOMPARE(storedBoard["model"].toString(), QStringLiteral("UNDA"));
        QCOMPARE(storedBoard["device"].toString(), sims[1]->ptyPath());
        sims[1]->setSilent(true);
        const Run gone = cli({"identify"});
        QCOMPARE(gone.status, 3);
        QVERIFY2(gone.err.contains(sims[1]->ptyPath().toUtf8()), gone.err.constData());
        sims[1]->setSilent(false);

        const Run once = cli({"--port", allPorts, "--json", "status", "--once"});
        QCOMPARE(once.status, 0);
        QCOMPARE(once.lines().size(), 6); // a pass and the result of each board
        for (const QByteArray& l : once.lines()) {
            const QJsonObject o = QJsonDocument::fromJson(l).object();
            if (!o.contains("status") || !o["status"].isObject())
                continue;
            const int m = paramtest::modelOf(models[o["port"].toString().mid(3).toInt() - 1]);
            QCOMPARE(o["status"].toObject().size(), recordColumns(m).size());
            QVERIFY(!o["status"].toObject().value(text(122)).toString().isEmpty()); // smoke temperature
        }

        // The recording's folder is made when missing (one level: a mistyped path is no
        // tree of folders).
        const Run deep = cli({"--port", "COM1", "status", "--record", "no/such/rec.csv", "--duration", "4"});
        QCOMPARE(deep.status, 4);
        QVERIFY(!QFile::exists("no"));
        const Run rec = cli({"--port", allPorts, "status", "--record", "rec/{port}.csv", "--duration", "4",
            "--interval", "1"});
        QCOMPARE(rec.status, 0);
        for (int b = 0; b < 3; ++b) {
            const int m = paramtest::modelOf(models[b]);
            const QList<QByteArray> lines = readAll(QStringLiteral("rec/COM%1.csv").arg(b + 1)).split('\n');
            QCOMPARE(QString::fromLocal8Bit(lines[0] + "\n" + lines[1] + "\n"), recordHeader(m));
            QVERIFY(lines.size() >= 5); // header, at least three lines, the empty end
            for (int k = 2; k < lines.size() - 1; ++k)
                QCOMPARE(lines[k].count(';') + 1, recordFieldCount(m));
            QVERIFY(!lines[3].split(';').value(1).isEmpty()); // readings, not empty fields
        }

        // Side by side: a run ended by Ctrl-C; a recording whose board stops answering; a
        // recording whose adapter is pulled and comes back with another board of the model
        // behind it. Each ends with status 4 and says why; nothing of the other board is
        // recorded, and it is asked who it is and nothing more.
        sims.push_back(std::make_unique<SimBoard>(QStringLiteral("UNDA")));
        QVERIFY(QDir().mkpath(QStringLiteral("line")));
        sims.back()->followLink(home->path() + QStringLiteral("/line/tty"));
        QVERIFY(sims.back()->start(4));
        auto shown = start({"--port", "COM1", "status"});
        auto silent = start({"--port", "COM2", "status", "--record", "silent.csv", "--interval", "1"});
        auto swapped = start({"--port", "COM5", "status", "--record", "swapped.csv", "--interval", "1"});
        auto dataLines = [](const QString& path) {
            QList<QByteArray> lines = readAll(path).split('\n').mid(2);
            lines.removeAll(QByteArray());
            return lines;
        };
        QTRY_VERIFY_WITH_TIMEOUT(dataLines("swapped.csv").size() >= 2, 20000);
        const QString link = sims[4]->linkPath();
        sims[4] = std::make_unique<SimBoard>(QStringLiteral("UNDA"), QStringList{"--fw-version", "01.24"});
        sims[4]->followLink(link);
        QVERIFY(sims[4]->start(4));
        QTRY_VERIFY_WITH_TIMEOUT(dataLines("silent.csv").size() >= 2, 20000);
        sims[1]->setSilent(true);
        QByteArray shownOut;
        QTRY_VERIFY_WITH_TIMEOUT((shownOut += shown->readAllStandardOutput()).contains("\n\n"), 20000);
        ::kill(pid_t(shown->processId()), SIGINT);
        const Run interrupted = finish(*shown);
        QCOMPARE(interrupted.status, 4);
        QVERIFY2(interrupted.err.contains("interrupted"), interrupted.err.constData());

        QTRY_VERIFY_WITH_TIMEOUT(swapped->state() == QProcess::NotRunning, 30000);
        const Run other = finish(*swapped);
        QCOMPARE(other.status, 4);
        QVERIFY2(other.err.contains(
                     "another board answers on COM5: UNDA firmware 1.24 revision 12/03/13, not "
                     "the UNDA firmware 1.23 revision 12/03/13 this run began with"),
            other.err.constData());
        QCOMPARE(sims[4]->commands(), QList<QByteArray>({"MODELLO\r"})); // no reading of it recorded

        // The silent board's lines come empty once its readings are old; Ctrl-C then.
        QTRY_VERIFY_WITH_TIMEOUT(dataLines("silent.csv").last().split(';').value(1).isEmpty(), 60000);
        ::kill(pid_t(silent->processId()), SIGINT);
        const Run stopped = finish(*silent);
        QCOMPARE(stopped.status, 4);
        QVERIFY2(stopped.err.contains("the board stopped answering: "), stopped.err.constData());
        QVERIFY(stopped.err.contains(" lines recorded without an answer"));
    }

    // The administrator's jobs: the password refused in each way before anything is sent,
    // the reset for a Solis board only, and a firmware image written byte for byte.
    void administratorJobs()
    {
        // A SOLIS board whose flash is seen, an UNDA board, one waiting in its bootloader.
        sims.push_back(std::make_unique<SimBoard>(QStringLiteral("SOLIS"),
            QStringList{"--erase-ms", "50", "--flash-dump", home->path() + "/solis-flash.bin"}));
        QVERIFY(sims.back()->start(0));
        sims.push_back(std::make_unique<SimBoard>(QStringLiteral("UNDA")));
        QVERIFY(sims.back()->start(1));
        sims.push_back(std::make_unique<SimBoard>(QStringLiteral("UNDA"),
            QStringList{"--bootloader", "--erase-ms", "50", "--flash-dump", home->path() + "/flash.bin"}));
        QVERIFY(sims.back()->start(2));
        sims.push_back(
            std::make_unique<SimBoard>(QStringLiteral("SOLIS"), QStringList{"--fw-version", "01.30"}));
        QVERIFY(sims.back()->start(3));
        writeFile("pw", "qa7351\n");
        writeFile("open-pw", "qa7351\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);

        const struct {
            QStringList args;
            QByteArray input;
            const char* says;
        } refusals[] = {
            {{"reset", "--password-stdin"}, "wrong\n", "wrong administrator password"},
            {{"reset", "--password-file", "missing"}, {}, "cannot be read"},
            {{"reset", "--password-file", "open-pw"}, {}, "may be read by others"},
            {{"reset"}, {}, "no terminal"}, // nobody to ask
        };
        for (const auto& c : refusals) {
            const Run r = cli(QStringList{"--port", "COM1"} + c.args, c.input);
            QCOMPARE(r.status, 5);
            QVERIFY2(r.err.contains(c.says), r.err.constData());
        }
        QVERIFY(sent(0).isEmpty()); // not even asked who it is

        const Run unda = cli({"--port", "COM2", "reset", "--password-file", "pw"});
        QCOMPARE(unda.status, 5);
        QCOMPARE(count(sent(1), "WR"), 0);

        const Run reset = cli({"--port", "COM1", "reset", "--password-file", "pw", "--no-backup"});
        QCOMPARE(reset.status, 0);
        const QList<QByteArray> got = sent(0);
        QVERIFY(got.contains("WRTECP09255\r"));
        QCOMPARE(got.last(), QByteArray("SAVEPAR\r"));
        QCOMPARE(journal().last().action, QStringLiteral("reset"));

        // An image as srec_cat writes it, into the board waiting in its bootloader.
        QByteArray program(6000, '\0');
        for (int i = 0; i < program.size(); ++i)
            program[i] = char((i * 37 + 11) & 0xFF);
        writeFile("program.bin", program);
        QProcess srec;
        srec.start("srec_cat",
            {"program.bin", "-binary", "-offset", "0x4000", "-o", "program.mot", "-motorola",
                "-address-length=3", "-header", "", "-execution-start-address=0", "-disable=data-count"});
        QVERIFY(srec.waitForFinished(30000) && srec.exitCode() == 0);
        // srec_cat's own header line is no image header the bootloader's tool takes, and a
        // backup of another configuration's board is no image for this one: both refused
        // before the board is asked anything (a Solis board is not prepared for nothing).
        srec.start("srec_cat", {"program.bin", "-binary", "-offset", "0x4000", "-o", "srec-header.mot",
                                   "-motorola", "-address-length=3"});
        QVERIFY(srec.waitForFinished(30000) && srec.exitCode() == 0);
        QVERIFY(QFile::copy("program.mot", "touch.mot"));
        writeFile("touch.info", "configuration=Touch Screen Unda/Vento\nmodel=UNDA\n");
        const qsizetype fromAsked = sims[0]->commands().size();
        for (const auto& [image, says] : {std::pair{"srec-header.mot", "refused: no header line S0030000FC"},
                 std::pair{"touch.mot",
                     "refused: it is a backup taken with the configuration Touch Screen"}}) {
            const Run r = cli(
                {"--port", "COM1", "flash", image, "--config", "Solis", "--password-file", "pw"});
            QCOMPARE(r.status, 5);
            QVERIFY2(r.err.contains(says), r.err.constData());
            QCOMPARE(sims[0]->commands().size(), fromAsked);
        }
        const QByteArray before = readAll("flash.bin");
        QCOMPARE(
            cli({"--port", "COM3", "flash", "program.mot", "--config", "TouchScreen", "--password-stdin"},
                "not it\n")
                .status,
            5);
        QCOMPARE(readAll("flash.bin"), before);
        // Side by side: the board waiting in its bootloader takes the image after a backup
        // of its program; a Solis board is made ready for its bootloader first (the
        // preparation write and the store), restarts into it and takes the same image.
        const qsizetype journalBefore = journal().size();
        auto hungUp = start({"--port", "COM4", "flash", "program.mot", "--config", "Solis", "--password-file",
            "pw", "--backup", "kept-cut"});
        auto waiting = start({"--port", "COM3", "flash", "program.mot", "--config", "TouchScreen",
            "--password-file", "pw", "--backup", "kept"});
        const qsizetype fromSolis = sims[0]->commands().size();
        const Run solis = cli({"--port", "COM1", "flash", "program.mot", "--config", "Solis",
            "--password-file", "pw", "--no-backup"});
        const Run flash = finish(*waiting);
        QTRY_VERIFY_WITH_TIMEOUT(sent(3).contains("SAVEPAR\r"), 60000);
        ::kill(pid_t(hungUp->processId()), SIGHUP);
        QVERIFY2(flash.status == 0, flash.err.constData());
        QVERIFY2(solis.status == 0, solis.err.constData());
        QTRY_COMPARE_WITH_TIMEOUT(readAll("flash.bin").mid(0x4000 - 0x2000, program.size()), program, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(readAll("solis-flash.bin").mid(0x4000 - 0x2000, program.size()), program,
            5000);
        // The program kept first, with the board's description beside it.
        const QStringList kept = QDir(QStringLiteral("kept")).entryList(QDir::Files);
        QCOMPARE(kept.size(), 2);
        QVERIFY2(flash.err.contains(
                     "program backup saved in " + QDir(QStringLiteral("kept")).absolutePath().toUtf8()),
            flash.err.constData());
        const QList<QByteArray> prepared = sent(0, fromSolis);
        QVERIFY(prepared.contains("WRTECP08250\r"));
        QVERIFY(prepared.indexOf("SAVEPAR\r") > prepared.indexOf("WRTECP08250\r"));
        QStringList solisLines, otherLines;
        for (const JournalEntry& e : journal().mid(journalBefore))
            if (!e.firmware.contains(QStringLiteral("1.30")))
                (e.model == QStringLiteral("SOLIS") ? solisLines : otherLines)
                    << e.action + " " + e.key + " " + e.result;
        QCOMPARE(solisLines, QStringList({"firmware PT8 written", "firmware  written"}));
        QCOMPARE(otherLines, QStringList({"firmware  written"}));
        QVERIFY(!QDir(QStringLiteral("fw/backup")).exists()); // --no-backup: no program backup either
        // The update's line names the backup it made, as the window's does.
        const QStringList keptImages = QDir(QStringLiteral("kept")).entryList({QStringLiteral("*.mot")});
        QCOMPARE(keptImages.size(), 1);
        for (const JournalEntry& e : journal().mid(journalBefore))
            if (e.model != QStringLiteral("SOLIS"))
                QCOMPARE(QFileInfo(e.before).absoluteFilePath(),
                    QDir(QStringLiteral("kept")).absoluteFilePath(keptImages.first()));


        // Meanwhile the terminal of another Solis board's update closed once the board was
        // prepared and restarted into its bootloader: the job ends as interrupted and says
        // where it left the board.
        const Run cut = finish(*hungUp);
        QCOMPARE(cut.status, 4);
        QVERIFY2(cut.err.contains(
                     "interrupted: the image was not written, but the board was prepared for its "
                     "bootloader (PT8 = 250, stored) and waits in it"),
            cut.err.constData());
        QVERIFY(!cut.err.contains("nothing written"));
        QCOMPARE(sims[3]->state().value("mode"), QStringLiteral("bootloader"));
        QStringList cutLines;
        for (const JournalEntry& e : journal().mid(journalBefore))
            if (e.firmware.contains(QStringLiteral("1.30")))
                cutLines << e.action + " " + e.key + " " + e.result;
        QCOMPARE(cutLines, QStringList({"firmware PT8 written"}));
    }

    // Bad input: a clear message, the documented status, nothing written that was not
    // asked for, the journal true.
    // A board behind a network serial server (fxproxy serving its terminal as an RFC 2217
    // line): the tool reaches it by the line's address; a server nobody runs is named.
    void throughANetworkSerialServer()
    {
        boardsUp({"UNDA"});
        const int tcpPort = testing::freeTcpPort(), unused = testing::freeTcpPort();
        QVERIFY(tcpPort > 0 && unused > 0 && tcpPort != unused);
        QProcess proxy;
        proxy.setProgram(testing::binDir() + QStringLiteral("/fxproxy"));
        proxy.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--rfc2217"),
            QStringLiteral("%1=%2").arg(tcpPort).arg(sims[0]->ptyPath())});
        proxy.start();
        QVERIFY(proxy.waitForStarted(5000) && proxy.waitForReadyRead(5000));
        QVERIFY(proxy.readLine().startsWith("LISTENING "));
        const QString line = QStringLiteral("rfc2217://127.0.0.1:%1").arg(tcpPort);
        const Run id = cli({"--json", "--port", line, "identify"});
        QVERIFY2(id.status == 0, id.err.constData());
        const QJsonObject board = QJsonDocument::fromJson(id.out).object();
        QCOMPARE(board["model"].toString(), QStringLiteral("UNDA"));
        QCOMPARE(board["device"].toString(), line);
        const Run got = cli({"--port", line, "params", "get", "PG1"});
        QVERIFY2(got.status == 0 && got.out.startsWith("PG1"), got.err.constData());
        proxy.terminate();
        QVERIFY(proxy.waitForFinished(5000));

        const Run none = cli({"--port", QStringLiteral("rfc2217://127.0.0.1:%1").arg(unused), "identify"});
        QCOMPARE(none.status, 3);
        QVERIFY2(none.err.contains("network serial server"), none.err.constData());
        const Run nameless = cli({"--port", "rfc2217://:2217", "identify"});
        QCOMPARE(nameless.status, 2);
    }

    void badInputIsRefused()
    {
        boardsUp({"SOLIS"});
        writeFile("unda.prm", "MODEL=UNDA\nFIRMWARE=1.23\nHUBA=0\nPG1=5\n");
        const struct {
            QStringList args;
            int status;
            const char* says;
        } cases[] = {
            {{"--port", "COM1", "params", "get", "PG99"}, 2, "PG99: no such parameter"},
            {{"--port", "COM1", "params", "set", "PG2=20", "PG1=100"}, 2, "outside the row's limits"},
            {{"--port", "COM1", "params", "set", "PG1=20.5"}, 2, "whole numbers"},
            {{"--port", "COM1", "params", "set", "PX1=3"}, 2, "no KEY=VALUE"},
            {{"--port", "COM1", "params", "write", "unda.prm"}, 5, "another model"},
            {{"--port", "COM1", "params", "write", "missing.prm"}, 4, "cannot be read"},
            {{"--port", "/dev/no-such-port", "identify"}, 3, "does not exist"},
            {{"--port", "COM9", "identify"}, 3, ""},
        };
        for (const auto& c : cases) {
            const Run r = cli(c.args);
            QCOMPARE(r.status, c.status);
            QVERIFY2(r.err.contains(c.says), r.err.constData());
        }
        // A file whose values are no numbers or beyond the rows' limits (the window would
        // load 0 and the limit): refused by line, whole or only the differences (of a few
        // rows, one of them fine); diff names the same lines.
        QByteArray file = fileOfState(Solis, sims[0]->state());
        const qsizetype pg1 = file.indexOf("\nPG1=") + 1, pg1End = file.indexOf('\n', pg1);
        file.replace(pg1, pg1End - pg1, "PG1=1,8");
        const qsizetype pg3 = file.indexOf("\nPG3=") + 1, pg3End = file.indexOf('\n', pg3);
        file.replace(pg3, pg3End - pg3, "PG3=99999");
        writeFile("commas.prm", file);
        const int pg1Line = int(file.left(pg1).count('\n')) + 1;
        const int pg3Line = int(file.left(pg3).count('\n')) + 1;
        writeFile("few.prm", file.left(file.indexOf('\n', pg3) + 1)); // up to PG3
        for (const QStringList& args : {QStringList{"params", "write", "commas.prm"},
                 QStringList{"params", "write", "few.prm", "--only-differences", "--no-backup"}}) {
            const Run r = cli(QStringList{"--port", "COM1"} + args);
            QCOMPARE(r.status, 5);
            QVERIFY2(r.err.contains(QStringLiteral("line %1: PG1=1,8").arg(pg1Line).toUtf8())
                         && r.err.contains(QStringLiteral("line %1: PG3=99999").arg(pg3Line).toUtf8()),
                r.err.constData());
        }
        const Run flagged = cli({"--port", "COM1", "--json", "params", "diff", "few.prm"});
        QCOMPARE(flagged.status, 1);
        const QJsonArray unusable = QJsonDocument::fromJson(flagged.out).object()["unusable"].toArray();
        QCOMPARE(unusable.size(), 2);
        QCOMPARE(unusable[0].toObject()["line"].toInt(), pg1Line);
        QCOMPARE(unusable[1].toObject()["key"].toString(), QStringLiteral("PG3"));
        QVERIFY(QDir(QStringLiteral("par/backup")).entryList(QDir::Files).isEmpty());

        QCOMPARE(count(sent(0), "WR"), 0);
        QVERIFY(journal().isEmpty());

        // A port another program holds.
        {
            QMutexLocker lock(&portMutex());
            QCOMPARE(OpenComm(0, 19200, 0, 10, 1, 1), 0);
        }
        const Run busy = cli({"--port", "COM1", "identify"});
        {
            QMutexLocker lock(&portMutex());
            CloseComm();
        }
        QCOMPARE(busy.status, 3);
        QVERIFY2(busy.err.contains("busy"), busy.err.constData());

        // The board stops answering in the middle of a read: nothing saved.
        const qsizetype from = sims[0]->commands().size();
        QProcess p;
        p.setWorkingDirectory(home->path());
        p.start(testing::binDir() + QStringLiteral("/vestrel-cli"),
            {"--speed", "19200", "--delay", "10", "--port", "COM1", "params", "read", "-o", "half.prm"});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(count(sent(0, from), "READ") >= 8, 60000);
        sims[0]->setSilent(true);
        QVERIFY(p.waitForFinished(300000));
        QCOMPARE(p.exitCode(), 4);
        QVERIFY(p.readAllStandardError().contains("stopped answering at PG"));
        QVERIFY(!QFile::exists("half.prm"));
    }
};

QTEST_MAIN(CliE2E)
#include "e2e_cli.moc"
