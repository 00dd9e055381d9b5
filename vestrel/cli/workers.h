// Several boards at once. The link library keeps its port slots and buffers for the
// whole process and is not re-entrant (every call holds portMutex), so two boards in one
// process would take turns. Instead each board gets a worker: this program run again
// with the same command, that one port and --worker. The workers run side by side; the
// parent forwards their results line by line (with the port in front in text mode),
// their messages likewise, draws one progress bar for all of them, passes an interrupt
// on, and ends with the highest exit status of any board.
#pragma once

#include "cli/arguments.h"

#include <QString>
#include <QStringList>

namespace vestrel::cli {

class Output;

// The arguments of the worker for `port`: the program's own arguments without their
// ports and password options, then that port, --worker and, when a password is passed
// on, --password-stdin.
QStringList workerArguments(const QStringList& arguments, const QString& port, bool passwordOnStdin);

// Runs one worker per port of the request, from `workingFolder`, and waits for all of
// them. `arguments` are the program's own (without its name). The password, when given,
// reaches each worker on its standard input.
int runOnBoards(const Request& request, const QStringList& arguments, const QString& workingFolder,
    Output& out, const QString& password);

} // namespace vestrel::cli
