#include "firmware/update.h"

#include "base/texts.h"
#include "board/commands.h"
#include "board/schedules.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace vestrel::firmware {

namespace {

using Message = UpdateHost::Message;
using Severity = UpdateHost::Severity;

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
    return QStringLiteral("0x") + QString::number(address, 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

class Procedure {
public:
    Procedure(UpdateHost& host, BootloaderLink& link, const UpdateRequest& request)
        : host_(host), link_(link), request_(request)
    {
    }

    UpdateOutcome run()
    {
        if (host_.portOpen())
            host_.closePort();
        if (!host_.openPort())
            return outcome_;
        const auto config = boardConfiguration(request_.configuration);
        if (config && (!config->solisPreparation || prepareSolis()) && probe(config->probeAddress))
            flash(*config);
        host_.closePort();
        return outcome_;
    }

private:
    // Technical parameter 8 = 250 and a store: the board starts its bootloader at the
    // next restart, which the user is asked to make.
    bool prepareSolis()
    {
        host_.busy(true);
        const bool written = withAttempts(schedules::firmwarePrepWrite,
            [](int pause) { return writeParameter(1, 8, 250, pause); });
        const bool stored = withAttempts(schedules::storeAfterReset,
            [](int pause) { return sendModeCommand(2, pause); });
        host_.busy(false);
        host_.journal({QStringLiteral("PT8"), QStringLiteral("250"), written});
        if (written && stored) {
            host_.tell(Message::RestartBoard, Severity::Warning, text(104),
                text(28) + QLatin1Char(' ') + text(103).toLower() + QLatin1Char(' ') + text(29).toLower());
            return true;
        }
        host_.tell(Message::PreparationFailed, Severity::Critical, text(104), text(32));
        return false;
    }

    bool probe(unsigned int probeAddress)
    {
        for (;;) {
            unsigned char answer[32];
            for (int t = 0; t < 3; ++t)
                if (link_.read(probeAddress, 32, answer))
                    return true;
            if (!host_.retryProbe(text(226))) {
                if (host_.portOpen())
                    host_.closePort();
                return false;
            }
        }
    }

    void refuse(const ImageProblem& problem)
    {
        outcome_.end = UpdateOutcome::Refused;
        outcome_.problem = problem;
    }

    void flash(const BoardConfiguration& config)
    {
        const QString fileName = request_.image.isEmpty() ? host_.chooseImage() : request_.image;
        if (fileName.isEmpty()) {
            outcome_.end = UpdateOutcome::Cancelled;
            return;
        }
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
            if (p.line > 0 || p.kind == ImageProblem::TooLarge)
                host_.tell(Message::ImageRefused, Severity::Critical, text(104),
                    p.line > 0 ? QStringLiteral("%0 %1, line %2: %3")
                                     .arg(text(27), fileName)
                                     .arg(p.line)
                                     .arg(describe(p))
                               : QStringLiteral("%0 %1: %2").arg(text(27), fileName, describe(p)));
            return;
        }
        write(config, *checked.image);
    }

    void write(const BoardConfiguration& config, const Image& image)
    {
        const bool eepromToo = request_.eepromToo;
        FlashProgress report;
        report.erased = [this](int done) { host_.step(done); };
        report.written = [this](int done) { host_.step(done); };
        report.mismatch = [this](int differences) { host_.differences(differences); };
        host_.phase(UpdateHost::Phase::Erase, eepromToo ? 4 : 2);
        bool ok = eraseSectors(link_, eepromToo, report);
        FlashResult& written = outcome_.flash;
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
        host_.journal({QString(), QFileInfo(outcome_.image).fileName(), ok});
        const QString appName = QCoreApplication::applicationName();
        if (ok) {
            host_.tell(Message::Succeeded, Severity::Information, appName,
                QStringLiteral("%0 %1.\n%2").arg(text(24), text(103), text(21)));
            return;
        }
        QString message = QStringLiteral("%0. %1").arg(text(23), text(22));
        if (written.differences > 0)
            message += QLatin1Char('\n')
                       + text(300).arg(written.differences).arg(hexAddress(written.firstDifference));
        host_.tell(Message::Failed, Severity::Warning, appName, message);
    }

    UpdateHost& host_;
    BootloaderLink& link_;
    const UpdateRequest& request_;
    UpdateOutcome outcome_;
};

} // namespace

UpdateOutcome runUpdate(UpdateHost& host, BootloaderLink& link, const UpdateRequest& request)
{
    return Procedure(host, link, request).run();
}

} // namespace vestrel::firmware
