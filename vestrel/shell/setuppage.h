// The setup page: port, speed, delay and language.
#pragma once

#include <QStringList>

#include <functional>

class QComboBox;
class QFileSystemWatcher;
class QTimer;
class QFormLayout;
class QLabel;
class QObject;
class QSpinBox;
class QToolButton;
class QWidget;

struct SetupForm {
    QWidget* page = nullptr;
    QLabel* comLabel = nullptr;
    QComboBox* comComboBox = nullptr;
    QLabel* baudRateLabel = nullptr;
    QComboBox* baudRateComboBox = nullptr;
    QLabel* delayLabel = nullptr;
    QSpinBox* delaySpinBox = nullptr;
    QLabel* languageLabel = nullptr;
    QComboBox* languageComboBox = nullptr;
    QToolButton* homeBSetup = nullptr;
    QFormLayout* fields = nullptr;
    QLabel* portAccessLabel = nullptr; // made when a port first cannot be opened

    void build(QWidget* page);
};

// What the setup page does: shows the stored settings and the languages, and stores a
// setting as soon as it is chosen.
class SetupPage {
public:
    explicit SetupPage(SetupForm& form) : form_(form) {}

    // Selects the stored port, speed and delay.
    void selectStoredSettings();
    // Fills languageComboBox with the languages of the folder "lang" (of the language
    // folders, for an installed program) and selects the stored one.
    void buildLanguageList();
    void applyTexts();
    // The note under the port list about the ports this user may not open; hidden when
    // there is none.
    void showPortProblems(const QStringList& problems);
    // While the page is shown, the port list follows the adapters as they come and go:
    // `relist` runs once the place of the devices has changed (and settled).
    void followPorts(std::function<void()> relist);
    void stopFollowingPorts();
    // Stores `value` when `from` is one of the page's fields; a new language is loaded
    // too. True when the language changed (the window's texts are to be rewritten).
    bool store(const QObject* from, const QString& value);

private:
    void watchPortFolders();

    SetupForm& form_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* settle_ = nullptr;
    std::function<void()> relist_;
};
