/*
 * Declares the options on the caller's parser and reduces the arguments to one CommandLine. The
 * checks run in a fixed order, parse errors, help, version, port, then recording, and the first
 * one that settles the action returns at once. Nothing is printed and the program is not ended
 * here; the outcome is only in the returned action and its fields.
 */
#include "base/commandline.h"

#include "base/boardnames.h"

#include <QCommandLineParser>

namespace vestrel {

namespace {

// Options QApplication takes for itself; declared so the parser lets them through.
void addQtOptions(QCommandLineParser& parser)
{
    // These must be declared as taking a value: otherwise "offscreen" in "-platform offscreen"
    // would be counted as a recording.
    const char* withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
        "qwindowicon", "qwindowtitle", "style", "stylesheet", "session", "display", "geometry",
        "qmljsdebugger"};
    // These take no value, so a word after one of them stays a positional argument.
    const char* flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    for (const char* name : withValue) {
        QCommandLineOption o(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    for (const char* name : flags) {
        QCommandLineOption o(QString::fromLatin1(name));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
}

} // namespace

CommandLine parseCommandLine(QCommandLineParser& parser, const QStringList& arguments)
{
    parser.setApplicationDescription(
        QStringLiteral("Service and test tool for the controller board of a pellet stove."));
    // Qt's options are written with one dash ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
        QStringLiteral("Use the serial port <port> (COM1 to COM16) for "
                       "this run; the stored choice stays."),
        QStringLiteral("port"));
    parser.addOption(port);
    parser.addPositionalArgument(QStringLiteral("recording"),
        QStringLiteral("A recording (.csv) to open in the graph viewer."), QStringLiteral("[recording]"));
    addQtOptions(parser);

    CommandLine result;
    // parse() only reports a failure, where process() would print and exit by itself. An unknown
    // option wins over help: "--help --bogus" is a usage error.
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::UsageError;
        result.error = parser.errorText();
        return result;
    }
    // Tested before the port and the recordings, so "--help --port COM99" still gives help.
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        return result;
    }
    if (parser.isSet(port)) {
        // All values are fetched, since value() would return just the last one and hide a repeated
        // option.
        const QStringList given = parser.values(port);
        // Blanks and case are forgiven here because the name lookup is exact: " com3 " becomes
        // "COM3" and gives 2.
        result.port = portNumberFromName(given.last().trimmed().toUpper());
        if (given.size() > 1 || result.port < 0) {
            result.action = CommandLine::Action::UsageError;
            result.error = given.size() > 1
                               ? QStringLiteral("Give --port once.")
                               : QStringLiteral("Unknown port '%1': use COM1 to COM16.").arg(given.last());
            // With "--port COM1 --port COM2" the lookup has already stored 1; the reset keeps a
            // refused choice from looking like a valid port.
            result.port = -1;
            return result;
        }
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        result.action = CommandLine::Action::UsageError;
        result.error = QStringLiteral("Give one recording at most (%1 were given).").arg(positional.size());
        return result;
    }
    if (!positional.isEmpty())
        result.recording = positional.first();
    // The action is still Run here, with or without a port and a recording.
    return result;
}

} // namespace vestrel
