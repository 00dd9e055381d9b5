/*
 * Builds the main window, a stack of pages around one serial link, and passes user actions to the
 * objects that run the pages. Navigation buttons meet in change(), which finds the target from the
 * sender, has BoardConnection prepare board pages, sets the polling thread's mode and ends in
 * showPage(). Results of the thread come back as queued signals, so widgets are touched in the GUI
 * thread. Two guards are shared: changing_ admits one navigation at a time, and UserInputBlock
 * holds back input and postpones closing while work is under way. On closing, polling must end
 * before the test page is left, and the port goes last.
 */
#include "shell/vestrel.h"

#include "base/programstate.h"
#include "base/qttranslation.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/serialthread.h"
#include "common/linkbanner.h"
#include "common/formwidgets.h"
#include "common/inputblock.h"
#include "common/keyboard.h"
#include "common/looks.h"
#include "firmware/firmwareupdate.h"
#include "graphs/graphpage.h"
#include "hwtest/testpage.h"
#include "monitor/recorder.h"
#include "monitor/statuspage.h"
#include "parameters/journal.h"
#include "parameters/parameterpages.h"
#include "parameters/parametertools.h"
#include "service/serviceflow.h"
#include "shell/buttonjobs.h"
#include "shell/connection.h"
#include "shell/historykeeping.h"
#include "shell/screenfit.h"
#include "shell/servicehost.h"
#include "shell/stoveshost.h"
#include "shell/windowstyle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QShortcut>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTimeEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vestrel;

// The order matters: the form comes first because the other objects take references to its
// widgets, then the connection, then the pages, then the tools that work on pages. Texts are
// applied once they exist, and thread signals are connected at the end.
Vestrel::Vestrel(SerialThread& thread, QWidget* parent)
    : QMainWindow(parent), thread_(thread), dialogs_(std::make_unique<DialogPrompts>()),
      prompts_(dialogs_.get())
{
    buildForm();
    connectForm();

    // The function for the page boxes looks at parameterPages_ when it is called, because that
    // object is created a few lines further on; until then it returns an empty list.
    connection_ = std::make_unique<BoardConnection>(*this,
        BoardConnection::View{this,
            {&test_.identification, &status_.identification, &parameters_.identification},
            {test_.inputGroupBox, test_.outputGroupBox, status_.debugGB},
            [this] { return parameterPages_ ? parameterPages_->pageBoxes() : QList<QGroupBox*>(); }},
        *prompts_);
    parameterPages_ = new ParameterPages(*this, parameters_, this, this);
    testPage_ = new TestPage(*this, test_, this, this);
    statusPage_ = new StatusPage(*this, status_, this);
    recorder_ = new Recorder(*this, status_, *statusPage_, this);
    graphPage_ = new GraphPage(*this, this);
    // The configuration is asked for at the moment of the update, so it follows the choice made in
    // the admin panel after this point.
    firmwareUpdate_ = new FirmwareUpdate(
        *this, admin_.firmware, [this] { return adminPage_.chosenConfiguration(); }, *prompts_, this);
    parameterTools_ = new ParameterTools(*this, *parameterPages_, parameters_, this);
    // History, service and stoves receive a function instead of the prompts themselves, so a later
    // setPrompts() reaches them without a call of its own.
    history_ = new HistoryKeeping(
        this, [this] { return prompts_; }, this);
    history_->setBoardIdentity([this] { return QStringList{firmwareVersion(), firmwareRevision()}; });
    statusBar()->addWidget(history_->stoveField());
    statusBar()->addWidget(history_->statusWidget(), 1);
    // The host is completed by the history before it is moved into the service flow; after the
    // move it must not be used here.
    ServiceHost host = serviceHost(*this, *connection_, *parameterTools_, *recorder_);
    history_->serve(host);
    serviceFlow_ = new ServiceFlow(
        *this, service_, std::move(host), [this] { return prompts_; }, this);
    stovesPage_ = new history::StovesPage(
        *this, stoves_, stovesHost(*this, *connection_, *parameterPages_, *parameterTools_, *graphPage_),
        [this] { return prompts_; }, this);
    connect(stovesPage_->form().homeBStoves, &QToolButton::clicked, this, &Vestrel::change);
    // Firmware actions go into the same change log as parameter writes. An entry without a key is
    // labelled with text 31, one with a key with text 454.
    firmwareUpdate_->setJournal([this](const char* action, const QString& key, const QString& before,
                                    const QString& written, bool ok) {
        parameterPages_->changeLog().other(action, modelType.load(), key, text(key.isEmpty() ? 31 : 454),
            before, written, ok ? journal::written : journal::failed);
    });

    // The list must be filled before the stored language can be selected in it.
    setupPage_.buildLanguageList();
    setupPage_.selectStoredSettings();
    applyStoredLooks();
    // Must run before a password can be checked: a missing or plain-text password is replaced by a
    // hash.
    settings::ensurePasswordHashed();
    adminPage_.fillModelComboBox();
    applyTexts();
    setWindowTitle(QStringLiteral("%0 %1").arg(QCoreApplication::applicationName(),
        QCoreApplication::applicationVersion()));

    // The connection is queued so that the slot runs in the GUI thread's event loop and not in the
    // thread that reads the board; widgets may be used from the GUI thread alone.
    connect(&thread_, &SerialThread::testhwinputRead, this, &Vestrel::testhwinputSlot, Qt::QueuedConnection);
    connect(&thread_, &SerialThread::debugRead, this, &Vestrel::debugSlot, Qt::QueuedConnection);
    connect(&thread_, &SerialThread::passStarted, statusPage_, &StatusPage::passStarted,
        Qt::QueuedConnection);
    // The connection gets functions and not values, so it sees the page and the navigation state
    // as they are when the link changes.
    BoardConnection::Pages pages;
    pages.current = [this] { return stackedWidget->currentIndex(); };
    pages.navigating = [this] { return changing_; };
    pages.abandonTest = [this] { testPage_->abandon(); };
    pages.endRecording = [this] {
        if (recorder_->isRecording())
            recorder_->stop();
    };
    connection_->followLink(std::move(pages));
}

