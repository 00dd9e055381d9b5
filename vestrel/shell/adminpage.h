// The administrator's pages: the password page and the administrator panel (board
// configuration, parameter reset and firmware update).
#pragma once

#include "firmware/firmwareform.h"

#include <QString>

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
    QLabel* wrongLabel = nullptr; // "Wrong password" after a wrong one

    void build(QWidget* page);
};

struct AdminForm {
    QWidget* page = nullptr;
    QComboBox* modelComboBox = nullptr; // the board configuration the actions are for
    QToolButton* homeBAdmin = nullptr;
    QGroupBox* parDefGroupBox = nullptr;
    QToolButton* defaultButton = nullptr;
    QLabel* confirmationParDefLabel = nullptr; // the reset's result picture
    QLabel* parDefExplanation = nullptr; // what the reset does, before it is started
    QLabel* firmwareExplanation = nullptr; // what the update does
    FirmwareForm firmware;

    void build(QWidget* page);
};

// What the administrator's pages do: the password check, the board configuration list
// (which enables the panel's actions) and the panel's texts.
class AdminPage {
public:
    AdminPage(AuthenticationForm& authentication, AdminForm& form)
        : authentication_(authentication), form_(form)
    {
    }

    // Compares the typed password with the stored hash and clears the field; when it is
    // right, the panel is prepared (stored board selected, results cleared) and true is
    // returned.
    bool checkPassword();
    // The board configurations, with the stored one selected; a stored value that names
    // none of them offers the prompt entry instead.
    void fillModelComboBox();
    // Enables the actions for the configuration chosen.
    void chooseModel();
    // The configuration chosen ("Solis", ...); empty for the prompt entry.
    QString chosenConfiguration() const;
    // Stores the configuration chosen (nothing for the prompt entry).
    void storeChoice();
    // Clears the results of the last reset and update.
    void clearStatus();
    void applyTexts();

private:
    AuthenticationForm& authentication_;
    AdminForm& form_;
};
