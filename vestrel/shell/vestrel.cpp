#include "shell/vestrel.h"

#include "board/serialthread.h"
#include "common/inputblock.h"
#include "firmware/firmwareupdate.h"
#include "graphs/graphpage.h"
#include "hwtest/testpage.h"
#include "monitor/statuspage.h"
#include "parameters/parameterpages.h"
#include "parameters/journal.h"
#include "parameters/parametertools.h"
#include "base/boardnames.h"
#include "shell/connection.h"
#include "base/folders.h"
#include "base/languagefile.h"
#include "base/programstate.h"
#include "base/qttranslation.h"
#include "base/settingskeys.h"
#include "base/texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QMessageBox>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace vestrel;

const char iconPath[] = ":/icons/Resources/";

QIcon resourceIcon(const char* file)
{
    return QIcon(QString::fromLatin1(iconPath) + QString::fromLatin1(file));
}

QPixmap resourcePixmap(const char* file)
{
    return QPixmap(QString::fromLatin1(iconPath) + QString::fromLatin1(file));
}

// The board configurations the administrator panel offers (text and item data alike).
const char* const boardConfigurations[] = {"Solis", "Display 2x16 Unda/Vento",
                                           "Touch Screen Unda/Vento"};

template <class W>
W* named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QToolButton* toolButton(QWidget* parent, const char* name, const char* icon, int iconSize,
                        Qt::ToolButtonStyle style = Qt::ToolButtonIconOnly)
{
    auto* b = named<QToolButton>(parent, name);
    b->setIcon(resourceIcon(icon));
    b->setIconSize(QSize(iconSize, iconSize));
    b->setToolButtonStyle(style);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QGraphicsView* logoView(QWidget* parent, const char* name, QSize size)
{
    auto* v = named<QGraphicsView>(parent, name);
    v->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/logo.png);"));
    v->setFixedSize(size);
    v->setFrameShape(QFrame::NoFrame);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setFocusPolicy(Qt::NoFocus);
    return v;
}

// Model, version and revision captions and values, shared by the test and status pages.
QGridLayout* identificationGrid(QWidget* parent, const char* suffix)
{
    auto* grid = new QGridLayout;
    const char* names[3] = {"model", "version", "revision"};
    for (int r = 0; r < 3; ++r) {
        auto* label = named<QLabel>(parent, (QByteArray(names[r]) + "Label" + suffix).constData());
        auto* value = named<QLabel>(parent, (QByteArray(names[r]) + "Value" + suffix).constData());
        value->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0);"));
        value->setMinimumWidth(90);
        grid->addWidget(label, r, 0, Qt::AlignRight);
        grid->addWidget(value, r, 1);
    }
    return grid;
}

