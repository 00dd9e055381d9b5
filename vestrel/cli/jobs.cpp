/*
 * Runs one command of the tool on one serial port and turns its outcome into an exit status with
 * text or JSON output. Control enters through runOnBoard, which builds a job whose run() does the
 * checks that need no board, opens the link, identifies the board, dispatches to the command,
 * closes the link and reports. Results gather in one JSON object on the way, and failures pass
 * through fail(), which records the message and hands back the status. A process-wide interrupt
 * flag is polled between steps, so writes stop between values and the test mode is still left
 * properly.
 */
#include "cli/jobs.h"

#include "base/boardnames.h"
#include "base/portaccess.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/boardlink.h"
#include "board/schedules.h"
#include "board/serialthread.h"
#include "cli/output.h"
#include "cli/values.h"
#include "firmware/update.h"
#include "hwtest/automatictest.h"
#include "monitor/recordformat.h"
#include "monitor/statusrecords.h"
#include "parameters/backup.h"
#include "parameters/boardparameters.h"
#include "parameters/boardvalues.h"
#include "parameters/changejournal.h"
#include "parameters/compare.h"
#include "parameters/journal.h"
#include "parameters/pagelayout.h"
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <memory>

namespace vestrel::cli {

namespace {

// Shared by every job in the process. Nothing here clears it, so once an interrupt is requested
// each later check of interrupted() is true as well.
std::atomic<bool> stopRequested{false};

// How often the waiting parts look at an interrupt.
constexpr int interruptCheckMs = 100;

// The row's key followed by its name in parentheses, or the key alone when the active variant has
// no name. A position outside the model's table gives an empty string.
QString rowText(int modelType, int position)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    if (!d)
        return QString();
    const QString name = text(activeVariant(*d).nameText).trimmed();
    return name.isEmpty() ? parameterKey(*d) : QStringLiteral("%1 (%2)").arg(parameterKey(*d), name);
}

// The bare key, used in JSON fields and key=value lines where a script expects no name beside it.
// A position outside the table gives an empty string.
QString keyOf(int modelType, int position)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    return d ? parameterKey(*d) : QString();
}

// A list of rows for a message: the first few by key, then how many more.
QString someRows(int modelType, const QList<int>& rows)
{
    // At most eight rows are spelled out to keep the message to a readable line. With 11 failed
    // rows the text holds eight of them and then "and 3 more"; with exactly eight there is no such
    // ending.
    QStringList keys;
    for (int i = 0; i < rows.size() && i < 8; ++i)
        keys << rowText(modelType, rows[i]);
    if (rows.size() > 8)
        keys << QStringLiteral("and %1 more").arg(rows.size() - 8);
    return keys.join(QStringLiteral(", "));
}

// One command on one port, meant to be run once: the JSON object, the model and the journal build
// up as run() goes on and are not reset. It keeps references to the request and the output, which
// must outlive it.
class BoardJob {
public:
    BoardJob(const Request& request, const QString& port, Output& out, QString password)
        : r_(request), port_(port), out_(out), password_(std::move(password))
    {
    }
    // Runs the command to its end and returns the exit status. The link is closed again on each
    // path on which it was opened.
    int run();

private:
    int openPort();
    int identify();
    // Reports an error and returns the status it was given, so that a caller can leave with
    // "return fail(...)". It closes nothing; that is left to run().
    int fail(int status, const QString& message);
    int writesEnded(const QList<int>& failed, bool stopped, int written, int asked, bool stored);
    int finish(int status);
    BeforeRow rowProgress(const QString& label, int total);
    ChangeJournal& journal();

    // From here on each method carries out one command and returns its exit status. They need the
    // link open and, apart from flash(), model_ set by identify(). checkImageFirst() is the
    // exception in this group: it runs before the port is opened.
    int identifyCommand();
    int paramsRead();
    int paramsDiff();
    int paramsWrite();
    int paramsGet();
    int paramsSet();
    int status();
    int testAuto();
    int reset();
    int flash();
    int checkImageFirst();

    // The parameter file of write and diff, read before the board is asked anything.
    std::optional<ParameterFile> readFile(int* status);
    // Both expect a file already found to fit the model. This one takes files that lack rows,
    // writeAll() does not.
    int writeDifferences(const RowValues& board, const RowValues& file);
    int writeAll(const RowValues& file);

    const Request& r_;
    QString port_;
    Output& out_;
    QString password_;
    // The slot the link is opened by. It stays 0 for a device path, and reset() and flash() need
    // it to open the same port again.
    int portNumber_ = 0;
    QString device_;
    // The speed and delay the port was really opened with, once openPort() has run. Reopening must
    // use these and not the request, whose values may be absent.
    int speed_ = settings::defaultBaudRate;
    int delay_ = settings::defaultDelay;
    BoardIdentity id_;
    // Stays NoModel until a board has named a known model. flash() goes on with NoModel when the
    // board does not say who it is.
    int model_ = NoModel;
    // Filled by the steps as they finish, so an early failure still reports what was known by
    // then, such as the device or the path of a backup.
    QJsonObject json_;
    // Made on first use by journal(), so a command that only reads the board creates none.
    std::unique_ptr<ChangeJournal> journal_;
    // The file's bytes as read before the port was opened. They are parsed again once the model is
    // known, so a change to the file in between has no effect.
    QByteArray fileBytes_;
};

// The progress display is ended first so that the message does not land in the middle of it. The
// message also goes into the JSON object as "error", where a second failure would replace the
// first.
int BoardJob::fail(int status, const QString& message)
{
    out_.progressEnded();
    out_.error(message);
    json_[QStringLiteral("error")] = message;
    return status;
}

// Must be the last step of run(), as the JSON object is written here and later additions would be
// lost. "status" always carries the same number as the exit status.
int BoardJob::finish(int status)
{
    out_.progressEnded();
    json_[QStringLiteral("status")] = status;
    if (out_.json())
        out_.object(json_);
    return status;
}

// Makes the callback that the reading functions call before a row: it shows the progress and
// returns false to stop once an interrupt is requested. The callback captures this job, so it must
// not be kept beyond it. The count shown comes from total, not from the callback's second
// argument.
BeforeRow BoardJob::rowProgress(const QString& label, int total)
{
    return [this, label, total](int done, int) {
        out_.progress(label, done, total);
        return !interrupted();
    };
}

// Returns the job's one journal. Commands that write to the board call this for each entry, and
// the first call creates it.
ChangeJournal& BoardJob::journal()
{
    if (!journal_)
        journal_ = std::make_unique<ChangeJournal>(
            [this] {
            // Evaluated when the journal asks, so it gives the identity held in id_ at that moment
            // and not the one at creation.
            return ChangeJournal::Identity{id_.version, id_.revision};
            },
            [this](const QString& error) {
            // A journal that cannot be written is reported but changes neither the exit status nor
            // the course of the writing, since the board already holds the value.
            out_.error(QStringLiteral("the change journal cannot be written: %1 (the board write stands)")
                           .arg(error));
        });
    return *journal_;
}

