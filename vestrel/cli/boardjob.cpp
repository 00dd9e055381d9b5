#include "cli/boardjob.h"

#include "base/netline.h"
#include "base/portaccess.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/boardlink.h"
#include "board/linkstate.h"
#include "board/schedules.h"
#include "cli/jobs.h"
#include "cli/output.h"
#include "history/keeper.h"
#include "parameters/backup.h"
#include "parameters/parametertable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>

namespace vestrel::cli {

namespace {

std::atomic<bool> stopRequested{false};

} // namespace

QString rowText(int modelType, int position)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    if (!d)
        return QString();
    const QString name = text(activeVariant(*d).nameText).trimmed();
    return name.isEmpty() ? parameterKey(*d) : QStringLiteral("%1 (%2)").arg(parameterKey(*d), name);
}

QString keyOf(int modelType, int position)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    return d ? parameterKey(*d) : QString();
}

// A list of rows for a message: the first few by key, then how many more.
QString someRows(int modelType, const QList<int>& rows)
{
    QStringList keys;
    for (int i = 0; i < rows.size() && i < 8; ++i)
        keys << rowText(modelType, rows[i]);
    if (rows.size() > 8)
        keys << QStringLiteral("and %1 more").arg(rows.size() - 8);
    return keys.join(QStringLiteral(", "));
}

BoardJob::BoardJob(const Request& request, const QString& port, Output& out, QString password)
    : r_(request), port_(port), out_(out), password_(std::move(password))
{
}

int BoardJob::fail(int status, const QString& message)
{
    out_.progressEnded();
    out_.error(message);
    json_[QStringLiteral("error")] = message;
    return status;
}

int BoardJob::finish(int status)
{
    out_.progressEnded();
    // The board's writes stand, but the journal misses them: a file that cannot be
    // written, as for any other file.
    if (status == Done && !journalError_.isEmpty()) {
        status = Failed;
        json_[QStringLiteral("error")] = journalError_;
    }
    json_[QStringLiteral("status")] = status;
    if (out_.json())
        out_.object(json_);
    // What the command had to say did not all reach its reader (it went away, as in
    // `| head`): the result is not whole, whatever the board did.
    if (status < Failed && interrupted())
        status = Failed;
    return status;
}

BeforeRow BoardJob::rowProgress(const QString& label, int total)
{
    return [this, label, total](int done, int) {
        out_.progress(label, done, total);
        return !interrupted();
    };
}

ChangeJournal& BoardJob::journal()
{
    if (!journal_)
        journal_ = std::make_unique<ChangeJournal>(
            [this] {
            return ChangeJournal::Identity{id_.version, id_.revision};
            },
            [this](const QString& error) {
            journalError_ = QStringLiteral(
                "the change journal cannot be written: %1 (the board write stands)")
                                .arg(error);
            out_.error(journalError_);
        });
    journal_->setReason(r_.reason);
    return *journal_;
}

QString BoardJob::where() const
{
    return device_.isEmpty() || device_ == port_ ? port_ : QStringLiteral("%1 (%2)").arg(port_, device_);
}

int BoardJob::prepareFolderOf(const QString& path)
{
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    if (path.isEmpty() || QFileInfo(folder).isDir())
        return Done;
    // Another board's worker may make it at the same moment.
    const bool made = QFileInfo(QFileInfo(folder).absolutePath()).isDir() && QDir().mkdir(folder);
    if (!made && QFileInfo(folder).isDir())
        return Done;
    if (!made)
        return fail(Failed,
            QStringLiteral("%1 cannot be written: the folder %2 does not exist and cannot be made")
                .arg(path, folder));
    out_.note(QStringLiteral("folder %1 made").arg(folder));
    return Done;
}

