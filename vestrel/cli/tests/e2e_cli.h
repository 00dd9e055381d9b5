// The fixture of the command-line tool's end-to-end tests: simulated boards on COM1,
// COM2, ..., the real program run in a home folder of its own, and what the boards and the
// journal got. The tests themselves are in e2e_cli_*.cpp, one file per kind of job.
#pragma once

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

namespace clie2e {

inline const QStringList models{QStringLiteral("SOLIS"), QStringLiteral("UNDA"),
    QStringLiteral("VENTO-DUCT")};
inline const QString allPorts = QStringLiteral("COM1,COM2,COM3");

struct Run {
    int status = -1;
    QByteArray out, err;
    QList<QByteArray> lines() const
    {
        return out.trimmed().isEmpty() ? QList<QByteArray>() : out.trimmed().split('\n');
    }
};

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes,
    QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    f.setPermissions(mode);
}

// A board's raw parameter values from the simulator's state ("G01" -> value).
inline int stateValue(const QMap<QString, QString>& state, int table, int command)
{
    const QString name = QLatin1String(table == 0 ? "G" : "T")
                         + QString::number(command).rightJustified(2, u'0');
    return state.value(name).toInt();
}

// The parameter file of the values a board holds (what the window saves after View all).
inline QByteArray fileOfState(int model, const QMap<QString, QString>& state)
{
    RowValues values;
    for (int i = 0; i < parameterCount(model); ++i) {
        const ParameterDefinition& d = *parameterAt(model, i);
        values << boxValueFromBoard(d, d.variants[0], stateValue(state, d.kind, d.commandNumber));
    }
    return boardParameterFile(model, QStringLiteral("1.23"), values);
}

// The first single-bit row of a model that may be enabled without losing the board.
inline int bitRow(int model)
{
    for (int i = 0; i < parameterCount(model); ++i)
        if (!parameterAt(model, i)->wholeValue && parameterAt(model, i)->safeToEnable)
            return i;
    return -1;
}

inline QString key(int model, int row) { return parameterKey(*parameterAt(model, row)); }

// "KEY=VALUE" of the first `n` whole-value rows of a board, each the value it holds.
inline QStringList assignmentsOfState(int model, const QMap<QString, QString>& state, int n)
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

} // namespace clie2e

using namespace clie2e;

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
    void initTestCase();
    void init();
    void cleanup();

    void parameterJobs();
    void writesCutShort();
    void testAutoSequenceAndInterrupt();
    void statusRecordingAndASilentBoard();
    void administratorJobs();
    void throughANetworkSerialServer();
    void badInputIsRefused();
};
