// Firmware update of the board through its bootloader, from a Motorola S-record file.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
namespace vestrel { class Shell; }
namespace vestrel::firmware { class BootloaderLink; }

// The questions and reports of the update, replaceable so the procedure can run
// unattended (tests, demos). The default shows the usual dialogs.
class FirmwareDialogs {
public:
    virtual ~FirmwareDialogs() = default;
    // The image file chosen by the user; empty when cancelled.
    virtual QString chooseImage(QWidget* parent, const QString& caption, const QString& start,
                                const QString& filter);
    // The bootloader did not answer: true for Retry, false for Abort.
    virtual bool retryProbe(const QString& text);
    virtual void information(QWidget* parent, const QString& title, const QString& text);
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
    virtual void critical(QWidget* parent, const QString& title, const QString& text);
};

class FirmwareUpdate : public QObject {
    Q_OBJECT
public:
    // boardConfigurationPage is page 6 ("boardConfiguration"); modelComboBox,
    // eepromCheckBox, writeErrorLcdNumber, confirmationUpdateFWLabel and
    // motFileLineEdit are found by name.
    FirmwareUpdate(vestrel::Shell& shell, QWidget* boardConfigurationPage,
                   QObject* parent = nullptr);
    ~FirmwareUpdate() override;

    void updateFWSlot();

    void setDialogs(std::unique_ptr<FirmwareDialogs> dialogs);
    // Told of every write to the board (the Solis preparation, the new program): the
    // action, the key and what was written, and whether it succeeded.
    using Journal = std::function<void(const char* action, const QString& key, const QString& written, bool ok)>;
    void setJournal(Journal journal) { journal_ = std::move(journal); }
    void setLink(std::unique_ptr<vestrel::firmware::BootloaderLink> link);

private:
    void probeBootloader(unsigned int probeAddress, int verificationLimit);
    void flash(int verificationLimit);

    vestrel::Shell& shell_;
    QWidget* page_;
    std::unique_ptr<FirmwareDialogs> dialogs_;
    std::unique_ptr<vestrel::firmware::BootloaderLink> link_;
    Journal journal_;
    bool running_ = false;
};