// Defaulted here and not in the class, at a point where the types held by the unique_ptr members
// are complete.
Vestrel::~Vestrel() = default;

// Null brings back the window's own dialogs. The connection and the firmware update hold a
// reference of their own and must be told; the parts that ask through a function follow by
// themselves.
void Vestrel::setPrompts(Prompts* prompts)
{
    prompts_ = prompts ? prompts : dialogs_.get();
    connection_->setPrompts(*prompts_);
    firmwareUpdate_->setPrompts(*prompts_);
    recorder_->setPrompts(prompts); // null brings its dialogs back
}

// Creates widgets without connecting the pages or filling in most texts; connectForm() and
// applyTexts() follow. The object names matter, since widgets can be looked up by them.
void Vestrel::buildForm()
{
    setObjectName(QStringLiteral("VestrelClass"));
    resize(808, 494);
    setWindowIcon(resourceIcon("fire.png"));
    setStyleSheet(windowStyleSheet());

    // Help: the list of the program's keys (Alt+H opens the menu).
    helpMenu_ = menuBar()->addMenu(QString());
    shortcutsAction_ = helpMenu_->addAction(QString(), this, &Vestrel::showShortcuts);
    auto* scroll = new ScreenBoundScrollArea(this);
    auto* central = named<QWidget>(scroll, "centralwidget");
    auto* horizontalLayout = new QHBoxLayout(central);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(6, 6, 6, 6);
    stackedWidget = named<QStackedWidget>(central, "stackedWidget");
    stackedWidget->setStyleSheet(QStringLiteral("color: rgba(173, 173, 239, 255);\n"));
    // The link's line over the board pages, shown only on them.
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    linkBanner_ = new LinkBanner(central);
    column->addWidget(linkBanner_);
    column->addWidget(stackedWidget);
    horizontalLayout->addLayout(column);
    scroll->setWidget(central);
    setCentralWidget(scroll);

    // The pages in the order of Page.
    auto page = [this](const char* name) { return named<QWidget>(stackedWidget, name); };
    home_.build(page("home"));
    setup_.build(page("setup"));
    test_.build(page("testhw"));
    parameters_.build(page("parameters"));
    status_.build(page("debug"));
    authentication_.build(page("authentication"));
    admin_.build(page("boardConfiguration"));
    service_.build(page("service"));
    stoves_ = page("stoves");
    // The stack numbers its pages in the order they are added, and showPage() uses a Page value
    // directly as that number. A page inserted here without the same change in Page would open the
    // wrong one.
    for (QWidget* w : {home_.page, setup_.page, test_.page, parameters_.page, status_.page,
             authentication_.page, admin_.page, service_.page, stoves_})
        stackedWidget->addWidget(w);
    stackedWidget->setCurrentIndex(Home);
}

