#include "service/stepsupport.h"

#include <QFile>
#include <QTableWidget>

namespace vestrel::service {

namespace {

// Journal files beyond this are not read whole for a report (years of writes are far
// less).
constexpr qint64 largestJournal = 64 * 1024 * 1024;

} // namespace

void fillTable(QTableWidget* table, const QList<QStringList>& rows)
{
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(rows[r].value(c));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            table->setItem(r, c, item);
        }
    table->resizeRowsToContents();
}

QList<QStringList> shownRows(const QList<Shown>& shown)
{
    QList<QStringList> rows;
    for (const Shown& s : shown)
        rows << QStringList{s.caption, s.value};
    return rows;
}

QList<JournalEntry> readJournal()
{
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseJournal(file.read(largestJournal));
}

} // namespace vestrel::service
