// A record as a table row: the columns in one order, bound as values (never pasted into
// SQL), read back from a query. Shared by the laptop's store and the sync.
#pragma once

#include "history/record.h"

#include <QSqlQuery>
#include <QString>

namespace vestrel::history {

// "uuid, kind, ..., sequence": every column a record has, file included.
QString recordColumns();
// "?, ?, ...": one place per column.
QString recordPlaces();
// Binds every column of r in recordColumns() order.
void bindRecord(QSqlQuery& q, const Record& r);
// The record of the current row of a query that selected recordColumns() from column
// `first` on (file left empty when withFile is false and the column holds NULL).
Record recordFromRow(const QSqlQuery& q, int first = 0);

} // namespace vestrel::history
