/*
 * Builds the service page's widgets and layouts in code and stores pointers to them for the flow
 * that fills and connects them. The page has a title bar, then the step list beside a stack with
 * one panel per step, then a message line and the navigation row shared by all steps. No signals
 * are connected and few texts are set here; captions come later, in the language in use. The build
 * has to run before a ServiceFlow is created on the form, because that constructor connects to
 * these widgets straight away.
 */
#include "service/serviceform.h"

#include "monitor/livechart.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vestrel;

namespace {

// The page's own look on the window's black: framed fields, readable tables, buttons
// that show where the keyboard is.
const char pageLook[] =
    "QLineEdit, QPlainTextEdit, QSpinBox, QComboBox { color: rgb(0, 255, 0); background-color: rgb(20, 20, 30);"
    " border: 1px solid rgb(80, 80, 110); border-radius: 3px; padding: 2px; }"
    "QLineEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QComboBox:focus { border: 1px solid rgb(255, 179, 0); }"
    "QListWidget, QTableWidget { color: rgba(173, 173, 239, 255); background-color: rgb(12, 12, 20);"
    " gridline-color: rgb(50, 50, 70); border: 1px solid rgb(60, 60, 90); }"
    "QListWidget::item:selected, QTableWidget::item:selected { background-color: rgb(60, 60, 110);"
    " color: rgb(255, 179, 0); }"
    "QHeaderView::section { background-color: rgb(30, 30, 45); color: rgba(173, 173, 239, 255); border: none;"
    " padding: 3px; }"
    "QPushButton { color: rgba(220, 220, 255, 255); background-color: rgb(35, 35, 60);"
    " border: 1px solid rgb(90, 90, 130); border-radius: 4px; padding: 5px 12px; }"
    "QPushButton:focus { border: 2px solid rgb(255, 179, 0); }"
    "QPushButton:disabled { color: rgb(100, 100, 120); border-color: rgb(50, 50, 70); }";

// The defaults for the page's tables: cells cannot be edited, a click selects the whole row, and
// the last column fills the remaining width. Callers that want other column widths must undo the
// stretching of the last column themselves.
QTableWidget* table(QWidget* parent, const char* name, int columns)
{
    auto* t = named<QTableWidget>(parent, name);
    t->setColumnCount(columns);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->setWordWrap(true);
    return t;
}

QPushButton* button(QWidget* parent, const char* name)
{
    auto* b = named<QPushButton>(parent, name);
    b->setAutoDefault(true); // Enter presses the button with the focus
    return b;
}

// Adds an empty panel at the end of the stack and hands its new layout back through the reference.
// The order of the calls sets the panels' indexes, and ServiceFlow selects a panel by the number
// of its step, so the panels must be created in the order of the Step values.
QWidget* panel(QStackedWidget* stack, const char* name, QVBoxLayout*& layout)
{
    auto* w = named<QWidget>(stack, name);
    layout = new QVBoxLayout(w);
    layout->setContentsMargins(4, 4, 4, 4);
    stack->addWidget(w);
    return w;
}

} // namespace

