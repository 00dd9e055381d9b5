#include "shell/vestrel.h"

#include "base/boardnames.h"
#include "base/folders.h"
#include "base/languagefile.h"
#include "base/programstate.h"
#include "base/qttranslation.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/serialthread.h"
#include "common/formwidgets.h"
#include "common/inputblock.h"
#include "firmware/firmwareupdate.h"
#include "graphs/graphpage.h"
#include "hwtest/testpage.h"
#include "monitor/statuspage.h"
#include "parameters/journal.h"
#include "parameters/parameterpages.h"
#include "parameters/parametertools.h"
#include "shell/connection.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QMessageBox>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

namespace {

using namespace vestrel;

// The board configurations the administrator panel offers (text and item data alike).
const char* const boardConfigurations[] = {"Solis", "Display 2x16 Unda/Vento",
                                           "Touch Screen Unda/Vento"};

QString darkStyleSheet()
{
    // Labels and tool buttons are transparent over the black window; combo boxes show
    // green text with an amber selection; group boxes use a 10-point Arial font.
    return QStringLiteral(
        "QLabel { background-color: rgba(255, 255, 255, 0); }\n"
        "QToolButton { background-color: rgba(255, 255, 255, 0); color: rgba(173, 173, 239, 255); }\n"
        "QToolButton:hover { border: 1px solid rgb(90, 90, 140); border-radius: 6px; }\n"
        "QToolButton:pressed { background-color: rgba(173, 173, 239, 60); }\n"
        "QToolButton:disabled { color: rgb(90, 90, 90); }\n"
        "QGroupBox { font: 10pt \"Arial\"; border: 1px solid rgb(70, 70, 110); border-radius: 4px;"
        " margin-top: 1.2em; padding-top: 4px; }\n"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; }\n"
        "QLineEdit, QTimeEdit { background-color: rgb(20, 20, 30); color: rgb(0, 255, 0);"
        " border: 1px solid rgb(70, 70, 110); }\n"
        "QCheckBox, QRadioButton { color: rgba(173, 173, 239, 255); }\n"
        "QRadioButton::indicator { width: 10px; height: 10px; border: 1px solid rgb(173, 173, 239);"
        " border-radius: 6px; background-color: rgb(20, 20, 30); }\n"
        "QRadioButton::indicator:checked { background-color: rgb(0, 255, 0); }\n"
        "QPushButton { color: rgba(173, 173, 239, 255); background-color: rgb(30, 30, 45);"
        " border: 1px solid rgb(90, 90, 140); border-radius: 3px; padding: 2px 8px; }\n"
        "QPushButton:pressed { background-color: rgb(60, 60, 90); }\n"
        "QGroupBox QToolButton { background-color: rgb(30, 30, 45); border: 1px solid rgb(90, 90, 140);"
        " border-radius: 3px; padding: 1px 3px; }\n"
        "QPushButton:disabled { color: rgb(90, 90, 90); }\n"
        // Dialogs opened over the window (messages, file choosers, progress) inherit its
        // black background, so their texts and buttons need the light colours too.
        "QDialog QLabel, QDialog QCheckBox, QDialog QRadioButton, QDialog QAbstractItemView,"
        " QDialog QComboBox, QDialog QToolButton { color: rgba(173, 173, 239, 255); }\n"
        "QDialog QAbstractItemView { selection-background-color: rgb(60, 60, 110);"
        " selection-color: rgb(255, 179, 0); }\n"
        "QDialog QPushButton { color: rgba(173, 173, 239, 255); background-color: rgb(30, 30, 45);"
        " border: 1px solid rgb(90, 90, 140); border-radius: 4px; padding: 4px 14px; }\n"
        "QDialog QPushButton:default { border-color: rgb(255, 179, 0); }\n"
        "QDialog QPushButton:pressed { background-color: rgb(60, 60, 90); }\n"
        "QHeaderView::section { background-color: rgb(20, 20, 30); color: rgba(173, 173, 239, 255);"
        " border: none; padding: 2px 4px; }\n");
}

} // namespace