// Opens the link and, when that fails, looks for the reason from the outside: the device is
// missing, access is denied, and only then the library's own code. The more exact causes come
// first because the code alone would not tell the user what to do.
int BoardJob::openPort()
{
    portNumber_ = portNumberFromName(port_);
    // A negative number means the text is no port name but a device path. The path is put into the
    // environment variable for slot 0, which has to happen before portDevice() and openBoardLink()
    // look at that slot. The environment belongs to the whole process, so two device paths cannot
    // be open in one process at a time.
    if (portNumber_ < 0) {
        // A device: this process's first port slot stands for it.
        qputenv("FXCOMM_COM1", QFile::encodeName(port_));
        portNumber_ = 0;
    }
    device_ = portDevice(portNumber_);
    json_[QStringLiteral("device")] = device_;
    // An option on the command line wins over the stored setting, and the stored speed falls back
    // to the default. Nothing given here is saved as a setting.
    speed_ = r_.speed.value_or(settings::readInt(settings::baudRate, settings::defaultBaudRate));
    delay_ = r_.delay.value_or(settings::readDelay());
    const int result = openBoardLink(portNumber_, speed_, delay_);
    if (result == 0)
        return Done;
    // Names the device as well when it differs from what the user typed, since the permission and
    // the missing file concern the device.
    const QString where = device_ == port_ ? port_ : QStringLiteral("%1 (%2)").arg(port_, device_);
    if (!QFileInfo::exists(device_))
        return fail(NoBoard, QStringLiteral("%1 does not exist").arg(where));
    const PortAccess access = portAccess(device_);
    // The cases with a problem return; None means access is not what stopped the opening, and the
    // library's code is looked at below.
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

// Asks the board who it is and fixes the model for the rest of the job. Two different failures end
// in NoBoard: no answer at all, and an answer naming a model without a parameter table.
int BoardJob::identify()
{
    out_.progress(QStringLiteral("identifying the board"), 0, 1);
    id_ = readBoardIdentity();
    out_.progressEnded();
    if (!id_.valid)
        return fail(NoBoard, QStringLiteral("no board answers on %1 (is it powered, connected, at %2 bit/s?)")
                                 .arg(port_)
                                 .arg(speed_));
    // A model with no rows cannot be handled by the parameter commands, so it is turned away
    // before model_ is set and before any command sees it.
    if (parameterCount(id_.modelType) == 0)
        return fail(NoBoard, QStringLiteral("the board names itself '%1', a model this program does not know")
                                 .arg(id_.modelName));
    model_ = id_.modelType;
    // As the window from its first page build on: the model known, the ordinary variant.
    modelType.store(model_);
    // status() passes this value on when it decodes the readings, so it has to be set before the
    // polling begins.
    hubaMode = 0;
    json_[QStringLiteral("model")] = modelName(model_).toUpper();
    json_[QStringLiteral("firmware")] = id_.version.trimmed();
    json_[QStringLiteral("revision")] = id_.revision;
    return Done;
}

// The order is the point of this method: the parameter file, the password and the image are
// checked before the port is opened, so a mistake in any of them leaves the board untouched and
// does not even occupy the port.
int BoardJob::run()
{
    json_[QStringLiteral("port")] = port_;
    int result = Done;
    std::optional<ParameterFile> file;
    // Only these two commands work from a parameter file. An unreadable one ends the job here,
    // with the status that readFile() left in result.
    if (r_.command == Command::ParamsWrite || r_.command == Command::ParamsDiff) {
        file = readFile(&result);
        if (!file)
            return finish(result);
    }
    // Applies to flash and reset. It comes before the image check, so without the right password
    // nothing is said about the image.
    if (r_.needsPassword() && !settings::matchesStoredPassword(password_))
        return finish(fail(Refused, QStringLiteral("wrong administrator password")));
    if (r_.command == Command::Flash && (result = checkImageFirst()) != Done)
        return finish(result);
    // A failed opening leaves nothing to close, so this return may skip closeBoardLink(). After
    // this point no return may be added before that call.
    result = openPort();
    if (result != Done)
        return finish(result);
    // A board in its bootloader does not answer the identification, which would end the job with
    // NoBoard. flash() therefore asks for itself and accepts silence.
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
        case Command::Reset: result = reset(); break;
        case Command::Flash: result = flash(); break;
        case Command::None: break;
        }
    }
    // Reached after success and failure alike, so the port is free for the next user before the
    // result is reported.
    closeBoardLink();
    return finish(result);
}

// identify

int BoardJob::identifyCommand()
{
    if (!out_.json())
        out_.line(QStringLiteral("%1 firmware %2 revision %3")
                      .arg(modelName(model_).toUpper(), id_.version.trimmed(), id_.revision));
    return Done;
}

// params

std::optional<ParameterFile> BoardJob::readFile(int* status)
{
    // No value means the file could not be read as a parameter file. Whether it belongs to the
    // board's model cannot be judged yet, as no board has been asked.
    const std::optional<QByteArray> bytes = readParameterFileBytes(r_.file);
    if (!bytes) {
        *status = fail(Failed, QStringLiteral("%1 cannot be read as a parameter file").arg(r_.file));
        return std::nullopt;
    }
    fileBytes_ = *bytes;
    return parseParameterFile(*bytes);
}

// Reads all rows of the model and saves them only if each one was answered. Without an output file
// the content goes to the standard output, or into the JSON object as "content".
int BoardJob::paramsRead()
{
    const QList<int> rows = allRows(model_);
    const RowReading reading = readRowValues(model_, rows,
        rowProgress(QStringLiteral("reading"), int(rows.size())), true);
    out_.progressEnded();
    if (reading.stopped)
        return fail(Failed, QStringLiteral("interrupted: nothing saved"));
    // One silent row discards the whole reading. A file with gaps would look complete and would
    // later be refused by a full write.
    if (!reading.failed.isEmpty())
        return fail(Failed, QStringLiteral("the board stopped answering at %1: nothing saved")
                                .arg(someRows(model_, reading.failed)));
    const QByteArray content = boardParameterFile(model_, id_.version, reading.values);
    if (r_.output.isEmpty()) {
        // JSON strings are Unicode, so the bytes are converted from the local encoding there; the
        // plain output passes them on unchanged.
        if (out_.json())
            json_[QStringLiteral("content")] = QString::fromLocal8Bit(content);
        else
            out_.raw(content);
        return Done;
    }
    // The file is replaced only once the new one is complete.
    QSaveFile file(r_.output);
    // The three steps run in this order and the first that fails ends it. Leaving before a
    // successful commit() makes QSaveFile drop its temporary file, so an older file of that name
    // keeps its content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(content) != content.size()
        || !file.commit())
        return fail(Failed, QStringLiteral("%1 cannot be written: %2").arg(r_.output, file.errorString()));
    json_[QStringLiteral("file")] = r_.output;
    json_[QStringLiteral("rows")] = int(rows.size());
    if (!out_.json())
        out_.line(QStringLiteral("%1 rows saved in %2").arg(rows.size()).arg(r_.output));
    return Done;
}

