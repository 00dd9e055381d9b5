#include "firmware/firmwareupdate.h"

#include "board/commands.h"
#include "board/schedules.h"
#include "board/serialthread.h"
#include "common/inputblock.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "common/waitcursor.h"
#include "firmware/firmwareform.h"
#include "firmware/flasher.h"
#include "firmware/srecord.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScopedValueRollback>

using vestrel::Prompts;
using vestrel::text;
using vestrel::WaitCursor;
using namespace vestrel::firmware;

namespace {

// The small frameless window of the erase and write phases, centred on the main window.
struct ProgressWindow {
    QPointer<QWidget> window;
    QProgressBar* bar = nullptr;

    explicit ProgressWindow(QWidget* mainWindow)
    {
        window = new QWidget(nullptr, Qt::WindowTitleHint | Qt::FramelessWindowHint);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setFixedSize(348, 51);
        if (mainWindow)
            window->move(mainWindow->x() + (mainWindow->width() - 348) / 2,
                mainWindow->y() + (mainWindow->height() - 51) / 2);
        bar = new QProgressBar(window);
        bar->setGeometry(10, 10, 331, 31);
    }
    void phase(const QString& title, int maximum)
    {
        window->setWindowTitle(title + QStringLiteral("..."));
        bar->setRange(0, maximum);
        bar->setValue(0);
        window->show();
        QApplication::processEvents();
    }
    ~ProgressWindow()
    {
        if (window)
            window->close();
    }
};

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

} // namespace

FirmwareUpdate::FirmwareUpdate(vestrel::Shell& shell, FirmwareForm& form,
    std::function<QString()> configuration, Prompts& prompts, QObject* parent)
    : QObject(parent), shell_(shell), form_(form), configuration_(std::move(configuration)),
      prompts_(&prompts), link_(std::make_unique<LibraryBootloaderLink>())
{
}

FirmwareUpdate::~FirmwareUpdate() = default;

void FirmwareUpdate::setLink(std::unique_ptr<BootloaderLink> link) { link_ = std::move(link); }

void FirmwareUpdate::updateFWSlot()
{
    // Nothing else may touch the port or the update until it is over: no second start,
    // no page change, no close of the window (it waits), no polling between its calls.
    if (running_)
        return;
    const QScopedValueRollback<bool> running(running_, true);
    const vestrel::UserInputBlock block;
    const SerialThread::IdleScope idle(shell_.pollingThread());

    if (shell_.isConnected())
        shell_.closeBoardPort();
    if (shell_.openBoardPort() != 0)
        return; // the "Error opening serial" box has been shown

    const auto config = boardConfiguration(configuration_ ? configuration_() : QString());
    if (config && config->solisPreparation) {
        bool written, stored;
        {
            WaitCursor wait;
            written = vestrel::withAttempts(vestrel::schedules::firmwarePrepWrite,
                [](int pause) { return vestrel::writeParameter(1, 8, 250, pause); });
            stored = vestrel::withAttempts(vestrel::schedules::storeAfterReset,
                [](int pause) { return vestrel::sendModeCommand(2, pause); });
        }
        if (journal_)
            journal_("firmware", QStringLiteral("PT8"), QStringLiteral("250"), written);
        if (written && stored) {
            prompts_->report(shell_.mainWindow(), Prompts::Warning, text(104),
                text(28) + QLatin1Char(' ') + text(103).toLower() + QLatin1Char(' ') + text(29).toLower());
            probeBootloader(config->probeAddress, config->verificationLimit);
        } else {
            prompts_->report(shell_.mainWindow(), Prompts::Critical, text(104), text(32));
        }
    } else if (config) {
        probeBootloader(config->probeAddress, config->verificationLimit);
    }
    shell_.closeBoardPort();
}

