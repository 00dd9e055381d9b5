// Finding parameter rows by a part of their name in the language in use, or of their key.
#pragma once

#include <QList>
#include <QString>

namespace vestrel {

// The rows of a model whose name (current text table) or key ("PG12") contains the
// fragment, ignoring case and surrounding blanks, in position order. An empty fragment
// matches nothing.
QList<int> rowsMatching(int modelType, const QString& fragment);

// What the search list shows for a row: "<name> (PG12)", or the key alone for a row
// whose name is empty in the language in use.
QString searchEntry(int modelType, int position);

} // namespace vestrel
