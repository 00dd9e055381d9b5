// What the steps of the visit share on the page: their tables filled from rows of texts,
// and the change journal read for the visit's writes.
#pragma once

#include "parameters/journal.h"
#include "service/snapshot.h"

#include <QList>
#include <QStringList>

class QTableWidget;

namespace vestrel::service {

// Fills a table of the page with rows of texts (not editable).
void fillTable(QTableWidget* table, const QList<QStringList>& rows);
// A caption and its value per row.
QList<QStringList> shownRows(const QList<Shown>& shown);
// The change journal's entries, in file order.
QList<JournalEntry> readJournal();

} // namespace vestrel::service