// Compares the rows the file gives a value to with the same rows on the board, and reads no
// others. Rows missing from the file are not counted as differences.
int BoardJob::paramsDiff()
{
    const ParameterFile parsed = parseParameterFile(fileBytes_);
    if (!fitsModel(parsed, model_))
        return fail(Refused,
            QStringLiteral("%1 is a parameter file of another model (%2), not of this %3 board")
                .arg(r_.file, parsed.models.join(QStringLiteral(", ")), modelName(model_)));
    // Indexed by row position over the model's table, with an empty entry where the file has no
    // value. If only positions 0 and 2 have values, rows becomes 0, 2 and two rows are read.
    const RowValues inFile = fileValuesForRows(model_, parsed);
    QList<int> rows;
    for (int i = 0; i < inFile.size(); ++i)
        if (inFile[i])
            rows << i;
    // Comparing nothing would otherwise report "no differences" and status 0 for a file that says
    // nothing about this board.
    if (rows.isEmpty())
        return fail(Refused,
            QStringLiteral("%1 gives no value to any row of a %2 board").arg(r_.file, modelName(model_)));
    const RowReading reading = readRowValues(model_, rows,
        rowProgress(QStringLiteral("reading"), int(rows.size())), true);
    out_.progressEnded();
    if (reading.stopped)
        return fail(Failed, QStringLiteral("interrupted"));
    if (!reading.failed.isEmpty())
        return fail(Failed,
            QStringLiteral("the board stopped answering at %1").arg(someRows(model_, reading.failed)));
    QJsonArray differences;
    // Here c.page is the board's side, because the board's values are passed as the first list.
    // Only rows that differ are looked into, and for those both sides are taken to hold a value.
    for (const CompareRow& c : compareRows(model_, reading.values, inFile)) {
        if (!c.differs)
            continue;
        const QString board = shownText(model_, c.position, *c.page);
        const QString file = shownText(model_, c.position, *c.file);
        differences.append(QJsonObject{{QStringLiteral("key"), keyOf(model_, c.position)},
            {QStringLiteral("name"),
                text(activeVariant(*parameterAt(model_, c.position)).nameText).trimmed()},
            {QStringLiteral("board"), board}, {QStringLiteral("file"), file}});
        if (!out_.json())
            out_.line(QStringLiteral("%1: board %2, file %3").arg(rowText(model_, c.position), board, file));
    }
    json_[QStringLiteral("compared")] = int(rows.size());
    json_[QStringLiteral("differences")] = differences;
    if (differences.isEmpty() && !out_.json())
        out_.line(QStringLiteral("no differences in %1 rows").arg(rows.size()));
    // Differences is a result and not an error, so it does not go through fail() and the JSON
    // object gets no "error" field.
    return differences.isEmpty() ? Done : Differences;
}

// Checks the file, makes the backup and then writes either all rows or only those that differ. No
// value is written until the file fits the model, its missing rows are dealt with and the backup,
// unless declined, is complete.
int BoardJob::paramsWrite()
{
    const ParameterFile parsed = parseParameterFile(fileBytes_);
    if (!fitsModel(parsed, model_))
        return fail(Refused,
            QStringLiteral("%1 is a parameter file of another model (%2), not of this %3 board: "
                           "nothing written")
                .arg(r_.file, parsed.models.join(QStringLiteral(", ")), modelName(model_)));
    const RowValues inFile = fileValuesForRows(model_, parsed);
    QList<int> missing, inFileRows, cutOff;
    // Splits the positions in two: rows the file lacks stop a full write below, and rows it has
    // are the ones read for a write of differences.
    for (int i = 0; i < inFile.size(); ++i) {
        if (!inFile[i])
            missing << i;
        else
            inFileRows << i;
    }
    if (inFileRows.isEmpty())
        return fail(Refused, QStringLiteral("%1 gives no value to any row of a %2 board: nothing written")
                                 .arg(r_.file, modelName(model_)));
    // Set all writes every row: a file without some of them is refused, as the pages
    // refuse an empty box.
    if (!r_.onlyDifferences && !missing.isEmpty())
        return fail(Refused,
            QStringLiteral("%1 has no value for %2: nothing written (--only-differences writes "
                           "the rows it has)")
                .arg(r_.file, someRows(model_, missing)));

    // Stays empty when no backup is made. That is how the code below knows whether the board's
    // values are still to be read.
    RowValues onBoard;
    if (!r_.noBackup) {
        const BackupOutcome backup = makeBackup(model_, id_.version,
            rowProgress(QStringLiteral("backup"), parameterCount(model_)), true);
        out_.progressEnded();
        // A backup that was interrupted, has unanswered rows or could not be saved ends the
        // command. The old values exist only on the board, and writing would overwrite them.
        if (backup.reading.stopped)
            return fail(Failed, QStringLiteral("interrupted during the backup: nothing written"));
        if (!backup.reading.failed.isEmpty())
            return fail(Failed, QStringLiteral("backup: the board stopped answering at %1: nothing written "
                                               "(--no-backup writes without a backup)")
                                    .arg(someRows(model_, backup.reading.failed)));
        if (backup.path.isEmpty())
            return fail(Failed, QStringLiteral("backup not saved: %1: nothing written (--no-backup writes "
                                               "without a backup)")
                                    .arg(backup.error));
        const QString path = QFileInfo(backup.path).absoluteFilePath();
        out_.note(QStringLiteral("backup saved in %1").arg(path));
        json_[QStringLiteral("backup")] = path;
        // The backup has just read the whole table, so a write of differences compares with these
        // values and does not read the board a second time.
        onBoard = backup.reading.values;
    }
    // writeAll() takes the value of each row without testing for it, which holds only because
    // files with missing rows were refused above.
    if (!r_.onlyDifferences)
        return writeAll(inFile);
    // The case of --only-differences with --no-backup. Reading only the rows the file has is
    // enough, as the others are not compared.
    if (onBoard.isEmpty()) {
        const RowReading reading = readRowValues(model_, inFileRows,
            rowProgress(QStringLiteral("reading"), int(inFileRows.size())), true);
        out_.progressEnded();
        if (reading.stopped)
            return fail(Failed, QStringLiteral("interrupted: nothing written"));
        if (!reading.failed.isEmpty())
            return fail(Failed, QStringLiteral("the board stopped answering at %1: nothing written")
                                    .arg(someRows(model_, reading.failed)));
        onBoard = reading.values;
    }
    return writeDifferences(onBoard, inFile);
}

