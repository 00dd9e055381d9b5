// The keyboard: mnemonics for the captions of a row of buttons, and the list of the
// program's keys shown by Help > Keyboard shortcuts and written in the README.
#pragma once

#include <QString>
#include <QStringList>

namespace vestrel {

// The captions with a mnemonic ("&") before the first letter or digit of each that no
// caption before it took (letters compared without case); a caption that has one
// already keeps it, and one without a free letter stays without. "&&" stays a literal
// ampersand.
QStringList withMnemonics(const QStringList& captions);

// The program's keys, one line each, in the language in use.
QStringList keyboardShortcuts();

} // namespace vestrel
