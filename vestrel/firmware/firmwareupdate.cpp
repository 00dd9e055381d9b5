/*
 * Ties the firmware group of the panel to the update procedure. A library row or the file dialog
 * puts a path into the file choice; run() takes that path, or the last backup's, gathers what is
 * known of the board into a request and calls runUpdate(), which works through WindowHost for the
 * port, questions and progress. The call returns only when the update is over, so the host
 * processes events itself where something must be painted. Meanwhile running_ turns away a second
 * start or a new choice. The library table is filled separately, by the scanner through the model
 * and its sorting proxy.
 */
#include "firmware/firmwareupdate.h"

#include "board/port.h"

#include "board/serialthread.h"
#include "common/inputblock.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "common/waitcursor.h"
#include "firmware/firmwareform.h"
#include "firmware/flasher.h"
#include "firmware/library.h"
#include "firmware/librarymodel.h"
#include "firmware/srecord.h"
#include "firmware/update.h"
#include "base/boardnames.h"
#include "base/jobprogress.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <optional>

using vestrel::Prompts;
using vestrel::text;
using vestrel::WaitCursor;
using namespace vestrel::firmware;

namespace {

// The small frameless window of the erase and write phases, centred on the main window.
struct ProgressWindow {
    // The window deletes itself when closed, so the destructor must be able to see that it is
    // already gone. The bar is its child and goes with it.
    QPointer<QWidget> window;
    QProgressBar* bar = nullptr;

    explicit ProgressWindow(QWidget* mainWindow)
    {
        window = new QWidget(nullptr, Qt::WindowTitleHint | Qt::FramelessWindowHint);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setFixedSize(348, 51);
        // For a main window 1000 wide at x = 100, this gives x = 100 + (1000 - 348) / 2 = 426.
        if (mainWindow)
            window->move(mainWindow->x() + (mainWindow->width() - 348) / 2,
                mainWindow->y() + (mainWindow->height() - 51) / 2);
        bar = new QProgressBar(window);
        bar->setGeometry(10, 10, 331, 31);
    }
    // Starts a phase at zero and paints the window at once, since run() does not go back to the
    // event loop before the update ends. A maximum of 0 makes the bar show activity without a
    // percentage.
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

// The form, shell and prompts are kept by reference or pointer and must outlive this object; the
// model, proxy and scanner are its children. The folders are not read here: the table stays empty
// until refreshLibrary().
FirmwareUpdate::FirmwareUpdate(vestrel::Shell& shell, FirmwareForm& form,
    std::function<QString()> configuration, Prompts& prompts, QObject* parent)
    : QObject(parent), shell_(shell), form_(form), configuration_(std::move(configuration)),
      prompts_(&prompts), link_(std::make_unique<LibraryBootloaderLink>()), library_(new LibraryModel(this)),
      sorted_(new QSortFilterProxyModel(this)), scanner_(new LibraryScanner(this))
{
    sorted_->setSourceModel(library_);
    // The proxy compares the values of this role instead of the displayed texts.
    sorted_->setSortRole(LibraryModel::SortRole);
    form_.libraryView->setModel(sorted_);
    // Newest first: the backup of the last update at the top.
    form_.libraryView->sortByColumn(LibraryModel::Date, Qt::DescendingOrder);
    // Widths from the longest texts a column holds, not from its rows: measuring
    // thousands of rows would hold the page up.
    const QFontMetrics metrics(form_.libraryView->font());
    // The texts go by column number, so a column added to or moved in LibraryModel needs its text
    // at the same place here.
    const char* const widest[LibraryModel::Columns] = {"Display-2x16-Unda-Vento-20250101-000000.mot",
        "888,888,888", "888,888,888", "0x000000 - 0x000000", "DDDDDDDD", "2025-01-01 00:00:00",
        "Touch Screen Unda/Vento", "VENTO - DUCTED", "88.88", "88/88/88"};
    for (int column = 0; column < LibraryModel::Columns; ++column)
        form_.libraryView->setColumnWidth(column,
            metrics.horizontalAdvance(QLatin1String(widest[column])) + 16);
    connect(form_.libraryView, &QAbstractItemView::clicked, this, &FirmwareUpdate::chooseFromLibrary);
    // A double click or Enter may activate a row that a click has already chosen; choosing it
    // twice only sets the same path again.
    connect(form_.libraryView, &QAbstractItemView::activated, this, &FirmwareUpdate::chooseFromLibrary);
    connect(form_.otherFileButton, &QToolButton::clicked, this, &FirmwareUpdate::chooseOtherFile);
    // The number of files comes from this signal and stands in the label while found() adds the
    // rows; finished() sets it back to 0, which takes it out of the label.
    connect(scanner_, &LibraryScanner::listed, this, [this](int files) {
        listed_ = files;
        applyTexts();
    });
    connect(scanner_, &LibraryScanner::found, library_, &LibraryModel::append);
    connect(scanner_, &LibraryScanner::finished, this, [this] {
        listed_ = 0;
        applyTexts();
        emit libraryRead();
    });
    showLastBackup();
}

// Defined here because the header only declares BootloaderLink, and deleting the link needs the
// complete type.
FirmwareUpdate::~FirmwareUpdate() = default;

// The old link is destroyed at once. Don't call this during an update: runUpdate() holds a
// reference to it.
void FirmwareUpdate::setLink(std::unique_ptr<BootloaderLink> link) { link_ = std::move(link); }


// The procedure's front end in the window: the shell's port, the program's dialogs, the
// progress window of the erase and write phases, the wait cursor and the panel's
// result widgets.
class FirmwareUpdate::WindowHost : public UpdateHost {
public:
    explicit WindowHost(FirmwareUpdate& update) : u_(update) {}

