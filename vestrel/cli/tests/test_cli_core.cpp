// The command-line tool without a board: its command line, the values and keys a user
// types, the password file's refusals and the arguments each worker gets.
#include "base/programstate.h"
#include "cli/arguments.h"
#include "cli/output.h"
#include "cli/password.h"
#include "cli/values.h"
#include "cli/workers.h"
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vestrel::cli;

namespace {

// Splits at blanks with no quoting, so a table line can't express an argument that is empty or
// holds a blank; tests that need one pass a QStringList instead. The line "" becomes an empty
// list, a call without arguments.
QStringList split(const char* line) { return QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts); }

} // namespace

// Feeds parseArguments directly, so nothing is started and no port is used. The files named in the
// lines are never created here: a line that runs shows only that the command line itself is
// accepted.
TEST(CommandLine, CommandsAndTheirOptions)
{
    // The command column is compared only for rows that run. Near misses stand beside the accepted
    // forms, so a loosened rule shows up as a usage error that now runs.
    const struct {
        const char* line;
        Parsed::Action action;
        Command command;
    } cases[] = {
        {"identify", Parsed::Run, Command::Identify},
        {"--port COM3 identify --json", Parsed::Run, Command::Identify},
        {"params read -o x.prm", Parsed::Run, Command::ParamsRead},
        {"params write f.prm --only-differences --no-backup", Parsed::Run, Command::ParamsWrite},
        {"params diff f.prm", Parsed::Run, Command::ParamsDiff},
        {"params get PG12 pt5", Parsed::Run, Command::ParamsGet},
        {"params set PG12=45 --store", Parsed::Run, Command::ParamsSet},
        {"status --once", Parsed::Run, Command::Status},
        {"status --record r.csv --duration 2h --interval 1", Parsed::Run, Command::Status},
        {"test auto", Parsed::Run, Command::TestAuto},
        {"flash fw.mot --config touchscreen --eeprom", Parsed::Run, Command::Flash},
        {"reset --password-file p", Parsed::Run, Command::Reset},
        {"--help", Parsed::Help, Command::None},
        {"params write --help", Parsed::Help, Command::ParamsWrite},
        {"help status", Parsed::Help, Command::Status},
        {"--version", Parsed::Version, Command::None},
        {"", Parsed::UsageError, Command::None},
        {"frobnicate", Parsed::UsageError, Command::None},
        {"params", Parsed::UsageError, Command::None},
        {"identify --bogus", Parsed::UsageError, Command::None},
        {"identify extra", Parsed::UsageError, Command::None},
        {"identify --only-differences", Parsed::UsageError, Command::None}, // another command's option
        {"--port COM17 identify", Parsed::UsageError, Command::None},
        {"--port ttyUSB0 identify", Parsed::UsageError, Command::None}, // a device is a path
        {"--port COM1,COM1 identify", Parsed::UsageError, Command::None},
        {"--speed 4800 identify", Parsed::UsageError, Command::None},
        {"--delay 5 identify", Parsed::UsageError, Command::None},
        {"--port", Parsed::UsageError, Command::None},
        {"params write", Parsed::UsageError, Command::None},
        {"params write a.prm b.prm", Parsed::UsageError, Command::None},
        {"params get", Parsed::UsageError, Command::None},
        {"params get PX3", Parsed::UsageError, Command::None},
        {"params set PG12", Parsed::UsageError, Command::None},
        {"params set =4", Parsed::UsageError, Command::None},
        {"status --once --record r.csv", Parsed::UsageError, Command::None},
        {"status --once --duration 5", Parsed::UsageError, Command::None},
        {"status --interval 5", Parsed::UsageError, Command::None},
        {"status --record r.csv --duration soon", Parsed::UsageError, Command::None},
        {"status --record r.csv --interval 3600", Parsed::UsageError, Command::None},
        {"flash fw.mot", Parsed::UsageError, Command::None},
        {"flash fw.mot --config Vento", Parsed::UsageError, Command::None},
        {"reset --password-file p --password-stdin", Parsed::UsageError, Command::None},
        {"--port COM1,COM2 params read", Parsed::UsageError, Command::None},
        {"--port COM1 --port COM2 params read -o same.prm", Parsed::UsageError, Command::None},
        {"--port COM1,COM2 status --record same.csv", Parsed::UsageError, Command::None},
        {"--port COM1,COM2 --worker identify", Parsed::UsageError, Command::None},
    };
    // EXPECT is used rather than ASSERT so that one failing row doesn't hide the rest; each
    // message carries the line that was parsed.
    for (const auto& c : cases) {
        const Parsed p = parseArguments(split(c.line));
        EXPECT_EQ(p.action, c.action) << c.line << ": " << p.text.toStdString();
        if (p.action == Parsed::Run) {
            EXPECT_EQ(p.request.command, c.command) << c.line;
        }
        // A usage error must come with something to tell the user. The wording is left open, so
        // messages can change without touching the table.
        if (p.action == Parsed::UsageError) {
            EXPECT_FALSE(p.text.isEmpty()) << c.line;
        }
    }
}

