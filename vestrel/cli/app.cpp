#include "cli/app.h"

#include "base/boardnames.h"
#include "base/folders.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "cli/arguments.h"
#include "cli/jobs.h"
#include "cli/output.h"
#include "cli/password.h"
#include "cli/workers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

namespace vestrel::cli {

namespace {

// Runs in signal context, so whatever requestInterrupt does must stay async-signal-safe: no
// allocation, no locks, no Qt calls that need them.
void onSignal(int) { requestInterrupt(); }

// Ctrl-C, a kill, a closed terminal: the job ends as the window's Stop ends it, the board
// put back (outputs off, test mode left) before the program ends. A reader that goes
// away (`| head`) makes no signal: its write fails with EPIPE, which Output takes for
// the same interrupt. A hang-up ignored from the start (nohup) stays ignored.
void catchInterrupts()
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    struct sigaction hangUp = {};
    if (::sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        ::sigaction(SIGHUP, &action, nullptr);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

void print(FILE* stream, const QString& text)
{
    // Encoded in the user's locale; the byte count is taken from the result, since it can differ
    // from the number of characters.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// A path given on the command line, made absolute before the program moves into its
// working folder.
QString absolute(const QString& path) { return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath(); }

} // namespace

int runProgram(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    settings::setApplicationIdentity();
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const Parsed parsed = parseArguments(arguments);
    switch (parsed.action) {
    case Parsed::Help: print(stdout, parsed.text); return Done;
    case Parsed::Version:
        print(stdout, QStringLiteral("vestrel-cli %1\n").arg(QCoreApplication::applicationVersion()));
        return Done;
    case Parsed::UsageError:
        print(stderr, QStringLiteral("vestrel-cli: %1\nTry 'vestrel-cli --help' for more information.\n")
                          .arg(parsed.text));
        return Usage;
    case Parsed::Run: break;
    }
    // The history commands have no board to put back: Ctrl-C ends them at once, and what
    // their store and the server have taken stays (each batch is one transaction).
    if (!needsNoBoard(parsed.request.command))
        catchInterrupts();
    Request request = parsed.request;
    const QString startFolder = QDir::currentPath();
    for (QString* path : {&request.output, &request.file, &request.record, &request.backupFolder,
             &request.passwordFile, &request.folder})
        if (!path->contains(QLatin1String("{port}")))
            *path = absolute(*path);
        else
            *path = QDir(startFolder).filePath(*path);

    const bool several = request.ports.size() > 1;
    if (several && !request.stove.isEmpty()) {
        print(stderr, QStringLiteral("vestrel-cli: --stove names the stove of one board: give one --port\n"));
        return Usage;
    }
    Output out(request.json, request.quiet,
        request.worker ? Output::Mode::Worker : (several ? Output::Mode::Parent : Output::Mode::Alone));

    // The window's folders and language: the journal, the backups and the recordings go
    // where the window's go, with the names of the language in use.
    Folders folders = chooseFolders(QDir::currentPath(), userLanguageFolder(), systemLanguageFolder(),
        defaultUserFolder());
    setFolders(folders);
    if (!loadLanguage(settings::readText(settings::language, QString::fromLatin1(settings::defaultLanguage))))
        textTable = defaultTexts();
    if (const QString note = settleWorkingFolder(folders); !note.isEmpty())
        out.note(note);
    setFolders(folders);

    if (needsNoBoard(request.command))
        return runHistory(request, out);

    if (request.ports.isEmpty()) {
        const int stored = settings::readInt(settings::com, settings::defaultCom);
        if (stored < 0 || stored > 15) {
            out.error(QStringLiteral("no port given and none stored: give --port"));
            return Usage;
        }
        request.ports << portName(stored);
        request.storedDevice = settings::readText(settings::comDevice, QString());
    }

    QString password;
    if (request.needsPassword()) {
        settings::ensurePasswordHashed();
        const PasswordInput in = !request.passwordFile.isEmpty() ? passwordFromFile(request.passwordFile)
                                 : request.passwordStdin         ? passwordFromStandardInput()
                                                                 : passwordFromTerminal();
        if (!in.password) {
            out.error(in.problem);
            return Refused;
        }
        password = *in.password;
        // Checked once here, before any board is touched; each board's job checks again.
        if (!settings::matchesStoredPassword(password)) {
            out.error(QStringLiteral("wrong administrator password"));
            return Refused;
        }
    }

    if (request.ports.size() == 1) {
        // A file named for each board ("{port}") gets this board's name.
        for (QString* path : {&request.output, &request.record, &request.file, &request.backupFolder})
            *path = fileForPort(*path, request.ports.first());
        return runOnBoard(request, request.ports.first(), out, password);
    }
    return runOnBoards(request, arguments, startFolder, out, password);
}

} // namespace vestrel::cli
