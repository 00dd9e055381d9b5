/*
 * Runs one child process per port and merges what they print. workerArguments rewrites the command
 * line for one port; runOnBoards connects the handlers, starts the children and stays in one event
 * loop until the last has ended. Output is cut into whole lines for each worker before it goes to
 * the shared Output. The count of running workers ends the loop, so finishing and failing to start
 * must each lower it exactly once.
 */
#include "cli/workers.h"

#include "cli/jobs.h"
#include "cli/output.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <signal.h>
#include <vector>

namespace vestrel::cli {

QStringList workerArguments(const QStringList& arguments, const QString& port, bool passwordOnStdin)
{
    QStringList out;
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!optionsEnded) {
            if (a == QLatin1String("--")) {
                optionsEnded = true;
            } else if (a == QLatin1String("--port") || a == QLatin1String("--password-file")) {
                // Skips the value too, or it would be left behind as an operand.
                ++i; // and its value
                continue;
            } else if (a.startsWith(QLatin1String("--port="))
                       || a.startsWith(QLatin1String("--password-file="))
                       || a == QLatin1String("--password-stdin") || a == QLatin1String("--worker")) {
                continue;
            }
        }
        // Takes everything else, the first -- included, and all that follows it, even a word that
        // looks like --port.
        out << a;
    }
    // Options go before a "--" that ends them.
    const qsizetype at = optionsEnded ? out.indexOf(QStringLiteral("--")) : out.size();
    QStringList own{QStringLiteral("--port"), port, QStringLiteral("--worker")};
    if (passwordOnStdin)
        own << QStringLiteral("--password-stdin");
    // Counting k up from the fixed place keeps the options in order, each value right behind its
    // option.
    for (qsizetype k = 0; k < own.size(); ++k)
        out.insert(at + k, own[k]);
    return out;
}

namespace {

// Held by pointer, because a QProcess can't be copied or moved and the handlers keep the worker's
// address.
struct Worker {
    QString port;
    QProcess process;
    QByteArray out, err; // what came without its line end yet
    bool finished = false;
    int status = Failed;
};

} // namespace

int runOnBoards(const Request& request, const QStringList& arguments, const QString& workingFolder,
    Output& out, const QString& password)
{
    std::vector<std::unique_ptr<Worker>> workers;
    // The context of all connections below. It is declared after the workers and so destroyed
    // before them, which cuts the handlers off before the processes go.
    QEventLoop loop;
    int running = 0;
    const bool passwordOnStdin = request.needsPassword();

    auto forwardOut = [&](Worker& w, const QByteArray& line) {
        if (out.json())
            out.raw(line + '\n');
        else
            out.line(w.port + QStringLiteral(": ") + QString::fromLocal8Bit(line));
    };
    auto forwardErr = [&](Worker& w, const QByteArray& line) {
        QString label;
        int done = 0, total = 0;
        if (Output::parseProgress(line, &label, &done, &total))
            out.boardProgress(w.port, label, done, total);
        else if (!line.isEmpty())
            out.boardMessage(w.port + QStringLiteral(": ") + QString::fromLocal8Bit(line));
    };
    // Whole lines only: a worker's line never mixes with another's.
    auto drain = [](QByteArray& pending, const QByteArray& more, bool all, const auto& each) {
        // If ab, a line end and cd arrive, ab is handed on and cd waits for more.
        pending += more;
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            each(pending.left(end));
            pending.remove(0, end + 1);
        }
        // Once the process has ended no line end will come, so the rest counts as a line.
        if (all && !pending.isEmpty()) {
            each(pending);
            pending.clear();
        }
    };

    for (const QString& port : request.ports) {
        auto w = std::make_unique<Worker>();
        Worker* worker = w.get();
        worker->port = port;
        QProcess& p = worker->process;
        p.setWorkingDirectory(workingFolder);
        QObject::connect(&p, &QProcess::readyReadStandardOutput, &loop, [&, worker] {
            drain(worker->out, worker->process.readAllStandardOutput(), false,
                [&](const QByteArray& line) { forwardOut(*worker, line); });
        });
        QObject::connect(&p, &QProcess::readyReadStandardError, &loop, [&, worker] {
            drain(worker->err, worker->process.readAllStandardError(), false,
                [&](const QByteArray& line) { forwardErr(*worker, line); });
        });
        QObject::connect(&p, &QProcess::finished, &loop, [&, worker](int code, QProcess::ExitStatus how) {
            // Output may still be unread when the process ends, so both channels are emptied
            // before the worker counts as finished.
            drain(worker->out, worker->process.readAllStandardOutput(), true,
                [&](const QByteArray& line) { forwardOut(*worker, line); });
            drain(worker->err, worker->process.readAllStandardError(), true,
                [&](const QByteArray& line) { forwardErr(*worker, line); });
            out.boardProgress(worker->port, QString(), 0, 0);
            worker->finished = true;
            if (how == QProcess::NormalExit) {
                worker->status = code;
            } else {
                worker->status = Failed;
                out.boardMessage(worker->port + QStringLiteral(": the worker ended abnormally"));
            }
            if (--running == 0)
                loop.quit();
        });
        QObject::connect(&p, &QProcess::errorOccurred, &loop, [&, worker](QProcess::ProcessError e) {
            // A crash is also reported through finished, which does the counting; counting it here
            // too would end the loop early.
            if (e != QProcess::FailedToStart)
                return;
            out.boardMessage(worker->port + QStringLiteral(": the worker could not be started: ")
                             + worker->process.errorString());
            worker->finished = true;
            worker->status = Failed;
            if (--running == 0)
                loop.quit();
        });
        workers.push_back(std::move(w));
    }

    for (auto& w : workers) {
        // Counted before start(), which may report a failure before it returns.
        ++running;
        w->process.start(QCoreApplication::applicationFilePath(),
            workerArguments(arguments, w->port, passwordOnStdin));
        if (passwordOnStdin)
            w->process.write((password + QLatin1Char('\n')).toUtf8());
        // Tells the worker that no more input comes; QProcess still sends what was written before.
        w->process.closeWriteChannel();
    }

    // An interrupt reaches the workers (a terminal's Ctrl-C reaches them by itself; a
    // signal sent to this process alone does not): each ends as a lone run would.
    bool passedOn = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (passedOn || !interrupted())
            return;
        passedOn = true;
        // Finished workers are left out, and so is process id 0, which kill would take as the
        // whole process group.
        for (auto& w : workers)
            if (!w->finished && w->process.processId() > 0)
                ::kill(pid_t(w->process.processId()), SIGINT);
    });
    watch.start(100);
    // If no worker could be started, the count may already be back at 0, and nothing would be left
    // to end the loop.
    if (running > 0)
        loop.exec();
    out.progressEnded();

    int status = Done;
    for (auto& w : workers)
        status = qMax(status, w->status);
    return status;
}

} // namespace vestrel::cli
