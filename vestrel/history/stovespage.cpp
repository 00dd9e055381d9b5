/*
 * Turns a search into a list of stoves, a chosen stove into a timeline, and the rows chosen there
 * into details, differences and enabled buttons. Control runs through signals: selecting a result
 * calls showStove(), which reloads the timeline model, and the model's reset or a new selection
 * ends in chosenChanged(). The store is opened on first need by store(), which may return null, so
 * the methods here that call it return early in that case. The timeline model also remembers what
 * is shown, and open() uses that to refresh it.
 */
#include "history/stovespage.h"

#include "base/settingskeys.h"
#include "base/texts.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "history/records.h"
#include "history/timelinemodel.h"
#include "parameters/parametertable.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace vestrel::history {

namespace {

// Serial numbers and customers can be very long: a label shows their start.
QString shortened(const QString& s, int most = 60)
{
    // A text of 60 characters stays whole; one of 61 becomes its first 60 and an ellipsis. Use
    // this for display only, never for looking a stove up.
    return s.size() > most ? s.left(most) + QChar(0x2026) : s;
}

} // namespace

// The order matters: build() creates the widgets everything else uses, and the model is set before
// columns are sized or its selection is connected. No store is opened here.
StovesPage::StovesPage(Shell& shell, QWidget* page, StovesHost host, std::function<Prompts*()> prompts,
    QObject* parent)
    : QObject(parent), shell_(shell), host_(std::move(host)), prompts_(std::move(prompts)),
      dialogs_(std::make_unique<DialogPrompts>()), timeline_(new TimelineModel(this))
{
    form_.build(page);
    // setModel() gives the view a new selection model, so the connection to selectionModel() below
    // has to come after it. The header also has no sections to resize before this.
    form_.timelineView->setModel(timeline_);
    QHeaderView* header = form_.timelineView->horizontalHeader();
    header->resizeSection(TimelineModel::When, 140);
    header->resizeSection(TimelineModel::What, 150);
    header->resizeSection(TimelineModel::Summary, 270);
    header->resizeSection(TimelineModel::Technician, 80);
    header->setStretchLastSection(true);
    form_.splitter->setSizes({470, 900});
    for (int m : {Solis, Unda, VentoDuct})
        form_.assignModelCombo->addItem(modelName(m), modelName(m));

    connect(form_.searchButton, &QPushButton::clicked, this, &StovesPage::searchTyped);
    connect(form_.searchEdit, &QLineEdit::returnPressed, this, &StovesPage::searchTyped);
    connect(form_.unassignedButton, &QPushButton::clicked, this, &StovesPage::showUnassigned);
    connect(form_.resultsTable, &QTableWidget::itemSelectionChanged, this, &StovesPage::chooseResult);
    connect(form_.timelineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &StovesPage::chosenChanged);
    // A reset clears the selection without emitting selectionChanged, so without this connection
    // the details and buttons would still describe a record that is gone.
    connect(timeline_, &QAbstractItemModel::modelReset, this, &StovesPage::chosenChanged);
    // Activating a row does not depend on the open button, so openChosen() is also reached for
    // rows whose kind leaves that button disabled.
    connect(form_.timelineView, &QTableView::activated, this, &StovesPage::openChosen);
    connect(form_.openButton, &QPushButton::clicked, this, &StovesPage::openChosen);
    connect(form_.saveButton, &QPushButton::clicked, this, &StovesPage::saveChosen);
    connect(form_.writeButton, &QPushButton::clicked, this, &StovesPage::writeChosen);
    connect(form_.assignButton, &QPushButton::clicked, this, &StovesPage::assignChosen);
    connect(form_.assignSerialEdit, &QLineEdit::returnPressed, this, &StovesPage::assignChosen);
    // Keyboard: Ctrl+F to the search, Alt+Down from the search to the stoves found.
    auto* find = new QShortcut(QKeySequence::Find, page);
    // The shortcut acts only while the focus is on this page or inside it, which leaves the same
    // keys free for other pages.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        form_.searchEdit->setFocus(Qt::ShortcutFocusReason);
        form_.searchEdit->selectAll();
    });
    // Escape goes home, as the page's home button does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, form_.homeBStoves, &QToolButton::click);
    applyTexts();
    chosenChanged();
}

StovesPage::~StovesPage() = default;

// Asks the supplied function on every call, so its answer may change over time. The page's own
// dialogs serve when there is no function or it returns null.
Prompts& StovesPage::prompts()
{
    Prompts* p = prompts_ ? prompts_() : nullptr;
    return p ? *p : *dialogs_;
}

