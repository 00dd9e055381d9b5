/*
 * Shows a change journal in a table and hands sets of its entries to whoever can revert them. The
 * constructor reads the journal's tail once, so lines written while the dialog is open do not
 * appear. Typing in either filter field resets the model, which drops the selection, then renews
 * the note and the buttons. The selection feeds one revert button and the current line the two
 * others; their entries leave through one request step that stops empty sets.
 */
#include "parameters/historydialog.h"

#include "base/texts.h"
#include "parameters/changereason.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace vestrel {

// The listing as a table: a row's fields are taken apart when the view shows it, and the
// row last asked for is kept, since the view asks for its cells one by one.
class HistoryModel : public QAbstractTableModel {
public:
    HistoryModel(JournalListing listing, QObject* parent)
        : QAbstractTableModel(parent), listing_(std::move(listing))
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A table has no child rows, so a valid parent gets none; the column count follows the
        // same rule.
        return parent.isValid() ? 0 : listing_.count();
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // In the order of the cases in data(); a new column needs a title here, a case there and a
        // higher column count.
        static const int titles[columns] = {415, 416, 436, 418, 419, 420, 421, 97, 98, 980};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns)
            return QAbstractTableModel::headerData(section, orientation, role);
        return text(titles[section]);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()
            || (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole))
            return {};
        const JournalEntry& e = entryAt(index.row());
        if (role == Qt::ToolTipRole) // a long reason, whole
            return index.column() == 9 && !e.reason.isEmpty() ? QVariant(e.reason) : QVariant();
        // Compares the stored result, not its translated text, so the colour does not depend on
        // the language in use.
        if (role == Qt::ForegroundRole)
            return index.column() == 6 && e.result != QLatin1String(journal::written)
                       ? QVariant(QColor(255, 120, 60))
                       : QVariant();
        switch (index.column()) {
        case 0: return e.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        case 1: return HistoryDialog::actionText(e.action);
        case 2: return e.key;
        case 3: return e.name;
        case 4: return e.before;
        case 5: return e.written;
        case 6: return HistoryDialog::resultText(e.result);
        case 7: return e.firmware;
        case 8: return e.revision;
        case 9: return e.reason;
        default: return {};
        }
    }

    void setFilter(const QString& filter, const QString& reason)
    {
        // The reset has to enclose the change of filter: row numbers mean other entries
        // afterwards, and the view must drop the indexes it holds.
        beginResetModel();
        listing_.setFilter(filter, reason);
        // The same row number may now stand for another entry, so the kept one can't be used even
        // if the row asked for is unchanged.
        cachedRow_ = -1;
        endResetModel();
    }

    int total() const { return listing_.total(); }
    const JournalListing& listing() const { return listing_; }
    // Returns a copy, unlike entryAt(), so a caller can collect several entries without one
    // overwriting another.
    JournalEntry entry(int row) const { return entryAt(row); }

private:
    static constexpr int columns = 10;

    // The reference points at the single kept entry and changes as soon as another row is asked
    // for. Painting the ten cells of a row thus parses its line once.
    const JournalEntry& entryAt(int row) const
    {
        if (row != cachedRow_) {
            cached_ = listing_.entry(row);
            cachedRow_ = row;
        }
        return cached_;
    }

    JournalListing listing_;
    // Mutable because data() is const and still has to refill the kept entry; -1 stands for
    // nothing kept.
    mutable int cachedRow_ = -1;
    mutable JournalEntry cached_;
};