Vestrel::Vestrel(SerialThread& thread, QWidget* parent) : QMainWindow(parent), thread_(thread)
{
    buildForm();
    connectForm();

    connection_ = std::make_unique<BoardConnection>(*this, this);
    parameterPages_ = new ParameterPages(*this, parameters_, this, this);
    testPage_ = new TestPage(*this, test_.page, this, this);
    statusPage_ = new StatusPage(*this, status_.page, this);
    recorder_ = new Recorder(*this, status_.page, *statusPage_, this);
    graphPage_ = new GraphPage(*this, this);
    firmwareUpdate_ = new FirmwareUpdate(*this, admin_.page, this);
    parameterTools_ = new ParameterTools(*this, *parameterPages_, parameters_, this);
    firmwareUpdate_->setJournal([this](const char* action, const QString& key, const QString& written, bool ok) {
        parameterPages_->changeLog().other(action, modelType.load(), key, text(key.isEmpty() ? 31 : 454),
                                           QString(), written, ok ? journal::written : journal::failed);
    });

    buildLanguageList();
    selectStoredSettings();
    settings::ensurePasswordHashed();
    fillModelComboBox();
    applyTexts();
    setWindowTitle(QStringLiteral("%0 %1").arg(QCoreApplication::applicationName(),
                                              QCoreApplication::applicationVersion()));

    connect(&thread_, &SerialThread::testhwinputRead, this, &Vestrel::testhwinputSlot,
            Qt::QueuedConnection);
    connect(&thread_, &SerialThread::debugRead, this, &Vestrel::debugSlot, Qt::QueuedConnection);
}

Vestrel::~Vestrel() = default;

void Vestrel::buildForm()
{
    setObjectName(QStringLiteral("VestrelClass"));
    resize(808, 494);
    setWindowIcon(resourceIcon("fire.png"));
    // The black background as a rule for every widget of the window (a bare declaration
    // would make Qt ignore the rules that follow it).
    setStyleSheet(QStringLiteral("* { background-color: rgb(0, 0, 0); }\n") + darkStyleSheet());

    auto* central = named<QWidget>(this, "centralwidget");
    auto* horizontalLayout = new QHBoxLayout(central);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(6, 6, 6, 6);
    stackedWidget = named<QStackedWidget>(central, "stackedWidget");
    stackedWidget->setStyleSheet(QStringLiteral("color: rgba(173, 173, 239, 255);\n"));
    horizontalLayout->addWidget(stackedWidget);
    setCentralWidget(central);

    // The pages in the order of Page.
    auto page = [this](const char* name) { return named<QWidget>(stackedWidget, name); };
    home_.build(page("home"));
    setup_.build(page("setup"));
    test_.build(page("testhw"));
    parameters_.build(page("parameters"));
    status_.build(page("debug"));
    authentication_.build(page("authentication"));
    admin_.build(page("boardConfiguration"));
    for (QWidget* w : {home_.page, setup_.page, test_.page, parameters_.page, status_.page,
                       authentication_.page, admin_.page})
        stackedWidget->addWidget(w);
    stackedWidget->setCurrentIndex(Home);
}

void Vestrel::connectForm()
{
    for (QToolButton* b : {home_.testHWToolButton, home_.parametersToolButton, home_.setupToolButton,
                           home_.debugToolButton, home_.configToolButton, setup_.homeBSetup,
                           test_.homeBTest, parameters_.homeBPar, admin_.homeBAdmin,
                           authentication_.authConfirmToolButton, authentication_.authCancelToolButton,
                           status_.homeBDebug, status_.parBDebug})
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
    connect(home_.graphicsToolButton, &QToolButton::clicked, this, &Vestrel::showGraphicsSlot);
    connect(status_.graphicsBDebug, &QToolButton::clicked, this, &Vestrel::showGraphicsSlot);
    connect(status_.registrationToolButton, &QToolButton::clicked, this, &Vestrel::toggleRec);
    for (QComboBox* box : {setup_.comComboBox, setup_.baudRateComboBox, setup_.languageComboBox,
                           admin_.modelComboBox})
        connect(box, &QComboBox::textActivated, this, &Vestrel::writeProgramSettings);
    connect(setup_.delaySpinBox, &QSpinBox::textChanged, this, &Vestrel::writeProgramSettings);
    connect(admin_.modelComboBox, qOverload<int>(&QComboBox::activated), this, &Vestrel::chooseModel);
    parameters_.downParB->setEnabled(false);
}

