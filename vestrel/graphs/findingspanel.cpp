/*
 * Shows a recording's findings as a summary text and an events table, and turns clicks into
 * signals without acting on them itself. showFindings() feeds both views. The table model keeps
 * its own copies of the findings, names and limits, because a row is worded only when the view
 * asks for it. The constructor builds the widgets without words and ends with retranslate(), which
 * needs them all to exist and can be run again when the language changes. The limit buttons find
 * their column through limitColumns_, which setLimitSeries() keeps in step with the combo box
 * rows.
 */
#include "graphs/findingspanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "base/texts.h"
#include "graphs/stateband.h"
#include "graphs/stovestates.h"

using namespace vestrel::graphs;
using vestrel::text;

namespace {

bool sameEvent(const Event& a, const Event& b)
{
    return a.line == b.line && a.kind == b.kind && a.seconds == b.seconds && a.state == b.state
           && a.text == b.text && a.index == b.index;
}

} // namespace

void EventsModel::setFindings(const Findings& findings, const FindingsNames& names,
    const QList<Limit>& limits)
{
    // Row texts are built from the column names as well as the events. When the names or the
    // number of limits differ, the count of unchanged rows stays 0, so the rows kept from before
    // are all announced as changed.
    const bool sameWords = names.columns == names_.columns && limits.size() == limits_.size();
    // The difference in size is always taken at the end of the list. With 5 events before, 7 now
    // and the first 4 equal, rows 5 and 6 are inserted and row 4 is announced as changed, so the
    // view keeps its selection and scroll position, which a model reset would lose.
    const int before = int(findings_.events.size()), after = int(findings.events.size());
    int same = 0;
    if (sameWords)
        while (same < before && same < after
               && sameEvent(findings_.events[size_t(same)], findings.events[size_t(same)]))
            ++same;
    names_ = names;
    limits_ = limits;
    if (after > before) {
        // The stored findings must change between the begin and end calls: the view may ask for
        // rows on either side of them, and rowCount() reads the stored list.
        beginInsertRows(QModelIndex(), before, after - 1);
        findings_ = findings;
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        findings_ = findings;
        endRemoveRows();
    } else {
        findings_ = findings;
    }
    // Rows whose words may have changed (an ignition's outcome, how long it lasted).
    if (same < qMin(before, after))
        emit dataChanged(index(same, 0), index(qMin(before, after) - 1, 2));
}

// Gives null for a row outside the list, which includes the -1 of an invalid index. The pointer
// leads into the model's own copy and holds only until the next setFindings().
const Event* EventsModel::event(int row) const
{
    return row >= 0 && row < int(findings_.events.size()) ? &findings_.events[size_t(row)] : nullptr;
}

// Rows exist only under the invalid root index. Without the check a tree view would find the whole
// list again beneath each event.
int EventsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(findings_.events.size());
}

int EventsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant EventsModel::data(const QModelIndex& index, int role) const
{
    const Event* e = event(index.row());
    if (!e)
        return QVariant();
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return momentText(e->time);
        case 1: return eventText(*e, findings_, names_, limits_);
        default: return e->seconds >= 0 ? durationText(e->seconds) : QString();
        }
    }
    // Only state changes carry a colour, shown beside the text in the middle column; the other
    // kinds of event get no decoration.
    if (role == Qt::DecorationRole && index.column() == 1 && e->kind == EventKind::StateChange)
        return stateColour(e->state);
    if (role == Qt::ToolTipRole && index.column() == 1) // the whole text where the column cuts it
        return eventText(*e, findings_, names_, limits_);
    return QVariant();
}

QVariant EventsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return text(361);
    case 1: return text(727);
    default: return text(728);
    }
}

