// What the steps of the visit share on the page: their tables filled from rows of texts.
#pragma once

#include "service/snapshot.h"

#include <QList>
#include <QStringList>

class QTableWidget;

namespace vestrel::service {

// Fills a table of the page with rows of texts (not editable).
void fillTable(QTableWidget* table, const QList<QStringList>& rows);
// A caption and its value per row.
QList<QStringList> shownRows(const QList<Shown>& shown);

} // namespace vestrel::service
