/*
 * Runs one firmware update, from checking the port to the final message, with the user's side
 * behind UpdateHost and the board's flash behind BootloaderLink. runUpdate() builds a Procedure,
 * whose run() opens the port, prepares the board if its configuration needs it, waits for the
 * bootloader to answer and then hands over to flash(). There the image is checked, reviewed and,
 * unless this is a rollback, offered a backup before write() erases and programs. Steps return
 * false to end the run, and what happened gathers in the shared outcome_. That order is the main
 * rule: nothing is erased before the checks and questions are done.
 */
#include "firmware/update.h"
#include "firmware/updatefeed.h"

#include "base/texts.h"
#include "board/commands.h"
#include "board/preflight.h"
#include "board/schedules.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vestrel::firmware {

namespace {

using Message = UpdateHost::Message;
using Question = UpdateHost::Question;
using Severity = UpdateHost::Severity;

// Kinds without a text give an empty string. flash() calls this just for problems with a line
// number and for TooLarge.
QString describe(const ImageProblem& p)
{
    switch (p.kind) {
    case ImageProblem::BadCount: return QStringLiteral("record length does not match its count");
    case ImageProblem::BadAddress: return QStringLiteral("record address is not hexadecimal");
    case ImageProblem::BadHex: return QStringLiteral("record data is not hexadecimal");
    case ImageProblem::BadChecksum: return QStringLiteral("record checksum is wrong");
    case ImageProblem::TooLarge: return QStringLiteral("file is too large for a firmware image");
    default: return QString();
    }
}

// A flash address as the image files write it: 0x004A10.
QString hexAddress(unsigned int address)
{
    // The prefix is added after toUpper(), so its x stays lower case: 0x4A10 becomes "4A10", then
    // "004A10", then "0x004A10". Longer addresses are not cut.
    return QStringLiteral("0x") + QString::number(address, 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

// State of a single run. It keeps references to the host, the link and the request, which must
// outlive it, and outcome_ is not reset, so a new run needs a new object.
class Procedure {
public:
    Procedure(UpdateHost& host, BootloaderLink& link, const UpdateRequest& request)
        : host_(host), link_(link), request_(request)
    {
    }

    UpdateOutcome run()
    {
        if (!portClear())
            return outcome_;
        // A port that is already open is closed first, so the update works on a port opened by
        // openPort().
        if (host_.portOpen())
            host_.closePort();
        if (!host_.openPort())
            return outcome_;
        const auto config = boardConfiguration(request_.configuration);
        // The conditions run from left to right and each needs the one before: a known
        // configuration, then the preparation where required, then an answering bootloader. With
        // an unknown configuration the port is just closed again.
        if (config && (!config->solisPreparation || prepareSolis(config->probeAddress))
            && probe(config->probeAddress))
            flash(*config);
        host_.closePort();
        return outcome_;
    }

private:
    // Another program on the port, ModemManager probing it, brltty claiming it, no
    // rights to it: each garbles or stops a bootloader exchange. Asked about first.
    bool portClear()
    {
        // Without a device name there is nothing to look up, so the check passes.
        if (request_.device.isEmpty())
            return true;
        const QStringList findings = portFindings(request_.device);
        // Going on needs either no findings or a Yes; the default is No.
        if (findings.isEmpty()
            || host_.ask(Question::PortNeedsAttention,
                text(480) + QStringLiteral("\n\n") + findings.join(u'\n'), false))
            return true;
        outcome_.end = UpdateOutcome::Cancelled;
        return false;
    }

    // Technical parameter 8 = 250 and a store: the board starts its bootloader at the
    // next restart, which the user is asked to make. A board that takes neither may be
    // waiting in its bootloader already, from an update that was cut off: if it answers
    // there, it is flashed as it is.
    bool prepareSolis(unsigned int probeAddress)
    {
        host_.busy(true);
        const bool written = withAttempts(schedules::firmwarePrepWrite,
            [](int pause) { return writeParameter(1, 8, 250, pause); });
        // The store is attempted even if the write failed; both results are needed below.
        const bool stored = withAttempts(schedules::storeAfterReset,
            [](int pause) { return sendModeCommand(2, pause); });
        host_.busy(false);
        // The journal entry reports the parameter write alone, not the store.
        host_.journal({QStringLiteral("PT8"), QString(), QStringLiteral("250"), written});
        // The restart itself is not verified here; probe() finds out whether the bootloader
        // answers.
        if (written && stored) {
            host_.tell(Message::RestartBoard, Severity::Warning, text(104),
                text(28) + QLatin1Char(' ') + text(103).toLower() + QLatin1Char(' ') + text(29).toLower());
            return true;
        }
        // The bootloader is looked for only if the write failed while the link still works. If the
        // write succeeded and just the store failed, the preparation counts as failed.
        if (!written && !linkLost()) {
            unsigned char answer[probeLength];
            // One answer in three tries is enough; the bytes read are not looked at.
            for (int t = 0; t < 3; ++t)
                if (link_.read(probeAddress, probeLength, answer)) {
                    host_.tell(Message::BootloaderFound, Severity::Information, text(104), text(485));
                    return true;
                }
        }
        host_.tell(Message::PreparationFailed, Severity::Critical, text(104), text(linkLost() ? 484 : 32));
        return false;
    }

    // Reads up to three times, then asks the user, and repeats for as long as the user wants to
    // retry. Declining closes the port here; run() closes it again, so closePort() must accept a
    // closed port.
    bool probe(unsigned int probeAddress)
    {
        for (;;) {
            unsigned char answer[probeLength];
            for (int t = 0; t < 3; ++t)
                if (link_.read(probeAddress, probeLength, answer))
                    return true;
            if (!host_.retryProbe(text(226) + QLatin1Char('\n') + bootloaderHint(request_.configuration))) {
                if (host_.portOpen())
                    host_.closePort();
                return false;
            }
        }
    }

    // Records the refusal only; telling the user is left to the caller. An overlap does not come
    // through here, as it is no ImageProblem.
    void refuse(const ImageProblem& problem)
    {
        outcome_.end = UpdateOutcome::Refused;
        outcome_.problem = problem;
    }

    // Entered once the bootloader has answered. Each failed step returns with the flash untouched,
    // until write() is reached.
    void flash(const BoardConfiguration& config)
    {
        // An image named in the request skips the choice; an empty choice cancels the update.
        const QString fileName = request_.image.isEmpty() ? host_.chooseImage() : request_.image;
        if (fileName.isEmpty()) {
            outcome_.end = UpdateOutcome::Cancelled;
            return;
        }
        // Set before the file is opened, so the outcome names the image even when it cannot be
        // read, and the review and journal can use it later.
        outcome_.image = fileName;
        host_.imageChosen(fileName);

        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            refuse({ImageProblem::Unreadable, 0});
            host_.tell(Message::ImageUnreadable, Severity::Critical, text(104),
                QStringLiteral("%0 %1").arg(text(27), fileName));
            return;
        }
        // The records are written exactly as they were checked: the file is read once.
        const CheckResult checked = checkImage(file);
        file.close();
        if (!checked.image) {
            const ImageProblem& p = *checked.problem;
            refuse(p);
            host_.resultKnown(false);
            // Other problems produce no message here: the host learns of them through
            // resultKnown(false) and the outcome's problem.
            if (p.line > 0 || p.kind == ImageProblem::TooLarge)
                host_.tell(Message::ImageRefused, Severity::Critical, text(104),
                    p.line > 0 ? QStringLiteral("%0 %1, line %2: %3")
                                     .arg(text(27), fileName)
                                     .arg(p.line)
                                     .arg(describe(p))
                               : QStringLiteral("%0 %1: %2").arg(text(27), fileName, describe(p)));
            return;
        }
        // Refers into checked, which lives until flash() returns, so the review, the backup and
        // the write share the same records.
        const Image& image = *checked.image;
        // A rollback skips the backup together with its question, so outcome_.backup stays empty.
        if (passesReview(config, image) && (request_.rollback || backUp(config, image)))
            write(config, image);
    }

    // Refuses overlapping records and asks about what is likely a mistake.
    bool passesReview(const BoardConfiguration& config, const Image& image)
    {
        // The review is stored in the outcome first and then used by reference, so the caller sees
        // it even if the update stops here.
        const ImageReview& review = outcome_.review = reviewImage(image, config);
        if (review.overlap) {
            outcome_.end = UpdateOutcome::Refused;
            host_.resultKnown(false);
            host_.tell(Message::ImageRefused, Severity::Critical, text(104),
                QStringLiteral("%0 %1\n%2")
                    .arg(text(27), outcome_.image,
                        text(547)
                            .arg(review.overlap->firstLine)
                            .arg(review.overlap->secondLine)
                            .arg(hexAddress(review.overlap->address))));
            return false;
        }
        // Asks with No as default and notes which question was declined. The parameter named text
        // hides the text() function inside the lambda, so callers pass the finished string.
        const auto confirmed = [this](Question question, const QString& text) {
            if (host_.ask(question, text, false))
                return true;
            outcome_.end = UpdateOutcome::Cancelled;
            outcome_.declined = question;
            return false;
        };
        if (review.beyondLimit > 0
            && !confirmed(Question::RecordsBeyondLimit,
                text(548).arg(review.beyondLimit).arg(hexAddress(unsigned(config.verificationLimit)))))
            return false;
        // The address range shown is inclusive, hence the - 1 after adding the length.
        if (!review.reachesProbe
            && !confirmed(Question::ProbeNotReached,
                text(549).arg(hexAddress(config.probeAddress),
                    hexAddress(config.probeAddress + probeLength - 1), config.name)))
            return false;
        // An empty result means there is no other configuration to warn about.
        const QString taken = otherBackupConfiguration(outcome_.image, config.name);
        if (!taken.isEmpty() && !confirmed(Question::OtherConfiguration, text(550).arg(taken, config.name)))
            return false;
        return true;
    }

    // Offers the backup of what the update is about to replace; false when the update is
    // not to go on.
    bool backUp(const BoardConfiguration& config, const Image& image)
    {
        // No range means nothing to save, and the update goes on without asking. The end is
        // exclusive: with 0xFFFF the question shows 0x00FFFE.
        const std::optional<AddressRange> range = backupRange(image, config);
        if (!range)
            return true;
        // Declining the offer is a normal choice and lets the update go on; it is not recorded as
        // declined.
        if (!host_.ask(Question::Backup, text(540).arg(hexAddress(range->start), hexAddress(range->end - 1)),
                true))
            return true;
        // For a backup that was wanted but failed: the reason is shown and the default is to
        // cancel, since erasing would destroy the old program without a copy.
        const auto goOnWithout = [this](const QString& why) {
            if (host_.ask(Question::GoOnWithoutBackup, QStringLiteral("%1\n%2").arg(why, text(545)), false))
                return true;
            outcome_.end = UpdateOutcome::Cancelled;
            outcome_.declined = Question::GoOnWithoutBackup;
            return false;
        };
        const int size = backupReadSize(image);
        host_.phase(UpdateHost::Phase::Backup, readCount(*range, size));
        // The callback runs as reading advances: it reports progress and returns false to stop.
        // step() comes first so the host knows the current count when asked about stopping.
        const FlashReading reading = readFlash(link_, *range, size, [this](int done) {
            host_.step(done);
            return !host_.stopRequested();
        });
        host_.progressEnded();
        // Tested before complete, so that Stop gets its own text and not that of a failed read.
        if (reading.stopped)
            return goOnWithout(text(543));
        if (!reading.complete)
            return goOnWithout(text(542).arg(hexAddress(reading.failedAt.value_or(range->start))));

        // A copy of the request's board details, with the configuration actually used put in. A
        // later update compares that name through otherBackupConfiguration().
        BackupInfo info = request_.board;
        info.configuration = config.name;
        QString error;
        host_.busy(true);
        const QString path = saveFlashBackup(request_.backupFolder, info, QDateTime::currentDateTime(),
            range->start, reading.data, size, &error);
        host_.busy(false);
        if (path.isEmpty())
            return goOnWithout(QStringLiteral("%1\n%2").arg(text(544), error));
        // Set only after a successful save, so a path here means that a backup was written.
        outcome_.backup = path;
        return true;
    }

    // The point of no return: from the erase on, a failure leaves the board without a complete
    // program, so the result is journalled and told in either case.
    void write(const BoardConfiguration& config, const Image& image)
    {
        const bool eepromToo = request_.eepromToo;
        host_.busy(true);
        FlashProgress report;
        report.erased = [this](int done) { host_.step(done); };
        report.written = [this](int done) { host_.step(done); };
        report.mismatch = [this](int differences) { host_.differences(differences); };
        // The progress total is 4 steps with the EEPROM and 2 without.
        host_.phase(UpdateHost::Phase::Erase, eepromToo ? 4 : 2);
        bool ok = eraseSectors(link_, eepromToo, report);
        // A reference into the outcome, so the write result reaches the caller and can still be
        // used for the message below.
        FlashResult& written = outcome_.flash;
        // Records are written only after a successful erase; otherwise the result is marked as
        // failed and no write is tried.
        if (ok) {
            host_.phase(UpdateHost::Phase::Write, int(image.records.size()));
            written = writeRecords(link_, image, config.verificationLimit, report);
            ok = written.ok;
        } else {
            written.ok = false;
        }
        host_.progressEnded();
        outcome_.end = ok ? UpdateOutcome::Succeeded : UpdateOutcome::Failed;
        host_.resultKnown(ok);
        host_.journal({QString(), outcome_.backup, QFileInfo(outcome_.image).fileName(), ok});
        const QString appName = QCoreApplication::applicationName();
        if (ok) {
            host_.tell(Message::Succeeded, Severity::Information, appName,
                QStringLiteral("%0 %1.\n%2").arg(text(24), text(103), text(21)));
            return;
        }
        // The adapter pulled, the device gone: the board waits in its bootloader.
        // The records not read back then are no differences of the board's.
        const bool lost = linkLost();
        QString message = lost ? text(483) : QStringLiteral("%0. %1").arg(text(23), text(22));
        if (written.differences > 0 && !lost)
            message += QLatin1Char('\n')
                       + text(300).arg(written.differences).arg(hexAddress(written.firstDifference));
        // The backup's path comes last, in the platform's own notation, so the user can find the
        // file to restore.
        if (!outcome_.backup.isEmpty())
            message += QLatin1Char('\n') + text(546).arg(QDir::toNativeSeparators(outcome_.backup));
        host_.tell(Message::Failed, Severity::Warning, appName, message);
    }

    UpdateHost& host_;
    BootloaderLink& link_;
    const UpdateRequest& request_;
    UpdateOutcome outcome_;
};

} // namespace

// Runs the whole procedure before returning. Succeeded and Failed are set in write() alone, so
// tellUpdateRun() is called for runs that got as far as erasing, not for refused or cancelled
// ones.
UpdateOutcome runUpdate(UpdateHost& host, BootloaderLink& link, const UpdateRequest& request)
{
    const UpdateOutcome outcome = Procedure(host, link, request).run();
    if (outcome.end == UpdateOutcome::Succeeded || outcome.end == UpdateOutcome::Failed)
        tellUpdateRun(request, outcome);
    return outcome;
}

QString bootloaderHint(const QString& configuration)
{
    const auto config = boardConfiguration(configuration);
    // An unknown or empty configuration gets the general hint, as do boards without the Solis
    // preparation; config is tested before it is dereferenced.
    return text(config && config->solisPreparation ? 1123 : 1124);
}

} // namespace vestrel::firmware