// The navigation buttons share one slot, change(), which tells them apart by sender. A button
// added to this list without a branch there simply leads Home.
void Vestrel::connectForm()
{
    for (QToolButton* b : {home_.testHWToolButton, home_.parametersToolButton, home_.setupToolButton,
             home_.debugToolButton, home_.configToolButton, setup_.homeBSetup, test_.homeBTest,
             parameters_.homeBPar, admin_.homeBAdmin, authentication_.authConfirmToolButton,
             authentication_.authCancelToolButton, status_.homeBDebug, status_.parBDebug,
             home_.serviceToolButton, service_.homeBService, home_.stovesToolButton})
        connect(b, &QToolButton::clicked, this, &Vestrel::change);
    connect(parameters_.upParB, &QToolButton::clicked, this, &Vestrel::scrollPage);
    connect(parameters_.downParB, &QToolButton::clicked, this, &Vestrel::scrollPage);
    connect(parameters_.memoButton, &QToolButton::clicked, this, &Vestrel::memo);
    connect(parameters_.viewAllButton, &QToolButton::clicked, this, &Vestrel::viewAll);
    connect(parameters_.setAllButton, &QToolButton::clicked, this, &Vestrel::setAll);
    connect(parameters_.writeToFile, &QToolButton::clicked, this, &Vestrel::saveToFile);
    connect(parameters_.readFromFile, &QToolButton::clicked, this, &Vestrel::loadFromFile);
    connect(test_.automaticTestButton, &QToolButton::clicked, this, &Vestrel::automaticTestHW);
    connect(admin_.defaultButton, &QToolButton::clicked, this, &Vestrel::parDef);
    connect(admin_.firmware.firmwareUpdateButton, &QToolButton::clicked, this, &Vestrel::updateFWSlot);
    connect(admin_.firmware.restoreBackupButton, &QToolButton::clicked, this, &Vestrel::flashBackupSlot);
    connect(home_.graphicsToolButton, &QToolButton::clicked, this, &Vestrel::showGraphicsSlot);
    connect(status_.graphicsBDebug, &QToolButton::clicked, this, &Vestrel::showGraphicsSlot);
    connect(status_.registrationToolButton, &QToolButton::clicked, this, &Vestrel::toggleRec);
    // This signal reports a choice by the user, so selecting the stored values from code does not
    // write them back.
    for (QComboBox* box :
        {setup_.comComboBox, setup_.baudRateComboBox, setup_.languageComboBox, admin_.modelComboBox})
        connect(box, &QComboBox::textActivated, this, &Vestrel::writeProgramSettings);
    connect(setup_.delaySpinBox, &QSpinBox::textChanged, this, &Vestrel::writeProgramSettings);
    setupPage_.connectServerFields();
    setupPage_.connectLooks();
    // The model list is connected twice: the text signal above stores the choice, this one updates
    // what the panel offers for it.
    connect(admin_.modelComboBox, qOverload<int>(&QComboBox::activated), this, &Vestrel::chooseModel);
    parameters_.downParB->setEnabled(false);
    // Tab in reading order on the status page: the top bar's buttons, then the
    // recording row under them.
    QWidget::setTabOrder(status_.homeBDebug, status_.registrationToolButton);
    QWidget::setTabOrder(status_.registrationToolButton, status_.gapSecondsTimeEdit);
    // Page Up and Page Down turn the parameter pages as their two buttons do.
    for (const auto& [key, button] :
        {std::pair{Qt::Key_PageUp, parameters_.downParB}, std::pair{Qt::Key_PageDown, parameters_.upParB}}) {
        // Wherever the focus is on the window (a scrolled page keeps it off the page),
        // but only while the parameter pages are shown.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Starts disabled and is switched by showPage(), so on other pages the two keys stay free
        // for scrolling.
        shortcut->setEnabled(false);
        // Going through click() keeps the button's state in force: at an end of the pages, where
        // the button is disabled, the key does nothing either. upParB leads to the next page,
        // which is why Page Down belongs to it.
        connect(shortcut, &QShortcut::activated, button, &QToolButton::click);
        pageKeys_ << shortcut;
    }
}

