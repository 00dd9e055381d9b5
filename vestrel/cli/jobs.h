// The tool's commands on one board, in this process: the port opened with the given or
// stored settings, the board identified, then the command run on the widget-free cores
// the window uses (board link, parameters, safety net, hardware test, status and
// recording, firmware update). Every exchange holds portMutex for one attempt.
#pragma once

#include "cli/arguments.h"

#include <QString>

namespace vestrel::cli {

class Output;

// Whether the user asked the program to stop (SIGINT, SIGTERM). The jobs look at it
// between rows, values and status passes and end as the window's Stop ends them.
bool interrupted();
void requestInterrupt();

// Runs the request on the board at `port` ("COM3" or a device path) and returns the exit
// status. `password` is the administrator password already read for the administrator's
// commands (checked again here against the stored hash).
int runOnBoard(const Request& request, const QString& port, Output& out, const QString& password);

// Runs a history command (see needsNoBoard) on the laptop's store in the program's
// folder, the working folder by then, and returns the exit status.
int runHistory(const Request& request, Output& out);

} // namespace vestrel::cli
