// Language files: "lang/<language>.lng", one text per line, the line number is the
// text's index; the text of a line is what follows its last ";" (the whole line when
// it has none).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vestrel {

// Larger files are refused: a language file holds a few hundred short lines.
inline constexpr qint64 maxLanguageFileBytes = 1024 * 1024;

// Longer texts are taken as not written (the longest built-in text has a few hundred).
inline constexpr qsizetype maxLanguageTextLength = 2000;

// The texts of a language file's contents, one per line (empty lines count, a final
// line end adds no entry). Lines end with LF or CR LF; a CR elsewhere stays in its
// line's text. A byte-order mark selects its Unicode encoding (UTF-16 and UTF-32 are
// also told without one by the first line's "0"); otherwise UTF-8, or Windows-1252
// (Latin-1 with typographic quotes and dashes) when the bytes are not UTF-8. A line
// holding only its own number, or a text longer than maxLanguageTextLength, gives an
// empty text (text() shows the built-in one). Binary contents (control characters
// other than tab, LF and CR) or more than maxLanguageFileBytes give nothing.
std::optional<QStringList> parseLanguageFile(const QByteArray& data);

// What keeps a language file from standing beside `english` line for line, one fault a
// line: a line missing or past the table's end, a line not beginning with its own
// number, a second ";" (which would cut the text), a text missing where English has one
// or present where it has none, placeholders (%1 to %9) not those of the English text,
// a trailing blank not where English has one. Empty when the file is sound.
QStringList languageFileFaults(const QByteArray& data, const QStringList& english);

// "lang/<language>.lng", relative to the working folder.
QString languageFilePath(const QString& language);

// Replaces textTable with the file's texts and returns true; returns false and keeps
// the texts in use when the file is missing, unreadable, binary or too large.
bool loadLanguageFile(const QString& path);

// The folder "lang" in the working folder.
QString languageFolder();

// The languages offered: names of the "*.lng" files of `folder` without the extension,
// sorted by name ignoring case.
QStringList languageNames(const QString& folder);

} // namespace vestrel
