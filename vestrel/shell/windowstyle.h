// The main window's looks: its style sheet and the colours the keys F1..F10 choose for
// the fields the user has edited.
#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace vestrel {

// Black everywhere, light texts, green values with amber selections; dialogs opened over
// the window get the light colours too.
QString windowStyleSheet();

// The highlight chosen by `key` (Qt::Key_F1 ... Qt::Key_F10); none for another key.
std::optional<QColor> editHighlightForKey(int key);
// Until a key chooses another.
inline QColor defaultEditHighlight() { return {237, 46, 41}; }

} // namespace vestrel