// Checks what the parser stores, where the table above checks only whether it accepts.
TEST(CommandLine, ValuesLandInTheRequest)
{
    // Mixes the ways to write an option: a comma list, a repeated --port, and values after a blank
    // or an equals sign. The ports add up in the order given, so "COM1,/dev/ttyUSB0" followed by
    // "COM3" makes three.
    Parsed p = parseArguments(split("--port COM1,/dev/ttyUSB0 --port=COM3 --speed 19200 --delay=40 --json -q "
                                    "params set pg12=45 PT5=1 --allow-cut-off"));
    ASSERT_EQ(p.action, Parsed::Run) << p.text.toStdString();
    EXPECT_EQ(p.request.ports, QStringList({"COM1", "/dev/ttyUSB0", "COM3"}));
    EXPECT_EQ(p.request.speed, 19200);
    EXPECT_EQ(p.request.delay, 40);
    EXPECT_TRUE(p.request.json && p.request.quiet && p.request.allowCutOff);
    // Must stop the test on a wrong size, since the next lines index into the list.
    ASSERT_EQ(p.request.assignments.size(), 2);
    // The key is brought to upper case, "pg12" to "PG12", while the value stays text. Which values
    // are allowed depends on the model's row, and no model is known at this point.
    EXPECT_EQ(p.request.assignments[0].first, "PG12");
    EXPECT_EQ(p.request.assignments[0].second, "45");

    // Two ports recording need {port} in the file name; the table above has the same command
    // refused with one plain name for both.
    p = parseArguments(split("--port COM1,COM2 status --record rec-{port}.csv --duration 90s --interval 2"));
    ASSERT_EQ(p.action, Parsed::Run) << p.text.toStdString();
    EXPECT_EQ(p.request.statusMode, Request::StatusMode::Record);
    // Durations are held in milliseconds, 90 * 1000 here, but the interval below stays in seconds.
    EXPECT_EQ(p.request.durationMs, 90000);
    EXPECT_EQ(p.request.intervalSeconds, 2);

    // The configuration is typed in a short form without blanks and stored under its full name.
    // The stove's slash must come through unchanged.
    p = parseArguments(split("flash fw.mot --config Display2x16 --backup saved --stove SN/42"));
    ASSERT_EQ(p.action, Parsed::Run);
    EXPECT_EQ(p.request.stove, "SN/42");
    EXPECT_EQ(p.request.configuration, "Display 2x16 Unda/Vento");
    // The line gives no password option, so the need for a password follows from the command and
    // not from what was typed.
    EXPECT_TRUE(p.request.needsPassword());
    EXPECT_EQ(p.request.backupFolder, "saved");
}

