// The administrator's pages: the password page and the administrator panel (board
// configuration, parameter reset and firmware update).
#pragma once

#include "firmware/firmwareform.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

struct AuthenticationForm {
    QWidget* page = nullptr;
    QLineEdit* pswdLineEdit = nullptr;
    QToolButton* authConfirmToolButton = nullptr;
    QToolButton* authCancelToolButton = nullptr;

    void build(QWidget* page);
};

struct AdminForm {
    QWidget* page = nullptr;
    QComboBox* modelComboBox = nullptr; // the board configuration the actions are for
    QToolButton* homeBAdmin = nullptr;
    QGroupBox* parDefGroupBox = nullptr;
    QToolButton* defaultButton = nullptr;
    QLabel* confirmationParDefLabel = nullptr; // the reset's result picture
    FirmwareForm firmware;

    void build(QWidget* page);
};