    bool portOpen() const override { return u_.shell_.isConnected(); }
    // openBoardPort() returns 0 when the port is open.
    bool openPort() override { return u_.shell_.openBoardPort() == 0; }
    void closePort() override { u_.shell_.closeBoardPort(); }

    // The wait cursor is taken away before each dialog and does not come back with the answer; the
    // next busy(true) or imageChosen() sets it again.
    bool ask(Question, const QString& text, bool defaultYes) override
    {
        cursor_.reset();
        return u_.prompts_->ask(window(), text, defaultYes);
    }
    void tell(Message, Severity severity, const QString& title, const QString& text) override
    {
        cursor_.reset();
        // Indexed by the severity's number, so the order has to follow that of Severity.
        static const Prompts::Kind kinds[] = {Prompts::Information, Prompts::Warning, Prompts::Critical};
        u_.prompts_->report(window(), kinds[int(severity)], title, text);
    }
    bool retryProbe(const QString& text) override
    {
        cursor_.reset();
        // The question stands alone, as it always has (no parent).
        return u_.prompts_->retry(nullptr, text);
    }
    // Only asks for the file; imageChosen() is what shows the path and remembers its folder.
    QString chooseImage() override
    {
        const QString start = vestrel::settings::readText(vestrel::settings::motFileName,
            vestrel::settings::defaultMotFileName());
        return u_.prompts_->openFileName(window(), text(89), start,
            QStringLiteral("%0 (*.mot)").arg(text(90)));
    }

