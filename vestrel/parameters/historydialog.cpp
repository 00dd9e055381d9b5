#include "parameters/historydialog.h"

#include "parameters/journal.h"
#include "base/texts.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vestrel {

HistoryDialog::HistoryDialog(const QString& journalFile, const QString& model, QWidget* parent)
    : QDialog(parent), model_(model)
{
    setObjectName(QStringLiteral("historyDialog"));
    setWindowTitle(model.isEmpty() ? text(413) : QStringLiteral("%1 - %2").arg(text(413), model));
    resize(900, 480);

    QFile file(journalFile);
    if (file.open(QIODevice::ReadOnly))
        content_ = file.read(64 * 1024 * 1024); // far more than years of changes

    auto* v = new QVBoxLayout(this);
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("historyFilter"));
    filter_->setPlaceholderText(text(414));
    filter_->setClearButtonEnabled(true);
    v->addWidget(filter_);
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("historyTable"));
    table_->setColumnCount(9);
    table_->setHorizontalHeaderLabels(
        {text(415), text(416), text(436), text(418), text(419), text(420), text(421), text(97), text(98)});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    table_->setStyleSheet(
        QStringLiteral("QTableWidget { background-color: rgb(10, 10, 16); color: rgba(173, 173, 239, 255);"
                       " gridline-color: rgb(50, 50, 80); }"));
    v->addWidget(table_, 1);
    note_ = new QLabel(this);
    v->addWidget(note_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(text(442));
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);

    connect(filter_, &QLineEdit::textChanged, this, &HistoryDialog::fill);
    fill();
}

QString HistoryDialog::actionText(const QString& stored)
{
    const struct {
        const char* stored;
        int text;
    } actions[] = {{journal::set, 46}, {journal::setAll, 77}, {journal::bit, 448}, {journal::bank, 227},
        {journal::reset, 30}, {journal::firmware, 31}, {journal::compare, 411}};
    for (const auto& a : actions)
        if (stored == QLatin1String(a.stored))
            return text(a.text);
    return stored;
}

QString HistoryDialog::resultText(const QString& stored)
{
    if (stored == QLatin1String(journal::written))
        return text(450);
    if (stored == QLatin1String(journal::failed))
        return text(451);
    if (stored == QLatin1String(journal::stopped))
        return text(452);
    return stored;
}

void HistoryDialog::fill()
{
    const QList<JournalEntry> entries = journalEntriesFor(parseJournal(content_), model_, filter_->text());
    table_->setRowCount(int(entries.size()));
    for (int r = 0; r < entries.size(); ++r) {
        const JournalEntry& e = entries[r];
        const QString cells[9] = {e.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
            actionText(e.action), e.key, e.name, e.before, e.written, resultText(e.result), e.firmware,
            e.revision};
        for (int c = 0; c < 9; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 6 && e.result != QLatin1String(journal::written))
                item->setForeground(QColor(255, 120, 60));
            table_->setItem(r, c, item);
        }
    }
    note_->setText(entries.isEmpty() ? text(449) : QString());
}

} // namespace vestrel