void Vestrel::showShortcuts()
{
    // Shown through the prompts and not as a message box of its own, so scripted prompts receive
    // it too.
    prompts_->report(this, Prompts::Information, text(1024), keyboardShortcuts().join(QLatin1Char('\n')));
}

void Vestrel::buildLanguageList() { setupPage_.buildLanguageList(); }

// Captions are set anew from the text table and not edited in place, so the method can run again
// after each language change. The checks for null further down let it run before the corresponding
// objects exist.
void Vestrel::applyTexts()
{
    const QString colon = QStringLiteral(":");
    home_.applyTexts();
    helpMenu_->setTitle(text(1025));
    shortcutsAction_->setText(text(1024));
    setupPage_.applyTexts();
    parameters_.memoButton->setToolTip(text(75));
    parameters_.viewAllButton->setToolTip(text(76));
    parameters_.setAllButton->setToolTip(text(77));
    parameters_.writeToFile->setToolTip(text(87));
    parameters_.readFromFile->setToolTip(text(88));
    test_.inputGroupBox->setTitle(text(52));
    test_.outputGroupBox->setTitle(text(53));
    for (const IdentificationLabels* id :
        {&test_.identification, &status_.identification, &parameters_.identification}) {
        // The table holds the word without the colon: "Modello" becomes "Modello:" here, however
        // often the texts are applied.
        id->modelLabel->setText(text(96) + colon);
        id->versionLabel->setText(text(97) + colon);
        id->revisionLabel->setText(text(98) + colon);
    }
    test_.automaticTestButton->setToolTip(text(121));
    status_.debugGB->setTitle(text(4));
    status_.elapsedTimeLabel->setText(text(0));
    status_.gapLabel->setText(text(36) + QStringLiteral(" [mm:ss]"));
    status_.registrationToolButton->setToolTip(text(35));
    status_.parBDebug->setText(text(3).toUpper());
    // "GRAFICI" is the button's own name in English and Italian; the other languages
    // name it in their words.
    const auto language = languageOfName(
        settings::readText(settings::language, QString::fromLatin1(settings::defaultLanguage)));
    // A language name that is not recognised gives no value and is treated like English and
    // Italian, so the button then reads GRAFICI.
    const bool ownWord = language && *language != QLocale::English && *language != QLocale::Italian;
    status_.graphicsBDebug->setText(ownWord ? text(49).toUpper() : QStringLiteral("GRAFICI"));
    adminPage_.applyTexts();
    if (firmwareUpdate_)
        firmwareUpdate_->applyTexts();
    if (parameterTools_)
        parameterTools_->applyTexts();
    if (serviceFlow_)
        serviceFlow_->applyTexts();
    // Each icon button names its job (tool tip and accessible name).
    const ButtonJob jobs[] = {{setup_.homeBSetup, 1115}, {test_.homeBTest, 1115},
        {parameters_.homeBPar, 1115}, {status_.homeBDebug, 1115}, {admin_.homeBAdmin, 1115},
        {authentication_.authCancelToolButton, 1115}, {service_.homeBService, 1115},
        {parameters_.downParB, 1116}, {parameters_.upParB, 1117}, {status_.graphicsBDebug, 1118},
        {status_.parBDebug, 1119}, {admin_.defaultButton, 1120},
        {admin_.firmware.firmwareUpdateButton, 1121}};
    // The last column is a text number. Several Home buttons share 1115 because they do the same
    // job.
    nameButtonJobs(this, jobs, int(std::size(jobs)));
    if (stovesPage_)
        stovesPage_->applyTexts();
    // Runs after the captions and tool tips have been set, so that it works on the new language
    // and not on the old one.
    nameControls(this);
}