// Combo boxes: transparent, green text, amber selection (their own sheet, so that the
// pages' default text colour does not override it).
QString comboStyle()
{
    return QStringLiteral(
        "QComboBox { background-color: rgba(255, 255, 255, 0); color: rgb(0, 255, 0);"
        " selection-color: rgb(255, 179, 0); border: 1px solid rgb(70, 70, 110); padding: 2px 6px; }\n"
        "QComboBox QAbstractItemView { background-color: rgb(0, 0, 0); color: rgb(0, 255, 0);"
        " selection-color: rgb(255, 179, 0); selection-background-color: rgb(40, 40, 70); }\n");
}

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
    parameterPages_ = new ParameterPages(*this, stackedWidget->widget(Parameters), this, this);
    testPage_ = new TestPage(*this, stackedWidget->widget(TestHw), this, this);
    statusPage_ = new StatusPage(*this, stackedWidget->widget(Debug), this);
    recorder_ = new Recorder(*this, stackedWidget->widget(Debug), *statusPage_, this);
    graphPage_ = new GraphPage(*this, this);
    firmwareUpdate_ = new FirmwareUpdate(*this, boardConfigurationPage, this);
    parameterTools_ = new ParameterTools(*this, *parameterPages_, stackedWidget->widget(Parameters), this);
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

    const int navIcon = 64;
    const int barIcon = 48;

    // 0 home: the logo and the six navigation buttons.
    {
        auto* page = named<QWidget>(stackedWidget, "home");
        auto* v = new QVBoxLayout(page);
        v->addStretch(1);
        v->addWidget(logoView(page, "logoView_2", QSize(400, 100)), 0, Qt::AlignHCenter);
        v->addStretch(1);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(30);
        grid->setVerticalSpacing(16);
        const struct { const char* name; const char* icon; } nav[] = {
            {"testHWToolButton", "setup.png"},       {"parametersToolButton", "doublegear.png"},
            {"debugToolButton", "debug.png"},        {"graphicsToolButton", "viewgraphics.png"},
            {"setupToolButton", "microcontroller.png"}, {"configToolButton", "admin.png"}};
        for (int i = 0; i < 6; ++i) {
            auto* b = toolButton(page, nav[i].name, nav[i].icon, navIcon, Qt::ToolButtonTextUnderIcon);
            b->setMinimumWidth(150);
            grid->addWidget(b, i / 3, i % 3, Qt::AlignCenter);
        }
        v->addLayout(grid);
        v->addStretch(2);
        stackedWidget->addWidget(page);
    }

    // 1 setup: port, speed, delay and language.
    {
        auto* page = named<QWidget>(stackedWidget, "setup");
        auto* v = new QVBoxLayout(page);
        v->addWidget(logoView(page, "logoView", QSize(320, 80)), 0, Qt::AlignHCenter);
        v->addStretch(1);
        auto* form = new QFormLayout;
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form->setHorizontalSpacing(20);
        form->setVerticalSpacing(14);
        comComboBox = named<QComboBox>(page, "comComboBox");
        baudRateComboBox = named<QComboBox>(page, "baudRateComboBox");
        baudRateComboBox->addItems({QStringLiteral("9600"), QStringLiteral("19200"),
                                    QStringLiteral("38400")});
        delaySpinBox = named<QSpinBox>(page, "delaySpinBox");
        delaySpinBox->setRange(settings::minimumDelay, settings::maximumDelay);
        delaySpinBox->setSingleStep(10);
        delaySpinBox->setValue(20);
        delaySpinBox->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0);"));
        languageComboBox = named<QComboBox>(page, "languageComboBox");
        for (QWidget* w : {static_cast<QWidget*>(comComboBox), static_cast<QWidget*>(baudRateComboBox),
                           static_cast<QWidget*>(delaySpinBox), static_cast<QWidget*>(languageComboBox)})
            w->setMinimumWidth(180);
        for (QComboBox* box : {comComboBox, baudRateComboBox, languageComboBox})
            box->setStyleSheet(comboStyle());
        auto* languageLabel = named<QLabel>(page, "languageLabel");
        languageLabel->setPixmap(resourcePixmap("language.png").scaled(
            32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        form->addRow(named<QLabel>(page, "comLabel"), comComboBox);
        form->addRow(named<QLabel>(page, "baudRateLabel"), baudRateComboBox);
        form->addRow(named<QLabel>(page, "delayLabel"), delaySpinBox);
        form->addRow(languageLabel, languageComboBox);
        auto* centre = new QHBoxLayout;
        centre->addStretch(1);
        centre->addLayout(form);
        centre->addStretch(1);
        v->addLayout(centre);
        v->addStretch(2);
        auto* bottom = new QHBoxLayout;
        bottom->addStretch(1);
        bottom->addWidget(toolButton(page, "homeBSetup", "esc.png", barIcon, Qt::ToolButtonTextUnderIcon));
        v->addLayout(bottom);
        stackedWidget->addWidget(page);
    }

    // 2 testhw: inputs and outputs (filled when the board is known), identification.
    {
        auto* page = named<QWidget>(stackedWidget, "testhw");
        auto* v = new QVBoxLayout(page);
        auto* top = new QHBoxLayout;
        top->addWidget(logoView(page, "logoViewTestHW", QSize(200, 50)));
        top->addSpacing(20);
        top->addLayout(identificationGrid(page, ""));
        top->addStretch(1);
        top->addWidget(toolButton(page, "automaticTestButton", "automatic.png", barIcon));
        top->addWidget(toolButton(page, "homeBTest", "esc.png", barIcon));
        v->addLayout(top);
        auto* boxes = new QHBoxLayout;
        boxes->addWidget(named<QGroupBox>(page, "inputGroupBox"), 1);
        boxes->addWidget(named<QGroupBox>(page, "outputGroupBox"), 2);
        v->addLayout(boxes, 1);
        stackedWidget->addWidget(page);
    }

    // 3 parameters: the sub-pages (filled when the board is known) and the button bar.
    {
        auto* page = named<QWidget>(stackedWidget, "parameters");
        auto* v = new QVBoxLayout(page);
        v->addWidget(named<QGroupBox>(page, "parametersGB"), 1);
        auto* bar = new QHBoxLayout;
        bar->setObjectName(QStringLiteral("parametersButtonLayout"));
        const struct { const char* name; const char* icon; } buttons[] = {
            {"downParB", "downpage.png"}, {"upParB", "uppage.png"},
            {"memoButton", "memo.png"},   {"viewAllButton", "viewall.png"},
            {"setAllButton", "setall.png"}, {"writeToFile", "writetofile.png"},
            {"readFromFile", "lens.png"}};
        for (const auto& b : buttons)
            bar->addWidget(toolButton(page, b.name, b.icon, 40));
        bar->addStretch(1);
        bar->addWidget(toolButton(page, "homeBPar", "esc.png", 40));
        v->addLayout(bar);
        stackedWidget->addWidget(page);
    }

    // 4 debug: the live status (filled when the board is known) and the recorder.
    {
        auto* page = named<QWidget>(stackedWidget, "debug");
        auto* v = new QVBoxLayout(page);
        auto* top = new QHBoxLayout;
        top->addWidget(logoView(page, "logoViewDebug", QSize(200, 50)));
        top->addSpacing(20);
        top->addLayout(identificationGrid(page, "Debug"));
        top->addStretch(1);

        auto* rec = new QGridLayout;
        auto* recStatusLabel = named<QLabel>(page, "recStatusLabel");
        recStatusLabel->setStyleSheet(QStringLiteral("color: rgb(255, 33, 0);"));
        recStatusLabel->setMinimumWidth(70);
        auto* ledRecordingLabel = named<QLabel>(page, "ledRecordingLabel");
        ledRecordingLabel->setFixedSize(24, 24);
        ledRecordingLabel->setScaledContents(true);
        auto* registration = toolButton(page, "registrationToolButton", "rec.png", 40);
        registration->setCheckable(true);
        registration->setStyleSheet(QStringLiteral("border-radius: 8pt"));
        auto* elapsedTimeLabel = named<QLabel>(page, "elapsedTimeLabel");
        auto* recCounter = named<QTimeEdit>(page, "recCounterTimeEdit");
        recCounter->setReadOnly(true);
        recCounter->setButtonSymbols(QAbstractSpinBox::NoButtons);
        elapsedTimeLabel->hide();
        recCounter->hide();
        auto* gapLabel = named<QLabel>(page, "gapLabel");
        auto* gap = named<QTimeEdit>(page, "gapSecondsTimeEdit");
        gap->setDisplayFormat(QStringLiteral("mm:ss"));
        gap->setMinimumTime(QTime(0, 0, 1));
        gap->setTime(QTime(0, 0, 10));
        rec->addWidget(registration, 0, 0);
        rec->addWidget(recStatusLabel, 0, 1);
        rec->addWidget(ledRecordingLabel, 0, 2);
        rec->addWidget(gapLabel, 0, 3);
        rec->addWidget(gap, 0, 4);
        rec->addWidget(elapsedTimeLabel, 0, 5);
        rec->addWidget(recCounter, 0, 6);
        rec->setColumnStretch(7, 1);
        rec->setHorizontalSpacing(12);
        auto* graphics = toolButton(page, "graphicsBDebug", "viewgraphics.png", 40,
                                    Qt::ToolButtonTextUnderIcon);
        graphics->setText(QStringLiteral("GRAFICI"));
        top->addWidget(graphics);
        top->addWidget(toolButton(page, "parBDebug", "doublegear.png", 40, Qt::ToolButtonTextUnderIcon));
        top->addWidget(toolButton(page, "homeBDebug", "esc.png", 40));
        v->addLayout(top);
        v->addLayout(rec);
        v->addWidget(named<QGroupBox>(page, "debugGB"), 1);
        stackedWidget->addWidget(page);
    }

    // 5 authentication: the administrator password.
    {
        auto* page = named<QWidget>(stackedWidget, "authentication");
        auto* v = new QVBoxLayout(page);
        v->addWidget(logoView(page, "logoView_3", QSize(320, 80)), 0, Qt::AlignHCenter);
        v->addStretch(1);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        // The administrator's key in front of the field says what it asks for, in
        // every language.
        auto* key = new QLabel(page);
        key->setObjectName(QStringLiteral("pswdKeyLabel"));
        key->setPixmap(resourcePixmap("admin.png").scaled(40, 40, Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation));
        row->addWidget(key);
        pswdLineEdit = named<QLineEdit>(page, "pswdLineEdit");
        pswdLineEdit->setEchoMode(QLineEdit::Password);
        pswdLineEdit->setFont(QFont(QStringLiteral("Arial"), 16));
        pswdLineEdit->setLayoutDirection(Qt::RightToLeft);
        pswdLineEdit->setMinimumWidth(260);
        pswdLineEdit->setMaxLength(256);
        row->addWidget(pswdLineEdit);
        auto* ok = named<QToolButton>(page, "authConfirmToolButton");
        ok->setText(QStringLiteral("OK"));
        ok->setMinimumSize(56, 40);
        ok->setFocusPolicy(Qt::NoFocus);
        row->addWidget(ok);
        row->addWidget(toolButton(page, "authCancelToolButton", "esc.png", 40));
        row->addStretch(1);
        v->addLayout(row);
        v->addStretch(2);
        stackedWidget->addWidget(page);
    }

    // 6 boardConfiguration: the administrator panel.
    {
        auto* page = named<QWidget>(stackedWidget, "boardConfiguration");
        boardConfigurationPage = page;
        auto* v = new QVBoxLayout(page);
        auto* top = new QHBoxLayout;
        top->addWidget(logoView(page, "logoViewConfigurationBoard", QSize(240, 60)));
        top->addStretch(1);
        modelComboBox = named<QComboBox>(page, "modelComboBox");
        modelComboBox->setMinimumWidth(240);
        modelComboBox->setStyleSheet(comboStyle());
        top->addWidget(modelComboBox);
        top->addStretch(1);
        top->addWidget(toolButton(page, "homeBAdmin", "esc.png", barIcon));
        v->addLayout(top);

        auto* groups = new QHBoxLayout;
        auto* parDefGroupBox = named<QGroupBox>(page, "parDefGroupBox");
        {
            auto* g = new QHBoxLayout(parDefGroupBox);
            defaultButton = toolButton(parDefGroupBox, "defaultButton", "backup.png", barIcon,
                                       Qt::ToolButtonTextUnderIcon);
            defaultButton->setText(QStringLiteral("Default"));
            g->addWidget(defaultButton);
            confirmationParDefLabel = named<QLabel>(parDefGroupBox, "confirmationParDefLabel");
            confirmationParDefLabel->setFixedSize(48, 48);
            confirmationParDefLabel->setScaledContents(true);
            g->addWidget(confirmationParDefLabel);
            g->addStretch(1);
        }
        groups->addWidget(parDefGroupBox, 1);

        auto* updateFWGroupBox = named<QGroupBox>(page, "updateFWGroupBox");
        {
            auto* g = new QGridLayout(updateFWGroupBox);
            firmwareUpdateButton = toolButton(updateFWGroupBox, "firmwareUpdateButton", "updatefw.png",
                                              barIcon, Qt::ToolButtonTextUnderIcon);
            g->addWidget(firmwareUpdateButton, 0, 0, 2, 1);
            eepromCheckBox = named<QCheckBox>(updateFWGroupBox, "eepromCheckBox");
            eepromCheckBox->setStyleSheet(QStringLiteral(
                "QCheckBox::indicator { width: 14px; height: 14px;"
                " border: 1px solid rgb(173, 173, 239); background-color: rgb(20, 20, 30); }\n"
                "QCheckBox::indicator:checked { background-color: rgb(0, 255, 0); }"));
            g->addWidget(eepromCheckBox, 0, 1, 1, 2);
            confirmationUpdateFWLabel = named<QLabel>(updateFWGroupBox, "confirmationUpdateFWLabel");
            confirmationUpdateFWLabel->setFixedSize(48, 48);
            confirmationUpdateFWLabel->setScaledContents(true);
            g->addWidget(confirmationUpdateFWLabel, 0, 3, 2, 1);
            g->addWidget(named<QLabel>(updateFWGroupBox, "writeErrorLabel"), 1, 1);
            auto* lcd = named<QLCDNumber>(updateFWGroupBox, "writeErrorLcdNumber");
            lcd->setSegmentStyle(QLCDNumber::Flat);
            lcd->setStyleSheet(QStringLiteral("color: rgb(255, 179, 0);"));
            lcd->setFixedSize(110, 36);
            lcd->setDigitCount(6);
            lcd->display(0); // no difference yet
            g->addWidget(lcd, 1, 2);
            motFileLineEdit = named<QLineEdit>(updateFWGroupBox, "motFileLineEdit");
            motFileLineEdit->setReadOnly(true);
            motFileLineEdit->setFocusPolicy(Qt::NoFocus);
            g->addWidget(motFileLineEdit, 2, 0, 1, 4);
            auto* warning = named<QLabel>(updateFWGroupBox, "warningLabel");
            warning->setWordWrap(true);
            warning->setStyleSheet(QStringLiteral("color: rgb(255, 179, 0);"));
            g->addWidget(warning, 3, 0, 1, 4);
            g->setColumnStretch(2, 1);
        }
        groups->addWidget(updateFWGroupBox, 2);
        v->addSpacing(10);
        v->addLayout(groups);
        v->addStretch(1);
        stackedWidget->addWidget(page);
    }

    stackedWidget->setCurrentIndex(Home);
}