void ServiceForm::build(QWidget* p)
{
    page = p;
    // Set on the page, the style sheet reaches all widgets inside it, including those created
    // later. A label with a sheet of its own, such as the title, adds to this look.
    page->setStyleSheet(QString::fromLatin1(pageLook));
    auto* outer = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    titleLabel = named<QLabel>(page, "serviceTitleLabel");
    titleLabel->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    top->addWidget(titleLabel, 1);
    homeBService = toolButton(page, "homeBService", "esc.png", barIconSize);
    top->addWidget(homeBService);
    outer->addLayout(top);

    auto* body = new QHBoxLayout;
    stepList = named<QListWidget>(page, "stepList");
    // With the minimum below, the list stays between 200 and 260 pixels wide, and the stack, the
    // only one with a stretch factor, takes the rest of the window.
    stepList->setMaximumWidth(260);
    stepList->setMinimumWidth(200);
    body->addWidget(stepList);
    stepStack = named<QStackedWidget>(page, "stepStack");
    body->addWidget(stepStack, 1);
    outer->addLayout(body, 1);

    // One variable serves all panels: each call of panel() points it at the new panel's layout, so
    // whatever is added to it afterwards lands in the panel created last. Moving a block above its
    // panel() call would put its widgets on the previous step.
    QVBoxLayout* l = nullptr;
    // Visit details.
    panel(stepStack, "detailsPanel", l);
    auto* details = new QGridLayout;
    // The label and edit pointers are taken by reference, so one call creates both widgets, stores
    // them in the form's members and places them in the given row. The buddy link lets a mnemonic
    // in the label's text move the focus to its field.
    auto field = [&](int row, const char* labelName, QLabel*& label, const char* editName, QLineEdit*& edit) {
        label = named<QLabel>(stepStack, labelName);
        edit = named<QLineEdit>(stepStack, editName);
        label->setBuddy(edit);
        details->addWidget(label, row, 0);
        details->addWidget(edit, row, 1);
    };
    field(0, "customerLabel", customerLabel, "customerEdit", customerEdit);
    field(1, "serialLabel", serialLabel, "serialEdit", serialEdit);
    field(2, "technicianLabel", technicianLabel, "technicianEdit", technicianEdit);
    field(3, "reasonLabel", reasonLabel, "reasonEdit", reasonEdit);
    l->addLayout(details);
    stoveHistoryLabel = named<QLabel>(stepStack, "stoveHistoryLabel");
    stoveHistoryLabel->setWordWrap(true);
    // Hidden at first, so the line takes no space in the layout until there is something to show.
    stoveHistoryLabel->hide();
    l->addWidget(stoveHistoryLabel);
    l->addStretch(1);

    // Board.
    panel(stepStack, "boardPanel", l);
    identifyButton = button(stepStack, "identifyButton");
    l->addWidget(identifyButton, 0, Qt::AlignLeft);
    boardTable = table(stepStack, "boardTable", 2);
    // Both header rows are off for this table, so its rows have to explain themselves; the other
    // two-column tables get header texts from applyTexts.
    boardTable->horizontalHeader()->hide();
    l->addWidget(boardTable, 1);

    // Status snapshot.
    panel(stepStack, "statusPanel", l);
    readStatusButton = button(stepStack, "readStatusButton");
    l->addWidget(readStatusButton, 0, Qt::AlignLeft);
    auto* tables = new QHBoxLayout;
    statusTable = table(stepStack, "statusTable", 2);
    statusInputTable = table(stepStack, "statusInputTable", 2);
    // The factors 3 and 2 share the width: of 1000 free pixels, about 600 go to the status values
    // and 400 to the inputs, minimum sizes permitting.
    tables->addWidget(statusTable, 3);
    tables->addWidget(statusInputTable, 2);
    l->addLayout(tables, 1);

    // Hardware check.
    panel(stepStack, "hardwarePanel", l);
    automaticButton = button(stepStack, "serviceAutomaticButton");
    l->addWidget(automaticButton, 0, Qt::AlignLeft);
    testModeLabel = named<QLabel>(stepStack, "testModeLabel");
    testModeLabel->setStyleSheet(QStringLiteral("color: rgb(255, 179, 0);"));
    testModeLabel->setWordWrap(true);
    l->addWidget(testModeLabel);
    auto* hw = new QHBoxLayout;
    outputBox = named<QWidget>(stepStack, "outputBox");
    // The grid stays empty here and is filled outside this function. Aligned to the top, the box
    // keeps its natural height instead of spreading its rows over the whole panel.
    outputGrid = new QGridLayout(outputBox);
    hw->addWidget(outputBox, 3, Qt::AlignTop);
    hardwareInputTable = table(stepStack, "hardwareInputTable", 2);
    hw->addWidget(hardwareInputTable, 2);
    l->addLayout(hw, 1);

    // Parameters.
    panel(stepStack, "parametersPanel", l);
    auto* parButtons = new QHBoxLayout;
    compareButton = button(stepStack, "serviceCompareButton");
    parametersPageButton = button(stepStack, "parametersPageButton");
    parButtons->addWidget(compareButton);
    parButtons->addWidget(parametersPageButton);
    parButtons->addStretch(1);
    l->addLayout(parButtons);
    keySheetLabel = named<QLabel>(stepStack, "keySheetLabel");
    l->addWidget(keySheetLabel);
    keySheetTable = table(stepStack, "keySheetTable", 4);
    // Undoes the default from table(), which would otherwise stretch the last column as well as
    // column 1.
    keySheetTable->horizontalHeader()->setStretchLastSection(false);
    // The call without an index sets every column, so it has to come before the one for column 1;
    // the other way round it would overwrite the stretch. Columns 0, 2 and 3 then fit their
    // contents and column 1 takes what is left.
    keySheetTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    keySheetTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    l->addWidget(keySheetTable, 1);
    writesLabel = named<QLabel>(stepStack, "writesLabel");
    l->addWidget(writesLabel);
    writesTable = table(stepStack, "writesTable", 6);
    // Every column as wide as what it holds, the result whole at any window width; the
    // name takes the room left.
    writesTable->horizontalHeader()->setStretchLastSection(false);
    writesTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    writesTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    l->addWidget(writesTable, 1);

    // Run check.
    panel(stepStack, "runPanel", l);
    auto* run = new QHBoxLayout;
    runLengthLabel = named<QLabel>(stepStack, "runLengthLabel");
    runMinutesSpin = named<QSpinBox>(stepStack, "runMinutesSpin");
    // The range comes before the value because a spin box clamps what it is given, and its default
    // range ends at 99. Values from a visit are clamped too: 300 minutes would show as 240.
    runMinutesSpin->setRange(1, 240);
    runMinutesSpin->setValue(10);
    runLengthLabel->setBuddy(runMinutesSpin);
    runStartButton = button(stepStack, "runStartButton");
    runStopButton = button(stepStack, "runStopButton");
    // No run check is under way when the page is built, so there is nothing to stop yet.
    runStopButton->setEnabled(false);
    // The casts give the list a single element type; with label, spin box and button pointers
    // mixed, the loop's list type could not be deduced.
    for (QWidget* w : {static_cast<QWidget*>(runLengthLabel), static_cast<QWidget*>(runMinutesSpin),
             static_cast<QWidget*>(runStartButton), static_cast<QWidget*>(runStopButton)})
        run->addWidget(w);
    run->addStretch(1);
    l->addLayout(run);
    runProgressLabel = named<QLabel>(stepStack, "runProgressLabel");
    l->addWidget(runProgressLabel);
    // The chart is created directly instead of through named(), so its object name is set by hand
    // on the next line. The minimum height keeps the curve readable when the window is low.
    runChart = new LiveChart(stepStack);
    runChart->setObjectName(QStringLiteral("runChart"));
    runChart->setMinimumHeight(160);
    l->addWidget(runChart, 1);

    // Finish.
    panel(stepStack, "finishPanel", l);
    remarksLabel = named<QLabel>(stepStack, "remarksLabel");
    remarksEdit = named<QPlainTextEdit>(stepStack, "remarksEdit");
    remarksEdit->setTabChangesFocus(true); // the keyboard can leave the box
    remarksLabel->setBuddy(remarksEdit);
    l->addWidget(remarksLabel);
    l->addWidget(remarksEdit, 1);
    auto* finish = new QHBoxLayout;
    reportButton = button(stepStack, "reportButton");
    openReportButton = button(stepStack, "openReportButton");
    openFolderButton = button(stepStack, "openFolderButton");
    newVisitButton = button(stepStack, "newVisitButton");
    for (QPushButton* b : {reportButton, openReportButton, openFolderButton, newVisitButton})
        finish->addWidget(b);
    finish->addStretch(1);
    l->addLayout(finish);
    reportLabel = named<QLabel>(stepStack, "reportLabel");
    reportLabel->setWordWrap(true);
    // Lets the user select the text with the mouse and copy it, which a plain label does not
    // allow.
    reportLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(reportLabel);

    // Under the step: what it needs, the reason for leaving it out, and the way on.
    messageLabel = named<QLabel>(page, "serviceMessageLabel");
    // A long reason wraps onto more lines instead of forcing the window wider.
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet(QStringLiteral("color: rgb(255, 179, 0);"));
    outer->addWidget(messageLabel);
    auto* nav = new QHBoxLayout;
    // These belong to the page and not to the stack, so they stay in view whichever step is shown;
    // ServiceFlow enables or disables them to suit the step.
    backButton = button(page, "backButton");
    skipReasonEdit = named<QLineEdit>(page, "skipReasonEdit");
    skipButton = button(page, "skipButton");
    nextButton = button(page, "nextButton");
    nav->addWidget(backButton);
    // Keeps Back on the left, away from the others. The reason field has twice this stretch
    // factor: of 300 spare pixels, about 100 go to the gap and 200 to the field, which sits right
    // before the Skip button that uses it.
    nav->addStretch(1);
    nav->addWidget(skipReasonEdit, 2);
    nav->addWidget(skipButton);
    nav->addWidget(nextButton);
    outer->addLayout(nav);
}
