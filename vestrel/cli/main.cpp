// vestrel-cli: the board jobs of Vestrel from a terminal, for scripts, the workshop bench
// and the production line.
#include "cli/app.h"

int main(int argc, char* argv[]) { return vestrel::cli::runProgram(argc, argv); }