HistoryDialog::HistoryDialog(const QString& journalFile, const QString& model, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("historyDialog"));
    setWindowTitle(model.isEmpty() ? text(413) : QStringLiteral("%1 - %2").arg(text(413), model));
    resize(1000, 480);

    // Whether older lines were left out is remembered for the dialog's life, as applyFilter()
    // rewrites the note each time.
    JournalText journal = readJournalTail(journalFile);
    truncated_ = journal.truncated;
    rows_ = new HistoryModel(JournalListing(std::move(journal.content), model), this);

    auto* v = new QVBoxLayout(this);
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("historyFilter"));
    filter_->setPlaceholderText(text(414));
    filter_->setClearButtonEnabled(true);
    reasonFilter_ = new QLineEdit(this);
    reasonFilter_->setObjectName(QStringLiteral("historyReasonFilter"));
    reasonFilter_->setPlaceholderText(text(984));
    reasonFilter_->setClearButtonEnabled(true);
    auto* filters = new QHBoxLayout;
    filters->addWidget(filter_, 1);
    filters->addWidget(reasonFilter_, 1);
    v->addLayout(filters);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("historyTable"));
    table_->setModel(rows_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // Columns sized once, to the newest hundred rows rather than to the whole journal;
    // see below for the name and the reason.
    table_->horizontalHeader()->setResizeContentsPrecision(100);
    table_->resizeColumnsToContents();
    // The name and the reason share the room left: the name no wider than a long
    // name, the reason (the last column) taking the rest.
    table_->setColumnWidth(3, qMin(table_->columnWidth(3), 240));
    table_->setColumnWidth(9, qMin(table_->columnWidth(9), 200));
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setStyleSheet(
        QStringLiteral("QTableView { background-color: rgb(10, 10, 16); color: rgba(173, 173, 239, 255);"
                       " gridline-color: rgb(50, 50, 80); }"));
    v->addWidget(table_, 1);
    // Connected after setModel(), which gives the view a new selection model. Both signals are
    // needed: the current line can move without the selection changing, and a line can be
    // deselected yet stay current.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &HistoryDialog::refreshButtons);
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
        &HistoryDialog::refreshButtons);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("historyNote"));
    v->addWidget(note_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(text(442));
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    revertChosen_ = buttons->addButton(text(985), QDialogButtonBox::ActionRole);
    revertChosen_->setObjectName(QStringLiteral("revertChosenButton"));
    revertDay_ = buttons->addButton(text(986), QDialogButtonBox::ActionRole);
    revertDay_->setObjectName(QStringLiteral("revertDayButton"));
    revertVisit_ = buttons->addButton(text(987), QDialogButtonBox::ActionRole);
    revertVisit_->setObjectName(QStringLiteral("revertVisitButton"));
    // Otherwise Enter in a filter field could press one of the revert buttons.
    for (QPushButton* b : {revertChosen_, revertDay_, revertVisit_})
        b->setAutoDefault(false);
    // Close has the reject role, so a click on it arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(revertChosen_, &QPushButton::clicked, this, [this] { request(chosenChanges()); });
    connect(revertDay_, &QPushButton::clicked, this, [this] { request(dayChanges()); });
    connect(revertVisit_, &QPushButton::clicked, this, [this] { request(visitChanges()); });
    v->addWidget(buttons);

    connect(filter_, &QLineEdit::textChanged, this, &HistoryDialog::applyFilter);
    connect(reasonFilter_, &QLineEdit::textChanged, this, &HistoryDialog::applyFilter);
    // Run once by hand to set the first note and button states, since the empty fields have sent
    // no signal yet.
    applyFilter();
}

QList<JournalEntry> HistoryDialog::chosenChanges() const
{
    QList<int> rows;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows())
        rows << i.row();
    // Selected rows come in no promised order; ascending row numbers are newest first. Lines
    // picked as 7, 2, 5 go out as 2, 5, 7.
    std::sort(rows.begin(), rows.end());
    QList<JournalEntry> out;
    for (int r : rows)
        out << rows_->entry(r);
    return out;
}

QList<JournalEntry> HistoryDialog::dayChanges() const
{
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid())
        return {};
    // Searches the whole listing of the model, not just the filtered rows, so changes of that day
    // hidden by a filter are included.
    return rows_->listing().entriesOfDay(rows_->entry(current.row()).time.date());
}

QList<JournalEntry> HistoryDialog::visitChanges() const
{
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid())
        return {};
    // Also ignores the filter. A reason that names no visit gives an empty name, for which the
    // listing returns nothing.
    return rows_->listing().entriesOfVisit(visitOfReason(rows_->entry(current.row()).reason));
}

void HistoryDialog::refreshButtons()
{
    const QModelIndex current = table_->currentIndex();
    const bool any = current.isValid();
    revertChosen_->setEnabled(table_->selectionModel()->hasSelection());
    revertDay_->setEnabled(any);
    // The validity test comes first because without a current line there is no row to read a
    // reason from.
    revertVisit_->setEnabled(any && !visitOfReason(rows_->entry(current.row()).reason).isEmpty());
}

void HistoryDialog::request(const QList<JournalEntry>& changes)
{
    // An empty set is answered in the note, which keeps this text until a filter changes; no
    // signal goes out.
    if (changes.isEmpty()) {
        note_->setText(text(1007));
        return;
    }
    emit revertRequested(changes);
}

// Looks the text up at each call, so it follows the language in use. An action not in the table is
// shown as stored, which keeps such journal lines readable.
QString HistoryDialog::actionText(const QString& stored)
{
    const struct {
        const char* stored;
        int text;
    } actions[] = {{journal::set, 46}, {journal::setAll, 77}, {journal::bit, 448}, {journal::bank, 227},
        {journal::reset, 30}, {journal::firmware, 31}, {journal::compare, 411}, {journal::rowFactory, 870},
        {journal::bitFactory, 871}, {journal::revert, 1008}};
    for (const auto& a : actions)
        if (stored == QLatin1String(a.stored))
            return text(a.text);
    return stored;
}

QString HistoryDialog::resultText(const QString& stored) { return journalResultText(stored); }

void HistoryDialog::applyFilter()
{
    rows_->setFilter(filter_->text(), reasonFilter_->text());
    QStringList notes;
    if (rows_->rowCount() == 0)
        notes << text(449);
    // Said even when rows are found, since older matches may lie in the part not read. The limit
    // is shown in whole mebibytes.
    if (truncated_)
        notes << text(522).arg(journalReadLimit / (1024 * 1024));
    note_->setText(notes.join(QStringLiteral("    ")));
    // Needed here because a model reset clears the selection and the current line without the
    // signals that otherwise refresh the buttons.
    refreshButtons();
}

} // namespace vestrel
