// The command line of vestrel-cli: commands, their options and the common ones, the
// help texts and the exit statuses. Pure functions of the argument list.
//
//   vestrel-cli [--port P]... [--speed N] [--delay MS] [--json] [--quiet] COMMAND ...
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace vestrel::cli {

// The exit statuses. With several boards the highest status of any board is the
// program's.
enum Exit : int {
    Done = 0,
    Differences = 1, // params diff found differing rows
    Usage = 2, // the command line is wrong
    NoBoard = 3, // the port cannot be opened, or no board answers on it
    NoStove = 3, // history: no stove of that serial number (and model) in the history
    Failed = 4, // the board stopped answering, a write failed, a file cannot be written, interrupted;
    // history: the store cannot be opened or written, the team server cannot be reached
    Refused = 5, // the password, a file of another model, a value that needs confirming; history:
    // a store made by a newer program (only read), a team server that wants a password
};

enum class Command {
    None,
    Identify,
    ParamsRead,
    ParamsWrite,
    ParamsDiff,
    ParamsGet,
    ParamsSet,
    Status,
    TestAuto,
    TestSet,
    Flash,
    Reset,
    // The stoves' history, no board: a stove's timeline, the import of the program's
    // folders, the sync with the team server.
    History,
    HistoryImport,
    HistorySync,
};

// The commands that need no board (no port is opened, no board option taken).
bool needsNoBoard(Command command);

struct Request {
    Command command = Command::None;
    QStringList ports; // as given, each once ("COM3", "/dev/ttyUSB0"); empty: the stored port
    // No --port given: the device the window chose for the stored port (an adapter by its
    // own name, settings::comDevice); empty: the port's usual device.
    QString storedDevice;
    std::optional<int> speed;
    std::optional<int> delay;
    bool json = false;
    bool quiet = false;

    QString output; // params read -o
    QString file; // params write / diff: the parameter file; flash: the image
    bool onlyDifferences = false;
    bool noBackup = false;
    bool allowCutOff = false; // write a value that cuts the board off from this tool
    bool store = false; // params set: store on the board afterwards
    QString reason; // params write / set, flash, reset: recorded with each change
    QStringList keys; // params get, as given
    QList<QPair<QString, QString>> assignments; // params set: key, value as given; test
    // set: the output's key (hwtest::limitKey), its value as a whole number

    enum class StatusMode { Follow, Once, Record } statusMode = StatusMode::Follow;
    QString record; // status --record
    qint64 durationMs = -1; // status: how long (-1: until interrupted)
    int intervalSeconds = 10; // status --record: one line per interval

    QString configuration; // flash: "Solis", "Display 2x16 Unda/Vento", "Touch Screen Unda/Vento"
    bool eeprom = false;
    QString backupFolder; // flash --backup: where the board's flash is saved before the erase

    QString passwordFile;
    bool passwordStdin = false;

    bool worker = false; // run for a parent process (one port; progress as records)

    QString serial; // history: the stove's serial number, as given
    QString model; // history --model, as given (empty: the serial's only model)
    QString folder; // history import: the folder (empty: the program's folder)
    // The stove the board belongs to (its serial number), for the stoves' history; empty:
    // what is done is kept as not assigned.
    QString stove;

    // The administrator's commands ask for the password.
    bool needsPassword() const { return command == Command::Flash || command == Command::Reset; }
    // Commands that write files named per board when several boards run at once.
    QString perBoardFile() const
    {
        return command == Command::ParamsRead ? output : (command == Command::Status ? record : QString());
    }
};

struct Parsed {
    enum Action { Run, Help, Version, UsageError } action = Run;
    Request request;
    QString text; // Help: the help text; UsageError: what is wrong (one line)
};

// Parses the arguments after the program name.
Parsed parseArguments(const QStringList& arguments);

// The help of a command (Command::None: the overview).
QString helpText(Command command);

// "90", "90s", "30m", "2h", "1d" in milliseconds; nothing for anything else or 0.
std::optional<qint64> parseDuration(const QString& text);

// The board configuration a --config value names ("Solis", "Display2x16", "TouchScreen",
// any case); empty for none.
QString configurationNamed(const QString& text);

// The file name of one board: `{port}` replaced by the port's name made fit for a file
// name ("COM3", "ttyUSB0" for /dev/ttyUSB0).
QString fileForPort(const QString& pattern, const QString& port);

} // namespace vestrel::cli