    // emplace() first destroys a cursor already held, so repeated calls with true don't pile up
    // and one call with false ends the wait.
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
        // Keeps the folder, not the file: after D:/images/new.mot the next dialog starts in
        // D:/images.
        vestrel::settings::write(vestrel::settings::motFileName, QFileInfo(path).path());
    }
    // The backup has a dialog of its own; erase and write share the small window, which has no
    // Stop.
    void phase(Phase phase, int maximum) override
    {
        if (phase == Phase::Backup) {
            // The backup can be stopped: a window-modal progress window with Stop.
            reading_ = std::make_unique<QProgressDialog>(text(541), text(34), 0, maximum, window(),
                Qt::FramelessWindowHint | Qt::WindowTitleHint);
            reading_->setObjectName(QStringLiteral("firmwareBackupProgress"));
            reading_->setWindowModality(Qt::WindowModal);
            // Shows the dialog at once; by default Qt waits to see whether the job is long enough.
            reading_->setMinimumDuration(0);
            // Otherwise the dialog would reset and hide itself on reaching the maximum. It stays
            // until progressEnded().
            reading_->setAutoClose(false);
            reading_->setAutoReset(false);
            reading_->setValue(0);
            // step() reads this clock, so it has to start before the first call below.
            readingClock_.start();
            step(0);
            reading_->show();
            return;
        }
        // When one phase follows another, the window is used again: hidden with its bar at 0, then
        // shown by phase() with the new title and range.
        if (progress_) {
            progress_->bar->setValue(0);
            progress_->window->hide();
        } else {
            progress_.emplace(window());
        }
        progress_->phase(text(phase == Phase::Erase ? 25 : 26), maximum);
    }
    // The backup dialog comes first while it exists. progressEnded() therefore has to come between
    // the backup and the erase, or the steps of the erase would go to the old dialog.
    void step(int done) override
    {
        if (reading_) {
            // How far the backup is, in words, under its label.
            reading_->setLabelText(
                text(541) + QLatin1Char('\n')
                + vestrel::progressText(done, reading_->maximum(), readingClock_.elapsed()));
            // For a modal dialog setValue() also processes events, which is how a click on Stop
            // gets through during the backup.
            reading_->setValue(done);
        } else if (progress_)
            progress_->bar->setValue(done);
    }
    void progressEnded() override
    {
        progress_.reset();
        reading_.reset();
    }
    // Without the backup dialog the answer is no, so erase and write cannot be stopped this way.
    bool stopRequested() override { return reading_ && reading_->wasCanceled(); }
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
            u_.journal_("firmware", note.key, note.before, note.written, note.ok);
    }

private:
    QWidget* window() { return u_.shell_.mainWindow(); }

    FirmwareUpdate& u_;
    // The host is a local of run(), so the cursor and progress windows still held here go away
    // when run() returns, however the update ended.
    std::optional<WaitCursor> cursor_;
    std::optional<ProgressWindow> progress_;
    QElapsedTimer readingClock_;
    std::unique_ptr<QProgressDialog> reading_;
};

