// flash: the firmware update through the board's bootloader, as the administrator panel
// runs it, with nobody to answer its questions.
#include "base/texts.h"
#include "board/boardlink.h"
#include "cli/boardjob.h"
#include "cli/jobs.h"
#include "cli/output.h"
#include "firmware/update.h"
#include "parameters/journal.h"
#include "parameters/parametertable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace vestrel::cli {

namespace {

// The firmware update's front end on a terminal: no questions (each is answered by its
// default), messages as results or errors, the bootloader waited for a while.
class CommandLineHost : public firmware::UpdateHost {
public:
    CommandLineHost(Output& out, int port, int speed, int delay, ChangeJournal& journal, int modelType,
        bool programBackup)
        : out_(out), port_(port), speed_(speed), delay_(delay), journal_(journal), modelType_(modelType),
          programBackup_(programBackup)
    {
    }
    bool portOpen() const override { return open_; }
    bool openPort() override
    {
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
        out_.progressEnded();
        switch (message) {
        case Message::RestartBoard:
            prepared_ = true;
            out_.note(QStringLiteral("the board was prepared for its bootloader: restart it now"));
            break;
        case Message::PreparationFailed:
            preparationFailed_ = true;
            problem_ = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
            break;
        case Message::Succeeded: succeeded_ = true; break;
        default: problem_ = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')); break;
        }
    }
    // After each three probe reads that failed: tried again until the board has had a
    // minute to start its bootloader (a technician restarting it), or an interrupt.
    bool retryProbe(const QString&) override
    {
        if (!probing_.isValid()) {
            probing_.start();
            out_.note(
                QStringLiteral("waiting for the board's bootloader (put the board in its bootloader mode)"));
        }
        return !interrupted() && probing_.elapsed() < probeWaitMs;
    }
    QString chooseImage() override { return QString(); } // the image is always given
    void phase(Phase phase, int maximum) override
    {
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
        journal_.other(vestrel::journal::firmware, modelType_, note.key, text(note.key.isEmpty() ? 31 : 454),
            note.before, note.written, note.ok ? vestrel::journal::written : vestrel::journal::failed);
    }

    bool succeeded() const { return succeeded_; }
    // A Solis board took the preparation (PT8 = 250, stored): it restarts into its
    // bootloader, where it stays until an image is written.
    bool prepared() const { return prepared_; }
    bool preparationFailed() const { return preparationFailed_; }
    QString problem() const { return problem_; }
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
    bool prepared_ = false;
    bool preparationFailed_ = false;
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
    case Kind::Unreadable: return QStringLiteral("the file cannot be read");
    case Kind::TooLarge: return QStringLiteral("the file is too large for an image");
    case Kind::MissingHeader: return QStringLiteral("no header line S0030000FC");
    case Kind::MissingEnd: return QStringLiteral("no end line S804000000FB");
    case Kind::NoData: return QStringLiteral("no data to write");
    case Kind::BadCount: what = QStringLiteral("the record's count does not match its length"); break;
    case Kind::BadAddress: what = QStringLiteral("the record's address is not 24 bits"); break;
    case Kind::BadHex:
        what = QStringLiteral("the record holds a character that is no hexadecimal digit");
        break;
    case Kind::BadChecksum: what = QStringLiteral("the record's checksum does not match"); break;
    }
    return QStringLiteral("line %1: %2").arg(p.line).arg(what);
}

QString overlapText(const firmware::ImageReview::Overlap& overlap, const QString& image)
{
    return QStringLiteral("%1 refused: the records of lines %2 and %3 both write address 0x%4")
        .arg(image)
        .arg(overlap.firstLine)
        .arg(overlap.secondLine)
        .arg(overlap.address, 6, 16, QLatin1Char('0'));
}

// Why an update stopped at a question its default answered No (what was written, if
// anything, follows).
QString declinedText(firmware::UpdateHost::Question question, const QString& image)
{
    using Question = firmware::UpdateHost::Question;
    switch (question) {
    case Question::RecordsBeyondLimit:
        return QStringLiteral("%1 refused: it has records beyond what the read-back can check").arg(image);
    case Question::ProbeNotReached:
        return QStringLiteral("%1 refused: it writes nothing where the bootloader is probed").arg(image);
    case Question::OtherConfiguration:
        return QStringLiteral("%1 refused: it is a backup taken with another configuration").arg(image);
    case Question::Backup:
    case Question::PortNeedsAttention: break;
    case Question::GoOnWithoutBackup:
        return QStringLiteral("the backup of the board's program could not be made "
                              "(--no-backup updates without one)");
    }
    return QStringLiteral("the update did not run");
}

// What an update that wrote no image leaves on the board, after `why`. Before a Solis
// board was prepared nothing at all was written; after, the board holds the preparation
// and restarts into its bootloader, where it waits for an image.
QString noImageWritten(const QString& why, bool prepared, bool bootloaderAnswered)
{
    if (prepared)
        return QStringLiteral("%1: the image was not written, but the board was prepared for its bootloader "
                              "(PT8 = 250, stored) and %2: run flash again")
            .arg(why, bootloaderAnswered ? QStringLiteral("waits in it")
                                         : QStringLiteral("starts it when restarted"));
    if (bootloaderAnswered)
        return QStringLiteral("%1: nothing written: the board waits in its bootloader").arg(why);
    return QStringLiteral("%1: nothing written").arg(why);
}

} // namespace