void Vestrel::connectForm()
{
    auto button = [this](const char* name) {
        return findChild<QToolButton*>(QString::fromLatin1(name));
    };
    for (const char* name : {"testHWToolButton", "parametersToolButton", "setupToolButton",
                             "debugToolButton", "configToolButton", "homeBSetup", "homeBTest",
                             "homeBPar", "homeBAdmin", "authConfirmToolButton",
                             "authCancelToolButton", "homeBDebug", "parBDebug"})
        connect(button(name), &QToolButton::clicked, this, &Vestrel::change);
    connect(button("upParB"), &QToolButton::clicked, this, &Vestrel::scrollPage);
    connect(button("downParB"), &QToolButton::clicked, this, &Vestrel::scrollPage);
    connect(button("memoButton"), &QToolButton::clicked, this, &Vestrel::memo);
    connect(button("viewAllButton"), &QToolButton::clicked, this, &Vestrel::viewAll);
    connect(button("setAllButton"), &QToolButton::clicked, this, &Vestrel::setAll);
    connect(button("writeToFile"), &QToolButton::clicked, this, &Vestrel::saveToFile);
    connect(button("readFromFile"), &QToolButton::clicked, this, &Vestrel::loadFromFile);
    connect(button("automaticTestButton"), &QToolButton::clicked, this, &Vestrel::automaticTestHW);
    connect(defaultButton, &QToolButton::clicked, this, &Vestrel::parDef);
    connect(firmwareUpdateButton, &QToolButton::clicked, this, &Vestrel::updateFWSlot);
    connect(button("graphicsToolButton"), &QToolButton::clicked, this, &Vestrel::showGraphicsSlot);
    connect(button("graphicsBDebug"), &QToolButton::clicked, this, &Vestrel::showGraphicsSlot);
    connect(button("registrationToolButton"), &QToolButton::clicked, this, &Vestrel::toggleRec);
    for (QComboBox* box : {comComboBox, baudRateComboBox, languageComboBox, modelComboBox})
        connect(box, &QComboBox::textActivated, this, &Vestrel::writeProgramSettings);
    connect(delaySpinBox, &QSpinBox::textChanged, this, &Vestrel::writeProgramSettings);
    connect(modelComboBox, qOverload<int>(&QComboBox::activated), this, &Vestrel::chooseModel);
    button("downParB")->setEnabled(false);
}