// Can be called repeatedly: it only sets texts, then runs chosenChanged() so that the details are
// rebuilt with the current wording.
void StovesPage::applyTexts()
{
    form_.titleLabel->setText(text(900).toUpper());
    form_.searchEdit->setPlaceholderText(text(901));
    form_.searchEdit->setAccessibleName(text(901));
    form_.searchButton->setText(text(933));
    form_.homeBStoves->setAccessibleName(text(934));
    form_.homeBStoves->setToolTip(text(934));
    form_.resultsTable->setHorizontalHeaderLabels({text(620), text(96), text(619), text(902), text(903)});
    form_.resultsTable->setAccessibleName(text(900));
    form_.timelineView->setAccessibleName(text(935));
    form_.openButton->setText(text(909));
    form_.writeButton->setText(text(910));
    form_.saveButton->setText(text(911));
    form_.assignLabel->setText(text(908));
    form_.assignSerialEdit->setPlaceholderText(text(620));
    form_.assignSerialEdit->setAccessibleName(text(620));
    form_.assignModelCombo->setAccessibleName(text(96));
    form_.assignButton->setText(text(936));
    form_.differencesTable->setHorizontalHeaderLabels({text(436), text(418), text(419), text(915)});
    form_.differencesTable->setAccessibleName(text(937));
    form_.differencesLabel->setAccessibleName(text(937));
    for (QPushButton* b : {form_.searchButton, form_.unassignedButton, form_.openButton, form_.writeButton,
             form_.saveButton, form_.assignButton})
        b->setAccessibleName(b->text().remove(QLatin1Char('&')));
    // The store is not opened just for a count; the button shows 0 until something else opens it.
    if (store_)
        form_.unassignedButton->setText(text(907).arg(store_->unassigned().size()));
    else
        form_.unassignedButton->setText(text(907).arg(0));
    // Emitted on the model's behalf, so that the view asks for its header texts again.
    emit timeline_->headerDataChanged(Qt::Horizontal, 0, TimelineModel::ColumnCount - 1);
    chosenChanged();
}

// An empty text hides the line, so message(QString()) is the way to clear it.
void StovesPage::message(const QString& t)
{
    form_.messageLabel->setText(t);
    form_.messageLabel->setVisible(!t.isEmpty());
}

Store* StovesPage::store()
{
    // After a failed opening store_ stays null, so each later call tries again.
    if (!store_)
        openStore();
    return store_.get();
}

// Leaves store_ set, or null with the reason in storeProblem_ and on the message line. The
// technician is read from the settings here, once per opening.
void StovesPage::openStore()
{
    OpenResult opened;
    store_ = Store::open(storePath(),
        Author{settings::readText(settings::serviceTechnician, QString()), QString()}, &opened);
    if (!store_) {
        // Locked by another program for longer than the wait, or not readable: nothing
        // is changed; opening the page again tries again.
        storeProblem_ = opened.error;
        message(text(923).arg(opened.error));
        return;
    }
    storeProblem_.clear();
    QStringList notes;
    if (!opened.notice.isEmpty())
        notes << opened.notice;
    if (store_->readOnly())
        notes << text(924);
    // Shows both notes, one per line, if both apply. With neither, the text is empty and an
    // earlier failure message disappears.
    message(notes.join(QLatin1Char('\n')));
}

// Runs each time the page is entered. A list already on show is loaded again, which for a stove
// also moves the selection back to its first row. On the first visit the serial is empty and the
// timeline stays blank.
void StovesPage::open()
{
    if (!store_)
        openStore();
    if (store_) {
        // What was recorded since the page was last shown appears.
        form_.unassignedButton->setText(text(907).arg(store_->unassigned().size()));
        if (timeline_->unassignedShown())
            showUnassigned();
        else if (!timeline_->serial().isEmpty())
            showStove(timeline_->serial(), timeline_->model());
    }
    // The page is shown after this: the field takes the focus then.
    QTimer::singleShot(0, form_.searchEdit, [this] { form_.searchEdit->setFocus(Qt::OtherFocusReason); });
}

void StovesPage::searchTyped()
{
    Store* s = store();
    if (!s)
        return;
    const QString typed = form_.searchEdit->text().trimmed();
    if (typed.isEmpty())
        return;
    // A whole serial number opens its stove; one known with two models is asked for.
    const QStringList models = s->modelsOf(typed);
    if (!models.isEmpty()) {
        // The results are filled before any question is asked, so they are there even if the user
        // cancels the choice of model.
        search();
        int chosen = 0;
        if (models.size() > 1) {
            chosen = prompts().choose(shell_.mainWindow(), text(917).arg(shortened(typed)), models);
            // An index outside the list counts as no choice. With two models, 0 and 1 are accepted
            // while -1 or 2 ends here.
            if (chosen < 0 || chosen >= models.size())
                return;
        }
        showStove(typed, models[chosen]);
        return;
    }
    search();
}

// Lists at most 200 stoves. Unlike searchTyped(), it passes an empty field on to the store, and
// then gives no message when nothing is found.
void StovesPage::search()
{
    Store* s = store();
    if (!s)
        return;
    const QString typed = form_.searchEdit->text().trimmed();
    const QList<StoveSummary> found = s->search(typed, 200);
    showResults(found);
    if (found.isEmpty() && !typed.isEmpty())
        message(text(925).arg(shortened(typed)));
    else if (storeProblem_.isEmpty() && !s->readOnly())
        message(QString());
}

