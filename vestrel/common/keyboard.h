// The keyboard: mnemonics for the captions of a row of buttons, and the list of the
// program's keys shown by Help > Keyboard shortcuts and written in the README.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vestrel {

// The captions with a mnemonic ("&") before the first letter or digit of each that no
// caption before it took (letters compared without case); a caption that has one
// already keeps it, and one without a free letter stays without. "&&" stays a literal
// ampersand.
QStringList withMnemonics(const QStringList& captions);

// Gives every control under `root` that has no accessible name of its own the name a
// sighted user reads for it: an icon button its tool tip, a field its placeholder text,
// a field, list or table the caption just before it in its layout. Names given by the
// pages themselves (setAccessibleName, a label's buddy) stay; run again after a language
// change, it renews the names it gave.
void nameControls(QWidget* root);

// The program's keys, one line each, in the language in use.
QStringList keyboardShortcuts();

} // namespace vestrel
