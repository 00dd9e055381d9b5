// The program vestrel-cli: parses its command line, settles its folders and language
// as the window does (so journal, backups and recordings land where the window's do),
// reads the administrator password when the command needs it, and runs the command on
// one board in this process or on several boards through workers.
#pragma once

namespace vestrel::cli {

// The whole program; returns its exit status.
int runProgram(int argc, char* argv[]);

} // namespace vestrel::cli