// Page changes go through here, which keeps the port watch, page keys, link banner and history in
// step with the page on show. Setting the stack's index directly would leave them behind.
void Vestrel::showPage(Page page)
{
    // Setup is left out because change() starts the port watch just before it calls this method;
    // stopping it here would undo that.
    if (page != Setup)
        setupPage_.stopFollowingPorts();
    stackedWidget->setCurrentIndex(page);
    // Page Up and Page Down belong to the parameter pages and are released again when another page
    // opens.
    for (QShortcut* key : std::as_const(pageKeys_))
        key->setEnabled(page == Parameters);
    linkBanner_->setWanted(page == TestHw || page == Parameters || page == Debug);
    if (history_)
        history_->pageShown(page);
    // Lets the user type the password at once, without clicking into the field.
    if (page == Authentication)
        authentication_.pswdLineEdit->setFocus();
}

void Vestrel::change()
{
    // One navigation at a time. Preparing a board page lets events flow (its progress
    // window repaints), so a double-click on a home icon, a second page button or the
    // close button could otherwise start a second identification, or close the port
    // that this one then opens again. Input is dropped until the page is ready; a close
    // waits for it (closeEvent).
    if (changing_)
        return;
    // Resets the flag on leaving the method by whatever way, so a navigation cannot stay marked as
    // running.
    const QScopedValueRollback<bool> busy(changing_, true);
    const UserInputBlock block;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QObject* from = sender();
    // Home is the default. Buttons without a branch below, such as the setup page's Home and the
    // password page's Cancel, rely on it, and so do branches that only tidy up.
    int page = Home;
    if (from == home_.setupToolButton) {
        // Also stops the polling and closes the port.
        setupPage_.showPortProblems(connection_->probePorts(setup_.comComboBox));
        // While the page stays open the ports are only listed again; the probe above is done once,
        // on entry.
        setupPage_.followPorts(
            [this] { setupPage_.showPortProblems(connection_->listPorts(setup_.comComboBox)); });
        page = Setup;
    } else if (from == home_.testHWToolButton) {
        page = TestHw;
        // The page is passed by reference: a board that is refused changes it, so it has to be
        // looked at again before polling starts.
        connection_->enterBoardPage(page);
        if (page == TestHw) { // a board refused (another model, silent) is not polled
            thread_.setMode(SerialThread::InputPolling);
            thread_.start();
        }
    } else if (from == home_.parametersToolButton) {
        page = Parameters;
        connection_->enterBoardPage(page);
        // Without a usable board the user may still open the pages of a chosen model. Declining
        // leaves the page at Home.
        if (page == Home && parameterTools_->offerOffline())
            page = Parameters; // the pages of a chosen model, without a board
        // Set whatever the outcome was. In contrast to the two polling pages, the thread is not
        // started from here.
        thread_.setMode(SerialThread::KeepClear);
    } else if (from == home_.debugToolButton) {
        page = Debug;
        connection_->enterBoardPage(page);
        if (page == Debug) {
            // The recording controls are reset before polling starts, so the first values meet a
            // page that is not recording.
            recorder_->resetRecordingWidgets();
            thread_.setMode(SerialThread::StatusPolling);
            thread_.start();
        }
    } else if (from == home_.configToolButton) {
        // Removes a password left behind by Escape and the message of an earlier failed attempt.
        authentication_.pswdLineEdit->clear();
        authentication_.wrongLabel->clear();
        page = Authentication;
    } else if (from == authentication_.authConfirmToolButton) {
        checkAdminPassword(page);
    } else if (from == test_.homeBTest) {
        // Polling is set to idle before the test page runs its leaving steps, which use the same
        // link.
        thread_.setMode(SerialThread::Idle);
        testPage_->leave();
    } else if (from == status_.homeBDebug) {
        if (recorder_->isRecording()) {
            // Leaving would end a running recording, so the user is asked first. On a no the page
            // stays at Debug, and polling and recording go on untouched.
            if (prompts_->ask(nullptr, text(252) + QStringLiteral("\n") + text(253), false)) {
                recorder_->stop();
                thread_.setMode(SerialThread::Idle);
            } else {
                page = Debug;
            }
        } else {
            thread_.setMode(SerialThread::Idle);
        }
    } else if (from == status_.parBDebug) {
        // The status polling is put to idle before the board is prepared for the parameter pages,
        // since both need the link.
        thread_.setMode(SerialThread::Idle);
        page = Parameters;
        connection_->enterBoardPage(page);
    } else if (from == admin_.homeBAdmin) {
        adminPage_.clearStatus();
    } else if (from == home_.serviceToolButton) {
        serviceFlow_->open();
        page = Service;
    } else if (from == service_.homeBService) {
        // The service flow may refuse to be left; the page then stays where it is.
        page = serviceFlow_->leave() ? Home : Service;
    } else if (from == home_.stovesToolButton) {
        stovesPage_->open();
        page = Stoves;
    }
    showPage(Page(page));
    // Pairs with the wait cursor set at the top. Override cursors stack, so a return added in
    // between would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
}