// These commands take their own options and refuse those meant for a board. After "--" a word is
// an argument whatever it looks like, which is how a serial number equal to a subcommand can still
// be asked for.
TEST(CommandLine, HistoryCommandsNeedNoBoard)
{
    // An empty serial, model or folder means that the line gives none. Rows that run compare all
    // three, so a word landing in the wrong field fails too.
    const struct {
        const char* line; // UTF-8, words split at blanks
        Parsed::Action action;
        Command command;
        const char* serial;
        const char* model;
        const char* folder;
    } cases[] = {
        {"history SN42", Parsed::Run, Command::History, "SN42", "", ""},
        {"history SN/42\"Ã\" --model Solis --json", Parsed::Run, Command::History, "SN/42\"Ã\"",
            "Solis", ""},
        {"history --model=UNDA -q 7", Parsed::Run, Command::History, "7", "UNDA", ""},
        {"history -- import", Parsed::Run, Command::History, "import", "", ""}, // a serial number "import"
        {"history -- --odd", Parsed::Run, Command::History, "--odd", "", ""},
        {"history import", Parsed::Run, Command::HistoryImport, "", "", ""},
        {"history import ../old --json", Parsed::Run, Command::HistoryImport, "", "", "../old"},
        {"history sync", Parsed::Run, Command::HistorySync, "", "", ""},
        {"history --help", Parsed::Help, Command::History, "", "", ""},
        {"history sync --help", Parsed::Help, Command::HistorySync, "", "", ""},
        {"help history import", Parsed::Help, Command::HistoryImport, "", "", ""},
        {"history", Parsed::UsageError, Command::None, "", "", ""},
        {"history a b", Parsed::UsageError, Command::None, "", "", ""},
        {"history SN42 --model", Parsed::UsageError, Command::None, "", "", ""},
        {"history SN42 --model=", Parsed::UsageError, Command::None, "", "", ""},
        {"history import a b", Parsed::UsageError, Command::None, "", "", ""},
        {"history import --model SOLIS", Parsed::UsageError, Command::None, "", "", ""},
        {"history sync now", Parsed::UsageError, Command::None, "", "", ""},
        {"--port COM1 history SN42", Parsed::UsageError, Command::None, "", "", ""}, // no board option
        {"history sync --speed 9600", Parsed::UsageError, Command::None, "", "", ""},
        {"history SN42 --store", Parsed::UsageError, Command::None, "", "", ""},
        {"history SN42 --stove SN42", Parsed::UsageError, Command::None, "", "", ""}, // a board's option
    };
    for (const auto& c : cases) {
        // Decoded as UTF-8 instead of through split(), which reads Latin-1 and would turn each
        // byte of a non-ASCII letter into a character of its own.
        const Parsed p = parseArguments(QString::fromUtf8(c.line).split(u' ', Qt::SkipEmptyParts));
        EXPECT_EQ(p.action, c.action) << c.line << ": " << p.text.toStdString();
        if (p.action == Parsed::Run) {
            EXPECT_EQ(p.request.command, c.command) << c.line;
            EXPECT_TRUE(needsNoBoard(p.request.command)) << c.line;
            EXPECT_EQ(p.request.serial, QString::fromUtf8(c.serial)) << c.line;
            EXPECT_EQ(p.request.model, QString::fromUtf8(c.model)) << c.line;
            EXPECT_EQ(p.request.folder, QString::fromUtf8(c.folder)) << c.line;
        }
        // Here the command column counts for help rows as well: the text must be the one for that
        // very command, "history sync" and not "history".
        if (p.action == Parsed::Help) {
            EXPECT_EQ(p.text, helpText(c.command)) << c.line;
            EXPECT_FALSE(p.text.contains("--port")) << c.line; // the history's help names no board option
        }
    }
    // The opposite case, without which a needsNoBoard that returned true for everything would
    // pass.
    EXPECT_FALSE(needsNoBoard(Command::Identify));
}

