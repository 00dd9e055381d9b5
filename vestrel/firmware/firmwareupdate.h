// Firmware update of the board through its bootloader, from a Motorola S-record file.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

struct FirmwareForm;
namespace vestrel {
class Prompts;
class Shell;
} // namespace vestrel
namespace vestrel::firmware {
class BootloaderLink;
class LibraryScanner;
} // namespace vestrel::firmware
class QModelIndex;

class LibraryModel;
class QSortFilterProxyModel;

// The firmware page's behaviour: the update (the core's procedure, with the program's
// dialogs and progress windows), the library of images under fw/ and fw/backup/, the
// file choice, and flashing the backup taken before the last update.
class FirmwareUpdate : public QObject {
    Q_OBJECT
public:
    // The update shows the image chosen, its result and the read-back differences in
    // `form` and takes the data memory choice from it; `configuration` gives the board
    // configuration chosen on the administrator panel ("Solis", ...; empty for none).
    // Its questions, file choice and reports go to `prompts`.
    FirmwareUpdate(vestrel::Shell& shell, FirmwareForm& form, std::function<QString()> configuration,
        vestrel::Prompts& prompts, QObject* parent = nullptr);
    ~FirmwareUpdate() override;

    // The update: of the image in the file choice (a library row or another file chosen
    // before), else of the one the file dialog asks for once the bootloader answers.
    void updateFWSlot();
    // The same update of the backup taken before the last update (nothing without one).
    void flashBackupSlot();
    // The backup taken before the last update that saved one, while its file exists.
    QString lastBackup() const;

    // Reads the library's folders again (off the GUI thread; the list fills as it goes).
    void refreshLibrary();
    bool libraryScanning() const;
    LibraryModel& library() { return *library_; }
    // "Other file...": the file dialog fills the file choice.
    void chooseOtherFile();
    void applyTexts();

    void setPrompts(vestrel::Prompts& prompts) { prompts_ = &prompts; }
    // Told of every write to the board (the Solis preparation, the new program): the
    // action, the key, what the board held before (the backup file of the program, empty
    // without one), what was written, and whether it succeeded.
    using Journal = std::function<void(const char* action, const QString& key, const QString& before,
        const QString& written, bool ok)>;
    void setJournal(Journal journal) { journal_ = std::move(journal); }
    void setLink(std::unique_ptr<vestrel::firmware::BootloaderLink> link);

signals:
    void libraryRead(); // the library's folders have been read to the end

private:
    class WindowHost;
    void run(const QString& image);
    void showLastBackup();
    void chooseFromLibrary(const QModelIndex& index);

    vestrel::Shell& shell_;
    FirmwareForm& form_;
    std::function<QString()> configuration_;
    vestrel::Prompts* prompts_;
    std::unique_ptr<vestrel::firmware::BootloaderLink> link_;
    Journal journal_;
    bool running_ = false;
    LibraryModel* library_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    vestrel::firmware::LibraryScanner* scanner_ = nullptr;
    int listed_ = 0; // image files the scan is describing
};