// Writes the whole table. Rows are first turned into board values, and since one board value can
// cover several rows, the counts reported here are of board values and can be lower than the
// number of rows.
int BoardJob::writeAll(const RowValues& file)
{
    QList<double> shown;
    QList<int> cutOff;
    // Collects the values and looks for dangerous ones in a single pass before the first write, so
    // a refusal means that nothing has changed on the board.
    for (int i = 0; i < file.size(); ++i) {
        shown << *file[i];
        if (cutsOffBoard(*parameterAt(model_, i), *file[i]))
            cutOff << i;
    }
    if (!cutOff.isEmpty() && !r_.allowCutOff)
        return fail(Refused, QStringLiteral("%1 would cut the board off from this tool: nothing written "
                                            "(--allow-cut-off writes it all the same)")
                                 .arg(someRows(model_, cutOff)));
    // Takes the values in the order of the table, one for each row; a gap would shift the rows
    // after it.
    const QList<BoardWrite> writes = boardWrites(model_, shown);
    QList<int> failed;
    int written = 0;
    // The first callback runs before a write and can stop the pass, the second gets the outcome.
    // Suppose the 12th of 40 is not confirmed: failed is no longer empty, the next call of the
    // first callback returns false, and written stays at 11.
    const bool all = writeBoardValues(
        writes,
        [&](int done, const BoardWrite&) {
        out_.progress(QStringLiteral("writing"), done, int(writes.size()));
        // A board that did not confirm a value is not sent the rest (they are journalled
        // as stopped); the store still follows, as after Set all's Stop.
        return !interrupted() && failed.isEmpty();
        },
        [&](const BoardWrite& w, std::optional<int> before, const char* result) {
        // Entered for each outcome, stopped ones included, so the journal also shows what was
        // asked for but not sent.
        journal().boardValue(journal::setAll, model_, w, before, result);
        if (std::strcmp(result, journal::written) == 0)
            ++written;
        else if (std::strcmp(result, journal::failed) == 0)
            failed << w.positions;
    });
    out_.progressEnded();
    // Stored in any case, also after a failure or an interrupt, as Set all stores.
    const bool stored = storeParameters(schedules::storeOnRequest);
    json_[QStringLiteral("written")] = written;
    json_[QStringLiteral("boardValues")] = int(writes.size());
    json_[QStringLiteral("stored")] = stored;
    if (!out_.json())
        out_.line(QStringLiteral("%1 of %2 board values written; %3")
                      .arg(written)
                      .arg(writes.size())
                      .arg(stored ? QStringLiteral("stored") : QStringLiteral("NOT stored")));
    // Tested before the interrupt: a failure also ends the pass early and makes "all" false, and
    // would otherwise be reported as an interruption.
    if (!failed.isEmpty())
        return fail(Failed, QStringLiteral("the board did not confirm %1: %2 of %3 board values written")
                                .arg(someRows(model_, failed))
                                .arg(written)
                                .arg(writes.size()));
    if (!all)
        return fail(Failed,
            QStringLiteral("interrupted: %1 of %2 board values written").arg(written).arg(writes.size()));
    if (!stored)
        return fail(Failed, QStringLiteral("the board did not confirm the store"));
    return Done;
}

// Writes only the rows whose file value differs from the board's, one at a time, and stores once
// at the end. The dangerous values are looked for among the differing rows alone, so one that the
// board already holds does not block the write.
int BoardJob::writeDifferences(const RowValues& board, const RowValues& file)
{
    QList<CompareRow> rows;
    QList<int> cutOff;
    for (const CompareRow& c : compareRows(model_, board, file))
        if (c.differs) {
            rows << c;
            if (cutsOffBoard(*parameterAt(model_, c.position), *c.file))
                cutOff << c.position;
        }
    // With no row to write the store is left out too, as there is nothing new to keep.
    if (rows.isEmpty()) {
        json_[QStringLiteral("written")] = 0;
        if (!out_.json())
            out_.line(QStringLiteral("nothing to write: the board holds the file's values"));
        return Done;
    }
    // One such row refuses the whole write, including the harmless rows, so that the board is not
    // left with part of the file.
    if (!cutOff.isEmpty() && !r_.allowCutOff)
        return fail(Refused, QStringLiteral("%1 would cut the board off from this tool: nothing written "
                                            "(--allow-cut-off writes it all the same)")
                                 .arg(someRows(model_, cutOff)));
    // Each differing row as Set writes it, journalled as the compare tool's writes.
    BoardValues& session = sessionBoardValues();
    QList<int> failed;
    QJsonArray written;
    bool stopped = false;
    // After a failure or an interrupt the rest is journalled as stopped and not sent. With five
    // rows and the third unconfirmed, k = 0 and 1 are written, k = 2 fails, and at k = 3 the rows
    // 3 and 4 are entered as stopped; written holds two.
    for (int k = 0; k < rows.size(); ++k) {
        const int i = rows[k].position;
        out_.progress(QStringLiteral("writing"), k, int(rows.size()));
        if (interrupted() || !failed.isEmpty()) {
            stopped = true;
            for (int rest = k; rest < rows.size(); ++rest) {
                const ParameterDefinition& d = *parameterAt(model_, rows[rest].position);
                // These rows were not sent, so no write result gives a value before. It is taken
                // from the session's values instead, and the file's value is converted to the
                // board's form.
                journal().row(journal::compare, model_, rows[rest].position,
                    session.value(d.kind, d.commandNumber), rawForShown(d, *rows[rest].file),
                    journal::stopped);
            }
            break;
        }
        const RowWriteResult w = writeRow(model_, i, *rows[k].file);
        journal().row(journal::compare, model_, i, w.before, w.raw,
            w.ok ? journal::written : journal::failed);
        if (w.ok) {
            // The text is made from the raw value that was written, so rounding on the way to the
            // board shows in the output.
            const QString shown = shownTextFromBoard(model_, i, w.raw);
            written.append(
                QJsonObject{{QStringLiteral("key"), keyOf(model_, i)}, {QStringLiteral("value"), shown}});
            if (!out_.json())
                out_.line(QStringLiteral("%1=%2 written").arg(keyOf(model_, i), shown));
        } else {
            failed << i;
        }
    }
    out_.progressEnded();
    // Runs after a failure or an interrupt as well, so the rows the board did confirm are stored.
    const bool stored = storeParameters(schedules::storeOnRequest);
    json_[QStringLiteral("written")] = written;
    json_[QStringLiteral("stored")] = stored;
    if (!out_.json())
        out_.line(stored ? QStringLiteral("stored") : QStringLiteral("NOT stored"));
    return writesEnded(failed, stopped, int(written.size()), int(rows.size()), stored);
}

// How a pass of writes ended: rows the board did not confirm first, then an interruption,
// then the store.
int BoardJob::writesEnded(const QList<int>& failed, bool stopped, int written, int asked, bool stored)
{
    // A failure with rows still to come also sets stopped, so this test has to come first for the
    // message to name the real cause.
    if (!failed.isEmpty())
        return fail(Failed, QStringLiteral("the board did not confirm %1").arg(someRows(model_, failed)));
    if (stopped)
        return fail(Failed, QStringLiteral("interrupted: %1 of %2 rows written").arg(written).arg(asked));
    if (!stored)
        return fail(Failed, QStringLiteral("the board did not confirm the store"));
    return Done;
}

// Reads the named rows and reports each as it arrives. A row without an answer does not hold back
// the others; it is named in the error at the end.
int BoardJob::paramsGet()
{
    QList<int> rows;
    // All keys are looked up before the first row is read, so a misspelt one gives status Usage
    // and no partial output. The order of the request is kept, and a key given twice is kept
    // twice.
    for (const QString& key : r_.keys) {
        const int row = rowOfKeyText(model_, key);
        if (row < 0)
            return fail(Usage,
                QStringLiteral("%1: no such parameter on a %2 board").arg(key, modelName(model_)));
        rows << row;
    }
    QJsonArray values;
    QList<int> failed;
    // The rows as Show reads them.
    const bool whole = readRows(model_, rows, schedules::readOne,
        rowProgress(QStringLiteral("reading"), int(rows.size())),
        [&](int position, std::optional<short> raw) {
        if (!raw) {
            failed << position;
            return;
        }
        const ParameterDefinition& d = *parameterAt(model_, position);
        // The raw value is converted by the variant that is active now. JSON gets the number and
        // the text as shown, so a script need not parse the text.
        const double value = boxValueFromBoard(d, activeVariant(d), *raw);
        const QString shown = shownText(model_, position, value);
        values.append(QJsonObject{{QStringLiteral("key"), parameterKey(d)},
            {QStringLiteral("name"), text(activeVariant(d).nameText).trimmed()},
            {QStringLiteral("value"), value}, {QStringLiteral("text"), shown},
            {QStringLiteral("unit"), unitText(activeVariant(d).unitCode)}});
        if (!out_.json())
            out_.line(QStringLiteral("%1=%2").arg(parameterKey(d), shown));
    });
    out_.progressEnded();
    json_[QStringLiteral("parameters")] = values;
    // Rows without an answer take precedence over an interrupt, although the values already read
    // were printed in both cases.
    if (!failed.isEmpty())
        return fail(Failed, QStringLiteral("the board did not answer for %1").arg(someRows(model_, failed)));
    if (!whole)
        return fail(Failed, QStringLiteral("interrupted"));
    return Done;
}

