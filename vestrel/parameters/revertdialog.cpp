/*
 * Builds the compare table from the checks and hands the same checks back with the user's ticks.
 * Table row r stands for checks_[r], so checks() finds each tick by index, and sorting the table
 * would break that link. The dialog writes nothing itself: its button emits writeRequested() and
 * the window stays open until the listener, having called checks(), closes it.
 */
#include "parameters/revertdialog.h"

#include "base/texts.h"
#include "parameters/parametertable.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vestrel {

RevertDialog::RevertDialog(int modelType, const QList<RevertCheck>& checks,
    const QList<RevertProblem>& problems, QWidget* parent)
    : QDialog(parent), checks_(checks)
{
    setObjectName(QStringLiteral("revertDialog"));
    setWindowTitle(QStringLiteral("%1 - %2").arg(text(988), modelName(modelType)));
    resize(820, 420);
    auto* v = new QVBoxLayout(this);

    problems_ = new QLabel(this);
    problems_->setObjectName(QStringLiteral("revertProblems"));
    problems_->setWordWrap(true);
    problems_->setStyleSheet(QStringLiteral("color: rgb(255, 120, 60);"));
    QStringList lines;
    // arg() with several strings fills all places in one pass, so a "%1" inside a journal name is
    // left as it is.
    for (const RevertProblem& p : problems)
        lines << QStringLiteral("%1 %2 %3: %4")
                     .arg(p.entry.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), p.entry.key,
                         p.entry.name, whyText(p.why));
    if (!lines.isEmpty())
        problems_->setText(QStringLiteral("%1\n%2").arg(text(997), lines.join(QLatin1Char('\n'))));
    problems_->setVisible(!lines.isEmpty());
    v->addWidget(problems_);

    // In the order of the columns filled below: key, name, value on the board, value to write,
    // note. The column count given to the table must match.
    const int titles[] = {436, 418, 989, 990, 991};
    table_ = new QTableWidget(int(checks.size()), 5, this);
    table_->setObjectName(QStringLiteral("revertTable"));
    QStringList headers;
    for (int t : titles)
        headers << text(t);
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->hide();
    // This stops the editing of texts only; the boxes can still be ticked, as that depends on the
    // item flags.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setWordWrap(false);
    for (int r = 0; r < checks.size(); ++r) {
        const RevertCheck& c = checks[r];
        const ParameterDefinition* d = parameterAt(modelType, c.row.position);
        auto* key = new QTableWidgetItem(c.row.key);
        // A row that is already back or unread gets no flags, so its box is greyed and cannot be
        // ticked. A ChangedSince row starts unticked but leaves the choice to the user.
        key->setFlags(c.choosable() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemFlags());
        key->setCheckState(c.chosen ? Qt::Checked : Qt::Unchecked);
        table_->setItem(r, 0, key);
        // Should the model have no such row, the name the journal recorded stands in.
        table_->setItem(r, 1,
            new QTableWidgetItem(d ? text(activeVariant(*d).nameText).trimmed() : c.row.change.name));
        table_->setItem(r, 2, new QTableWidgetItem(c.state == RevertCheck::Unread ? text(444) : c.board));
        table_->setItem(r, 3, new QTableWidgetItem(c.row.restore));
        QString note;
        switch (c.state) {
        case RevertCheck::Write: break;
        case RevertCheck::ChangedSince: note = text(992).arg(c.row.expected); break;
        case RevertCheck::AlreadyBack: note = text(993); break;
        case RevertCheck::Unread: note = text(994); break;
        }
        auto* noteItem = new QTableWidgetItem(note);
        if (c.state == RevertCheck::ChangedSince)
            noteItem->setForeground(QColor(255, 120, 60));
        table_->setItem(r, 4, noteItem);
    }
    table_->resizeColumnsToContents();
    // Set after the columns were fitted to their contents, so that the name column takes the width
    // left over.
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->setStyleSheet(QStringLiteral(
        "QTableView { background-color: rgb(10, 10, 16); color: rgba(173, 173, 239, 255);"
        " gridline-color: rgb(50, 50, 80); }"
        // A box to tick that shows when it is not ticked, on the dark table.
        " QTableView::indicator { width: 12px; height: 12px; border: 2px solid rgb(173, 173, 239);"
        " background-color: rgb(10, 10, 16); }"
        " QTableView::indicator:checked { background-color: rgb(255, 179, 0); }"
        " QTableView::indicator:disabled { border-color: rgb(60, 60, 90); }"));
    v->addWidget(table_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(text(442));
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    // ActionRole neither accepts nor rejects the dialog, so a click leaves the window and its
    // ticks in place for the listener.
    write_ = buttons->addButton(text(995), QDialogButtonBox::ActionRole);
    write_->setObjectName(QStringLiteral("revertWriteButton"));
    // Buttons in a QDialog are auto-default, which would let Return set off the write.
    write_->setAutoDefault(false);
    // Enabled even when no row is ticked yet, since ticks may still be set; writeRevert() catches
    // an empty choice.
    write_->setEnabled(!checks.isEmpty());
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(write_, &QPushButton::clicked, this, &RevertDialog::writeRequested);
    v->addWidget(buttons);
}

QList<RevertCheck> RevertDialog::checks() const
{
    QList<RevertCheck> out = checks_;
    // choosable() is asked again, so an unread row or one already back never goes out as chosen,
    // whatever its box says.
    for (int r = 0; r < out.size(); ++r)
        out[r].chosen = out[r].choosable() && table_->item(r, 0)->checkState() == Qt::Checked;
    return out;
}

QString RevertDialog::whyText(RevertProblem::Why why)
{
    // There is no default branch, so a compiler can warn when a new reason is added without its
    // text.
    switch (why) {
    case RevertProblem::NotARow: return text(998);
    case RevertProblem::NotInTable: return text(999);
    case RevertProblem::OtherModel: return text(1000);
    case RevertProblem::NotWritten: return text(1001);
    case RevertProblem::BeforeUnknown: return text(1002);
    case RevertProblem::BadValue: return text(1003);
    }
    return QString();
}

} // namespace vestrel
