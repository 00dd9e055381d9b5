// Vestrel: service and test tool for the controller board of a pellet stove.
#include "board/serialthread.h"
#include "common/fonts.h"
#include "base/commandline.h"
#include "base/folders.h"
#include "base/qttranslation.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "shell/vestrel.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void printTo(FILE* stream, const QString& message)
{
    std::fputs(message.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// --help, --version and mistakes on the command line: answered on the terminal, with
// no display needed. Returns the exit status.
int answerCommandLine(QCommandLineParser& parser, const vestrel::CommandLine& line, int argc, char* argv[])
{
    QCoreApplication core(argc, argv);
    vestrel::settings::setApplicationIdentity();
    switch (line.action) {
    case vestrel::CommandLine::Action::Help: printTo(stdout, parser.helpText()); return 0;
    case vestrel::CommandLine::Action::Version:
        printTo(stdout, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                            QCoreApplication::applicationVersion()));
        return 0;
    default:
        printTo(stderr,
            QStringLiteral("vestrel: %1\nTry 'vestrel --help' for more information.\n").arg(line.error));
        return 2;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // The command line first, so that --help and --version need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const vestrel::CommandLine line = vestrel::parseCommandLine(parser, arguments);
    if (line.action != vestrel::CommandLine::Action::Run)
        return answerCommandLine(parser, line, argc, argv);

    QApplication app(argc, argv);
    vestrel::settings::setApplicationIdentity();
    vestrel::useMetricCompatibleArial();
    // Before the working folder may change.
    const QString recording = line.recording.isEmpty() ? QString()
                                                       : QFileInfo(line.recording).absoluteFilePath();

    vestrel::Folders folders = vestrel::chooseFolders(QDir::currentPath(), vestrel::userLanguageFolder(),
        vestrel::systemLanguageFolder(), vestrel::defaultUserFolder());
    vestrel::setFolders(folders);

    // The texts of the stored language; the built-in English texts when its file is
    // missing or unreadable (not reported).
    const QString language = vestrel::settings::readText(vestrel::settings::language,
        QString::fromLatin1(vestrel::settings::defaultLanguage));
    if (!vestrel::loadLanguage(language))
        vestrel::textTable = vestrel::defaultTexts();
    vestrel::useQtTranslation(language);
    vestrel::useNumberFormat(language);

    QStringList notes;
    if (const QString note = vestrel::settleWorkingFolder(folders); !note.isEmpty())
        notes << note;
    vestrel::setFolders(folders);
    if (!folders.workingFolder && !vestrel::languageFilesPresent(folders.languageFolders))
        notes << vestrel::text(331).arg(folders.languageFolders.join(QStringLiteral(", ")));
    if (line.port >= 0)
        vestrel::settings::setPortForThisRun(line.port);

    // The polling thread is created idle; the window starts it when a board page opens.
    auto thread = std::make_unique<SerialThread>();
    auto window = std::make_unique<Vestrel>(*thread);
    window->show();

    // A recording that is not there is said at once; the program goes on without it.
    QString openAtStart = recording;
    if (!recording.isEmpty() && !QFileInfo(recording).isFile()) {
        notes << vestrel::text(332).arg(QDir::toNativeSeparators(recording));
        openAtStart.clear();
    }
    for (const QString& note : std::as_const(notes))
        printTo(stderr, QStringLiteral("vestrel: %1\n").arg(note));
    Vestrel* shown = window.get();
    QTimer::singleShot(0, shown, [shown, notes, openAtStart] {
        if (!notes.isEmpty())
            QMessageBox::warning(shown, QString::fromLatin1(vestrel::settings::applicationName),
                notes.join(QStringLiteral("\n\n")));
        if (!openAtStart.isEmpty())
            shown->openRecording(openAtStart);
    });

    const int code = app.exec();
    window.reset();
    thread.reset();
    return code;
}
