// The numbered user-interface texts.
#pragma once

#include <QString>
#include <QStringList>

namespace vestrel {

// The built-in English texts, index 0 to the end of the table.
const QStringList& defaultTexts();

// The texts in use: a language file's lines, or a copy of defaultTexts(). Replaced as a
// whole when another language is loaded; readers never modify it.
extern QStringList textTable;

// Text n of textTable. An index the current table does not reach (a language file with
// fewer lines) or leaves empty falls back to the built-in text, and an index past both
// gives "".
QString text(int index);

} // namespace vestrel