// The image read and checked as the update will check it, before the board is asked
// anything: a file the update would refuse, or whose doubts nobody here can answer Yes
// to, leaves a Solis board unprepared and every board untouched.
int BoardJob::checkImageFirst()
{
    QFile file(r_.file);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(Failed, QStringLiteral("%1 cannot be read: nothing written").arg(r_.file));
    const firmware::CheckResult checked = firmware::checkImage(file);
    if (!checked.image)
        return fail(Refused,
            noImageWritten(QStringLiteral("%1 refused: %2").arg(r_.file, imageProblemText(*checked.problem)),
                false, false));
    const std::optional<firmware::BoardConfiguration> config = firmware::boardConfiguration(r_.configuration);
    if (!config)
        return Done; // the update refuses it in its own way
    const firmware::ImageReview review = firmware::reviewImage(*checked.image, *config);
    if (review.overlap)
        return fail(Refused, noImageWritten(overlapText(*review.overlap, r_.file), false, false));
    if (review.beyondLimit > 0)
        return fail(Refused,
            noImageWritten(declinedText(firmware::UpdateHost::Question::RecordsBeyondLimit, r_.file), false,
                false));
    if (!review.reachesProbe)
        return fail(Refused,
            noImageWritten(declinedText(firmware::UpdateHost::Question::ProbeNotReached, r_.file), false,
                false));
    if (const QString taken = firmware::otherBackupConfiguration(r_.file, config->name); !taken.isEmpty())
        return fail(Refused,
            QStringLiteral(
                "%1 refused: it is a backup taken with the configuration %2, not %3: nothing written")
                .arg(r_.file, taken, config->name));
    return Done;
}

int BoardJob::flash()
{
    // A board still in its service program says who it is, and its parameters are backed
    // up first (a board already in its bootloader does not answer and has none to read).
    id_ = readBoardIdentity();
    if (id_.valid && parameterCount(id_.modelType) > 0) {
        model_ = id_.modelType;
        modelType.store(model_);
        hubaMode = 0;
        json_[QStringLiteral("model")] = modelName(model_).toUpper();
        json_[QStringLiteral("firmware")] = id_.version.trimmed();
    } else {
        id_ = BoardIdentity();
    }
    return backUpThenWrite(QStringLiteral("updates"), [this](const RowValues&) { return update(); });
}

// The update itself, after the parameter backup.
int BoardJob::update()
{
    CommandLineHost host(out_, portNumber_, speed_, delay_, journal(), model_, !r_.noBackup);
    firmware::LibraryBootloaderLink link;
    firmware::UpdateRequest request;
    request.configuration = r_.configuration;
    request.eepromToo = r_.eeprom;
    request.image = r_.file;
    if (!r_.backupFolder.isEmpty())
        request.backupFolder = r_.backupFolder;
    if (model_ != NoModel)
        request.board.model = modelTypeName(model_, false);
    request.board.firmware = id_.version.trimmed();
    request.board.revision = id_.revision.trimmed();
    const firmware::UpdateOutcome outcome = firmware::runUpdate(host, link, request);
    json_[QStringLiteral("image")] = r_.file;
    if (!outcome.backup.isEmpty()) {
        const QString path = QFileInfo(outcome.backup).absoluteFilePath();
        out_.note(QStringLiteral("program backup saved in %1").arg(path));
        json_[QStringLiteral("programBackup")] = path;
    }
    json_[QStringLiteral("records")] = outcome.flash.recordsWritten;
    json_[QStringLiteral("differences")] = outcome.flash.differences;
    json_[QStringLiteral("prepared")] = host.prepared();
    // Any end but NotRun came after the bootloader answered.
    const bool answered = outcome.end != firmware::UpdateOutcome::NotRun;
    const auto noImage = [&](int status, const QString& why) {
        return fail(status, noImageWritten(why, host.prepared(), answered));
    };
    switch (outcome.end) {
    case firmware::UpdateOutcome::Succeeded:
        if (interrupted())
            out_.note(QStringLiteral("the interrupt came during the writing, which was finished first"));
        if (!out_.json())
            out_.line(QStringLiteral("firmware written (%1 records): restart the board")
                          .arg(outcome.flash.recordsWritten));
        return Done;
    case firmware::UpdateOutcome::Refused:
        if (outcome.review.overlap)
            return noImage(Refused, overlapText(*outcome.review.overlap, r_.file));
        return noImage(Refused,
            QStringLiteral("%1 refused: %2")
                .arg(r_.file, outcome.problem ? imageProblemText(*outcome.problem) : host.problem()));
    case firmware::UpdateOutcome::Failed:
        return fail(Failed, QStringLiteral("the update failed: the board may hold a partial program: %1")
                                .arg(host.problem()));
    case firmware::UpdateOutcome::Cancelled:
        if (interrupted())
            return noImage(Failed, QStringLiteral("interrupted"));
        if (outcome.declined)
            return noImage(outcome.declined == firmware::UpdateHost::Question::GoOnWithoutBackup ? Failed
                                                                                                 : Refused,
                declinedText(*outcome.declined, r_.file));
        break;
    case firmware::UpdateOutcome::NotRun: break;
    }
    if (host.preparationFailed())
        return fail(Failed,
            QStringLiteral("the board did not take its preparation for the bootloader (PT8 = 250, "
                           "then the store: see the journal): %1: the image was not written")
                .arg(host.problem()));
    if (interrupted())
        return noImage(Failed, QStringLiteral("interrupted"));
    if (host.probeGivenUp())
        return noImage(NoBoard, QStringLiteral("the board's bootloader does not answer"));
    return noImage(Failed,
        host.problem().isEmpty() ? QStringLiteral("the update did not run") : host.problem());
}

} // namespace vestrel::cli
