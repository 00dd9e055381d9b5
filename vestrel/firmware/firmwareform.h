// The firmware update group of the administrator panel.
#pragma once

class QCheckBox;
class QGroupBox;
class QLCDNumber;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class QWidget;

struct FirmwareForm {
    QGroupBox* updateFWGroupBox = nullptr;
    QToolButton* firmwareUpdateButton = nullptr;
    QCheckBox* eepromCheckBox = nullptr; // also write the data memory
    QLabel* confirmationUpdateFWLabel = nullptr; // the result picture
    QLabel* writeErrorLabel = nullptr;
    QLCDNumber* writeErrorLcdNumber = nullptr; // differences found in the read-back
    QLineEdit* motFileLineEdit = nullptr; // the image chosen
    QToolButton* otherFileButton = nullptr; // chooses an image anywhere (file dialog)
    QLabel* libraryLabel = nullptr;
    QTableView* libraryView = nullptr; // the images of the firmware and backup folders
    QToolButton* restoreBackupButton = nullptr; // flashes the backup of the last update
    QLabel* warningLabel = nullptr;

    // Builds the group as a child of page; the caller places updateFWGroupBox.
    void build(QWidget* page);
};