TEST(CommandLine, DurationsConfigurationsAndFileNames)
{
    // -1 stands for a refused text. A bare number counts as seconds, and "2h" gives 2 * 3600 *
    // 1000 = 7200000 ms. Zero, signs and fractions are refused.
    const std::pair<const char*, qint64> durations[] = {{"90", 90000}, {"90s", 90000}, {"30m", 1800000},
        {"2h", 7200000}, {"1d", 86400000}, {"0", -1}, {"", -1}, {"5x", -1}, {"-5", -1}, {"1.5h", -1}};
    for (const auto& [text, ms] : durations)
        EXPECT_EQ(parseDuration(QString::fromLatin1(text)).value_or(-1), ms) << text;
    // Letter case doesn't matter, and the result is the full name rather than the typed one.
    EXPECT_EQ(configurationNamed("SOLIS"), "Solis");
    EXPECT_EQ(configurationNamed("touchScreen"), "Touch Screen Unda/Vento");
    // An empty result means no such configuration. The accepted short form is "Display2x16",
    // without the blank.
    EXPECT_EQ(configurationNamed("Display 2x16"), "");
    EXPECT_EQ(fileForPort("out/{port}.prm", "COM3"), "out/COM3.prm");
    // Only the last part of a device path goes into the name, with the colon replaced by an
    // underscore; the path's own slashes would otherwise add folders below "out".
    EXPECT_EQ(fileForPort("out/{port}.prm", "/dev/serial/by-id/usb-X:1"), "out/usb-X_1.prm");
    // Without {port} the name is the same for every port, which is why the parser refuses it for
    // several.
    EXPECT_EQ(fileForPort("plain.prm", "COM3"), "plain.prm");
}

// A run over several ports hands each worker the user's own arguments, rewritten for one port.
TEST(CommandLine, EachWorkerGetsItsPortAndNoPassword)
{
    // Ports appear on both sides of the command and in both spellings, so a rewrite that dropped
    // only the first --port would leave COM3 behind.
    const QStringList args = split(
        "--port COM1,COM2 --json reset --password-file secret --port=COM3 -- --odd");
    // With the last argument true, --password-file and its path give way to --password-stdin. The
    // new options go before "--", because after it they would be read as plain arguments.
    EXPECT_EQ(workerArguments(args, "COM2", true),
        QStringList({"--json", "reset", "--port", "COM2", "--worker", "--password-stdin", "--", "--odd"}));
    // Without a password no password option is added, and with no "--" in the line the new options
    // simply go at the end.
    EXPECT_EQ(workerArguments(split("identify --port COM1,COM2"), "COM1", false),
        QStringList({"identify", "--port", "COM1", "--worker"}));
    // What a worker gets parses as one port's run.
    const Parsed p = parseArguments(
        workerArguments(split("--port COM1,COM2 params read -o {port}.prm"), "COM2", false));
    // Closes the loop between the two functions: the parser refuses --worker with two ports, so
    // this passes only if the rewrite leaves exactly one.
    ASSERT_EQ(p.action, Parsed::Run) << p.text.toStdString();
    EXPECT_TRUE(p.request.worker);
    EXPECT_EQ(p.request.ports, QStringList({"COM2"}));
}