FindingsPanel::FindingsPanel(QWidget* parent) : QWidget(parent), events_(new EventsModel(this))
{
    setObjectName(QStringLiteral("findingsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    // Borders and a visible check box on the window's black.
    setStyleSheet(QStringLiteral(
        "QLineEdit, QPlainTextEdit, QTreeView, QComboBox { border: 1px solid rgb(110, 110, 110); }"
        "QCheckBox::indicator { border: 1px solid rgb(160, 160, 160); width: 11px; height: 11px; }"
        "QCheckBox::indicator:checked { background-color: rgb(255, 230, 0); }"));

    form_.legend = new StateLegend;
    form_.legend->hide();
    layout->addWidget(form_.legend);

    form_.note = new QLabel;
    form_.note->setObjectName(QStringLiteral("findingsNote"));
    form_.note->setWordWrap(true);
    form_.note->setStyleSheet(QStringLiteral("color: rgb(255, 200, 0);"));
    form_.note->hide();
    layout->addWidget(form_.note);

    form_.tabs = new QTabWidget;
    form_.tabs->setObjectName(QStringLiteral("findingsTabs"));
    form_.summary = new QPlainTextEdit;
    form_.summary->setObjectName(QStringLiteral("summaryView"));
    form_.summary->setReadOnly(true);
    form_.summary->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    form_.events = new QTreeView;
    form_.events->setObjectName(QStringLiteral("eventsView"));
    form_.events->setRootIsDecorated(false);
    form_.events->setUniformRowHeights(true);
    form_.events->setSelectionMode(QAbstractItemView::SingleSelection);
    // The model has to be set before the lines that follow: the header has no sections to
    // configure until it knows the columns, and the selection model connected further down is the
    // one made here. Setting another model later would replace it and leave that connection
    // behind.
    form_.events->setModel(events_);
    form_.events->header()->setStretchLastSection(false);
    form_.events->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    form_.events->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    form_.events->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    form_.tabs->addTab(form_.summary, QString());
    form_.tabs->addTab(form_.events, QString());
    layout->addWidget(form_.tabs, 1);

    // This grid has no parent yet, so neither have the widgets put into it. They become children
    // of the panel when the grid is added to the main layout at the end.
    auto* buttons = new QGridLayout;
    form_.copy = new QPushButton;
    form_.copy->setObjectName(QStringLiteral("copySummaryButton"));
    form_.save = new QToolButton;
    form_.save->setObjectName(QStringLiteral("saveFindingsButton"));
    form_.save->setPopupMode(QToolButton::InstantPopup);
    form_.save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button does not take ownership of its menu, hence the parent given here. The order of
    // the two actions matters, as retranslate() names them by position.
    auto* saveMenu = new QMenu(form_.save);
    saveMenu->addAction(QString(), this, &FindingsPanel::saveSummaryRequested);
    saveMenu->addAction(QString(), this, &FindingsPanel::saveEventsRequested);
    form_.save->setMenu(saveMenu);
    buttons->addWidget(form_.copy, 0, 0, 1, 2);
    buttons->addWidget(form_.save, 0, 2, 1, 2);

    form_.limitSeries = new QComboBox;
    form_.limitSeries->setObjectName(QStringLiteral("limitSeries"));
    form_.limitValue = new QLineEdit;
    form_.limitValue->setObjectName(QStringLiteral("limitValue"));
    auto* validator = new QDoubleValidator(form_.limitValue);
    validator->setLocale(QLocale::c()); // recorded values use a point
    form_.limitValue->setValidator(validator);
    form_.setLimit = new QPushButton;
    form_.setLimit->setObjectName(QStringLiteral("setLimitButton"));
    form_.clearLimit = new QPushButton;
    form_.clearLimit->setObjectName(QStringLiteral("clearLimitButton"));
    buttons->addWidget(form_.limitSeries, 1, 0, 1, 4);
    buttons->addWidget(form_.limitValue, 2, 0, 1, 2);
    buttons->addWidget(form_.setLimit, 2, 2);
    buttons->addWidget(form_.clearLimit, 2, 3);

    form_.follow = new QCheckBox;
    form_.follow->setObjectName(QStringLiteral("followCheckBox"));
    buttons->addWidget(form_.follow, 3, 0, 1, 4);

    form_.compare = new QPushButton;
    form_.compare->setObjectName(QStringLiteral("compareButton"));
    form_.align = new QComboBox;
    form_.align->setObjectName(QStringLiteral("alignComboBox"));
    for (int i = 0; i < 3; ++i)
        form_.align->addItem(QString(), i);
    form_.removeComparison = new QPushButton;
    form_.removeComparison->setObjectName(QStringLiteral("removeComparisonButton"));
    form_.removeComparison->hide();
    buttons->addWidget(form_.compare, 4, 0, 1, 4);
    buttons->addWidget(form_.align, 5, 0, 1, 4);
    buttons->addWidget(form_.removeComparison, 6, 0, 1, 4);
    layout->addLayout(buttons);

    // The current row changes with the arrow keys as well as the mouse. A click on the row that is
    // already current changes nothing, so clicked is connected too, and that event can be shown
    // again. A click on another row therefore reports the same line twice.
    connect(form_.events->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { chooseRow(current); });
    connect(form_.events, &QTreeView::clicked, this, &FindingsPanel::chooseRow);
    connect(form_.copy, &QPushButton::clicked, this, &FindingsPanel::copyRequested);
    connect(form_.setLimit, &QPushButton::clicked, this, [this] {
        const int k = form_.limitSeries->currentIndex();
        bool number = false;
        // The text is parsed again because a validator lets unfinished input such as "-" or an
        // empty field stand while typing. Nothing is emitted unless the text is a number and a
        // series is chosen.
        const double value = QLocale::c().toDouble(form_.limitValue->text().trimmed(), &number);
        if (k >= 0 && k < limitColumns_.size() && number)
            emit limitSet(limitColumns_[k], value);
    });
    connect(form_.clearLimit, &QPushButton::clicked, this, [this] {
        const int k = form_.limitSeries->currentIndex();
        if (k >= 0 && k < limitColumns_.size())
            emit limitCleared(limitColumns_[k]);
    });
    // toggled also fires when code changes the box, unlike the activated signal used for the
    // alignment below, which comes only from the user's choice.
    connect(form_.follow, &QCheckBox::toggled, this, &FindingsPanel::followToggled);
    connect(form_.compare, &QPushButton::clicked, this, &FindingsPanel::compareRequested);
    connect(form_.align, &QComboBox::activated, this, [this](int row) { emit alignmentChosen(row); });
    connect(form_.removeComparison, &QPushButton::clicked, this, &FindingsPanel::comparisonRemoved);
    retranslate();
}

void FindingsPanel::retranslate()
{
    form_.tabs->setTabText(0, text(701));
    form_.tabs->setTabText(1, text(702));
    form_.copy->setText(text(729));
    form_.save->setText(QStringLiteral("CSV"));
    // By position, in the order the constructor added them: the summary first, then the events.
    const QList<QAction*> saves = form_.save->menu()->actions();
    saves[0]->setText(text(730));
    saves[1]->setText(text(731));
    form_.limitValue->setPlaceholderText(text(732));
    form_.setLimit->setText(text(733));
    form_.clearLimit->setText(text(734));
    form_.follow->setText(text(735));
    form_.compare->setText(text(738));
    for (int i = 0; i < 3; ++i)
        form_.align->setItemText(i, text(739 + i));
    form_.removeComparison->setText(text(742));
}

void FindingsPanel::showFindings(const Findings& findings, const FindingsNames& names,
    const QList<Limit>& limits)
{
    // The summary keeps where it was scrolled to.
    QScrollBar* bar = form_.summary->verticalScrollBar();
    // Setting the text sends the view back to the top, so the position is read first and put back
    // afterwards; the scroll bar cuts it to its range if the new text is shorter. An unchanged
    // summary is not set at all, which also keeps any text the user has selected.
    const int at = bar->value();
    QString summary = summaryText(findings, names);
    if (summary != summary_) {
        form_.summary->setPlainText(summary);
        bar->setValue(at);
        summary_ = std::move(summary);
    }
    // Done even when the summary is the same, since events above a limit appear only in the list.
    events_->setFindings(findings, names, limits);
}

void FindingsPanel::setLimitSeries(const QStringList& names, const QList<int>& columns)
{
    // The choice is kept by position, not by name. With row 2 chosen, four new names leave row 2
    // chosen, while two new names leave the box on its first row. Names and columns must be of
    // equal length and in the same order, as the row is used as an index into both.
    const int current = form_.limitSeries->currentIndex();
    form_.limitSeries->clear();
    form_.limitSeries->addItems(names);
    limitColumns_ = columns;
    if (current >= 0 && current < names.size())
        form_.limitSeries->setCurrentIndex(current);
}

void FindingsPanel::setNote(const QString& note)
{
    form_.note->setText(note);
    form_.note->setVisible(!note.isEmpty());
}

// Null when no row is current. The pointer comes from the model, so it must not be kept across
// showFindings().
const Event* FindingsPanel::chosenEvent() const
{
    const QModelIndex current = form_.events->currentIndex();
    return current.isValid() ? events_->event(current.row()) : nullptr;
}

void FindingsPanel::setComparing(bool comparing) { form_.removeComparison->setVisible(comparing); }

// When the current row is cleared the index is invalid, no event is found and nothing is emitted.
void FindingsPanel::chooseRow(const QModelIndex& index)
{
    if (const Event* e = events_->event(index.row()))
        emit eventChosen(e->line);
}
