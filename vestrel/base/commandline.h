// The program's command line:
//   vestrel [--port COMn] [recording.csv]
//   vestrel --help | --version
// Qt's own options (-platform, -style, ...) are accepted and left to Qt.
#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace vestrel {

struct CommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    // A recording to open in the graph viewer, as given (empty: none).
    QString recording;
    // Zero-based port for this run only (0 = COM1); -1 when not given.
    int port = -1;
    // For UsageError: what is wrong, one line.
    QString error;
};

// Declares the options on `parser` and parses `arguments` (the program name first).
CommandLine parseCommandLine(QCommandLineParser& parser, const QStringList& arguments);

} // namespace vestrel