TEST(Values, KeysAndTypedValuesOfRows)
{
    // A global that outlives the test, set here so that the rows don't depend on which test ran
    // before.
    vestrel::hubaMode = 0;
    using vestrel::Solis;
    using vestrel::Unda;
    // Row 0 is a valid result and -1 means that the model has no such key, so checks must compare
    // with 0 and not test for truth.
    EXPECT_EQ(rowOfKeyText(Solis, "PG1"), 0);
    EXPECT_EQ(rowOfKeyText(Solis, "PG7"), -1); // SOLIS has no PG7
    EXPECT_EQ(rowOfKeyText(Solis, "PX1"), -1);
    const int extractorRounds = rowOfKeyText(Unda, "PG52"); // negated, steps of 5
    ASSERT_GE(extractorRounds, 0);
    const int bit = rowOfKeyText(Unda, "PT5");
    ASSERT_GE(bit, 0);
    // Searched for by its property instead of named by key, so the test holds when the table's
    // rows change. The loop condition stops it at the first match.
    int tenths = -1; // a row with one decimal
    for (int i = 0; i < vestrel::parameterCount(Solis) && tenths < 0; ++i)
        if (vestrel::activeVariant(*vestrel::parameterAt(Solis, i)).decimals == 1)
            tenths = i;
    // Without such a row the index would stay -1 and be passed on as a row below.
    ASSERT_GE(tenths, 0);

    // Text that doesn't fit a row is refused, never rounded: "2.55" fails on a row with one
    // decimal, while "18.0" passes on a whole-number row. The negated row takes its values as
    // shown, so -250 is accepted and 250 is not.
    const struct {
        int model;
        int row;
        const char* text;
        double value; // -9999: refused
    } cases[] = {
        {Solis, 0, "18", 18},
        {Solis, 0, "0", 0},
        {Solis, 0, "99", 99},
        {Solis, 0, "100", -9999}, // above the limit
        {Solis, 0, "-1", -9999},
        {Solis, 0, "18.0", 18}, // a zero decimal loses nothing
        {Solis, 0, "18.5", -9999}, // whole numbers only
        {Solis, 0, "1e1", -9999},
        {Solis, 0, "18,5", -9999},
        {Solis, 0, "", -9999},
        {Solis, tenths, "2.5", 2.5},
        {Solis, tenths, "2.55", -9999},
        {Unda, extractorRounds, "-250", -250},
        {Unda, extractorRounds, "250", -9999},
        {Unda, bit, "1", 1},
        {Unda, bit, "2", -9999},
    };
    for (const auto& c : cases) {
        QString why;
        const std::optional<double> v = rowValueFromText(c.model, c.row, QString::fromLatin1(c.text), &why);
        // A refusal is an empty optional together with a reason for the user; both halves are
        // checked.
        if (c.value == -9999) {
            EXPECT_FALSE(v) << c.text;
            EXPECT_FALSE(why.isEmpty()) << c.text;
        } else {
            // Must be ASSERT, as the next line dereferences the optional.
            ASSERT_TRUE(v) << c.text << ": " << why.toStdString();
            EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
        }
    }
}

// A parameter file's values as a file write takes them: every file the program saves is
// taken whole; a value the window would change on loading is named by its line.
TEST(Values, FileValuesTheWindowWouldChange)
{
    vestrel::hubaMode = 0;
    // Writes a file with every row at its lowest shown value and one with every row at its
    // highest, then reads each back. Limits are where a sign, a decimal or a range check that is
    // off by one step would show.
    for (int model : {vestrel::Solis, vestrel::Unda, vestrel::VentoDuct})
        for (bool high : {false, true}) {
            // Holds one value per row in row order, since formatParameterFile gets no keys with
            // it.
            QList<double> shown;
            for (int i = 0; i < vestrel::parameterCount(model); ++i) {
                const vestrel::ParameterDefinition& d = *vestrel::parameterAt(model, i);
                const vestrel::RowPresentation p = vestrel::presentRow(d, vestrel::activeVariant(d));
                shown << (high ? p.high : p.low);
            }
            const QByteArray file = vestrel::formatParameterFile(model, QStringLiteral("1.23"), 0, shown);
            EXPECT_TRUE(unusableValues(model, vestrel::parseParameterFile(file)).isEmpty()) << model << high;
        }

    const QByteArray file = "MODEL=UNDA\r\nHUBA=0\r\nPG1=1,8\r\nPG1=-\r\nPG2=5-3\r\nPG3=100000\r\n"
                            "PT5=2\r\nPG52=-250\r\nPG52=250\r\nPG99=1,8\r\nPG4=abc\r\nPG1=18\r\n";
    // Line, key and text are joined into one string, so a single comparison covers the order, the
    // number and the content of the reports.
    QStringList got;
    for (const UnusableValue& v : unusableValues(vestrel::Unda, vestrel::parseParameterFile(file))) {
        got << QStringLiteral("%1 %2=%3").arg(v.line).arg(v.key, v.text);
        EXPECT_FALSE(v.why.isEmpty());
    }
    // PG99 is no row of the model, "abc" no value line: both left out as the window does.
    EXPECT_EQ(got,
        QStringList({"3 PG1=1,8", "4 PG1=-", "5 PG2=5-3", "6 PG3=100000", "7 PT5=2", "9 PG52=250"}));
}

