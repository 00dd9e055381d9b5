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

// The texts of a language file's contents, one per line (empty lines count, a final
// line end adds no entry). Lines end with LF or CR LF; a CR elsewhere stays in its
// line's text. A byte-order mark selects its Unicode encoding; otherwise UTF-8, or
// Latin-1 when the bytes are not UTF-8. Binary contents (control characters other than
// tab, LF and CR) or more than maxLanguageFileBytes give nothing.
std::optional<QStringList> parseLanguageFile(const QByteArray& data);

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
