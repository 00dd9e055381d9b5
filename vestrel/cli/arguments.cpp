/*
 * Turns the command line into one checked request, or into a text to print instead: help, a
 * version request or a usage error. parseArguments works in stages: it splits options from words,
 * settles help and version, names the command from the leading words, applies the options, reads
 * the remaining words as that command's arguments, and last tests combinations. The order matters,
 * since which options are allowed depends on a command that may stand after them. The first error
 * found ends the parse. The helpers at file end and beginning are pure functions of their text;
 * runProgram also uses needsNoBoard and fileForPort after the parse.
 */
#include "cli/arguments.h"

#include "parameters/changereason.h"

#include "base/boardnames.h"
#include "base/netline.h"
#include "base/settingskeys.h"
#include "hwtest/outputlimits.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace vestrel::cli {

namespace {

// Stands for an option once its spelling is resolved. A new value needs a row in optionSpecs, a
// place in commonOptions or commandOptions, and a case in parseArguments; without the place in a
// set it is refused for every command.
enum class Opt {
    Port,
    Speed,
    Delay,
    Json,
    Quiet,
    Help,
    Version,
    Output,
    OnlyDifferences,
    NoBackup,
    AllowCutOff,
    Store,
    Once,
    Record,
    Duration,
    Interval,
    Config,
    Eeprom,
    Backup,
    PasswordFile,
    PasswordStdin,
    Worker,
    Model,
    Reason,
    Stove,
};

// Ties the spelling of an option to its Opt. The name has no leading dashes, because
// parseArguments strips them before it compares, and puts them back in its messages.
struct OptionSpec {
    const char* name;
    Opt opt;
    // True: the value follows "=" or is the next argument. False: "--json=1" is refused.
    bool takesValue;
};

// Read in both directions: from name to Opt while splitting the arguments, and from Opt back to
// name for the message about an option the command does not take.
const OptionSpec optionSpecs[] = {
    {"port", Opt::Port, true},
    {"speed", Opt::Speed, true},
    {"delay", Opt::Delay, true},
    {"json", Opt::Json, false},
    {"quiet", Opt::Quiet, false},
    {"help", Opt::Help, false},
    {"version", Opt::Version, false},
    {"output", Opt::Output, true},
    {"only-differences", Opt::OnlyDifferences, false},
    {"no-backup", Opt::NoBackup, false},
    {"allow-cut-off", Opt::AllowCutOff, false},
    {"store", Opt::Store, false},
    {"once", Opt::Once, false},
    {"record", Opt::Record, true},
    {"duration", Opt::Duration, true},
    {"interval", Opt::Interval, true},
    {"config", Opt::Config, true},
    {"eeprom", Opt::Eeprom, false},
    {"backup", Opt::Backup, true},
    {"password-file", Opt::PasswordFile, true},
    {"password-stdin", Opt::PasswordStdin, false},
    {"worker", Opt::Worker, false},
    {"model", Opt::Model, true},
    {"reason", Opt::Reason, true},
    {"stove", Opt::Stove, true},
};

// The options each command takes beside the common ones.
QSet<Opt> commandOptions(Command c)
{
    // A command that falls to the default, such as params diff or identify, takes the common
    // options and no others. The history commands lose the board options as well, which
    // parseArguments tests separately.
    switch (c) {
    case Command::ParamsRead: return {Opt::Output};
    case Command::ParamsWrite: return {Opt::OnlyDifferences, Opt::NoBackup, Opt::AllowCutOff, Opt::Reason};
    case Command::ParamsSet: return {Opt::AllowCutOff, Opt::Store, Opt::Reason};
    case Command::Status: return {Opt::Once, Opt::Record, Opt::Duration, Opt::Interval};
    case Command::TestSet: return {Opt::Duration};
    case Command::Flash:
        return {Opt::Config, Opt::Eeprom, Opt::Backup, Opt::NoBackup, Opt::PasswordFile, Opt::PasswordStdin,
            Opt::Reason};
    case Command::Reset: return {Opt::NoBackup, Opt::PasswordFile, Opt::PasswordStdin, Opt::Reason};
    case Command::History: return {Opt::Model};
    default: return {};
    }
}

// Allowed by the first test for whichever command is named; boardOptions then takes its members
// away again for the history commands, leaving them json, quiet, help and version.
const QSet<Opt> commonOptions{Opt::Port, Opt::Speed, Opt::Delay, Opt::Json, Opt::Quiet, Opt::Help,
    Opt::Version, Opt::Worker, Opt::Stove};
// Those of a board, which the history commands do not take.
const QSet<Opt> boardOptions{Opt::Port, Opt::Speed, Opt::Delay, Opt::Worker, Opt::Stove};

// Builds a fresh Parsed, so nothing of a half-filled request reaches the caller. The text carries
// neither program name nor line end: runProgram adds both, with the hint to --help.
Parsed usage(const QString& why)
{
    Parsed p;
    p.action = Parsed::UsageError;
    p.text = why;
    return p;
}

// toInt gives 0 on failure, which would pass for a real 0 such as "fan=0"; the empty optional
// keeps the two apart. Empty text, "4x" and numbers too large for an int all give nullopt.
std::optional<int> integer(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The command named by the leading words; how many words it took, 0 for none. Words from
// `literalFrom` on came after "--": never a command word (a serial number "import").
std::pair<Command, int> commandNamed(const QStringList& words, qsizetype literalFrom)
{
    const QString first = words.value(0), second = words.value(1);
    if (first == QLatin1String("history")) {
        // literalFrom is an index into words, so above 1 means that the second word stood before
        // "--". "history import" is the import command; "history -- import" has literalFrom 1 and
        // asks for the history of serial number "import".
        if (literalFrom > 1 && second == QLatin1String("import"))
            return {Command::HistoryImport, 2};
        if (literalFrom > 1 && second == QLatin1String("sync"))
            return {Command::HistorySync, 2};
        return {Command::History, 1};
    }
    if (first == QLatin1String("identify"))
        return {Command::Identify, 1};
    if (first == QLatin1String("status"))
        return {Command::Status, 1};
    if (first == QLatin1String("flash"))
        return {Command::Flash, 1};
    if (first == QLatin1String("reset"))
        return {Command::Reset, 1};
    // Here the second word is part of the name: "test" alone, or with another word, runs on to
    // None and is reported as an unknown command.
    if (first == QLatin1String("test") && second == QLatin1String("auto"))
        return {Command::TestAuto, 2};
    if (first == QLatin1String("test") && second == QLatin1String("set"))
        return {Command::TestSet, 2};
    if (first == QLatin1String("params")) {
        const std::pair<const char*, Command> verbs[] = {{"read", Command::ParamsRead},
            {"write", Command::ParamsWrite}, {"diff", Command::ParamsDiff}, {"get", Command::ParamsGet},
            {"set", Command::ParamsSet}};
        for (const auto& [verb, command] : verbs)
            if (second == QLatin1String(verb))
                return {command, 2};
    }
    return {Command::None, 0};
}

// Tests the form alone, not whether such a parameter exists. Only capitals match, so callers pass
// the key through toUpper first: "pg12" is accepted as PG12, while "PG1234" has a digit too many.
bool validKey(const QString& key)
{
    static const QRegularExpression pattern(QStringLiteral("^P[GT][0-9]{1,3}$"));
    return pattern.match(key).hasMatch();
}

} // namespace

// Asked in two places that must agree: parseArguments refuses port, speed and the other board
// options for these commands, and runProgram sends them to runHistory before it looks for a port,
// leaving Ctrl-C at its default.
bool needsNoBoard(Command command)
{
    return command == Command::History || command == Command::HistoryImport
           || command == Command::HistorySync;
}

// Gives milliseconds, at least 1000, or nullopt. A bare number counts seconds; units are small
// letters and fractions do not match. "2h" is 2 * 3600 = 7200 seconds, so 7200000.
std::optional<qint64> parseDuration(const QString& text)
{
    // Nine digits at most keep the arithmetic within 64 bits: 999999999 days come to about 8.6e16
    // ms, far below the limit near 9.2e18.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,9})([smhd]?)$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 n = m.captured(1).toLongLong();
    const QString unit = m.captured(2);
    const qint64 seconds = unit == QLatin1String("m")   ? n * 60
                           : unit == QLatin1String("h") ? n * 3600
                           : unit == QLatin1String("d") ? n * 86400
                                                        : n;
    // The pattern lets "0" and "0m" through; a duration of no length is refused here.
    if (seconds <= 0)
        return std::nullopt;
    return seconds * 1000;
}

// Upper and lower case are equal on input, but the result has one fixed spelling. An empty result
// means no match, so it must never become a valid name: parseArguments also reads an empty
// configuration as "not given".
QString configurationNamed(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("solis"))
        return QStringLiteral("Solis");
    if (t == QLatin1String("display2x16"))
        return QStringLiteral("Display 2x16 Unda/Vento");
    if (t == QLatin1String("touchscreen"))
        return QStringLiteral("Touch Screen Unda/Vento");
    return QString();
}

