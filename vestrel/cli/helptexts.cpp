// The help texts of vestrel-cli: the overview, each command's, the common options and
// the exit statuses.
#include "cli/arguments.h"

namespace vestrel::cli {

namespace {

// The tail helpText puts after the text of a command that needs a board. It is a raw string, so
// line breaks and the columns of spaces are printed just as they stand here, and the characters )"
// inside it would end it early. The speeds, the 10 to 32767 ms of --delay and COM1..COM16 are
// typed in as words, not built from constants: whoever changes what the options accept has to
// change them here by hand. It ends with a single line break, which is why helpText adds one more
// to get a blank line before the exit statuses.
const char commonHelp[] = R"(Common options:
  --port P        the board's port: COM1..COM16, a device (/dev/ttyUSB0) or a line of a
                  network serial server (rfc2217://host:port, socket://host:port); repeat
                  it or give a comma-separated list to run on several boards at once
                  (default: the port stored by Vestrel, at the adapter chosen there)
  --speed N       line speed: 9600, 19200, 38400, 57600 or 115200 (default: stored)
  --delay MS      read time-out constant, 10 to 32767 ms (default: stored)
  --json          one JSON object per board on standard output
  --quiet         no progress and no notes on standard error (errors still)
  --stove SERIAL  the serial number of the stove the board belongs to: what the command
                  writes is kept in its history (without it: as not assigned)
  --help          this help
)";

// The history commands open no port: only these of the common options.
const char historyCommonHelp[] = R"(Common options:
  --json          one JSON object on standard output
  --quiet         no notes on standard error (errors still)
  --help          this help
)";

// Closes the help of the commands that work on a board. The history commands go without it and
// list their statuses in their own texts, since the same number can mean something else there: 3
// is no board here, but no stove of that serial number for history SERIAL. The last sentence makes
// the order of the numbers matter: boards that ended with 0, 3 and 1 give 3, and one refused (5)
// hides another that failed (4). A new status therefore needs a number that ranks rightly against
// these, not just a free one.
const char exitHelp[] = R"(Exit status: 0 done, 1 differences found, 2 usage, 3 no board,
4 operation failed (also when interrupted or the change journal cannot be written),
5 refused. With several boards: the highest
status of any board.
)";

// One row of the help table: the command it is looked up by and the part of the help that belongs
// to that command alone. The options and statuses shared by several commands stay out of it, so
// that a change to them is made once and not in each text.
struct CommandHelp {
    // The key of the row. The lookup takes the first row that matches, so a command must stand in
    // the table once: a second row for it would compile but not be shown.
    Command command;
    // Points at a string literal, which lives as long as the program, so nothing owns or frees it.
    // The text begins with its usage line and ends with an empty line: the shared options are
    // joined on directly, and without that empty line their heading would stick to the last
    // paragraph. It is read as UTF-8.
    const char* text;
};

