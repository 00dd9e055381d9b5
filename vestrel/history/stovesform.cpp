/*
 * Creates the page's widgets, nests their layouts and splitters, and hands the pointers back in
 * the struct. It connects no signal and sets no wording: StovesPage does both after build() has
 * run, and the pointers are null until then. The helpers above build() give the three tables one
 * look and the push buttons one behaviour.
 */
#include "history/stovesform.h"

#include "common/formwidgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vestrel;

namespace {

// The header sections have a rule of their own because QHeaderView is a separate child widget,
// which the table rule does not match.
const char tableStyle[] =
    "QTableView, QTableWidget { background-color: rgb(12, 12, 20); alternate-background-color: rgb(22, 22, 34);"
    " color: rgba(173, 173, 239, 255); gridline-color: rgb(40, 40, 60);"
    " selection-background-color: rgb(60, 60, 110); selection-color: rgb(255, 179, 0); }"
    "QHeaderView::section { background-color: rgb(30, 30, 48); color: rgba(173, 173, 239, 255);"
    " border: 0px; padding: 3px; }";

// Takes the base class so that QTableWidget passes through it too. The selection mode is left to
// the caller, since the tables differ in it.
void styleTable(QTableView* t)
{
    t->setStyleSheet(QString::fromLatin1(tableStyle));
    t->setAlternatingRowColors(true);
    // StovesPage::chosenRows() depends on this: selectedRows() returns only rows selected in their
    // whole width.
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    // The vertical header sets the row height even while hidden.
    t->verticalHeader()->setDefaultSectionSize(22);
    t->horizontalHeader()->setHighlightSections(false);
    t->setWordWrap(false);
    t->setTabKeyNavigation(false); // Tab leaves the table for the next control
}

QPushButton* button(QWidget* parent, const char* name)
{
    auto* b = named<QPushButton>(parent, name);
    // In a dialog an auto-default button would be pressed by Enter; the line edits handle Enter
    // themselves through returnPressed.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Call it once per page, before any other use of the form. The widgets end up owned by the page
// through Qt's parent chain, so the struct deletes nothing and its pointers last as long as the
// page.
void StovesForm::build(QWidget* p)
{
    page = p;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(4, 4, 4, 4);

    auto* bar = new QHBoxLayout;
    titleLabel = named<QLabel>(page, "stovesTitleLabel");
    titleLabel->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));
    bar->addWidget(titleLabel);
    bar->addSpacing(16);
    searchEdit = named<QLineEdit>(page, "stoveSearchEdit");
    searchEdit->setClearButtonEnabled(true);
    searchEdit->setMinimumWidth(320);
    searchEdit->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0);"));
    bar->addWidget(searchEdit, 1);
    searchButton = button(page, "stoveSearchButton");
    bar->addWidget(searchButton);
    unassignedButton = button(page, "unassignedButton");
    bar->addWidget(unassignedButton);
    // Shares the spare width with the search field, both having stretch 1, and pushes the home
    // button to the right edge.
    bar->addStretch(1);
    homeBStoves = toolButton(page, "homeBStoves", "esc.png", barIconSize);
    bar->addWidget(homeBStoves);
    column->addLayout(bar);

    messageLabel = named<QLabel>(page, "stovesMessageLabel");
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet(QStringLiteral("color: rgb(255, 179, 0);"));
    // Messages can contain typed text and database errors, so anything like markup in them has to
    // appear literally.
    messageLabel->setTextFormat(Qt::PlainText);
    // Takes no room in the layout until StovesPage::message() has something to show.
    messageLabel->hide();
    column->addWidget(messageLabel);

    splitter = named<QSplitter>(page, "stovesSplitter");
    splitter->setChildrenCollapsible(false);
    resultsTable = named<QTableWidget>(splitter, "stoveResultsTable");
    styleTable(resultsTable);
    // StovesPage::chooseResult() opens one stove, so only one row may be chosen.
    resultsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Must match the header labels in applyTexts() and the cells built in showResults().
    resultsTable->setColumnCount(5);
    resultsTable->horizontalHeader()->setStretchLastSection(true);
    resultsTable->setMinimumWidth(260);
    splitter->addWidget(resultsTable);

    auto* right = named<QSplitter>(splitter, "stoveRightSplitter");
    right->setOrientation(Qt::Vertical);
    right->setChildrenCollapsible(false);
    auto* timelineBox = new QWidget(right);
    auto* t = new QVBoxLayout(timelineBox);
    t->setContentsMargins(0, 0, 0, 0);
    stoveLabel = named<QLabel>(timelineBox, "stoveLabel");
    stoveLabel->setTextFormat(Qt::PlainText);
    stoveLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // An explicit minimum replaces the one derived from the text; otherwise a long serial number
    // would stop the splitter from being narrowed.
    stoveLabel->setMinimumWidth(100);
    t->addWidget(stoveLabel);
    timelineView = named<QTableView>(timelineBox, "timelineView");
    styleTable(timelineView);
    timelineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The StovesPage constructor turns this on once it has set the column widths.
    timelineView->horizontalHeader()->setStretchLastSection(false);
    t->addWidget(timelineView, 1);
    detailsLabel = named<QLabel>(timelineBox, "recordDetailsLabel");
    detailsLabel->setTextFormat(Qt::PlainText);
    detailsLabel->setWordWrap(true);
    detailsLabel->setMinimumWidth(100);
    detailsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    t->addWidget(detailsLabel);
    auto* actions = new QHBoxLayout;
    openButton = button(timelineBox, "openRecordButton");
    writeButton = button(timelineBox, "writeBackupButton");
    saveButton = button(timelineBox, "saveRecordFileButton");
    for (QPushButton* b : {openButton, writeButton, saveButton})
        actions->addWidget(b);
    actions->addStretch(1);
    t->addLayout(actions);

    assignBox = named<QWidget>(timelineBox, "assignBox");
    auto* a = new QHBoxLayout(assignBox);
    a->setContentsMargins(0, 0, 0, 0);
    assignLabel = named<QLabel>(assignBox, "assignLabel");
    a->addWidget(assignLabel);
    assignSerialEdit = named<QLineEdit>(assignBox, "assignSerialEdit");
    assignSerialEdit->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0);"));
    a->addWidget(assignSerialEdit, 1);
    assignModelCombo = named<QComboBox>(assignBox, "assignModelCombo");
    assignModelCombo->setStyleSheet(comboStyle());
    a->addWidget(assignModelCombo);
    assignButton = button(assignBox, "assignButton");
    a->addWidget(assignButton);
    assignLabel->setBuddy(assignSerialEdit);
    // showUnassigned() shows it and showStove() hides it again.
    assignBox->hide();
    t->addWidget(assignBox);
    right->addWidget(timelineBox);

    auto* differencesBox = new QWidget(right);
    auto* d = new QVBoxLayout(differencesBox);
    d->setContentsMargins(0, 0, 0, 0);
    differencesLabel = named<QLabel>(differencesBox, "differencesLabel");
    differencesLabel->setWordWrap(true);
    differencesLabel->setTextFormat(Qt::PlainText);
    differencesLabel->setMinimumWidth(100);
    d->addWidget(differencesLabel);
    differencesTable = named<QTableWidget>(differencesBox, "differencesTable");
    styleTable(differencesTable);
    differencesTable->setColumnCount(4);
    differencesTable->horizontalHeader()->setStretchLastSection(true);
    d->addWidget(differencesTable, 1);
    right->addWidget(differencesBox);
    // The timeline is favoured when height is shared out. QSplitter weighs these factors by the
    // initial sizes, so 3 and 2 are not a strict ratio.
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 2);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    column->addWidget(splitter, 1);
}
