// The main window: the stack of seven pages, navigation, settings, keyboard colours,
// the administrator panel. Each page's behaviour lives in its subsystem object; the
// slots here forward to them.
#pragma once

#include "common/prompts.h"
#include "common/shell.h"
#include "hwtest/testform.h"
#include "monitor/statusform.h"
#include "parameters/parametersform.h"
#include "service/serviceform.h"
#include "shell/adminpage.h"
#include "shell/homepage.h"
#include "shell/setuppage.h"
#include "shell/windowstyle.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QShortcut;
class QStackedWidget;

class SerialThread;
class BoardConnection;
class ParameterPages;
class TestPage;
class StatusPage;
class Recorder;
class GraphPage;
class FirmwareUpdate;
class ServiceFlow;
class HistoryKeeping;
namespace vestrel {
namespace history {
class StovesPage;
}
class LinkBanner;
class ParameterTools;
enum class Wipe;
} // namespace vestrel

class Vestrel : public QMainWindow, public vestrel::Shell {
    Q_OBJECT
public:
    explicit Vestrel(SerialThread& thread, QWidget* parent = nullptr);
    ~Vestrel() override;

    // The window's questions and messages, the connection's, the recorder's and the
    // firmware update's go to `prompts` (the dialogs again for nullptr), so that they can
    // be answered without a person.
    void setPrompts(vestrel::Prompts* prompts);

    // Compares pswdLineEdit with the stored password hash; sets page to 6 (and prepares
    // the administrator panel) or 5.
    void checkAdminPassword(int& page);
    // Writes the current texts into the fixed widgets of the window.
    void applyTexts();
    // The program's keys, as Help > Keyboard shortcuts shows them.
    void showShortcuts();
    // Fills languageComboBox with the languages of the folder "lang" (of the language
    // folders, for an installed program).
    void buildLanguageList();
    // Opens a recording in the graph viewer (a file given on the command line).
    void openRecording(const QString& path);
    // The stoves' history as the program works (the stove named, the sync).
    HistoryKeeping& historyKeeping() const { return *history_; }

    // Shell
    QWidget* mainWindow() override { return this; }
    SerialThread& pollingThread() override { return thread_; }
    bool isConnected() const override;
    int openBoardPort() override;
    void closeBoardPort() override;
    QColor editHighlightColour() const override { return highlight_; }
    void applyParameterTexts(int mode) override;
    bool pagesBuilt() const override { return pagesBuilt_; }
    void buildModelPages() override;
    void prepareTestPage() override;
    void prepareStatusPage() override;
    void showPage(Page page) override;
    QString firmwareVersion() const override;
    QString firmwareRevision() const override;

public slots:
    void change();
    void writeProgramSettings(QString s);
    void memo();
    void viewParameter();
    void setParameter();
    void userInsertText();
    void scrollPage();
    void viewAll();
    void setAll();
    void saveToFile();
    void loadFromFile();
    void assignDataBank();
    void anaOutpSolis();
    void digOutpSolis();
    void triLed();
    void automaticTestHW();
    void anaOutpDisplay();
    void digOutpDisplay();
    void parDef();
    void updateFWSlot();
    void flashBackupSlot(); // the update with the backup taken before the last one
    void toggleRec(bool b);
    void pulse();
    void showGraphicsSlot();
    void chooseModel(int comboBoxIndex);
    void testhwinputSlot(short input, short val);
    void debugSlot(short index, short tripletta1, short tripletta2, short tripletta3);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildForm();
    void connectForm();
    // A wipe and the backup offered before it run as one procedure: the windows take no
    // input (its own questions and progress windows do), so it cannot start twice, and
    // the polling thread stays off the port until it is over.
    void afterBackupOffer(vestrel::Wipe wipe, const std::function<void()>& procedure);

    SerialThread& thread_;
    QColor highlight_ = vestrel::defaultEditHighlight();
    bool pagesBuilt_ = false;
    bool changing_ = false; // change() is under way
    bool closeDeferred_ = false; // a close waits for the operation under way to end
    std::unique_ptr<vestrel::Prompts> dialogs_;
    vestrel::Prompts* prompts_;

    // The stack and the forms of its pages.
    QStackedWidget* stackedWidget = nullptr;
    vestrel::LinkBanner* linkBanner_ = nullptr; // over the board pages
    QMenu* helpMenu_ = nullptr;
    QAction* shortcutsAction_ = nullptr; // Help > Keyboard shortcuts
    QList<QShortcut*> pageKeys_; // Page Up and Down on the parameter pages
    HomeForm home_;
    SetupForm setup_;
    TestForm test_;
    ParametersForm parameters_;
    StatusForm status_;
    AuthenticationForm authentication_;
    AdminForm admin_;
    ServiceForm service_;
    // The behaviour of the window's own pages.
    SetupPage setupPage_{setup_};
    AdminPage adminPage_{authentication_, admin_};

    // Subsystems, created after the forms.
    std::unique_ptr<BoardConnection> connection_;
    ParameterPages* parameterPages_ = nullptr;
    TestPage* testPage_ = nullptr;
    StatusPage* statusPage_ = nullptr;
    Recorder* recorder_ = nullptr;
    GraphPage* graphPage_ = nullptr;
    FirmwareUpdate* firmwareUpdate_ = nullptr;
    vestrel::ParameterTools* parameterTools_ = nullptr; // history, compare, search, backups
    ServiceFlow* serviceFlow_ = nullptr; // the guided service visit
    QWidget* stoves_ = nullptr; // the STOVES page, built and owned by stovesPage_
    vestrel::history::StovesPage* stovesPage_ = nullptr;
    HistoryKeeping* history_ = nullptr; // the stoves' history, in the status bar
};