int BoardJob::paramsSet()
{
    // Everything is checked before anything is written.
    QList<std::pair<int, double>> writes;
    // Gathered over all assignments, so the refusal names each dangerous row at once and not only
    // the first.
    QList<int> cutOff;
    for (const auto& [key, valueText] : r_.assignments) {
        const int row = rowOfKeyText(model_, key);
        if (row < 0)
            return fail(Usage, QStringLiteral("%1: no such parameter on a %2 board: nothing written")
                                   .arg(key, modelName(model_)));
        // Compares the rows found and not the texts typed, so one parameter written in two ways
        // still counts as given twice. Without this the second value would silently win.
        for (const auto& [other, value] : writes)
            if (other == row)
                return fail(Usage, QStringLiteral("%1 given twice: nothing written").arg(key));
        QString why;
        // The reason comes back in "why" and becomes part of the message. A value that is not
        // accepted ends the command before any assignment is sent, also those before it.
        const std::optional<double> value = rowValueFromText(model_, row, valueText, &why);
        if (!value)
            return fail(Usage, QStringLiteral("%1: %2: nothing written").arg(rowText(model_, row), why));
        if (cutsOffBoard(*parameterAt(model_, row), *value))
            cutOff << row;
        writes.append({row, *value});
    }
    if (!cutOff.isEmpty() && !r_.allowCutOff)
        return fail(Refused, QStringLiteral("%1 would cut the board off from this tool: nothing written "
                                            "(--allow-cut-off writes it all the same)")
                                 .arg(someRows(model_, cutOff)));
    QJsonArray done;
    QList<int> failed;
    bool stopped = false;
    for (int k = 0; k < writes.size(); ++k) {
        out_.progress(QStringLiteral("writing"), k, int(writes.size()));
        // Looks back at the previous write as well as at the interrupt. If the second of four
        // fails, the loop ends at k = 2 with one value written and two not sent.
        if (interrupted() || !failed.isEmpty()) {
            stopped = true;
            break;
        }
        const auto [row, value] = writes[k];
        const RowWriteResult w = writeRow(model_, row, value);
        // As Set: a bit whose board value could not be read first was not written.
        if (w.sent)
            journal().row(w.bit ? journal::bit : journal::set, model_, row, w.before, w.raw,
                w.ok ? journal::written : journal::failed);
        // Counts as failed also when nothing was sent, so the user learns that the parameter was
        // not set even where the journal has no entry.
        if (!w.ok) {
            failed << row;
            continue; // the rest is not sent
        }
        const QString shown = shownTextFromBoard(model_, row, w.raw);
        done.append(
            QJsonObject{{QStringLiteral("key"), keyOf(model_, row)}, {QStringLiteral("value"), shown}});
        if (!out_.json())
            out_.line(QStringLiteral("%1=%2").arg(keyOf(model_, row), shown));
    }
    out_.progressEnded();
    json_[QStringLiteral("written")] = done;
    // Starts as true because without --store no store is asked for, and writesEnded() would take
    // false for a store the board did not confirm.
    bool stored = true;
    // A pass that ended early is not stored here. This differs from the two ways of writing a
    // file, which store in any case.
    if (r_.store && !stopped) {
        stored = storeParameters(schedules::storeOnRequest);
        json_[QStringLiteral("stored")] = stored;
        if (!out_.json())
            out_.line(stored ? QStringLiteral("stored") : QStringLiteral("NOT stored"));
    }
    return writesEnded(failed, stopped, int(done.size()), int(writes.size()), stored);
}

// status

