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
}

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

    void updateFWSlot();

    void setPrompts(vestrel::Prompts& prompts) { prompts_ = &prompts; }
    // Told of every write to the board (the Solis preparation, the new program): the
    // action, the key and what was written, and whether it succeeded.
    using Journal =
        std::function<void(const char* action, const QString& key, const QString& written, bool ok)>;
    void setJournal(Journal journal) { journal_ = std::move(journal); }
    void setLink(std::unique_ptr<vestrel::firmware::BootloaderLink> link);

private:
    class WindowHost;

    vestrel::Shell& shell_;
    FirmwareForm& form_;
    std::function<QString()> configuration_;
    vestrel::Prompts* prompts_;
    std::unique_ptr<vestrel::firmware::BootloaderLink> link_;
    Journal journal_;
    bool running_ = false;
};
