// Parameter differences between two points of a stove's history: two parameter backups,
// or a backup and the factory values of the parameter table.
#pragma once

#include "history/record.h"

#include <QList>
#include <QString>

namespace vestrel::history {

// A parameter backup record's content made from a .prm file's bytes: the model, the
// rows' values in file order, their hash, the file kept. Nothing when the file holds no
// parameter line.
std::optional<Record> backupRecord(const QByteArray& prm, const QString& fileName);

// The values of a backup record, in row order: key ("PG12") and value as written.
QList<QPair<QString, QString>> backupValues(const Record& backup);

// A row's name in the language in use by its key ("PG12"), for a backup of modelType
// (huba: its HUBA=1 variant); empty for a key the model lacks.
QString parameterName(int modelType, const QString& key, bool huba);

struct Difference {
    QString key; // "PG12"
    QString name; // the row's name in the language in use; empty for a key the model lacks
    QString before; // empty: the older point has no value for it
    QString after;
};

// The rows whose values differ (as numbers where both are numbers), in the newer
// backup's row order, then keys only the older one has.
QList<Difference> differences(const Record& older, const Record& newer);

// The rows of a backup that differ from the factory values of its model (before: the
// factory value, with the row's decimals). Nothing for a backup of an unknown model.
QList<Difference> differencesFromFactory(const Record& backup);

} // namespace vestrel::history