void Vestrel::selectStoredSettings()
{
    comComboBox->setCurrentIndex(
        comComboBox->findText(portName(settings::readInt(settings::com, settings::defaultCom)),
                              Qt::MatchExactly | Qt::MatchCaseSensitive));
    baudRateComboBox->setCurrentIndex(baudRateComboBox->findText(
        QString::number(settings::readInt(settings::baudRate, settings::defaultBaudRate)),
        Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Setting the spin box writes its (clamped) value back through writeProgramSettings
    // only when it changes; keep the stored value as it is.
    const QSignalBlocker block(delaySpinBox);
    delaySpinBox->setValue(settings::readDelay());
}

void Vestrel::buildLanguageList()
{
    languageComboBox->clear();
    languageComboBox->addItems(availableLanguages());
    languageComboBox->setCurrentIndex(languageComboBox->findText(
        settings::readText(settings::language, QString::fromLatin1(settings::defaultLanguage)),
        Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void Vestrel::fillModelComboBox()
{
    const QString stored = settings::readText(settings::updateFwLastBoard,
                                              QString::fromLatin1(settings::defaultUpdateFwLastBoard));
    modelComboBox->clear();
    int match = -1;
    for (int i = 0; i < 3; ++i)
        if (stored == QLatin1String(boardConfigurations[i]))
            match = i;
    // A stored value that names none of the configurations (an older or damaged store)
    // is treated like no choice at all, so no action runs for an unknown board.
    if (match < 0)
        modelComboBox->addItem(text(230), QString());
    for (const char* config : boardConfigurations)
        modelComboBox->addItem(QString::fromLatin1(config), QString::fromLatin1(config));
    modelComboBox->setCurrentIndex(match < 0 ? 0 : match);
    defaultButton->setEnabled(match == 0);
    firmwareUpdateButton->setEnabled(match >= 0);
}

void Vestrel::clearAdminStatus()
{
    confirmationParDefLabel->clear();
    confirmationUpdateFWLabel->clear();
    motFileLineEdit->clear();
}

void Vestrel::applyTexts()
{
    auto set = [this](const char* name, const QString& value) {
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) {
            if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(value);
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                button->setText(value);
        }
    };
    auto tip = [this](const char* name, const QString& value) {
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(name)))
            w->setToolTip(value);
    };
    auto title = [this](const char* name, const QString& value) {
        if (auto* box = findChild<QGroupBox*>(QString::fromLatin1(name)))
            box->setTitle(value);
    };
    const QString colon = QStringLiteral(":");

    set("setupToolButton", text(1).toUpper());
    set("testHWToolButton", text(2).toUpper());
    set("parametersToolButton", text(3).toUpper());
    set("debugToolButton", text(4).toUpper());
    set("configToolButton", text(228).toUpper());
    set("graphicsToolButton", text(49).toUpper());
    set("comLabel", QStringLiteral("COM"));
    set("baudRateLabel", text(48).toUpper());
    set("delayLabel", text(51));
    set("homeBSetup", text(50).toUpper());
    tip("memoButton", text(75));
    tip("viewAllButton", text(76));
    tip("setAllButton", text(77));
    tip("writeToFile", text(87));
    tip("readFromFile", text(88));
    title("inputGroupBox", text(52));
    title("outputGroupBox", text(53));
    set("modelLabel", text(96) + colon);
    set("versionLabel", text(97) + colon);
    set("revisionLabel", text(98) + colon);
    tip("automaticTestButton", text(121));
    title("debugGB", text(4));
    set("modelLabelDebug", text(96) + colon);
    set("versionLabelDebug", text(97) + colon);
    set("revisionLabelDebug", text(98) + colon);
    set("elapsedTimeLabel", text(0));
    set("gapLabel", text(36) + QStringLiteral(" [mm:ss]"));
    tip("registrationToolButton", text(35));
    set("parBDebug", text(3).toUpper());
    set("warningLabel", text(229));
    set("firmwareUpdateButton", text(31));
    set("eepromCheckBox", text(30));
    set("writeErrorLabel", text(257));
    // The prompt entry of the administrator panel's board list follows the language.
    if (modelComboBox->count() > 0 && modelComboBox->itemData(0).toString().isEmpty())
        modelComboBox->setItemText(0, text(230));
    if (parameterTools_)
        parameterTools_->applyTexts();
}

void Vestrel::showPage(int page)
{
    stackedWidget->setCurrentIndex(page);
    if (page == Authentication)
        pswdLineEdit->setFocus();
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
    const QString from = sender() ? sender()->objectName() : QString();
    int page = Home;
    if (from == QLatin1String("setupToolButton")) {
        connection_->probePorts(comComboBox); // also stops the polling and closes the port
        page = Setup;
    } else if (from == QLatin1String("testHWToolButton")) {
        page = TestHw;
        connection_->enterBoardPage(page);
        thread_.setMode(1);
        thread_.start();
    } else if (from == QLatin1String("parametersToolButton")) {
        page = Parameters;
        connection_->enterBoardPage(page);
        if (page == Home && parameterTools_->offerOffline())
            page = Parameters; // the pages of a chosen model, without a board
        thread_.setMode(3);
    } else if (from == QLatin1String("debugToolButton")) {
        page = Debug;
        connection_->enterBoardPage(page);
        recorder_->resetRecordingWidgets();
        thread_.setMode(2);
        thread_.start();
    } else if (from == QLatin1String("configToolButton")) {
        pswdLineEdit->clear();
        page = Authentication;
    } else if (from == QLatin1String("authConfirmToolButton")) {
        checkAdminPassword(page);
    } else if (from == QLatin1String("homeBTest")) {
        thread_.setMode(0);
        testPage_->leave();
    } else if (from == QLatin1String("homeBDebug")) {
        if (recorder_->isRecording()) {
            if (ask(text(252) + QStringLiteral("\n") + text(253), false)) {
                recorder_->stop();
                thread_.setMode(0);
            } else {
                page = Debug;
            }
        } else {
            thread_.setMode(0);
        }
    } else if (from == QLatin1String("parBDebug")) {
        thread_.setMode(0);
        page = Parameters;
        connection_->enterBoardPage(page);
    } else if (from == QLatin1String("homeBAdmin")) {
        clearAdminStatus();
    }
    showPage(page);
    QApplication::restoreOverrideCursor();
}

void Vestrel::checkAdminPassword(int& page)
{
    const bool right = settings::matchesStoredPassword(pswdLineEdit->text());
    pswdLineEdit->clear();
    if (!right) {
        page = Authentication;
        return;
    }
    eepromCheckBox->setChecked(false);
    clearAdminStatus();
    fillModelComboBox();
    page = BoardConfiguration;
}

void Vestrel::chooseModel(int)
{
    const QString config = modelComboBox->currentData().toString();
    defaultButton->setEnabled(config == QLatin1String("Solis"));
    firmwareUpdateButton->setEnabled(!config.isEmpty());
}

void Vestrel::writeProgramSettings(QString s)
{
    QObject* from = sender();
    if (!from)
        return;
    if (from == comComboBox) {
        settings::write(settings::com, portNumberFromName(s));
    } else if (from == baudRateComboBox) {
        settings::write(settings::baudRate, s.toInt());
    } else if (from == delaySpinBox) {
        settings::write(settings::delay, s.toInt());
    } else if (from == languageComboBox) {
        settings::write(settings::language, s);
        loadLanguage(s); // a failed load keeps the texts in use
        useQtTranslation(s);
        applyTexts();
        if (pagesBuilt_ && modelType != 0)
            applyParameterTexts(1);
    } else if (from == modelComboBox) {
        // The item data is the configuration's name; the prompt entry has none, so
        // picking it stores no configuration instead of the prompt's translated text.
        settings::write(settings::updateFwLastBoard, modelComboBox->currentData().toString());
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
            showPage(page);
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
        parameterPages_->parDef(boardConfigurationPage);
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
