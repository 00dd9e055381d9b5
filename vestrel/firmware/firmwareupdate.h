// Firmware update of the board through its bootloader, from a Motorola S-record file.
#pragma once

#include <QObject>

class QWidget;
namespace vestrel { class Shell; }

class FirmwareUpdate : public QObject {
    Q_OBJECT
public:
    // boardConfigurationPage is page 6 ("boardConfiguration"); modelComboBox,
    // firmwareUpdateButton, eepromCheckBox, writeErrorLcdNumber, ... are found by name.
    FirmwareUpdate(vestrel::Shell& shell, QWidget* boardConfigurationPage,
                   QObject* parent = nullptr);

    void updateFWSlot();

private:
    vestrel::Shell& shell_;
    QWidget* page_;
};