int BoardJob::openPort()
{
    portNumber_ = portNumberFromName(port_);
    if (portNumber_ < 0) {
        // A device: this process's first port slot stands for it.
        qputenv("FXCOMM_COM1", QFile::encodeName(port_));
        portNumber_ = 0;
    } else if (!r_.storedDevice.isEmpty()) {
        // The stored port as the window opens it: at the adapter chosen by its own name.
        qputenv(QByteArray("FXCOMM_COM") + QByteArray::number(portNumber_ + 1),
            QFile::encodeName(r_.storedDevice));
    }
    device_ = portDevice(portNumber_);
    json_[QStringLiteral("device")] = device_;
    speed_ = r_.speed.value_or(settings::readInt(settings::baudRate, settings::defaultBaudRate));
    delay_ = r_.delay.value_or(settings::readDelay());
    int result = openBoardLink(portNumber_, speed_, delay_);
    // A network serial server may turn a client away for a moment (ser2net, as
    // installed, refuses one that arrives while it still serves or closes the one
    // before): tried again for a short while, as the window tries again every second.
    QElapsedTimer retrying;
    retrying.start();
    while (result != 0 && isNetworkLine(device_) && retrying.elapsed() < netLineRetryMs && !interrupted()) {
        QThread::msleep(netLineRetryPauseMs);
        result = openBoardLink(portNumber_, speed_, delay_);
    }
    if (result == 0)
        return Done;
    const QString where = this->where();
    if (isNetworkLine(device_)) {
        // No device file to look at: the server is out of reach, refused the connection
        // or the serial port option, or did not answer in time.
        return fail(NoBoard,
            QStringLiteral("the network serial server of %1 cannot be reached or refused the "
                           "line (link library code %2)")
                .arg(where)
                .arg(result));
    }
    if (!QFileInfo::exists(device_))
        return fail(NoBoard, QStringLiteral("%1 does not exist").arg(where));
    const PortAccess access = portAccess(device_);
    switch (access.problem) {
    case PortAccess::NoPermission: return fail(NoBoard, QStringLiteral("no permission to use %1").arg(where));
    case PortAccess::JoinGroup:
        return fail(NoBoard, QStringLiteral("no permission to use %1: join the group %2 "
                                            "(sudo usermod -aG %2 $USER), then log in again")
                                 .arg(where, access.group));
    case PortAccess::LogInAgain:
        return fail(NoBoard, QStringLiteral("no permission to use %1 yet: log in again to use the group %2")
                                 .arg(where, access.group));
    case PortAccess::None: break;
    }
    if (result == -2)
        return fail(NoBoard, QStringLiteral("%1 does not take %2 bit/s").arg(where).arg(speed_));
    if (result == -3)
        return fail(NoBoard, QStringLiteral("%1 is busy: another program holds it").arg(where));
    return fail(NoBoard, QStringLiteral("%1 cannot be opened (link library code %2)").arg(where).arg(result));
}

int BoardJob::identify()
{
    out_.progress(QStringLiteral("identifying the board"), 0, 1);
    id_ = readBoardIdentity();
    out_.progressEnded();
    if (!id_.valid)
        return fail(NoBoard, QStringLiteral("no board answers on %1 (is it powered, connected, at %2 bit/s?)")
                                 .arg(where())
                                 .arg(speed_));
    if (parameterCount(id_.modelType) == 0)
        return fail(NoBoard, QStringLiteral("the board names itself '%1', a model this program does not know")
                                 .arg(id_.modelName));
    model_ = id_.modelType;
    // The board a reconnection must find again (as the window tells the link).
    LinkState::instance().identified(id_);
    // As the window from its first page build on: the model known, the ordinary variant.
    modelType.store(model_);
    hubaMode = 0;
    json_[QStringLiteral("model")] = modelName(model_).toUpper();
    json_[QStringLiteral("firmware")] = id_.version.trimmed();
    json_[QStringLiteral("revision")] = id_.revision;
    return Done;
}

int BoardJob::run()
{
    json_[QStringLiteral("port")] = port_;
    int result = Done;
    std::optional<ParameterFile> file;
    if (r_.command == Command::ParamsWrite || r_.command == Command::ParamsDiff) {
        file = readFile(&result);
        if (!file)
            return finish(result);
    }
    if (r_.needsPassword() && !settings::matchesStoredPassword(password_))
        return finish(fail(Refused, QStringLiteral("wrong administrator password")));
    if (r_.command == Command::Flash && (result = checkImageFirst()) != Done)
        return finish(result);
    if ((result = prepareFolderOf(r_.perBoardFile())) != Done)
        return finish(result);
    result = openPort();
    if (result != Done)
        return finish(result);
    if (r_.command != Command::Flash)
        result = identify();
    if (result == Done) {
        switch (r_.command) {
        case Command::Identify: result = identifyCommand(); break;
        case Command::ParamsRead: result = paramsRead(); break;
        case Command::ParamsWrite: result = paramsWrite(); break;
        case Command::ParamsDiff: result = paramsDiff(); break;
        case Command::ParamsGet: result = paramsGet(); break;
        case Command::ParamsSet: result = paramsSet(); break;
        case Command::Status: result = status(); break;
        case Command::TestAuto: result = testAuto(); break;
        case Command::TestSet: result = testSet(); break;
        case Command::Reset: result = reset(); break;
        case Command::Flash: result = flash(); break;
        case Command::None:
        case Command::History: // run by runHistory, no board
        case Command::HistoryImport:
        case Command::HistorySync: break;
        }
    }
    closeBoardLink();
    return finish(result);
}