// The rows can stand in any order, as they are found by their command and not by their place; they
// follow the list of commands in the first text only for the reader. A new command needs two
// changes here: a row of its own, and a line in the list under Command::None, which is plain text
// and does not follow from the rows. A row for a command that needs no board also has to state its
// exit statuses itself, as the three history rows do, because helpText adds exitHelp just to the
// others.
const CommandHelp commandHelps[] = {
    {Command::None, R"(Usage: vestrel-cli [options] COMMAND [arguments]

The board jobs of Vestrel without its window: the same board exchanges, schedules,
files, journal and backups. Results go to standard output, progress and messages to
standard error.

Commands:
  identify                         model, firmware version and revision
  params read [-o FILE]            every parameter, as a parameter file
  params write FILE                the file's values to the board, then the store
  params diff FILE                 the rows where the board differs from the file
  params get KEY...                single rows (PG12, PT5)
  params set KEY=VALUE...          single rows, in the values the pages show
  status [--once | --record FILE]  the decoded status groups, or a recording
  test auto                        the automatic hardware test
  test set OUTPUT[=VALUE]...       outputs on by hand, each off at its limit
  flash IMAGE --config C           replace the firmware (administrator)
  reset                            reload the factory parameters (administrator)
  history SERIAL [--model M]       a stove's history, newest first (no board)
  history import [FOLDER]          the program's folders into the history
  history sync                     share the history with the team server

vestrel-cli help COMMAND, or COMMAND --help, for its options.

)"},
    {Command::Identify, R"(Usage: vestrel-cli identify [options]

Asks the board who it is: model, firmware version and revision.

)"},
    {Command::ParamsRead, R"(Usage: vestrel-cli params read [-o FILE] [options]

Reads every parameter of the board with the View-all schedule and writes a parameter
file exactly as the window's save of the same values: to FILE, or to standard output.
With several boards FILE must hold {port}, which becomes each board's port name.

  -o, --output FILE   the parameter file to write (replaced when it exists)

)"},
    {Command::ParamsWrite,
        R"(Usage: vestrel-cli params write FILE [--only-differences] [--no-backup] [options]

Writes a parameter file (of the board's model) to the board: first the safety net's
backup of every row into par/backup, then Set all of the file's values (or only the
rows that differ from the board), then the store. Every write goes into the change
journal (log/changes.csv) as the window writes it. A file with a value that is no
number (PG1=1,8) or beyond its row's limits is refused, its lines named.

  --only-differences  write only the rows whose board value differs from the file
  --no-backup         no backup first
  --allow-cut-off     write a value that cuts the board off from this tool (the window
                      asks before it)
  --reason TEXT       why: recorded with each change in the change journal

)"},
    {Command::ParamsDiff, R"(Usage: vestrel-cli params diff FILE [options]

Reads the rows the file gives a value to and lists those whose board value differs,
and the lines params write refuses. Exit status 1 when any differs or is refused.

)"},
    {Command::ParamsGet, R"(Usage: vestrel-cli params get KEY... [options]

Reads single rows by key (PG12 general, PT5 technical) and prints KEY=VALUE in the
values the pages show.

)"},
    {Command::ParamsSet, R"(Usage: vestrel-cli params set KEY=VALUE... [--store] [options]

Writes single rows as the pages' Set does: VALUE in the unit the row shows, within its
limits and with no more decimals than it has; a single-bit row (0 or 1) is read,
changed and written back. Nothing is written unless every value is right; after a
value the board does not confirm, or Ctrl-C, the rest is not sent and --store still
stores.

  --store             store the parameters on the board afterwards
  --allow-cut-off     write a value that cuts the board off from this tool
  --reason TEXT       why: recorded with each change in the change journal

)"},
    {Command::Status,
        R"(Usage: vestrel-cli status [--once | --record FILE] [--duration D] [--interval S] [options]

Polls the status groups as the status page does and prints them decoded, one block per
pass (one JSON object per pass with --json), until interrupted or D has passed.

  --once              one pass, then end
  --record FILE       record into FILE in the window's recording format (appended)
  --duration D        how long: 90, 90s, 30m, 2h, 1d
  --interval S        recording interval in seconds, 1 to 3599 (default 10)

With several boards FILE must hold {port}.
Exit status 0 only when D has passed with the board answering all along: an interrupt
(also of a run without D), a line or pass without any answer, and another board found
after a reconnection end it with 4.

)"},
    {Command::TestAuto, R"(Usage: vestrel-cli test auto [options]

Puts the board in its test mode and runs the model's automatic hardware test, each
value printed as it is sent; then every output off and the test mode off, also when
interrupted (Ctrl-C).

)"},
    {Command::TestSet, R"(Usage: vestrel-cli test set OUTPUT[=VALUE]... [--duration D] [options]

Puts the board in its test mode, every output off, then the outputs given as the test
page's controls set them, and waits. Each output is switched off once it has been on
for its limit in test mode, with the command its control sends to switch it off (and
the all-off command when the board does not confirm that), and the reason is printed.
Once every output is off, D has passed or on an interrupt (Ctrl-C): every output off
and the test mode off.

  OUTPUT              resistance, cochlea, heatingPump, sanitaryPump, free (on: 1),
                      extractor (0 to 300), fan, channel1, channel2 (0 to 100 %),
                      led (1 green, 2 red, 3 yellow); VALUE 0 switches it off
  --duration D        end sooner: 90, 90s, 30m, 2h, 1d

The limits are the test page's, kept per model in the settings (testLimits/MODEL/
OUTPUT, seconds, 1 to 1800); without one: cochlea 30 s, resistance 60 s, the pumps
120 s, the other speeds and free 300 s, led 600 s.

)"},
    {Command::Flash, R"(Usage: vestrel-cli flash IMAGE --config C [--eeprom] [--backup DIR] [options]

Replaces the board's firmware with a Motorola S-record image through its bootloader, as
the administrator panel does: the parameters of a board still in its service program
backed up into par/backup, the image checked, the board's program read into a backup,
then erase, write and read-back. Asks for the administrator password.

  --config C          Solis, Display2x16 or TouchScreen (the board configuration)
  --eeprom            also erase the data memory sectors
  --backup DIR        save the backup of the board's program into DIR (default fw/backup)
  --no-backup         neither backup (the parameters' nor the program's)
  --password-file F   the password from the first line of F (only the owner may read F)
  --password-stdin    the password from the first line of standard input
  --reason TEXT       why: recorded with each change in the change journal

)"},
    {Command::Reset, R"(Usage: vestrel-cli reset [options]

Makes the board reload its factory parameters and store them, as the administrator
panel's reset does (Solis boards). Asks for the administrator password. The safety
net's backup of the parameters is made first.

  --no-backup         no backup first
  --password-file F   the password from the first line of F (only the owner may read F)
  --password-stdin    the password from the first line of standard input
  --reason TEXT       why: recorded with each change in the change journal

)"},
    {Command::History, R"(Usage: vestrel-cli history SERIAL [--model M] [options]
       vestrel-cli history import [FOLDER] [options]
       vestrel-cli history sync [options]

The stove's history from the laptop's store (history/history.sqlite in the program's
folder), newest first: when it happened (the recording laptop's clock), what it is
(visit, backup, journal, firmware, recording, stove, assignment), the laptop, the
technician and a summary. No board is needed. A serial number spelled like a command
word goes after --: vestrel-cli history -- import.

  --model M           the stove's model, when the serial number is known with several

Exit status: 0 done, 2 usage (also a serial number known with several models and no
--model), 3 no stove of that serial number (and model) in the history, 4 the store
cannot be opened.

)"},
    {Command::HistoryImport, R"(Usage: vestrel-cli history import [FOLDER] [options]

Imports what the program left in FOLDER (default: the program's folder, as the window
uses it) into the history: visit reports (reports/*.json and their PDF), parameter
backups (par/backup/*.prm), the change journal (log/changes.csv), firmware backups
(fw/backup/*.mot) and recordings (log/*.csv). Importing again adds nothing already
there. Prints how many records were added, how many were there already and which files
were skipped as none of these.

Exit status: 0 done, 2 usage, 4 the store cannot be opened or written (nothing of the
batch that failed is added), 5 the store was made by a newer program (only read).

)"},
    {Command::HistorySync, R"(Usage: vestrel-cli history sync [options]

Sends the team server the records it lacks and fetches those the laptop lacks. The
server is the libpq connection string in the settings' key historyServer, for example
  host=history.example.org dbname=vestrel user=anna sslmode=verify-full
A password is never part of it: libpq's password file (~/.pgpass) supplies it, or it
is asked on the terminal (never of a script). A sync cut short loses nothing; the next
one completes it. Prints how many records were sent and fetched.

Exit status: 0 done, 2 no team server configured (or a connection string that cannot be
used), 4 the server cannot be reached or the sync failed, 5 the server wants a password
that neither the password file nor the terminal gives, or the store was made by a newer
program.

)"},
};

} // namespace

// Builds the help from up to three pieces. For a command that works on a board, such as flash,
// these are its own text, commonHelp, an empty line and exitHelp; for one that needsNoBoard names,
// its own text and historyCommonHelp, with no exit statuses after it. needsNoBoard alone decides
// between the two, so its answer has to agree with what the row's text says: a history text given
// the long tail would offer --port and list two sets of statuses. The result is a string of its
// own, which the caller may keep.
QString helpText(Command command)
{
    // A plain search from the top, enough for a table this short. The pieces are decoded from
    // UTF-8 at each call and nothing is kept between calls, so the function has no state and the
    // order of calls does not matter.
    for (const CommandHelp& h : commandHelps)
        if (h.command == command)
            return needsNoBoard(command) ? QString::fromUtf8(h.text) + QString::fromUtf8(historyCommonHelp)
                                         : QString::fromUtf8(h.text) + QString::fromUtf8(commonHelp)
                                               + QLatin1Char('\n') + QString::fromUtf8(exitHelp);
    // Reached when the table has no row for the command. The compiler warns of an enumerator left
    // out of a switch but not of one left out of a table, so a forgotten row shows itself only
    // here, as a help text that is empty.
    return QString();
}

} // namespace vestrel::cli
