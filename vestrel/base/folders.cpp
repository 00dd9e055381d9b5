/*
 * Decides where language files are read and where the user's files go, and keeps that choice in
 * one process-wide Folders value. A start-up runs chooseFolders(), then settleWorkingFolder() on
 * the result, then setFolders(); the language functions read the stored value on each call. In a
 * working folder with "lang" the paths stay relative to the current directory. Otherwise the
 * language folders are searched in order, and the current directory moves to the user folder or a
 * fallback.
 */
#include "base/folders.h"

#include "base/languagefile.h"
#include "base/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VESTREL_DATADIR
// Must be a string literal, because systemLanguageFolder() joins it to its suffix at compile time.
#define VESTREL_DATADIR "/usr/share"
#endif

namespace vestrel {

namespace {

// Built on first use, so folders() gives the defaults even before setFolders() is called.
Folders& current()
{
    static Folders f;
    return f;
}

} // namespace

Folders chooseFolders(const QString& workingDir, const QString& userLanguages, const QString& systemLanguages,
    const QString& userFolder)
{
    Folders f;
    if (QFileInfo(QDir(workingDir).filePath(QStringLiteral("lang"))).isDir())
        return f;
    f.workingFolder = false;
    f.languageFolders = QStringList{userLanguages, systemLanguages};
    // userLanguageFolder() may return an empty text, and QDir would take an empty path as the
    // current directory.
    f.languageFolders.removeAll(QString());
    // The first occurrence stays, so the user's folder keeps its precedence.
    f.languageFolders.removeDuplicates();
    f.userFolder = userFolder;
    return f;
}

const Folders& folders() { return current(); }

void setFolders(const Folders& folders) { current() = folders; }

QString userLanguageFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/vestrel/lang");
}

QString systemLanguageFolder() { return QStringLiteral(VESTREL_DATADIR "/vestrel/lang"); }

QString defaultUserFolder() { return QDir::homePath() + QStringLiteral("/Vestrel"); }

namespace {

// Makes `path` and its missing parents. Empty, or "<folder>: <the system's reason>" for
// the first folder that could not be made or written.
QString makeFolder(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        const QString parent = info.path();
        // The root and "." are their own parents; without this test the recursion would not end
        // there.
        if (parent != path) {
            const QString problem = makeFolder(parent);
            if (!problem.isEmpty())
                return problem;
        }
        // EEXIST is accepted because the folder may have appeared since the check above; whether
        // it really is a folder is tested next.
        if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST)
            return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                QString::fromLocal8Bit(std::strerror(errno)));
    }
    // A new QFileInfo is needed, since the first one may have cached the state from before mkdir.
    const QFileInfo made(path);
    if (!made.isDir())
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
            QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    return {};
}

} // namespace

QString createUserFolder(const QString& userFolder)
{
    const QDir dir(userFolder);
    // The user folder itself is not listed: makeFolder() creates it as the parent of "par".
    for (const char* sub : {"par", "log", "fw", "reports"}) {
        const QString path = dir.filePath(QLatin1String(sub));
        const QString problem = makeFolder(path);
        if (!problem.isEmpty())
            return problem;
        // A folder that already existed passes makeFolder() whatever its rights. Creating files in
        // it takes both write and search permission.
        if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0)
            return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                QString::fromLocal8Bit(std::strerror(errno)));
    }
    return {};
}

bool languageFilesPresent(const QStringList& languageFolders)
{
    // A listed name is not enough: a file can appear in the folder and still be unreadable for
    // this user.
    for (const QString& folder : languageFolders)
        for (const QString& name : languageNames(folder))
            if (QFileInfo(QDir(folder).filePath(name + QStringLiteral(".lng"))).isReadable())
                return true;
    return false;
}

QStringList languageFileCandidates(const QString& language)
{
    if (folders().workingFolder)
        return {languageFilePath(language)};
    QStringList files;
    for (const QString& folder : folders().languageFolders)
        files << QDir(folder).filePath(language + QStringLiteral(".lng"));
    return files;
}

bool loadLanguage(const QString& language)
{
    // A name is a file's base name, never a path into another folder.
    if (language.contains(QLatin1Char('/')) || language.contains(QDir::separator()))
        return false;
    // A user file that is missing or refused, for example as binary, falls through to the shipped
    // one.
    for (const QString& file : languageFileCandidates(language))
        if (loadLanguageFile(file))
            return true;
    return false;
}

QStringList availableLanguages()
{
    if (folders().workingFolder)
        return languageNames(languageFolder());
    QStringList names;
    for (const QString& folder : folders().languageFolders)
        for (const QString& name : languageNames(folder))
            if (!names.contains(name))
                names << name;
    // Each folder's names arrive sorted, but appending a second list breaks the order. The
    // duplicate test above is case-sensitive, so "Deutsch" and "deutsch" both stay.
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

// Changes the current directory and the struct passed in, not the stored value, so folders() shows
// the result only after setFolders().
QString settleWorkingFolder(Folders& folders)
{
    if (folders.workingFolder)
        return QString();
    const QString problem = createUserFolder(folders.userFolder);
    if (problem.isEmpty() && QDir::setCurrent(folders.userFolder))
        return QString();
    // No folder of our own: the file dialogs start in the home folder (or where the
    // program was started), and nothing is created anywhere.
    if (!QDir::setCurrent(QDir::homePath()))
        QDir::setCurrent(QDir::rootPath());
    // Built before userFolder is overwritten, as it names the folder that failed. "?" stands in
    // when the folders were made but could not be entered.
    const QString note = text(330).arg(QDir::toNativeSeparators(folders.userFolder),
        problem.isEmpty() ? QStringLiteral("?") : problem, QDir::toNativeSeparators(QDir::currentPath()));
    folders.userFolder = QDir::currentPath();
    return note;
}

} // namespace vestrel