// Replaces each "{port}" in the pattern; a pattern without it comes back unchanged, so callers
// need not test first. A device path gives its last part: "/dev/ttyUSB0" becomes "ttyUSB0".
QString fileForPort(const QString& pattern, const QString& port)
{
    const QString name = port.startsWith(QLatin1Char('/')) ? QFileInfo(port).fileName() : port;
    QString fit = name;
    fit.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    QString out = pattern;
    return out.replace(QLatin1String("{port}"), fit);
}

// Expects the arguments without the program name, which runProgram cuts off. Reads no settings and
// opens no file, so file names and the password source are only recorded here.
Parsed parseArguments(const QStringList& arguments)
{
    Parsed parsed;
    Request& r = parsed.request;
    QStringList words;
    // Options wait here in the order given, because one may precede the command that decides
    // whether it is allowed, as in "--json status". The list also tells later checks whether an
    // option was given at all.
    QList<QPair<Opt, QString>> given;
    bool optionsEnded = false;
    qsizetype literalFrom = -1; // the first word after "--" (-1: none)
    for (int i = 0; i < arguments.size(); ++i) {
        const QString a = arguments[i];
        // A lone "-" counts as a word. After "--" everything does, a second "--" included, so
        // "history -- -5" can ask for serial number "-5".
        if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            words << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            if (!optionsEnded)
                literalFrom = words.size();
            optionsEnded = true;
            continue;
        }
        QString name, value;
        bool hasValue = false;
        // Short forms must match whole: "-qh" or "-ofile" is an unknown option. They are turned
        // into long names here, so messages about "-o" speak of --output.
        if (a == QLatin1String("-o"))
            name = QStringLiteral("output");
        else if (a == QLatin1String("-h"))
            name = QStringLiteral("help");
        else if (a == QLatin1String("-q"))
            name = QStringLiteral("quiet");
        else if (a.startsWith(QLatin1String("--"))) {
            name = a.mid(2);
            // Splits at the first "=" only: "--reason=a=b" has the value "a=b". "--output=" does
            // have a value, an empty one, and does not take the next argument.
            const qsizetype eq = name.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
                hasValue = true;
            }
        } else {
            return usage(QStringLiteral("unknown option %1").arg(a));
        }
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& s : optionSpecs)
            if (name == QLatin1String(s.name))
                spec = &s;
        if (!spec)
            return usage(QStringLiteral("unknown option --%1").arg(name));
        if (spec->takesValue && !hasValue) {
            if (i + 1 >= arguments.size())
                return usage(QStringLiteral("--%1 needs a value").arg(name));
            // The next argument is taken whatever it looks like, so "--delay -5" reaches the range
            // check with "-5" instead of failing as an unknown option. Advancing i keeps it from
            // being read again.
            value = arguments[++i];
        } else if (!spec->takesValue && hasValue) {
            return usage(QStringLiteral("--%1 takes no value").arg(name));
        }
        given.append({spec->opt, value});
    }

    bool help = false;
    // Runs before any check of command or values, so "--help" works beside an incomplete command.
    // An unknown option has already ended the parse above. Version wins over help in either order.
    for (const auto& [opt, value] : given) {
        if (opt == Opt::Help)
            help = true;
        if (opt == Opt::Version) {
            parsed.action = Parsed::Version;
            return parsed;
        }
    }
    // "help params read" acts as "params read --help". Removing the word moves the others down by
    // one, so literalFrom must move too, or commandNamed would misplace the "--".
    if (words.value(0) == QLatin1String("help") && literalFrom != 0) {
        words.removeFirst();
        if (literalFrom > 0)
            --literalFrom;
        help = true;
    }
    // Without "--" the limit is set past the last word, so that all words can name a command.
    const auto [command, taken] = commandNamed(words, literalFrom < 0 ? words.size() + 1 : literalFrom);
    // Comes before the tests for a missing or unknown command: plain "--help" arrives here with
    // Command::None.
    if (help) {
        parsed.action = Parsed::Help;
        parsed.text = helpText(command);
        return parsed;
    }
    if (words.isEmpty())
        return usage(QStringLiteral("no command given"));
    if (command == Command::None)
        return usage(QStringLiteral("unknown command '%1'").arg(words.mid(0, 2).join(QLatin1Char(' '))));
    r.command = command;
    const QStringList rest = words.mid(taken);

    const QSet<Opt> allowed = commandOptions(command);
    // Repeated options are applied in order: a later --speed replaces the earlier one, while ports
    // from several --port options add up.
    for (const auto& [opt, value] : given) {
        if ((!commonOptions.contains(opt) && !allowed.contains(opt))
            || (needsNoBoard(command) && boardOptions.contains(opt))) {
            // Each Opt has its row in optionSpecs, so this loop always returns. An Opt without a
            // row would slip through to the switch below and be accepted.
            for (const OptionSpec& s : optionSpecs)
                if (s.opt == opt)
                    return usage(
                        QStringLiteral("--%1 is not an option of this command").arg(QLatin1String(s.name)));
        }
        switch (opt) {
        case Opt::Port:
            // "COM1, COM2" gives two ports, since each piece is trimmed; "COM1," is refused for
            // its empty last piece.
            for (QString p : value.split(QLatin1Char(','))) {
                p = p.trimmed();
                if (p.isEmpty())
                    return usage(QStringLiteral("--port needs a port name"));
                if (portNumberFromName(p) < 0 && !p.startsWith(QLatin1Char('/')) && !isNetworkLine(p))
                    return usage(QStringLiteral("unknown port '%1' (COM1..COM16, a device path, "
                                                "rfc2217://host:port or socket://host:port)")
                                     .arg(p));
                // The test above accepts a network line by its kind; whether it can be split into
                // a usable server address is decided here.
                if (isNetworkLine(p) && !parseNetworkLine(p).valid)
                    return usage(QStringLiteral("'%1' names no server (rfc2217://host:port)").arg(p));
                if (r.ports.contains(p))
                    return usage(QStringLiteral("port %1 given twice").arg(p));
                r.ports << p;
            }
            break;
        case Opt::Speed: {
            const std::optional<int> v = integer(value);
            if (!v || (*v != 9600 && *v != 19200 && *v != 38400 && *v != 57600 && *v != 115200))
                return usage(QStringLiteral("--speed must be 9600, 19200, 38400, 57600 or 115200"));
            r.speed = *v;
            break;
        }
        case Opt::Delay: {
            const std::optional<int> v = integer(value);
            if (!v || *v < settings::minimumDelay || *v > settings::maximumDelay)
                return usage(QStringLiteral("--delay must be %1 to %2 ms")
                                 .arg(settings::minimumDelay)
                                 .arg(settings::maximumDelay));
            r.delay = *v;
            break;
        }
        case Opt::Json: r.json = true; break;
        case Opt::Quiet: r.quiet = true; break;
        case Opt::Output: r.output = value; break;
        case Opt::Reason:
            // Length is measured after trimming, as the trimmed text is what is kept.
            if (value.trimmed().size() > reasonMaxLength)
                return usage(QStringLiteral("--reason: at most %1 characters").arg(reasonMaxLength));
            r.reason = value.trimmed();
            break;
        case Opt::OnlyDifferences: r.onlyDifferences = true; break;
        case Opt::NoBackup: r.noBackup = true; break;
        case Opt::AllowCutOff: r.allowCutOff = true; break;
        case Opt::Store: r.store = true; break;
        case Opt::Once: r.statusMode = Request::StatusMode::Once; break;
        case Opt::Record: r.record = value; break;
        case Opt::Duration: {
            const std::optional<qint64> d = parseDuration(value);
            if (!d)
                return usage(
                    QStringLiteral("--duration: '%1' is no duration (90, 90s, 30m, 2h, 1d)").arg(value));
            r.durationMs = *d;
            break;
        }
        case Opt::Interval: {
            const std::optional<int> v = integer(value);
            if (!v || *v < 1 || *v > 3599)
                return usage(QStringLiteral("--interval must be 1 to 3599 seconds"));
            r.intervalSeconds = *v;
            break;
        }
        case Opt::Config:
            r.configuration = configurationNamed(value);
            if (r.configuration.isEmpty())
                return usage(QStringLiteral("--config must be Solis, Display2x16 or TouchScreen"));
            break;
        case Opt::Eeprom: r.eeprom = true; break;
        case Opt::Backup: r.backupFolder = value; break;
        case Opt::PasswordFile: r.passwordFile = value; break;
        case Opt::PasswordStdin: r.passwordStdin = true; break;
        case Opt::Worker: r.worker = true; break;
        case Opt::Model: r.model = value.trimmed(); break;
        case Opt::Stove: r.stove = value.trimmed(); break;
        // Both have returned before this loop. They are listed so that the switch names every Opt
        // and a compiler can warn when a new one is forgotten.
        case Opt::Help:
        case Opt::Version: break;
        }
    }

    // Checks how many words are left after the command; an empty result means the count fits. A
    // negative `most` sets no upper limit. With 1 and 1 and the words "a b", rest.value(1) names
    // "b", the first one too many.
    auto positionals = [&](int least, int most, const char* what) -> QString {
        if (rest.size() < least)
            return QStringLiteral("missing %1").arg(QLatin1String(what));
        if (most >= 0 && rest.size() > most)
            return QStringLiteral("unexpected argument '%1'").arg(rest.value(most));
        return QString();
    };
    // Holds a count error until after the switch, so the cases may store rest.value(0) even when
    // it is empty: a request with a message here is never returned.
    QString wrong;
    switch (command) {
    case Command::ParamsWrite:
    case Command::ParamsDiff:
        wrong = positionals(1, 1, "parameter file");
        r.file = rest.value(0);
        break;
    case Command::Flash:
        wrong = positionals(1, 1, "firmware image");
        r.file = rest.value(0);
        if (wrong.isEmpty() && r.configuration.isEmpty())
            wrong = QStringLiteral("flash needs --config Solis, Display2x16 or TouchScreen");
        break;
    case Command::ParamsGet:
        wrong = positionals(1, -1, "parameter key (PG12, PT5)");
        for (const QString& k : rest) {
            if (!validKey(k.toUpper()))
                return usage(QStringLiteral("'%1' is no parameter key (PG12, PT5)").arg(k));
            r.keys << k.toUpper();
        }
        break;
    case Command::ParamsSet:
        wrong = positionals(1, -1, "KEY=VALUE");
        for (const QString& a : rest) {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            // No "=" gives -1 and a missing key gives 0; both are refused. For "PG12=45" eq is 4,
            // leaving "PG12" and "45". The value stays text and may be empty; only the key is
            // checked here.
            if (eq <= 0 || !validKey(a.left(eq).toUpper()))
                return usage(QStringLiteral("'%1' is no KEY=VALUE (PG12=45)").arg(a));
            r.assignments.append({a.left(eq).toUpper(), a.mid(eq + 1)});
        }
        break;
    case Command::TestSet:
        wrong = positionals(1, -1, "OUTPUT[=VALUE]");
        for (const QString& a : rest) {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            const std::optional<hwtest::Control> c = hwtest::controlWithKey(eq < 0 ? a : a.left(eq));
            if (!c)
                return usage(QStringLiteral("'%1' names no output (resistance, extractor, cochlea, fan, "
                                            "channel1, channel2, heatingPump, sanitaryPump, free, led)")
                                 .arg(eq < 0 ? a : a.left(eq)));
            const bool onOff = hwtest::handMaximum(*c) == 1 || *c == hwtest::Control::Led;
            // An on/off output may stand without a value: "led" means led=1. For the others eq + 1
            // is 0, so the whole name goes to integer(), fails, and the user gets the message with
            // the allowed range.
            const std::optional<int> v = eq < 0 && onOff ? std::optional<int>(1) : integer(a.mid(eq + 1));
            if (!v || *v < 0 || *v > hwtest::handMaximum(*c))
                return usage(QStringLiteral("%1 takes a whole number from 0 to %2")
                                 .arg(hwtest::limitKey(*c))
                                 .arg(hwtest::handMaximum(*c)));
            // Stores the key from limitKey and the number written anew, not the text as typed. The
            // list is the one params set fills, so its meaning depends on the command.
            r.assignments.append({hwtest::limitKey(*c), QString::number(*v)});
        }
        break;
    case Command::History:
        wrong = positionals(1, 1, "serial number");
        r.serial = rest.value(0);
        if (wrong.isEmpty() && r.serial.trimmed().isEmpty())
            wrong = QStringLiteral("missing serial number");
        // Looks in the given options because r.model is empty both when --model was left out and
        // when its value was blank; only the second is an error.
        for (const auto& [opt, value] : given)
            if (opt == Opt::Model && value.trimmed().isEmpty())
                wrong = QStringLiteral("--model needs a model name");
        break;
    case Command::HistoryImport:
        // The folder is optional; without it r.folder stays empty, and runProgram's absolute()
        // leaves an empty path empty.
        wrong = positionals(0, 1, "");
        r.folder = rest.value(0);
        break;
    default: wrong = positionals(0, 0, ""); break;
    }
    if (!wrong.isEmpty())
        return usage(wrong);

    // Must come before the next step, which overwrites statusMode with Record and would hide that
    // --once was given too.
    if (r.statusMode == Request::StatusMode::Once && !r.record.isEmpty())
        return usage(QStringLiteral("--once and --record exclude each other"));
    if (!r.record.isEmpty())
        r.statusMode = Request::StatusMode::Record;
    if (r.statusMode == Request::StatusMode::Once && r.durationMs >= 0)
        return usage(QStringLiteral("--once and --duration exclude each other"));
    // Needs the settled statusMode, so it follows the --record step. It asks whether the option
    // was given, whatever number it carried.
    for (const auto& [opt, value] : given)
        if (opt == Opt::Interval && r.statusMode != Request::StatusMode::Record)
            return usage(QStringLiteral("--interval goes with --record"));
    if (!r.passwordFile.isEmpty() && r.passwordStdin)
        return usage(QStringLiteral("--password-file and --password-stdin exclude each other"));
    if (r.ports.size() > 1) {
        if (command == Command::ParamsRead && r.output.isEmpty())
            return usage(QStringLiteral("with several ports, params read needs -o FILE holding {port}"));
        // A name without "{port}" would be the same for every board. With it, "p-{port}.txt"
        // becomes p-COM1.txt and p-COM2.txt through fileForPort.
        const QString perBoard = r.perBoardFile();
        if (!perBoard.isEmpty() && !perBoard.contains(QLatin1String("{port}")))
            return usage(QStringLiteral("with several ports, %1 must hold {port}").arg(perBoard));
    }
    // Also refuses a worker without --port, for which runProgram would otherwise fall back to the
    // stored port.
    if (r.worker && r.ports.size() != 1)
        return usage(QStringLiteral("--worker runs on exactly one port"));
    return parsed;
}

} // namespace vestrel::cli