// The setting is left alone when the file is missing: the backup is offered again once the file is
// back.
QString FirmwareUpdate::lastBackup() const
{
    const QString path = vestrel::settings::readText(vestrel::settings::lastFirmwareBackup, QString());
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

// Called at the start, with new texts and after a new backup, so the button follows both the
// setting and the file on disk.
void FirmwareUpdate::showLastBackup()
{
    const QString backup = lastBackup();
    const QFileInfo file(backup);
    form_.restoreBackupButton->setVisible(!backup.isEmpty());
    form_.restoreBackupButton->setText(
        backup.isEmpty() ? text(551)
                         : text(830).arg(file.fileName(),
                             file.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    form_.restoreBackupButton->setToolTip(QDir::toNativeSeparators(backup));
}

void FirmwareUpdate::refreshLibrary()
{
    // found() only appends, so without clearing first each scan would list the images again.
    library_->clear();
    scanner_->scan(libraryFolders());
}

bool FirmwareUpdate::libraryScanning() const { return scanner_->scanning(); }

// Also called by the scan's signals, since the label carries the file count. value() gives an
// empty string where the list has fewer than two folders.
void FirmwareUpdate::applyTexts()
{
    form_.otherFileButton->setText(text(563));
    showLastBackup();
    const QStringList folders = libraryFolders();
    QString label = text(552).arg(QDir::toNativeSeparators(folders.value(0)),
        QDir::toNativeSeparators(folders.value(1)));
    if (listed_ > 0)
        label += QStringLiteral(" - ") + text(565).arg(listed_);
    form_.libraryLabel->setText(label);
    library_->retranslate();
}

// The index belongs to the sorting proxy; reading the path through its data() gives the right file
// in whatever order the table is sorted. The result picture is cleared because it belonged to the
// former choice.
void FirmwareUpdate::chooseFromLibrary(const QModelIndex& index)
{
    if (!index.isValid() || running_)
        return;
    form_.motFileLineEdit->setText(index.data(LibraryModel::PathRole).toString());
    form_.confirmationUpdateFWLabel->clear();
}

void FirmwareUpdate::chooseOtherFile()
{
    if (running_)
        return;
    const QString start = vestrel::settings::readText(vestrel::settings::motFileName,
        vestrel::settings::defaultMotFileName());
    const QString fileName = prompts_->openFileName(shell_.mainWindow(), text(89), start,
        QStringLiteral("%0 (*.mot)").arg(text(90)));
    // Cancelled: the former choice, its picture and the selected row stay.
    if (fileName.isEmpty())
        return;
    form_.motFileLineEdit->setText(fileName);
    form_.confirmationUpdateFWLabel->clear();
    // The file need not be in the table, so a row left selected would point to another image than
    // the one chosen.
    form_.libraryView->clearSelection();
    vestrel::settings::write(vestrel::settings::motFileName, QFileInfo(fileName).path());
}

void FirmwareUpdate::updateFWSlot() { run(form_.motFileLineEdit->text()); }

void FirmwareUpdate::flashBackupSlot()
{
    // Looked up again, as the file may have gone since the button was shown. The file choice on
    // the panel is not changed.
    const QString backup = lastBackup();
    if (!backup.isEmpty())
        run(backup);
}

void FirmwareUpdate::run(const QString& image)
{
    // Nothing else may touch the port or the update until it is over: no second start,
    // no page change, no close of the window (it waits), no polling between its calls.
    if (running_)
        return;
    // These guards last to the end of the function and are released in reverse order: polling
    // first, then the user's input, and running_ last. They also cover the early ends of the
    // update.
    const QScopedValueRollback<bool> running(running_, true);
    const vestrel::UserInputBlock block;
    const SerialThread::IdleScope idle(shell_.pollingThread());

    WindowHost host(*this);
    UpdateRequest request;
    request.configuration = configuration_ ? configuration_() : QString();
    request.image = image;
    // The backup of the last update written back (by its button or from the library):
    // whatever comes of it, that backup stays the one to go back to.
    const QString last = lastBackup();
    // Canonical paths make two spellings of one file equal, such as fw/backup/a.mot and
    // fw/../fw/backup/a.mot. A missing image gives an empty canonical path, which cannot match
    // since lastBackup() returns only existing files.
    request.rollback = !image.isEmpty() && !last.isEmpty()
                       && QFileInfo(image).canonicalFilePath() == QFileInfo(last).canonicalFilePath();
    request.eepromToo = form_.eepromCheckBox->isChecked();
    // Read once, so that the test and the name use the same value even if another thread changes
    // the model in between. Without a model the name is left unset.
    const int model = vestrel::modelType.load();
    if (model != vestrel::NoModel)
        request.board.model = vestrel::modelTypeName(model, false);
    request.board.firmware = shell_.firmwareVersion().trimmed();
    request.board.revision = shell_.firmwareRevision().trimmed();
    vestrel::PortSettings port;
    port.port = vestrel::settings::readInt(vestrel::settings::com, vestrel::settings::defaultCom);
    port.device = vestrel::settings::readText(vestrel::settings::comDevice, QString());
    request.device = vestrel::portDevicePath(port);
    const UpdateOutcome outcome = runUpdate(host, *link_, request);
    // Stored whenever the outcome names a backup, whatever the end, so that a failed update can
    // still be taken back with the button.
    if (!outcome.backup.isEmpty()) {
        vestrel::settings::write(vestrel::settings::lastFirmwareBackup, outcome.backup);
        showLastBackup();
    }
    // Other ends leave the table as it was.
    if (outcome.end == UpdateOutcome::Succeeded || outcome.end == UpdateOutcome::Failed)
        refreshLibrary(); // a new backup, or the list is simply out of date
    // The new firmware needs a restart of the program; the port is closed by now, before
    // the event loop ends.
    if (outcome.end == UpdateOutcome::Succeeded)
        QCoreApplication::exit(0);
}