void Vestrel::selectStoredSettings()
{
    setup_.comComboBox->setCurrentIndex(
        setup_.comComboBox->findText(portName(settings::readInt(settings::com, settings::defaultCom)),
                              Qt::MatchExactly | Qt::MatchCaseSensitive));
    setup_.baudRateComboBox->setCurrentIndex(setup_.baudRateComboBox->findText(
        QString::number(settings::readInt(settings::baudRate, settings::defaultBaudRate)),
        Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Setting the spin box writes its (clamped) value back through writeProgramSettings
    // only when it changes; keep the stored value as it is.
    const QSignalBlocker block(setup_.delaySpinBox);
    setup_.delaySpinBox->setValue(settings::readDelay());
}

void Vestrel::buildLanguageList()
{
    setup_.languageComboBox->clear();
    setup_.languageComboBox->addItems(availableLanguages());
    setup_.languageComboBox->setCurrentIndex(setup_.languageComboBox->findText(
        settings::readText(settings::language, QString::fromLatin1(settings::defaultLanguage)),
        Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void Vestrel::fillModelComboBox()
{
    const QString stored = settings::readText(settings::updateFwLastBoard,
                                              QString::fromLatin1(settings::defaultUpdateFwLastBoard));
    admin_.modelComboBox->clear();
    int match = -1;
    for (int i = 0; i < 3; ++i)
        if (stored == QLatin1String(boardConfigurations[i]))
            match = i;
    // A stored value that names none of the configurations (an older or damaged store)
    // is treated like no choice at all, so no action runs for an unknown board.
    if (match < 0)
        admin_.modelComboBox->addItem(text(230), QString());
    for (const char* config : boardConfigurations)
        admin_.modelComboBox->addItem(QString::fromLatin1(config), QString::fromLatin1(config));
    admin_.modelComboBox->setCurrentIndex(match < 0 ? 0 : match);
    admin_.defaultButton->setEnabled(match == 0);
    admin_.firmware.firmwareUpdateButton->setEnabled(match >= 0);
}

void Vestrel::clearAdminStatus()
{
    admin_.confirmationParDefLabel->clear();
    admin_.firmware.confirmationUpdateFWLabel->clear();
    admin_.firmware.motFileLineEdit->clear();
}

void Vestrel::applyTexts()
{
    const QString colon = QStringLiteral(":");
    home_.setupToolButton->setText(text(1).toUpper());
    home_.testHWToolButton->setText(text(2).toUpper());
    home_.parametersToolButton->setText(text(3).toUpper());
    home_.debugToolButton->setText(text(4).toUpper());
    home_.configToolButton->setText(text(228).toUpper());
    home_.graphicsToolButton->setText(text(49).toUpper());
    setup_.comLabel->setText(QStringLiteral("COM"));
    setup_.baudRateLabel->setText(text(48).toUpper());
    setup_.delayLabel->setText(text(51));
    setup_.homeBSetup->setText(text(50).toUpper());
    parameters_.memoButton->setToolTip(text(75));
    parameters_.viewAllButton->setToolTip(text(76));
    parameters_.setAllButton->setToolTip(text(77));
    parameters_.writeToFile->setToolTip(text(87));
    parameters_.readFromFile->setToolTip(text(88));
    test_.inputGroupBox->setTitle(text(52));
    test_.outputGroupBox->setTitle(text(53));
    for (const IdentificationLabels* id : {&test_.identification, &status_.identification}) {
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
    admin_.firmware.warningLabel->setText(text(229));
    admin_.firmware.firmwareUpdateButton->setText(text(31));
    admin_.firmware.eepromCheckBox->setText(text(30));
    admin_.firmware.writeErrorLabel->setText(text(257));
    // The prompt entry of the administrator panel's board list follows the language.
    QComboBox* models = admin_.modelComboBox;
    if (models->count() > 0 && models->itemData(0).toString().isEmpty())
        models->setItemText(0, text(230));
    if (parameterTools_)
        parameterTools_->applyTexts();
}

void Vestrel::showPage(Page page)
{
    stackedWidget->setCurrentIndex(page);
    if (page == Authentication)
        authentication_.pswdLineEdit->setFocus();
}

bool Vestrel::ask(const QString& informativeText, bool defaultYes)
{
    if (ask_)
        return ask_(this, informativeText, defaultYes);
    QApplication::setOverrideCursor(Qt::ArrowCursor); // the question waits for the user
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), QString(),
                    QMessageBox::Yes | QMessageBox::No);
    box.setInformativeText(informativeText);
    // Wide enough that a short question stays on one line.
    box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_informativelabel { min-width: 220px; }"));
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    const bool yes = box.exec() == QMessageBox::Yes;
    QApplication::restoreOverrideCursor();
    return yes;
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
    const QScopedValueRollback<bool> busy(changing_, true);
    const UserInputBlock block;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QObject* from = sender();
    int page = Home;
    if (from == home_.setupToolButton) {
        connection_->probePorts(setup_.comComboBox); // also stops the polling and closes the port
        page = Setup;
    } else if (from == home_.testHWToolButton) {
        page = TestHw;
        connection_->enterBoardPage(page);
        thread_.setMode(SerialThread::InputPolling);
        thread_.start();
    } else if (from == home_.parametersToolButton) {
        page = Parameters;
        connection_->enterBoardPage(page);
        if (page == Home && parameterTools_->offerOffline())
            page = Parameters; // the pages of a chosen model, without a board
        thread_.setMode(SerialThread::KeepClear);
    } else if (from == home_.debugToolButton) {
        page = Debug;
        connection_->enterBoardPage(page);
        recorder_->resetRecordingWidgets();
        thread_.setMode(SerialThread::StatusPolling);
        thread_.start();
    } else if (from == home_.configToolButton) {
        authentication_.pswdLineEdit->clear();
        page = Authentication;
    } else if (from == authentication_.authConfirmToolButton) {
        checkAdminPassword(page);
    } else if (from == test_.homeBTest) {
        thread_.setMode(SerialThread::Idle);
        testPage_->leave();
    } else if (from == status_.homeBDebug) {
        if (recorder_->isRecording()) {
            if (ask(text(252) + QStringLiteral("\n") + text(253), false)) {
                recorder_->stop();
                thread_.setMode(SerialThread::Idle);
            } else {
                page = Debug;
            }
        } else {
            thread_.setMode(SerialThread::Idle);
        }
    } else if (from == status_.parBDebug) {
        thread_.setMode(SerialThread::Idle);
        page = Parameters;
        connection_->enterBoardPage(page);
    } else if (from == admin_.homeBAdmin) {
        clearAdminStatus();
    }
    showPage(Page(page));
    QApplication::restoreOverrideCursor();
}

void Vestrel::checkAdminPassword(int& page)
{
    const bool right = settings::matchesStoredPassword(authentication_.pswdLineEdit->text());
    authentication_.pswdLineEdit->clear();
    if (!right) {
        page = Authentication;
        return;
    }
    admin_.firmware.eepromCheckBox->setChecked(false);
    clearAdminStatus();
    fillModelComboBox();
    page = BoardConfiguration;
}

void Vestrel::chooseModel(int)
{
    const QString config = admin_.modelComboBox->currentData().toString();
    admin_.defaultButton->setEnabled(config == QLatin1String("Solis"));
    admin_.firmware.firmwareUpdateButton->setEnabled(!config.isEmpty());
}

void Vestrel::writeProgramSettings(QString s)
{
    QObject* from = sender();
    if (!from)
        return;
    if (from == setup_.comComboBox) {
        settings::write(settings::com, portNumberFromName(s));
    } else if (from == setup_.baudRateComboBox) {
        settings::write(settings::baudRate, s.toInt());
    } else if (from == setup_.delaySpinBox) {
        settings::write(settings::delay, s.toInt());
    } else if (from == setup_.languageComboBox) {
        settings::write(settings::language, s);
        loadLanguage(s); // a failed load keeps the texts in use
        useQtTranslation(s);
        applyTexts();
        if (pagesBuilt_ && modelType != 0)
            applyParameterTexts(1);
    } else if (from == admin_.modelComboBox) {
        // The item data is the configuration's name; the prompt entry has none, so
        // picking it stores no configuration instead of the prompt's translated text.
        settings::write(settings::updateFwLastBoard, admin_.modelComboBox->currentData().toString());
    }
}

void Vestrel::keyPressEvent(QKeyEvent* event)
{
    static const struct { int key; int r, g, b; } colours[] = {
        {Qt::Key_F1, 237, 46, 41},  {Qt::Key_F2, 244, 4, 32},  {Qt::Key_F3, 250, 8, 1},
        {Qt::Key_F4, 237, 23, 36},  {Qt::Key_F5, 244, 68, 20}, {Qt::Key_F6, 246, 18, 32},
        {Qt::Key_F7, 247, 5, 40},   {Qt::Key_F8, 245, 16, 7},  {Qt::Key_F9, 254, 81, 27},
        {Qt::Key_F10, 255, 0, 0}};
    if (stackedWidget->currentIndex() == Authentication) {
        if (event->key() == Qt::Key_Escape) {
            showPage(Home);
            return;
        }
        if (event->key() == Qt::Key_Enter && (event->modifiers() & Qt::KeypadModifier)) {
            int page = Authentication;
            checkAdminPassword(page);
            showPage(Page(page));
            return;
        }
    }
    for (const auto& c : colours) {
        if (event->key() == c.key) {
            highlight_ = QColor(c.r, c.g, c.b);
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void Vestrel::closeEvent(QCloseEvent* event)
{
    if (UserInputBlock::active()) {
        // An operation is under way below this call (a board page being prepared): the
        // close is asked for once it has ended, so it cannot reopen the port or restart
        // the polling thread behind a closed window.
        event->ignore();
        if (!closeDeferred_) {
            closeDeferred_ = true;
            UserInputBlock::afterRelease(this, [this] {
                closeDeferred_ = false;
                close();
            });
        }
        return;
    }
    if (!ask(text(159), true)) {
        event->ignore();
        return;
    }
    // The polling thread ends first: closing waits for at most the one link call (one
    // drain) it has under way, and the leave sequence then has the link to itself.
    thread_.stopAndWait();
    if (stackedWidget->currentIndex() == TestHw)
        testPage_->leave();
    graphPage_->closeAll();
    connection_->closeBoardPort();
    event->accept();
}

void Vestrel::timerEvent(QTimerEvent* event)
{
    if (!recorder_->handleTimer(event->timerId()))
        QMainWindow::timerEvent(event);
}

// Shell

bool Vestrel::isConnected() const { return connection_->connected(); }
int Vestrel::openBoardPort() { return connection_->openBoardPort(); }
void Vestrel::closeBoardPort() { connection_->closeBoardPort(); }

void Vestrel::applyParameterTexts(int mode)
{
    parameterPages_->applyTexts(mode);
    testPage_->applyTexts();
    statusPage_->applyTexts();
}

void Vestrel::buildModelPages()
{
    const int model = modelType;
    parameterPages_->build(model);
    testPage_->build(model);
    statusPage_->build(model);
    // The parameter part sets its own captions at the end of its build; the captions of
    // the test and status pages follow once they exist.
    testPage_->applyTexts();
    statusPage_->applyTexts();
    pagesBuilt_ = true;
    parameterTools_->boardIdentified(model);
    parameterTools_->refresh();
    // On small screens the board connection switches the pages to the small style
    // right after this.
}

void Vestrel::prepareTestPage() { testPage_->prepare(); }
QString Vestrel::firmwareVersion() const { return test_.identification.versionValue->text(); }
QString Vestrel::firmwareRevision() const { return test_.identification.revisionValue->text(); }
void Vestrel::prepareStatusPage() { statusPage_->prepare(); }

// Slots of the pages: each forwards to the subsystem that owns the page.

void Vestrel::memo() { parameterPages_->memo(); }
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
// A wipe and the backup offered before it run as one procedure: the windows take no
// input (its own questions and progress windows do), so it cannot start twice, and the
// polling thread stays off the port until it is over.
void Vestrel::parDef()
{
    const UserInputBlock block;
    const SerialThread::IdleScope idle(thread_);
    if (parameterTools_->beforeWipe(Wipe::Reset))
        parameterPages_->parDef(admin_.confirmationParDefLabel, admin_.firmware.motFileLineEdit);
}
void Vestrel::updateFWSlot()
{
    const UserInputBlock block;
    const SerialThread::IdleScope idle(thread_);
    if (parameterTools_->beforeWipe(Wipe::Firmware))
        firmwareUpdate_->updateFWSlot();
}
void Vestrel::toggleRec(bool b) { recorder_->toggleRec(b); }
void Vestrel::pulse() { recorder_->pulse(); }
void Vestrel::showGraphicsSlot() { graphPage_->showGraphicsSlot(); }

void Vestrel::openRecording(const QString& path) { graphPage_->openRecording(path); }
void Vestrel::testhwinputSlot(short input, short val) { testPage_->testhwinputSlot(input, val); }
void Vestrel::debugSlot(short index, short tripletta1, short tripletta2, short tripletta3)
{
    statusPage_->debugSlot(index, tripletta1, tripletta2, tripletta3);
}