int BoardJob::status()
{
    StatusRecords records;
    RecordingLines lines;
    const bool recording = r_.statusMode == Request::StatusMode::Record;
    // The header is written before the polling starts, so a file that cannot be written is found
    // at once and not after the first interval.
    if (recording && !lines.writeHeader(r_.record, model_))
        return fail(Failed, QStringLiteral("%1 cannot be written").arg(r_.record));

    SerialThread thread;
    QEventLoop loop;
    int passes = 0, answered = 0, linesWritten = 0, linesLost = 0;
    bool ranOut = false; // the duration passed
    const QList<RecordColumn> columns = recordColumns(model_);

    auto showPass = [&] {
        // The current readings (a group not answered for a whole pass shows empty), in the
        // recording's columns.
        QStringList fragments = records.fragments();
        // Groups are numbered from 1 and the list from 0, hence g - 1. Clearing an outdated group
        // keeps an old reading from being shown as a present one.
        for (int g = 1; g <= fragments.size(); ++g)
            if (!records.isCurrent(g))
                fragments[g - 1].clear();
        // Borrows the recording's own line format so that both outputs agree. The last character
        // is cut off, the rest is split at the semicolons, and mid() skips the first field, which
        // is the empty time passed in. With two columns the fields "", "a", "b" become "a", "b".
        QStringList values = recordDataLine(model_, QString(), fragments).chopped(1).split(QLatin1Char(';'));
        values = values.mid(1, columns.size());
        QJsonObject shown;
        for (int c = 0; c < columns.size(); ++c) {
            // value() gives an empty string when the line has fewer fields than there are columns,
            // where an index would fail.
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

    // The receiver of the connections below. It lives in this thread, so with queued connections
    // the callbacks run in this event loop, one after the other, and may change the local counters
    // without a lock.
    QObject context;
    int started = 0; // status passes begun
    QObject::connect(
        &thread, &SerialThread::debugRead, &context,
        [&](short group, short a, short b, short c) {
        // Only readings that the records accept are counted. The count decides at the end whether
        // the board answered at all.
        if (records.receive(model_, group, a, b, c, hubaMode).accepted)
            ++answered;
        },
        Qt::QueuedConnection);
    // A pass that begins ends the one before it: its readings have all arrived.
    QObject::connect(
        &thread, &SerialThread::passStarted, &context,
        [&](int mode) {
        // A pass of another kind does not count, and the records are told that the status polling
        // has paused.
        if (mode != SerialThread::StatusPolling) {
            records.pollingStopped();
            return;
        }
        records.passStarted();
        // The first pass has none before it to finish. When the third begins, started goes from 2
        // to 3 and passes becomes 2, so a pass still running at the end is not counted.
        if (started++ == 0)
            return;
        ++passes;
        // A single status needs one whole pass, so the loop ends as the second one begins. The
        // values are shown after the loop, once it is clear that the board answered.
        if (r_.statusMode == Request::StatusMode::Once)
            loop.quit();
        else if (!recording)
            showPass();
        },
        Qt::QueuedConnection);

    QTimer interval, duration, watch;
    // The recording has its own clock: a line is written at each interval from the latest
    // readings, however many passes fell into it.
    if (recording) {
        lines.begin();
        interval.setTimerType(Qt::PreciseTimer);
        QObject::connect(&interval, &QTimer::timeout, &context, [&] {
            if (lines.writeLine(records))
                ++linesWritten;
            else if (linesLost++ == 0)
                out_.error(
                    QStringLiteral("%1 cannot be written: lines are lost until it can").arg(r_.record));
        });
        interval.start(r_.intervalSeconds * 1000);
    }
    // The default of -1 starts no timer, so the run lasts until an interrupt.
    if (r_.durationMs > 0) {
        duration.setSingleShot(true);
        QObject::connect(&duration, &QTimer::timeout, &context, [&] {
            ranOut = true;
            loop.quit();
        });
        // The timer takes an int of milliseconds, so the longest time is 2,147,483,647 ms, about
        // 24.8 days. A longer duration such as 30 days is cut to that instead of overflowing.
        duration.start(int(qMin<qint64>(r_.durationMs, std::numeric_limits<int>::max())));
    }
    // An interrupt only sets a flag and does not wake the event loop, so this timer looks at it
    // regularly. While recording it also moves the progress on, with a total of 0 when there is no
    // set end.
    QObject::connect(&watch, &QTimer::timeout, &context, [&] {
        if (interrupted())
            loop.quit();
        else if (recording)
            out_.progress(QStringLiteral("recording"), int(lines.elapsedMs() / 1000),
                r_.durationMs > 0 ? int(r_.durationMs / 1000) : 0);
    });
    watch.start(interruptCheckMs);

    // The mode is set and the signals are connected before the thread starts, so the first pass is
    // already seen.
    thread.setMode(SerialThread::StatusPolling);
    thread.start();
    loop.exec();
    // The thread must have ended before this method returns, as its signals lead to callbacks that
    // use the local variables here.
    thread.stopAndWait();
    // Readings still queued when the loop ended are dropped, so the counts no longer change while
    // they are being reported.
    QCoreApplication::removePostedEvents(&context);
    out_.progressEnded();

    json_[QStringLiteral("passes")] = passes;
    if (r_.statusMode == Request::StatusMode::Once) {
        if (interrupted())
            return fail(Failed, QStringLiteral("interrupted"));
        if (answered == 0)
            return fail(Failed, QStringLiteral("the board answered no status request"));
        showPass();
        return Done;
    }
    if (recording) {
        json_[QStringLiteral("file")] = r_.record;
        json_[QStringLiteral("lines")] = linesWritten;
        if (!out_.json())
            out_.line(QStringLiteral("%1 lines recorded into %2").arg(linesWritten).arg(r_.record));
        // Lost lines make the run a failure even though the other lines were recorded, so a script
        // notices the gap.
        if (linesLost > 0)
            return fail(Failed,
                QStringLiteral("%1 lines could not be written into %2").arg(linesLost).arg(r_.record));
    }
    if (answered == 0)
        return fail(Failed, QStringLiteral("the board answered no status request"));
    // Ctrl-C is the end of a run without a duration; with one, it comes too early.
    if (r_.durationMs > 0 && !ranOut)
        return fail(Failed, QStringLiteral("interrupted"));
    return Done;
}

// test auto

int BoardJob::testAuto()
{
    // Steps are recorded whether or not the board confirmed them, and an unconfirmed one does not
    // end the test; it only makes the final status Failed.
    QJsonArray steps;
    int unconfirmed = 0;
    const bool entered = hwtest::enterTestMode();
    bool complete = false;
    if (entered) {
        // Starts the plan from a known state, with no output left on from before.
        hwtest::switchAllOff(model_);
        complete = hwtest::runAutomaticTest(model_,
            [&](const hwtest::PlanStep& step, short value, bool confirmed) {
            const QString name = hwtest::controlName(step.control);
            steps.append(QJsonObject{{QStringLiteral("output"), name}, {QStringLiteral("value"), value},
                {QStringLiteral("confirmed"), confirmed}});
            if (!confirmed)
                ++unconfirmed;
            if (!out_.json())
                out_.line(QStringLiteral("%1 %2 %3")
                              .arg(name)
                              .arg(value)
                              .arg(confirmed ? QStringLiteral("ok") : QStringLiteral("no answer")));
            // Asked after each step. Returning false ends the plan, and the code below the block
            // then switches everything off.
            return !interrupted();
        });
    }
    // Whatever happened: every output off, the test mode off.
    const bool left = hwtest::leaveTestMode(model_);
    json_[QStringLiteral("steps")] = steps;
    json_[QStringLiteral("testModeOff")] = left;
    if (!out_.json())
        out_.line(left ? QStringLiteral("outputs off, test mode off")
                       : QStringLiteral("the board did not confirm the end of the test mode"));
    // The order matters: a board that did not enter the test mode also has "complete" false and
    // would otherwise be reported as interrupted. Unconfirmed values come last, being the mildest
    // outcome.
    if (!entered)
        return fail(Failed, QStringLiteral("the board did not enter its test mode"));
    if (!complete)
        return fail(Failed, QStringLiteral("interrupted: outputs switched off, test mode left"));
    if (!left)
        return fail(Failed,
            QStringLiteral("the board did not confirm the end of the test mode: check its outputs"));
    if (unconfirmed > 0)
        return fail(Failed, QStringLiteral("the board did not confirm %1 value(s)").arg(unconfirmed));
    return Done;
}

// reset

int BoardJob::reset()
{
    // The administrator panel offers the reset for the Solis configuration only.
    if (model_ != Solis)
        return fail(Refused, QStringLiteral("the parameter reset is for Solis boards; this is a %1 board")
                                 .arg(modelName(model_)));
    // The reset replaces the parameters, so as with a file write an incomplete or unsaved backup
    // ends the command here.
    if (!r_.noBackup) {
        const BackupOutcome backup = makeBackup(model_, id_.version,
            rowProgress(QStringLiteral("backup"), parameterCount(model_)), true);
        out_.progressEnded();
        if (backup.reading.stopped)
            return fail(Failed, QStringLiteral("interrupted during the backup: nothing written"));
        if (!backup.reading.failed.isEmpty())
            return fail(Failed, QStringLiteral("backup: the board stopped answering at %1: nothing written "
                                               "(--no-backup resets without a backup)")
                                    .arg(someRows(model_, backup.reading.failed)));
        if (backup.path.isEmpty())
            return fail(Failed, QStringLiteral("backup not saved: %1: nothing written").arg(backup.error));
        const QString path = QFileInfo(backup.path).absoluteFilePath();
        out_.note(QStringLiteral("backup saved in %1").arg(path));
        json_[QStringLiteral("backup")] = path;
    }
    // The last moment at which an interrupt has an effect. The reset below is given no way to
    // stop, so it runs to its end once begun.
    if (interrupted())
        return fail(Failed, QStringLiteral("interrupted: nothing written"));
    // As the window's reset: the port opened afresh for it.
    closeBoardLink();
    // Uses the number, speed and delay of the first opening. A failure here is still harmless to
    // the parameters, as nothing has been sent.
    if (openBoardLink(portNumber_, speed_, delay_) != 0)
        return fail(NoBoard,
            QStringLiteral("%1 cannot be opened again for the reset: nothing written").arg(port_));
    const ResetResult result = resetToFactoryValues(journal(), model_);
    json_[QStringLiteral("written")] = result.written;
    json_[QStringLiteral("stored")] = result.stored;
    // Two things can go wrong, and "written" tells them apart: if it is true the factory values
    // are in place but their store was not confirmed, otherwise the reset itself was not.
    if (!result.ok())
        return fail(Failed, result.written
                                ? QStringLiteral("the board did not confirm the store after the reset")
                                : QStringLiteral("the board did not confirm the reset"));
    if (!out_.json())
        out_.line(QStringLiteral("factory parameters reloaded and stored: restart the board"));
    return Done;
}

// flash

// The firmware update's front end on a terminal: no questions (each is answered by its
// default), messages as results or errors, the bootloader waited for a while.
class CommandLineHost : public firmware::UpdateHost {
public:
    // The output and the journal are kept by reference and must outlive the host. The port is
    // expected to be open already, with the same number, speed and delay as given here.
    CommandLineHost(Output& out, int port, int speed, int delay, ChangeJournal& journal, int modelType,
        bool programBackup)
        : out_(out), port_(port), speed_(speed), delay_(delay), journal_(journal), modelType_(modelType),
          programBackup_(programBackup)
    {
    }
    bool portOpen() const override { return open_; }
    bool openPort() override
    {
        // Called when the update wants the port back after closing it. The open state is kept
        // here, as portOpen() does not ask the link itself.
        open_ = openBoardLink(port_, speed_, delay_) == 0;
        if (!open_)
            out_.error(QStringLiteral("the port cannot be opened for the update"));
        return open_;
    }
    void closePort() override
    {
        closeBoardLink();
        open_ = false;
    }
    // Nobody to ask: each question is answered by its default (the image checks' doubts
    // refuse the image), the program's backup as the command line chose.
    bool ask(Question question, const QString&, bool defaultYes) override
    {
        return question == Question::Backup ? programBackup_ : defaultYes;
    }
    void tell(Message message, Severity, const QString&, const QString& text) override
    {
        // Any other message than these two is taken as a problem and kept, not printed, so that
        // flash() can put it into its one error line. A later message replaces an earlier one, and
        // line breaks become spaces.
        out_.progressEnded();
        switch (message) {
        case Message::RestartBoard:
            out_.note(QStringLiteral("the board was prepared for its bootloader: restart it now"));
            break;
        case Message::Succeeded: succeeded_ = true; break;
        default: problem_ = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')); break;
        }
    }
    // After each three probe reads that failed: tried again until the board has had a
    // minute to start its bootloader (a technician restarting it), or an interrupt.
    bool retryProbe(const QString&) override
    {
        // The clock starts at the first failed probe, not at the start of the update, so time
        // spent on the backup does not shorten the wait. The note is given once.
        if (!probing_.isValid()) {
            probing_.start();
            out_.note(
                QStringLiteral("waiting for the board's bootloader (put the board in its bootloader mode)"));
        }
        // Asked again after each failed round: at 59 seconds the answer is yes, from 60 seconds on
        // no. The limit is looked at between rounds only, so the wait can run a little over.
        return !interrupted() && probing_.elapsed() < probeWaitMs;
    }
    QString chooseImage() override { return QString(); } // the image is always given
    void phase(Phase phase, int maximum) override
    {
        // The label is kept because step() brings only a number.
        label_ = phase == Phase::Backup  ? QStringLiteral("reading the program backup")
                 : phase == Phase::Erase ? QStringLiteral("erasing")
                                         : QStringLiteral("writing");
        total_ = maximum;
        out_.progress(label_, 0, total_);
    }
    void step(int done) override { out_.progress(label_, done, total_); }
    void progressEnded() override { out_.progressEnded(); }
    bool stopRequested() override { return interrupted(); }
    void journal(const JournalNote& note) override
    {
        // Each note of the update becomes one journal entry, written or failed by what the note
        // says.
        journal_.other(vestrel::journal::firmware, modelType_, note.key, text(note.key.isEmpty() ? 31 : 454),
            QString(), note.written, note.ok ? vestrel::journal::written : vestrel::journal::failed);
    }

    bool succeeded() const { return succeeded_; }
    QString problem() const { return problem_; }
    // True as soon as one round of probing has failed, also if the bootloader answered later. It
    // says something only after success and the other ends have been ruled out, which is where
    // flash() asks.
    bool probeGivenUp() const { return probing_.isValid(); }

    static constexpr qint64 probeWaitMs = 60000;

private:
    Output& out_;
    int port_, speed_, delay_;
    ChangeJournal& journal_;
    int modelType_;
    bool programBackup_;
    bool open_ = true; // the job opened it
    bool succeeded_ = false;
    QString problem_;
    QString label_;
    int total_ = 0;
    QElapsedTimer probing_;
};

// What is wrong with an image file, for a script's log.
QString imageProblemText(const firmware::ImageProblem& p)
{
    using Kind = firmware::ImageProblem;
    QString what;
    switch (p.kind) {
    case Kind::Unreadable: return QStringLiteral("the file cannot be read: nothing written");
    case Kind::TooLarge: return QStringLiteral("the file is too large for an image: nothing written");
    case Kind::MissingHeader: return QStringLiteral("no header line S0030000FC: nothing written");
    case Kind::MissingEnd: return QStringLiteral("no end line S804000000FB: nothing written");
    case Kind::NoData: return QStringLiteral("no data to write: nothing written");
    case Kind::BadCount: what = QStringLiteral("the record's count does not match its length"); break;
    case Kind::BadAddress: what = QStringLiteral("the record's address is not 24 bits"); break;
    case Kind::BadHex:
        what = QStringLiteral("the record holds a character that is no hexadecimal digit");
        break;
    case Kind::BadChecksum: what = QStringLiteral("the record's checksum does not match"); break;
    }
    return QStringLiteral("line %1: %2: nothing written").arg(p.line).arg(what);
}

QString overlapText(const firmware::ImageReview::Overlap& overlap, const QString& image)
{
    // The address is padded to the six hexadecimal digits of a 24-bit address, so 0x4000 is shown
    // as 0x004000.
    return QStringLiteral(
        "%1 refused: the records of lines %2 and %3 both write address 0x%4: nothing written")
        .arg(image)
        .arg(overlap.firstLine)
        .arg(overlap.secondLine)
        .arg(overlap.address, 6, 16, QLatin1Char('0'));
}

// Why an update stopped at a question its default answered No.
QString declinedText(firmware::UpdateHost::Question question, const QString& image)
{
    using Question = firmware::UpdateHost::Question;
    // Also used by checkImageFirst() for the two doubts about the records, so the same image gets
    // the same words whether it is turned away early or by the update.
    switch (question) {
    case Question::RecordsBeyondLimit:
        return QStringLiteral(
            "%1 refused: it has records beyond what the read-back can check: nothing written")
            .arg(image);
    case Question::ProbeNotReached:
        return QStringLiteral("%1 refused: it writes nothing where the bootloader is probed: nothing written")
            .arg(image);
    case Question::OtherConfiguration:
        return QStringLiteral("%1 refused: it is a backup taken with another configuration: nothing written")
            .arg(image);
    case Question::Backup: return QStringLiteral("nothing written");
    case Question::GoOnWithoutBackup:
        return QStringLiteral("the backup of the board's program could not be made: nothing written "
                              "(--no-backup updates without one)");
    }
    return QStringLiteral("nothing written");
}

// The image read and checked as the update will check it, before the board is asked
// anything: a file the update would refuse, or whose doubts nobody here can answer Yes
// to, leaves a Solis board unprepared and every board untouched.
int BoardJob::checkImageFirst()
{
    QFile file(r_.file);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(Failed, QStringLiteral("%1 cannot be read: nothing written").arg(r_.file));
    // Yields either an image or a problem; the problem is looked at only when there is no image.
    const firmware::CheckResult checked = firmware::checkImage(file);
    if (!checked.image)
        return fail(Refused,
            QStringLiteral("%1 refused: %2").arg(r_.file, imageProblemText(*checked.problem)));
    const std::optional<firmware::BoardConfiguration> config = firmware::boardConfiguration(r_.configuration);
    if (!config)
        return Done; // the update refuses it in its own way
    // The review depends on the configuration, since the same records can suit one board and not
    // another. An overlap is reported first, then records beyond the limit, then a missing probe
    // area, so one reason is given even if several apply.
    const firmware::ImageReview review = firmware::reviewImage(*checked.image, *config);
    if (review.overlap)
        return fail(Refused, overlapText(*review.overlap, r_.file));
    if (review.beyondLimit > 0)
        return fail(Refused, declinedText(firmware::UpdateHost::Question::RecordsBeyondLimit, r_.file));
    if (!review.reachesProbe)
        return fail(Refused, declinedText(firmware::UpdateHost::Question::ProbeNotReached, r_.file));
    return Done;
}

// Identifies the board if it can, backs up its parameters, runs the update and translates its end
// into a status. Silence from the board is no error here, unlike in identify().
int BoardJob::flash()
{
    // A board still in its service program says who it is, and its parameters are backed
    // up first (a board already in its bootloader does not answer and has none to read).
    id_ = readBoardIdentity();
    // A board that answers with an unknown model is treated like one that does not answer: no
    // parameter backup is made, and the update goes on.
    if (id_.valid && parameterCount(id_.modelType) > 0) {
        model_ = id_.modelType;
        modelType.store(model_);
        hubaMode = 0;
        json_[QStringLiteral("model")] = modelName(model_).toUpper();
        json_[QStringLiteral("firmware")] = id_.version.trimmed();
        if (!r_.noBackup) {
            const BackupOutcome backup = makeBackup(model_, id_.version,
                rowProgress(QStringLiteral("backup"), parameterCount(model_)), true);
            out_.progressEnded();
            // Past this point a missing backup ends the command, because the update could leave
            // the parameters unreadable.
            if (backup.reading.stopped)
                return fail(Failed, QStringLiteral("interrupted during the backup: nothing written"));
            if (backup.path.isEmpty())
                return fail(Failed, QStringLiteral("the parameter backup could not be made: nothing written "
                                                   "(--no-backup updates without one)"));
            const QString path = QFileInfo(backup.path).absoluteFilePath();
            out_.note(QStringLiteral("parameter backup saved in %1").arg(path));
            json_[QStringLiteral("backup")] = path;
        }
    } else {
        // Clears what an unknown model may have left in id_, so that neither the journal nor the
        // update request carries half an identity.
        id_ = BoardIdentity();
    }
    if (interrupted())
        return fail(Failed, QStringLiteral("interrupted: nothing written"));

    // The one option --no-backup governs both backups: the parameters above and the program, which
    // the host answers for when the update asks.
    CommandLineHost host(out_, portNumber_, speed_, delay_, journal(), model_, !r_.noBackup);
    firmware::LibraryBootloaderLink link;
    firmware::UpdateRequest request;
    request.configuration = r_.configuration;
    request.eepromToo = r_.eeprom;
    request.image = r_.file;
    // Left alone when no folder was given, so the request keeps its own default.
    if (!r_.backupFolder.isEmpty())
        request.backupFolder = r_.backupFolder;
    // For a board that did not identify itself the model is left unset, and the firmware and
    // revision below are empty.
    if (model_ != NoModel)
        request.board.model = modelTypeName(model_, false);
    request.board.firmware = id_.version.trimmed();
    request.board.revision = id_.revision.trimmed();
    const firmware::UpdateOutcome outcome = firmware::runUpdate(host, link, request);
    json_[QStringLiteral("image")] = r_.file;
    // Reported before the outcome is judged, so the user learns where the saved program is also
    // when the update failed.
    if (!outcome.backup.isEmpty()) {
        const QString path = QFileInfo(outcome.backup).absoluteFilePath();
        out_.note(QStringLiteral("program backup saved in %1").arg(path));
        json_[QStringLiteral("programBackup")] = path;
    }
    json_[QStringLiteral("records")] = outcome.flash.recordsWritten;
    json_[QStringLiteral("differences")] = outcome.flash.differences;
    // The cases that explain themselves return. A cancelled update without a declined question,
    // and one that did not run, go on to the checks below the switch.
    switch (outcome.end) {
    case firmware::UpdateOutcome::Succeeded:
        if (!out_.json())
            out_.line(QStringLiteral("firmware written (%1 records): restart the board")
                          .arg(outcome.flash.recordsWritten));
        return Done;
    case firmware::UpdateOutcome::Refused:
        // The overlap is looked at first because its text names both lines and the address.
        // Otherwise the image's problem is used, or failing that the last message the host was
        // told.
        if (outcome.review.overlap)
            return fail(Refused, overlapText(*outcome.review.overlap, r_.file));
        return fail(Refused,
            QStringLiteral("%1 refused: %2")
                .arg(r_.file, outcome.problem ? imageProblemText(*outcome.problem) : host.problem()));
    case firmware::UpdateOutcome::Failed:
        return fail(Failed, QStringLiteral("the update failed: the board may hold a partial program: %1")
                                .arg(host.problem()));
    // An interrupt is tested before the declined question, since it is the real reason if both are
    // present.
    case firmware::UpdateOutcome::Cancelled:
        if (interrupted())
            return fail(Failed, QStringLiteral("interrupted: nothing written"));
        if (outcome.declined)
            return fail(outcome.declined == firmware::UpdateHost::Question::GoOnWithoutBackup ? Failed
                                                                                              : Refused,
                declinedText(*outcome.declined, r_.file));
        break;
    case firmware::UpdateOutcome::NotRun: break;
    }
    // What is left is mostly a bootloader that did not answer in time. An interrupt during that
    // wait gives Failed, as it says nothing about the board.
    if (host.probeGivenUp())
        return fail(interrupted() ? Failed : NoBoard,
            interrupted() ? QStringLiteral("interrupted: nothing written")
                          : QStringLiteral("the board's bootloader does not answer: nothing written"));
    return fail(Failed, host.problem().isEmpty() ? QStringLiteral("nothing written") : host.problem());
}

} // namespace

// Safe to ask from any thread, as the flag is atomic. The callbacks here return its opposite to
// mean "go on".
bool interrupted() { return stopRequested.load(); }
// Only sets the flag; a running job notices at its next check, which in a status run comes from a
// timer.
void requestInterrupt() { stopRequested.store(true); }

// The way in for one port. A job is made for each call, so the state of one board does not reach
// the next, apart from the interrupt flag and the process-wide model settings.
int runOnBoard(const Request& request, const QString& port, Output& out, const QString& password)
{
    BoardJob job(request, port, out, password);
    return job.run();
}

} // namespace vestrel::cli
