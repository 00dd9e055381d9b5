// Where the program finds its language files and where it keeps parameter files,
// recordings and firmware images.
//
// Started in a working folder that holds "lang" (a source checkout, scripts/run.sh),
// everything is relative to that folder, as it always was. An installed program is
// started from anywhere: it then reads the language files from the user's data folder
// ("~/.local/share/vestrel/lang", for a translator's own file) and then from the
// shipped ones ("/usr/share/vestrel/lang"), and keeps its files in "~/Vestrel" with
// "par", "log", "fw" and "reports" (service visit reports) in it, which becomes its
// working folder.
#pragma once

#include <QString>
#include <QStringList>

namespace vestrel {

struct Folders {
    // True when the working folder holds "lang": nothing moves.
    bool workingFolder = true;
    // Searched in this order for "<language>.lng"; the first file that loads wins.
    QStringList languageFolders{QStringLiteral("lang")};
    // The folder that holds "par", "log" and "fw" (empty: the working folder itself).
    QString userFolder;
};

// The folders for a program started in `workingDir`: `userLanguages` and
// `systemLanguages` are the user's and the shipped language folders, `userFolder` the
// per-user folder for an installed program. Decides from what exists; touches nothing.
Folders chooseFolders(const QString& workingDir, const QString& userLanguages, const QString& systemLanguages,
    const QString& userFolder);

// The folders in use (a working folder with "lang" until setFolders is called).
const Folders& folders();
void setFolders(const Folders& folders);

// The user's language folder ("<data home>/vestrel/lang") and the shipped one.
QString userLanguageFolder();
QString systemLanguageFolder();
// "~/Vestrel".
QString defaultUserFolder();

// Creates `userFolder` with "par", "log", "fw" and "reports" in it. Returns an empty text, or
// "<folder>: <the system's reason>" for the folder that could not be made or written.
QString createUserFolder(const QString& userFolder);

// Settles the folders of this run: a program started in a working folder with "lang"
// stays there; an installed one moves into its user folder, creating it on the first
// start. When that folder cannot be made, the program works in the home folder (or the
// root) and nothing is created anywhere; folders.userFolder then names where it works,
// and the text returned (empty otherwise) says so for the user.
QString settleWorkingFolder(Folders& folders);

// Whether any of the language folders holds a readable "*.lng" file.
bool languageFilesPresent(const QStringList& languageFolders);

} // namespace vestrel

namespace vestrel {

// The files that may hold `language`, in the order they are tried: "lang/<language>.lng"
// in a working folder with "lang"; otherwise one per language folder.
QStringList languageFileCandidates(const QString& language);
// Loads the first candidate of `language` that loads (see loadLanguageFile); false,
// with the texts in use kept, when none does.
bool loadLanguage(const QString& language);
// The languages offered: those of every language folder, each name once (the user's
// file hides a shipped one of the same name), sorted by name ignoring case.
QStringList availableLanguages();

} // namespace vestrel
