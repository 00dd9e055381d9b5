/*
 * Shows compared rows in a table and offers to take over or write the differing ones. The
 * constructor does nearly all the work: it counts the differences, builds the summary, fills the
 * table and sets the buttons from that count and the writing mode. The dialog changes no values
 * itself; it passes the clicks on, and differingRows supplies the positions concerned. Table row r
 * stands for rows_[r] throughout, which the filter depends on.
 */
#include "parameters/comparedialog.h"

#include "parameters/boardvalues.h"
#include "parameters/parametertable.h"
#include "base/texts.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vestrel {

CompareDialog::CompareDialog(int model, const QList<CompareRow>& rows, const QString& fileName, int unused,
    Writing writing, QWidget* parent)
    : QDialog(parent), rows_(rows), fileName_(fileName)
{
    setObjectName(QStringLiteral("compareDialog"));
    setWindowTitle(QStringLiteral("%1 - %2").arg(text(434), QFileInfo(fileName).fileName()));
    resize(860, 520);
    // Counted before any widget is built, because the summary text and the enabling of both action
    // buttons depend on it.
    for (const CompareRow& r : rows_)
        differences_ += r.differs ? 1 : 0;

    auto* v = new QVBoxLayout(this);
    auto* summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("compareSummary"));
    QString line = text(443).arg(differences_);
    if (unused > 0)
        line += QStringLiteral("    ") + text(445).arg(unused);
    if (writing == Writing::PageNotTheBoards)
        line += QLatin1Char('\n') + text(521);
    summary->setWordWrap(true);
    summary->setText(line);
    v->addWidget(summary);

    table_ = new QTableWidget(int(rows_.size()), 5, this);
    table_->setObjectName(QStringLiteral("compareTable"));
    table_->setHorizontalHeaderLabels({text(436), text(418), text(437), text(438), text(86)});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Overrides the mode set for all columns just above, so it has to come second; the name column
    // then takes the spare width.
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->setStyleSheet(
        QStringLiteral("QTableWidget { background-color: rgb(10, 10, 16); color: rgba(173, 173, 239, 255);"
                       " gridline-color: rgb(50, 50, 80); }"));
    const QColor differs(255, 179, 0);
    const QColor differsBack(70, 40, 0);
    for (int r = 0; r < rows_.size(); ++r) {
        const CompareRow& row = rows_[r];
        // The lookup is dereferenced unchecked, so the rows passed in must belong to this model.
        const ParameterDefinition& d = *parameterAt(model, row.position);
        const ParameterVariant& var = activeVariant(d);
        // The order matches the header labels. Kind 0 with key number 12 gives PG12, another kind
        // PT12. A page value that had to be fetched from the board is wrapped in its own text, so
        // it can be told from one the page held.
        const QString cells[5] = {QStringLiteral("%1%2")
                                      .arg(d.kind == 0 ? QStringLiteral("PG") : QStringLiteral("PT"))
                                      .arg(d.keyNumber),
            text(var.nameText).trimmed(), unitText(var.unitCode),
            !row.page           ? text(444)
            : row.readFromBoard ? text(520).arg(shownText(model, row.position, *row.page))
                                : shownText(model, row.position, *row.page),
            row.file ? shownText(model, row.position, *row.file) : QStringLiteral("-")};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c >= 3)
                item->setTextAlignment(Qt::AlignCenter);
            // A differing row has both values and is coloured across all its cells. The other
            // colour marks just the page cell of a row whose page value is missing, where no
            // comparison was possible.
            if (row.differs) {
                item->setForeground(differs);
                item->setBackground(differsBack);
            } else if (c == 3 && !row.page) {
                item->setForeground(QColor(255, 90, 60));
            }
            table_->setItem(r, c, item);
        }
    }

    auto* bar = new QHBoxLayout;
    onlyDifferences_ = new QCheckBox(text(456), this);
    onlyDifferences_->setObjectName(QStringLiteral("compareOnlyDifferences"));
    bar->addWidget(onlyDifferences_);
    bar->addStretch(1);
    take_ = new QPushButton(text(440), this);
    take_->setObjectName(QStringLiteral("compareTakeButton"));
    take_->setEnabled(differences_ > 0);
    bar->addWidget(take_);
    write_ = new QPushButton(text(441), this);
    write_->setObjectName(QStringLiteral("compareWriteButton"));
    // Writing needs both a difference and the Offered mode. With PageNotTheBoards the button stays
    // visible but disabled, and the extra summary line goes with it; with NoBoard it is hidden
    // altogether.
    write_->setEnabled(differences_ > 0 && writing == Writing::Offered);
    write_->setVisible(writing != Writing::NoBoard);
    bar->addWidget(write_);
    auto* close = new QPushButton(text(442), this);
    close->setObjectName(QStringLiteral("compareCloseButton"));
    bar->addWidget(close);
    v->addWidget(table_, 1);
    v->addLayout(bar);

    connect(onlyDifferences_, &QCheckBox::toggled, this, &CompareDialog::applyFilter);
    // Take and write are handed on to whoever opened the dialog, and neither connection closes it;
    // only the close button rejects.
    connect(take_, &QPushButton::clicked, this, &CompareDialog::takeRequested);
    connect(write_, &QPushButton::clicked, this, &CompareDialog::writeRequested);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns model positions, not table row numbers, and ignores the filter.
QList<int> CompareDialog::differingRows() const
{
    QList<int> out;
    for (const CompareRow& r : rows_)
        if (r.differs)
            out << r.position;
    return out;
}

// Hides rows instead of removing them, which keeps table rows and rows_ aligned. Clearing the box
// shows every row again.
void CompareDialog::applyFilter()
{
    for (int r = 0; r < rows_.size(); ++r)
        table_->setRowHidden(r, onlyDifferences_->isChecked() && !rows_[r].differs);
}

} // namespace vestrel