void StovesPage::showResults(const QList<StoveSummary>& stoves)
{
    QTableWidget* t = form_.resultsTable;
    // Removing rows can change the selection, and chooseResult() would then run while the table is
    // half rebuilt. Only this table's own signals are held back, until the method returns.
    const QSignalBlocker blocker(t);
    t->clearContents();
    t->setRowCount(int(stoves.size()));
    for (int row = 0; row < stoves.size(); ++row) {
        const StoveSummary& s = stoves[row];
        const QStringList cells{shortened(s.serial), s.model, shortened(s.customer),
            QString::number(s.records), shownTime(s.last)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 0) {
                // The cell shows a shortened serial, so the whole one is kept beside it for
                // chooseResult(). Two serials that share their first 60 characters look alike but
                // still open their own stoves.
                item->setData(Qt::UserRole, s.serial);
                item->setData(Qt::UserRole + 1, s.model);
                item->setToolTip(shortened(s.serial, 400));
            }
            t->setItem(row, c, item);
        }
    }
    t->resizeColumnsToContents();
    // A column that needs 300 pixels gets 220; one that needs 90 keeps 90.
    for (int c = 0; c < t->columnCount(); ++c)
        t->setColumnWidth(c, qMin(t->columnWidth(c), 220));
}

void StovesPage::chooseResult()
{
    const QList<QTableWidgetItem*> chosen = form_.resultsTable->selectedItems();
    if (chosen.isEmpty())
        return;
    // A selected row yields an item for each of its cells, but only column 0 carries the serial
    // and model.
    const QTableWidgetItem* first = form_.resultsTable->item(chosen.first()->row(), 0);
    showStove(first->data(Qt::UserRole).toString(), first->data(Qt::UserRole + 1).toString());
}

// Loads the model first, because the customer and the record count in the heading are read from
// it. Selecting the first row then fills the details through chosenChanged().
void StovesPage::showStove(const QString& serial, const QString& model)
{
    Store* s = store();
    if (!s)
        return;
    form_.assignBox->hide();
    timeline_->showStove(s, serial, model);
    QString customer;
    // Takes the first customer that is not empty, from the top of the timeline, since a record may
    // have none.
    for (int row = 0; row < timeline_->rowCount() && customer.isEmpty(); ++row)
        customer = timeline_->recordAt(row)->customer;
    // All four strings go into one arg() call: with chained calls, a %2 inside a serial number
    // would itself be replaced.
    form_.stoveLabel->setText(
        QStringLiteral("%1  %2%3  —  %4")
            .arg(shortened(serial), model,
                customer.isEmpty() ? QString() : QStringLiteral("  ") + shortened(customer),
                text(906).arg(timeline_->total())));
    form_.stoveLabel->setToolTip(shortened(serial, 400));
    if (timeline_->rowCount() > 0)
        form_.timelineView->selectRow(0);
}

void StovesPage::showUnassigned()
{
    Store* s = store();
    if (!s)
        return;
    timeline_->showUnassigned(s);
    form_.unassignedButton->setText(text(907).arg(timeline_->total()));
    form_.stoveLabel->setText(text(907).arg(timeline_->total()));
    form_.assignBox->setVisible(true);
    form_.assignButton->setEnabled(!s->readOnly());
    // Clicking a stove that is still selected would emit no change and so not bring it back. The
    // signal this sends reaches chooseResult(), which ignores an empty selection.
    form_.resultsTable->clearSelection();
}

QList<int> StovesPage::chosenRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : form_.timelineView->selectionModel()->selectedRows())
        rows << i.row();
    // The selection model does not promise the rows in view order; sorting puts them in the
    // timeline's order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The one place that derives the buttons and details from the selection. With no row or several,
// `one` is null, which disables open, write and save and clears the details.
void StovesPage::chosenChanged()
{
    const QList<int> rows = chosenRows();
    const Record* one = rows.size() == 1 ? timeline_->recordAt(rows.first()) : nullptr;
    const bool backup = one && one->kind == QLatin1String(kind::backup);
    // Opening depends on the kind alone, while saving and writing also need a file. A visit with
    // fileBytes 0 can be opened but not saved.
    form_.openButton->setEnabled(one
                                 && (one->kind == QLatin1String(kind::visit) || backup
                                     || one->kind == QLatin1String(kind::recording)));
    form_.writeButton->setEnabled(backup && one->fileBytes > 0 && !timeline_->unassignedShown());
    form_.saveButton->setEnabled(one && one->fileBytes > 0);
    if (one) {
        QStringList lines{QStringLiteral("%1 — %2").arg(kindText(*one), one->summary),
            text(938).arg(shownTime(one->happened), one->laptop, shownTime(one->recorded), one->technician)};
        if (!one->fileName.isEmpty())
            lines << one->fileName;
        form_.detailsLabel->setText(lines.join(QLatin1Char('\n')));
    } else {
        form_.detailsLabel->clear();
    }
    // Runs for every selection, including none, so that the differences follow what is chosen.
    showDifferences();
}

} // namespace vestrel::history