int BoardJob::identifyCommand()
{
    if (!out_.json())
        out_.line(QStringLiteral("%1 firmware %2 revision %3")
                      .arg(modelName(model_).toUpper(), id_.version.trimmed(), id_.revision));
    return Done;
}

int BoardJob::backUpThenWrite(const QString& without,
    const std::function<int(const RowValues& onBoard)>& write)
{
    RowValues onBoard;
    // A board that did not say who it is (one waiting in its bootloader) has none to read.
    if (!r_.noBackup && model_ != NoModel) {
        const BackupOutcome backup = makeBackup(model_, id_.version,
            rowProgress(QStringLiteral("backup"), parameterCount(model_)), true);
        out_.progressEnded();
        if (backup.reading.stopped)
            return fail(Failed, QStringLiteral("interrupted during the backup: nothing written"));
        if (!backup.reading.failed.isEmpty())
            return fail(Failed, QStringLiteral("backup: the board stopped answering at %1: nothing written "
                                               "(--no-backup %2 without a backup)")
                                    .arg(someRows(model_, backup.reading.failed), without));
        if (backup.path.isEmpty())
            return fail(Failed, QStringLiteral("backup not saved: %1: nothing written (--no-backup %2 "
                                               "without a backup)")
                                    .arg(backup.error, without));
        const QString path = QFileInfo(backup.path).absoluteFilePath();
        out_.note(QStringLiteral("parameter backup saved in %1").arg(path));
        json_[QStringLiteral("backup")] = path;
        onBoard = backup.reading.values;
    }
    if (interrupted())
        return fail(Failed, QStringLiteral("interrupted: nothing written"));
    return write(onBoard);
}

int BoardJob::writesEnded(const QList<int>& failed, bool stopped, int written, int asked, bool store)
{
    // Stored in any case when the command stores, also after a failure or an interrupt,
    // as Set all stores: what the board took is kept.
    if (linkLost())
        return fail(Failed,
            QStringLiteral("the link to the board was lost: %1 of %2 written, the rest not sent "
                           "and nothing stored")
                .arg(written)
                .arg(asked));
    bool stored = true;
    if (store) {
        stored = storeParameters(schedules::storeOnRequest);
        json_[QStringLiteral("stored")] = stored;
        if (!out_.json())
            out_.line(stored ? QStringLiteral("stored") : QStringLiteral("NOT stored"));
    }
    if (!failed.isEmpty())
        return fail(Failed,
            QStringLiteral("the board did not confirm %1: %2 of %3 written, the rest not sent")
                .arg(someRows(model_, failed))
                .arg(written)
                .arg(asked));
    if (stopped)
        return fail(Failed, QStringLiteral("interrupted: %1 of %2 written").arg(written).arg(asked));
    if (!stored)
        return fail(Failed, QStringLiteral("the board did not confirm the store"));
    return Done;
}

bool interrupted() { return stopRequested.load(); }
void requestInterrupt() { stopRequested.store(true); }

int runOnBoard(const Request& request, const QString& port, Output& out, const QString& password)
{
    // What the job writes (journal lines, backups, a firmware update, a recording) is kept
    // in the stoves' history as the window keeps it; a store that cannot take it costs
    // the job nothing (the files are written as always).
    history::Keeper keeper(
        history::Author{settings::readText(settings::serviceTechnician, QString()), QString()},
        [&out](const QString& why) {
        out.note(QStringLiteral("the stoves' history cannot keep what is done now (nothing is lost: "
                                "the files are written as always, and history import brings them in "
                                "later): %1")
                     .arg(why));
        });
    keeper.listen();
    keeper.setStove(request.stove);
    BoardJob job(request, port, out, password);
    return job.run();
}

} // namespace vestrel::cli
