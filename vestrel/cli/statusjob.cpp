// status: the status groups polled as the status page polls them, shown decoded or
// recorded in the window's format.
#include "board/linkstate.h"
#include "board/serialthread.h"
#include "cli/boardjob.h"
#include "cli/jobs.h"
#include "cli/output.h"
#include "monitor/recordformat.h"
#include "monitor/statusrecords.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include "monitor/recordingfeed.h"

#include <limits>

namespace vestrel::cli {

int BoardJob::status()
{
    StatusRecords records;
    RecordingLines lines;
    const bool recording = r_.statusMode == Request::StatusMode::Record;
    if (recording && !lines.writeHeader(r_.record, model_))
        return fail(Failed, QStringLiteral("%1 cannot be written").arg(r_.record));

    SerialThread thread;
    QEventLoop loop;
    int passes = 0, answered = 0, linesWritten = 0, linesLost = 0;
    // Lines recorded, or passes shown, without a current group once the board had answered
    // (before its first answer a line is empty on any board).
    int unanswered = 0;
    bool ranOut = false; // the duration passed
    bool otherBoard = false; // another board came back on the port
    const QList<RecordColumn> columns = recordColumns(model_);
    auto anyCurrent = [&] {
        for (int g = 1; g <= records.fragments().size(); ++g)
            if (records.isCurrent(g))
                return true;
        return false;
    };
    // After a reconnection the polling thread compares the board found with the one
    // identified (LinkState): another one is asked nothing more, and the run ends.
    LinkState& link = LinkState::instance();
    auto anotherBoardFound = [&] {
        if (!otherBoard && link.state() == LinkState::OtherBoard) {
            otherBoard = true;
            loop.quit();
        }
        return otherBoard;
    };

    auto showPass = [&] {
        // The current readings (a group not answered for a whole pass shows empty), in the
        // recording's columns.
        if (answered > 0 && !anyCurrent())
            ++unanswered;
        QStringList fragments = records.fragments();
        for (int g = 1; g <= fragments.size(); ++g)
            if (!records.isCurrent(g))
                fragments[g - 1].clear();
        QStringList values = recordDataLine(model_, QString(), fragments).chopped(1).split(QLatin1Char(';'));
        values = values.mid(1, columns.size());
        QJsonObject shown;
        for (int c = 0; c < columns.size(); ++c) {
            shown[columns[c].title] = values.value(c);
            if (!out_.json())
                out_.line(QStringLiteral("%1: %2").arg(columns[c].title, values.value(c)));
        }
        if (out_.json())
            out_.object(QJsonObject{{QStringLiteral("port"), port_},
                {QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODate)},
                {QStringLiteral("status"), shown}});
        else if (r_.statusMode != Request::StatusMode::Once)
            out_.line(QString()); // a blank line between passes
    };

    QObject context;
    int started = 0; // status passes begun
    QObject::connect(
        &thread, &SerialThread::debugRead, &context,
        [&](short group, short a, short b, short c) {
        if (records.receive(model_, group, a, b, c, hubaMode).accepted)
            ++answered;
        },
        Qt::QueuedConnection);
    // A group whose request went unanswered is old at once, not a pass later.
    QObject::connect(
        &thread, &SerialThread::statusRequestFailed, &context,
        [&](short group) { records.requestFailed(group); }, Qt::QueuedConnection);
    // A pass that begins ends the one before it: its readings have all arrived.
    QObject::connect(
        &thread, &SerialThread::passStarted, &context,
        [&](int mode) {
        if (mode != SerialThread::StatusPolling) {
            // The device gone: what was received is old now, not a pass later.
            if (mode == SerialThread::Reconnecting)
                records.linkLost();
            else
                records.pollingStopped();
            return;
        }
        records.passStarted();
        if (started++ == 0)
            return;
        ++passes;
        if (r_.statusMode == Request::StatusMode::Once)
            loop.quit();
        else if (!recording && !anotherBoardFound())
            showPass();
        },
        Qt::QueuedConnection);

