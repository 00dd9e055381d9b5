// Qt's own texts (the buttons of message boxes, the file dialogs) in the language the
// user picked: Qt's translation catalogue for that language, when it is installed.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace vestrel {

// The language a language file's name stands for: its name in that language
// ("Italiano", "Deutsch") or in English ("Italian"), ignoring case. Nothing for a name
// no language has.
std::optional<QLocale::Language> languageOfName(const QString& name);

// Replaces Qt's catalogue in use by the one for `languageName` from `folder` (Qt's
// translations folder when empty). Qt speaks English without one: English, a name of
// no language, or a catalogue that is not installed remove the one in use. Returns
// true when a catalogue was loaded.
bool useQtTranslation(const QString& languageName, const QString& folder = QString());

// Numbers shown on screen as the language writes them: the decimal comma of German,
// French, Spanish and Italian, the point of English (and of a name of no language).
// Sets the program's default locale, which the value boxes and displayNumber() follow;
// files and the board's commands never use it. No thousands separators: "1000", not
// "1.000", which a German reader would take for one.
void useNumberFormat(const QString& languageName);

// `value` with `decimals` places for display, in the format useNumberFormat() chose.
QString displayNumber(double value, int decimals);

// A number written with a point ("-2.5", as the board's values are decoded and
// recorded) in that format; any other text as it is.
QString displayDecimals(const QString& pointNumber);

} // namespace vestrel
