// The setup page: port (a local one, an adapter by its own name, or a network serial
// server by host and TCP port), speed, delay and language.
#pragma once

#include <QStringList>

#include <functional>

class QComboBox;
class QFileSystemWatcher;
class QTimer;
class QFormLayout;
class QLabel;
class QLineEdit;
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
    // The text size (100 .. 200 %) and the look (dark, or light high contrast).
    QLabel* textSizeLabel = nullptr;
    QComboBox* textSizeComboBox = nullptr;
    QLabel* lookLabel = nullptr;
    QComboBox* lookComboBox = nullptr;
    QToolButton* homeBSetup = nullptr;
    QFormLayout* fields = nullptr;
    QLabel* portAccessLabel = nullptr; // made when a port first cannot be opened
    // The network serial server's host and TCP port: shown while that entry is chosen.
    QLabel* serverLabel = nullptr;
    QWidget* serverFields = nullptr;
    QLineEdit* serverHostEdit = nullptr;
    QSpinBox* serverPortSpinBox = nullptr;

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
    // there is none. Shown after every new port list, it also shows the network
    // server's fields when that is the entry chosen.
    void showPortProblems(const QStringList& problems);
    // The network server's fields store the server as soon as they change while that
    // entry is chosen; choosing it shows them.
    void connectServerFields();
    // The text size and look boxes store their choice and apply it to every window at
    // once.
    void connectLooks();
    // While the page is shown, the port list follows the adapters as they come and go:
    // `relist` runs once the place of the devices has changed (and settled).
    void followPorts(std::function<void()> relist);
    void stopFollowingPorts();
    // Stores `value` when `from` is one of the page's fields; a new language is loaded
    // too. True when the language changed (the window's texts are to be rewritten).
    bool store(const QObject* from, const QString& value);

private:
    void watchPortFolders();
    // Whether the port list's current entry is the network serial server.
    bool serverChosen() const;
    void showServerFields();
    // Stores the server of the fields as the port; nothing while the host is empty.
    void storeServer();

    SetupForm& form_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* settle_ = nullptr;
    std::function<void()> relist_;
};