void FirmwareUpdate::probeBootloader(unsigned int probeAddress, int verificationLimit)
{
    for (;;) {
        unsigned char probe[32];
        for (int t = 0; t < 3; ++t)
            if (link_->read(probeAddress, 32, probe)) {
                flash(verificationLimit);
                return;
            }
        // The question stands alone, as it always has (no parent).
        if (!prompts_->retry(nullptr, text(226))) {
            if (shell_.isConnected())
                shell_.closeBoardPort();
            return;
        }
    }
}

void FirmwareUpdate::flash(int verificationLimit)
{
    const QString start = vestrel::settings::readText(vestrel::settings::motFileName,
        vestrel::settings::defaultMotFileName());
    const QString fileName = prompts_->openFileName(shell_.mainWindow(), text(89), start,
        QStringLiteral("%0 (*.mot)").arg(text(90)));
    if (fileName.isEmpty())
        return;

    auto showResult = [&](const char* picture) {
        form_.confirmationUpdateFWLabel->setPixmap(QPixmap(QString::fromLatin1(picture)));
    };

    WaitCursor wait;
    form_.motFileLineEdit->setText(fileName);
    form_.confirmationUpdateFWLabel->clear();
    QApplication::processEvents();
    vestrel::settings::write(vestrel::settings::motFileName, QFileInfo(fileName).path());

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        prompts_->report(shell_.mainWindow(), Prompts::Critical, text(104),
            QStringLiteral("%0 %1").arg(text(27), fileName));
        return;
    }
    // The records are written exactly as they were checked: the file is read once.
    const CheckResult checked = checkImage(file);
    file.close();
    if (!checked.image) {
        wait.restore();
        showResult(":/icons/Resources/caution.png");
        const ImageProblem& p = *checked.problem;
        if (p.line > 0 || p.kind == ImageProblem::TooLarge)
            prompts_->report(shell_.mainWindow(), Prompts::Critical, text(104),
                p.line > 0 ? QStringLiteral("%0 %1, line %2: %3")
                                 .arg(text(27), fileName)
                                 .arg(p.line)
                                 .arg(describe(p))
                           : QStringLiteral("%0 %1: %2").arg(text(27), fileName, describe(p)));
        return;
    }

    const bool eepromToo = form_.eepromCheckBox->isChecked();
    const Image& image = *checked.image;
    bool ok;
    FlashResult written;
    {
        ProgressWindow progress(shell_.mainWindow());
        FlashProgress report;
        report.erased = [&](int done) { progress.bar->setValue(done); };
        report.written = [&](int done) { progress.bar->setValue(done); };
        report.mismatch = [&](int differences) {
            form_.writeErrorLcdNumber->display(differences);
            QApplication::processEvents();
        };
        progress.phase(text(25), eepromToo ? 4 : 2);
        ok = eraseSectors(*link_, eepromToo, report);
        progress.bar->setValue(0);
        progress.window->hide();
        if (ok) {
            progress.phase(text(26), int(image.records.size()));
            written = writeRecords(*link_, image, verificationLimit, report);
            ok = written.ok;
        }
    }
    showResult(ok ? ":/icons/Resources/confirmed.png" : ":/icons/Resources/caution.png");
    if (journal_)
        journal_("firmware", QString(), QFileInfo(fileName).fileName(), ok);
    wait.restore();
    const QString appName = QCoreApplication::applicationName();
    if (ok) {
        prompts_->report(shell_.mainWindow(), Prompts::Information, appName,
            QStringLiteral("%0 %1.\n%2").arg(text(24), text(103), text(21)));
        // The new firmware needs a restart of the program; the port is closed first by
        // the caller, before the event loop ends.
        QCoreApplication::exit(0);
    } else {
        QString message = QStringLiteral("%0. %1").arg(text(23), text(22));
        if (written.differences > 0)
            message += QLatin1Char('\n')
                       + text(300).arg(written.differences).arg(hexAddress(written.firstDifference));
        prompts_->report(shell_.mainWindow(), Prompts::Warning, appName, message);
    }
}