    QTimer interval, duration, watch;
    if (recording) {
        lines.begin();
        interval.setTimerType(Qt::PreciseTimer);
        QObject::connect(&interval, &QTimer::timeout, &context, [&] {
            if (anotherBoardFound())
                return;
            const bool current = answered == 0 || anyCurrent();
            if (lines.writeLine(records)) {
                ++linesWritten;
                unanswered += current ? 0 : 1;
            } else if (linesLost++ == 0)
                out_.error(
                    QStringLiteral("%1 cannot be written: lines are lost until it can").arg(r_.record));
        });
        interval.start(r_.intervalSeconds * 1000);
    }
    if (r_.durationMs > 0) {
        duration.setSingleShot(true);
        QObject::connect(&duration, &QTimer::timeout, &context, [&] {
            ranOut = true;
            loop.quit();
        });
        duration.start(int(qMin<qint64>(r_.durationMs, std::numeric_limits<int>::max())));
    }
    QObject::connect(
        &link, &LinkState::anotherBoard, &context, [&] { anotherBoardFound(); }, Qt::QueuedConnection);
    QObject::connect(&watch, &QTimer::timeout, &context, [&] {
        if (interrupted() || anotherBoardFound())
            loop.quit();
        else if (recording)
            out_.progress(QStringLiteral("recording"), int(lines.elapsedMs() / 1000),
                r_.durationMs > 0 ? int(r_.durationMs / 1000) : 0);
    });
    watch.start(interruptCheckMs);

    thread.setMode(SerialThread::StatusPolling);
    thread.start();
    loop.exec();
    thread.stopAndWait();
    QCoreApplication::removePostedEvents(&context);
    out_.progressEnded();

    json_[QStringLiteral("passes")] = passes;
    if (otherBoard) {
        const BoardIdentity found = link.otherIdentity();
        const auto named = [](const BoardIdentity& b) {
            return QStringLiteral("%1 firmware %2 revision %3")
                .arg(b.modelName.trimmed(), b.version.trimmed(), b.revision.trimmed());
        };
        const QString error = QStringLiteral(
            "another board answers on %1: %2, not the %3 this run began with: nothing of it %4")
                                  .arg(port_, named(found), named(id_),
                                      recording ? QStringLiteral("recorded") : QStringLiteral("shown"));
        if (recording) {
            json_[QStringLiteral("file")] = r_.record;
            json_[QStringLiteral("lines")] = linesWritten;
            if (!out_.json())
                out_.line(QStringLiteral("%1 lines recorded into %2").arg(linesWritten).arg(r_.record));
        }
        return fail(Failed, error);
    }
    if (r_.statusMode == Request::StatusMode::Once) {
        if (interrupted())
            return fail(Failed, QStringLiteral("interrupted"));
        if (answered == 0)
            return fail(Failed, QStringLiteral("the board answered no status request"));
        showPass();
        return Done;
    }
    json_[QStringLiteral("unanswered")] = unanswered;
    if (recording && linesWritten > 0)
        tellRecordingEnded(r_.record);
    if (recording) {
        json_[QStringLiteral("file")] = r_.record;
        json_[QStringLiteral("lines")] = linesWritten;
        if (!out_.json())
            out_.line(QStringLiteral("%1 lines recorded into %2").arg(linesWritten).arg(r_.record));
        if (linesLost > 0)
            return fail(Failed,
                QStringLiteral("%1 lines could not be written into %2").arg(linesLost).arg(r_.record));
    }
    if (answered == 0)
        return fail(Failed, QStringLiteral("the board answered no status request"));
    // A board that stopped answering, for a while or to the end: the run is no record of it.
    if (unanswered > 0)
        return fail(Failed, recording ? QStringLiteral("the board stopped answering: %1 of %2 lines recorded "
                                                       "without an answer (empty fields)")
                                            .arg(unanswered)
                                            .arg(linesWritten)
                                      : QStringLiteral("the board stopped answering: %1 of %2 passes shown "
                                                       "without an answer")
                                            .arg(unanswered)
                                            .arg(passes));
    // Ctrl-C ends a run without a duration as it ends every command: status 4.
    if (!ranOut && interrupted())
        return fail(Failed, QStringLiteral("interrupted"));
    return Done;
}

} // namespace vestrel::cli
