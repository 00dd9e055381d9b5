/*
 * Turns captioned values into rows of texts and puts such rows into the page's tables.
 */
#include "service/stepsupport.h"

#include <QTableWidget>

namespace vestrel::service {

void fillTable(QTableWidget* table, const QList<QStringList>& rows)
{
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            // A row shorter than the table gives empty cells. The table owns the items and deletes
            // those it replaces, so refilling leaks nothing.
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

} // namespace vestrel::service