// Shared by the Confirm button and the Enter keys. The result goes out through the page argument,
// and the firmware library is read again only when the panel will open.
void Vestrel::checkAdminPassword(int& page)
{
    page = adminPage_.checkPassword() ? BoardConfiguration : Authentication;
    if (page == BoardConfiguration)
        firmwareUpdate_->refreshLibrary();
}

void Vestrel::chooseModel(int) { adminPage_.chooseModel(); }

// One slot stores several settings and needs the sender to know which one changed. Called
// directly, without a signal, it has no sender and writes nothing.
void Vestrel::writeProgramSettings(QString s)
{
    const QObject* from = sender();
    if (!from)
        return;
    if (from == admin_.modelComboBox) {
        adminPage_.storeChoice();
    } else if (setupPage_.store(from, s)) {
        // A true result asks for the captions to be written again, as after a change of language;
        // the other settings need no new texts.
        applyTexts();
        // The model pages have captions of their own, which exist once a board model was
        // identified and its pages were built.
        if (pagesBuilt_ && modelType != NoModel)
            applyParameterTexts(1);
    }
}

// Receives keys that the focused widget did not use. The password page is handled first, then
// Escape on other pages, then the highlight colours; what is left goes to the base class.
void Vestrel::keyPressEvent(QKeyEvent* event)
{
    if (stackedWidget->currentIndex() == Authentication) {
        if (event->key() == Qt::Key_Escape) {
            showPage(Home);
            return;
        }
        // Return as well: the field's own key for "done" (the line edit passes it on).
        if (event->key() == Qt::Key_Return
            || (event->key() == Qt::Key_Enter && (event->modifiers() & Qt::KeypadModifier))) {
            // Starts as the present page, so a wrong password keeps the user here. This path calls
            // showPage() directly and does not pass through change().
            int page = Authentication;
            checkAdminPassword(page);
            showPage(Page(page));
            return;
        }
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape leaves a page as its ESC button does (the test page has its own Escape:
        // every output off).
        const struct {
            int page;
            QToolButton* button;
        } escapes[] = {{Setup, setup_.homeBSetup}, {Parameters, parameters_.homeBPar},
            {Debug, status_.homeBDebug}, {BoardConfiguration, admin_.homeBAdmin}};
        // A disabled or absent button is skipped and the key is handled further down. Using the
        // button keeps its checks: Escape on the status page asks about a running recording just
        // as a click does.
        for (const auto& e : escapes)
            if (stackedWidget->currentIndex() == e.page && e.button && e.button->isEnabled()) {
                e.button->click();
                return;
            }
    }
    // Empty for keys without a colour. F3, for example, gives (250, 8, 1), while F11 falls through
    // to the base class.
    if (const auto colour = editHighlightForKey(event->key())) {
        highlight_ = *colour;
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// Runs in three stages: wait for work under way, ask, then shut down. Until the question is
// answered with yes nothing has been stopped, so a refused close leaves the window working as
// before.
void Vestrel::closeEvent(QCloseEvent* event)
{
    if (UserInputBlock::active()) {
        // An operation is under way below this call (a board page being prepared): the
        // close is asked for once it has ended, so it cannot reopen the port or restart
        // the polling thread behind a closed window.
        event->ignore();
        // Several clicks on the close button during one operation lead to a single postponed close
        // and so to a single question.
        if (!closeDeferred_) {
            closeDeferred_ = true;
            UserInputBlock::afterRelease(this, [this] {
                // Cleared before close() is called, because that call enters this method again and
                // may have to be postponed once more.
                closeDeferred_ = false;
                close();
            });
        }
        return;
    }
    // The question stands alone, without the window's looks.
    if (!(serviceFlow_->runningCheck() ? serviceFlow_->leave() : prompts_->ask(nullptr, text(159), true))) {
        // Reached when the quit question is declined, or when a running service check is not to be
        // left; in that case the service flow asks in place of the quit question.
        event->ignore();
        return;
    }
    // The polling thread ends first: closing waits for at most the one link call (one
    // drain) it has under way, and the leave sequence then has the link to itself.
    thread_.stopAndWait();
    // The outputs page has its own leaving steps on the board. They need the port still open and
    // the polling already over, hence the place between the two.
    if (stackedWidget->currentIndex() == TestHw)
        testPage_->leave();
    serviceFlow_->closing();
    graphPage_->closeAll();
    // The port is closed after the parts above have finished, since they may still want the link.
    connection_->closeBoardPort();
    event->accept();
}

// Shell

bool Vestrel::isConnected() const { return connection_->connected(); }
// The page objects were given this window as their shell and reach the port through calls like
// this one, without knowing the connection object.
int Vestrel::openBoardPort() { return connection_->openBoardPort(); }
void Vestrel::closeBoardPort() { connection_->closeBoardPort(); }

// Renews the captions of the pages built for a model; applyTexts() covers the fixed parts of the
// form. The mode matters to the parameter pages alone.
void Vestrel::applyParameterTexts(int mode)
{
    parameterPages_->applyTexts(mode);
    testPage_->applyTexts();
    statusPage_->applyTexts();
    nameControls(this);
}

// Builds the three model-dependent pages once the model is known. The sequence is build, captions,
// control names, and then the tools that expect finished pages.
void Vestrel::buildModelPages()
{
    // Read once, so that the three pages are built for the same model even if the shared value
    // changes meanwhile.
    const int model = modelType;
    parameterPages_->build(model);
    testPage_->build(model);
    statusPage_->build(model);
    // The parameter part sets its own captions at the end of its build; the captions of
    // the test and status pages follow once they exist.
    testPage_->applyTexts();
    statusPage_->applyTexts();
    nameControls(this);
    // From here on a change of language also renews the captions of these pages; see
    // writeProgramSettings().
    pagesBuilt_ = true;
    parameterTools_->boardIdentified(model);
    parameterTools_->refresh();
    connection_->applySmallScreenStyle();
}

void Vestrel::prepareTestPage() { testPage_->prepare(); }
// Read back from the test page's label, so the history's board identity is the text shown there
// and depends on the identification having filled it in.
QString Vestrel::firmwareVersion() const { return test_.identification.versionValue->text(); }
QString Vestrel::firmwareRevision() const { return test_.identification.revisionValue->text(); }
void Vestrel::prepareStatusPage() { statusPage_->prepare(); }

// Slots of the pages: each forwards to the subsystem that owns the page.

void Vestrel::memo() { parameterPages_->memo(); }
// sender() is meaningful only inside a slot of the receiving object, so it is read here and passed
// on. The same goes for the other forwarders with that argument: called without a signal they
// would pass null.
void Vestrel::viewParameter() { parameterPages_->viewParameter(sender()); }
void Vestrel::setParameter() { parameterPages_->setParameter(sender()); }
void Vestrel::userInsertText() { parameterPages_->userInsertText(sender()); }
void Vestrel::scrollPage() { parameterPages_->scrollPage(sender()); }
void Vestrel::viewAll() { parameterPages_->viewAll(); }
void Vestrel::setAll() { parameterPages_->setAll(); }
void Vestrel::saveToFile() { parameterPages_->saveToFile(); }
void Vestrel::loadFromFile() { parameterPages_->loadFromFile(); }
void Vestrel::assignDataBank() { parameterPages_->assignDataBank(sender()); }
void Vestrel::anaOutpSolis() { testPage_->anaOutpSolis(sender()); }
void Vestrel::digOutpSolis() { testPage_->digOutpSolis(sender()); }
void Vestrel::triLed() { testPage_->triLed(sender()); }
void Vestrel::automaticTestHW() { testPage_->automaticTestHW(); }
void Vestrel::anaOutpDisplay() { testPage_->anaOutpDisplay(sender()); }
void Vestrel::digOutpDisplay() { testPage_->digOutpDisplay(sender()); }
// Restoring the defaults overwrites the board's settings, so it goes through the backup offer and
// is announced as a reset, not as a firmware change.
void Vestrel::parDef()
{
    afterBackupOffer(Wipe::Reset,
        [this] { parameterPages_->parDef(admin_.confirmationParDefLabel, admin_.firmware.motFileLineEdit); });
}
void Vestrel::updateFWSlot()
{
    afterBackupOffer(Wipe::Firmware, [this] { firmwareUpdate_->updateFWSlot(); });
}
// Writing back a backup replaces the firmware just as an update does, hence the same kind of wipe.
void Vestrel::flashBackupSlot()
{
    afterBackupOffer(Wipe::Firmware, [this] { firmwareUpdate_->flashBackupSlot(); });
}

// Frame for the three procedures that overwrite the board. The offer comes first, and if
// beforeWipe() returns false the procedure is not run at all.
void Vestrel::afterBackupOffer(Wipe wipe, const std::function<void()>& procedure)
{
    // Held across the offer and the procedure: a close requested meanwhile is put off by
    // closeEvent() until this block is released.
    const UserInputBlock block;
    // Keeps the polling thread off the link for both steps. It is declared second and so ends
    // first, before user input is let in again.
    const SerialThread::IdleScope idle(thread_);
    if (parameterTools_->beforeWipe(wipe))
        procedure();
}

void Vestrel::toggleRec(bool b) { recorder_->toggleRec(b); }
void Vestrel::pulse() { recorder_->pulse(); }
void Vestrel::showGraphicsSlot() { graphPage_->showGraphicsSlot(); }

void Vestrel::openRecording(const QString& path) { graphPage_->openRecording(path); }
// Arrives through the queued connection made in the constructor, so it may update widgets. A value
// read just before leaving the page can still be delivered afterwards.
void Vestrel::testhwinputSlot(short input, short val) { testPage_->testhwinputSlot(input, val); }
// The status page's counterpart, also queued. The four numbers are passed on unchanged, and their
// meaning is left to the status page.
void Vestrel::debugSlot(short index, short tripletta1, short tripletta2, short tripletta3)
{
    statusPage_->debugSlot(index, tripletta1, tripletta2, tripletta3);
}