// The file's permissions decide before its content counts; an accepted file gives its first line
// as the password.
TEST(Password, FileOnlyItsOwnerMayRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pw");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("qa7351\r\nsecond line\n");
    f.close();
    // Read permission for the group (0640) or for others (0604) is enough for a refusal on its
    // own.
    const struct {
        mode_t mode;
        bool accepted;
    } cases[] = {{0600, true}, {0400, true}, {0640, false}, {0604, false}, {0644, false}};
    for (const auto& c : cases) {
        // If chmod failed, the file would keep the previous row's mode and the row would check the
        // wrong case.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        const PasswordInput in = passwordFromFile(path);
        EXPECT_EQ(bool(in.password), c.accepted) << std::oct << c.mode;
        // The password ends at the first line break, and the carriage return before it is dropped
        // too. A refusal must instead say that others can read the file.
        if (c.accepted)
            EXPECT_EQ(*in.password, "qa7351");
        else
            EXPECT_TRUE(in.problem.contains("others")) << in.problem.toStdString();
    }
    EXPECT_FALSE(passwordFromFile(dir.filePath("missing")).password);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    // The folder was given mode 0700 first, so the permission rule can't be what refuses it.
    EXPECT_FALSE(passwordFromFile(dir.path()).password); // a folder
}

// A progress record is a marker byte, the count done, the total and a label, separated by blanks.
// The label is the whole remainder, so its own blanks survive.
TEST(Output, ProgressRecordsTravelWhole)
{
    QString label;
    // Start values that the record doesn't contain, so a number the parser failed to set is
    // noticed.
    int done = -1, total = -1;
    EXPECT_TRUE(Output::parseProgress(QByteArray(1, Output::progressMarker) + "12 80 reading rows", &label,
        &done, &total));
    EXPECT_EQ(label, "reading rows");
    EXPECT_EQ(done, 12);
    EXPECT_EQ(total, 80);
    // The same kind of text without the marker is ordinary output and must not be taken for
    // progress.
    EXPECT_FALSE(Output::parseProgress("12 80 reading", &label, &done, &total));
}

// Blanks around a reason are removed, while quotes, semicolons and line breaks inside it are kept.
// The length limit is 200 characters: 200 run, 201 are refused.
TEST(Arguments, ReasonForTheCommandsThatWrite)
{
    // Arguments are given as lists because these reasons hold blanks, a line break or nothing at
    // all. A null reason means that the row runs but its text isn't compared.
    const struct {
        QStringList args;
        bool runs;
        const char* reason;
    } cases[] = {
        {{"params", "set", "PG1=3", "--reason", " pump; \"seized\" "}, true, "pump; \"seized\""},
        {{"params", "write", "f.prm", "--reason", "two\nlines"}, true, "two\nlines"},
        {{"flash", "fw.mot", "--config", "solis", "--reason", "new firmware"}, true, "new firmware"},
        {{"reset", "--reason", ""}, true, ""},
        {{"params", "read", "--reason", "x"}, false, ""}, // writes nothing
        {{"identify", "--reason", "x"}, false, ""},
        {{"params", "set", "PG1=3", "--reason", QString(201, u'x')}, false, ""},
        {{"params", "set", "PG1=3", "--reason", QString(200, u'x')}, true, nullptr},
    };
    for (const auto& c : cases) {
        const Parsed p = parseArguments(c.args);
        EXPECT_EQ(p.action == Parsed::Run, c.runs)
            << c.args.join(' ').toStdString() << ": " << p.text.toStdString();
        // Tests the pointer and not the text, so the row with an empty reason is still compared.
        if (c.runs && c.reason)
            EXPECT_EQ(p.request.reason, QString::fromUtf8(c.reason));
    }
}
