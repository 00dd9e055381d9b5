#include "firmware/firmwareupdate.h"

#include "board/serialthread.h"
#include "common/inputblock.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "common/waitcursor.h"
#include "firmware/firmwareform.h"
#include "firmware/flasher.h"
#include "firmware/srecord.h"
#include "firmware/update.h"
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
#include <optional>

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

} // namespace

FirmwareUpdate::FirmwareUpdate(vestrel::Shell& shell, FirmwareForm& form,
    std::function<QString()> configuration, Prompts& prompts, QObject* parent)
    : QObject(parent), shell_(shell), form_(form), configuration_(std::move(configuration)),
      prompts_(&prompts), link_(std::make_unique<LibraryBootloaderLink>())
{
}

FirmwareUpdate::~FirmwareUpdate() = default;

void FirmwareUpdate::setLink(std::unique_ptr<BootloaderLink> link) { link_ = std::move(link); }


// The procedure's front end in the window: the shell's port, the program's dialogs, the
// progress window of the erase and write phases, the wait cursor and the panel's
// result widgets.
class FirmwareUpdate::WindowHost : public UpdateHost {
public:
    explicit WindowHost(FirmwareUpdate& update) : u_(update) {}

    bool portOpen() const override { return u_.shell_.isConnected(); }
    bool openPort() override { return u_.shell_.openBoardPort() == 0; }
    void closePort() override { u_.shell_.closeBoardPort(); }

    bool ask(Question, const QString& text, bool defaultYes) override
    {
        cursor_.reset();
        return u_.prompts_->ask(window(), text, defaultYes);
    }
    void tell(Message, Severity severity, const QString& title, const QString& text) override
    {
        cursor_.reset();
        static const Prompts::Kind kinds[] = {Prompts::Information, Prompts::Warning, Prompts::Critical};
        u_.prompts_->report(window(), kinds[int(severity)], title, text);
    }
    bool retryProbe(const QString& text) override
    {
        cursor_.reset();
        // The question stands alone, as it always has (no parent).
        return u_.prompts_->retry(nullptr, text);
    }
    QString chooseImage() override
    {
        const QString start = vestrel::settings::readText(vestrel::settings::motFileName,
            vestrel::settings::defaultMotFileName());
        return u_.prompts_->openFileName(window(), text(89), start,
            QStringLiteral("%0 (*.mot)").arg(text(90)));
    }

    void busy(bool on) override
    {
        if (on)
            cursor_.emplace();
        else
            cursor_.reset();
    }
    void imageChosen(const QString& path) override
    {
        cursor_.emplace();
        u_.form_.motFileLineEdit->setText(path);
        u_.form_.confirmationUpdateFWLabel->clear();
        QApplication::processEvents();
        vestrel::settings::write(vestrel::settings::motFileName, QFileInfo(path).path());
    }
    void phase(Phase phase, int maximum) override
    {
        if (progress_) {
            progress_->bar->setValue(0);
            progress_->window->hide();
        } else {
            progress_.emplace(window());
        }
        progress_->phase(text(phase == Phase::Erase ? 25 : 26), maximum);
    }
    void step(int done) override
    {
        if (progress_)
            progress_->bar->setValue(done);
    }
    void progressEnded() override { progress_.reset(); }
    void differences(int count) override
    {
        u_.form_.writeErrorLcdNumber->display(count);
        QApplication::processEvents();
    }
    void resultKnown(bool ok) override
    {
        u_.form_.confirmationUpdateFWLabel->setPixmap(
            QPixmap(ok ? QStringLiteral(":/icons/Resources/confirmed.png")
                       : QStringLiteral(":/icons/Resources/caution.png")));
    }
    void journal(const JournalNote& note) override
    {
        if (u_.journal_)
            u_.journal_("firmware", note.key, note.written, note.ok);
    }

private:
    QWidget* window() { return u_.shell_.mainWindow(); }

    FirmwareUpdate& u_;
    std::optional<WaitCursor> cursor_;
    std::optional<ProgressWindow> progress_;
};

void FirmwareUpdate::updateFWSlot()
{
    // Nothing else may touch the port or the update until it is over: no second start,
    // no page change, no close of the window (it waits), no polling between its calls.
    if (running_)
        return;
    const QScopedValueRollback<bool> running(running_, true);
    const vestrel::UserInputBlock block;
    const SerialThread::IdleScope idle(shell_.pollingThread());

    WindowHost host(*this);
    UpdateRequest request;
    request.configuration = configuration_ ? configuration_() : QString();
    request.eepromToo = form_.eepromCheckBox->isChecked();
    const UpdateOutcome outcome = runUpdate(host, *link_, request);
    // The new firmware needs a restart of the program; the port is closed by now, before
    // the event loop ends.
    if (outcome.end == UpdateOutcome::Succeeded)
        QCoreApplication::exit(0);
}
