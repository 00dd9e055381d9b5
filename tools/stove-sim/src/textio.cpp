/*
 * Handles the simulator's text at its edges: the usage message, byte strings in readable form, the
 * state report, whole-file writes and the command line. Escaping and unescaping are a pair, so
 * what one writes the other reads back unchanged. The state report is only built as a string here,
 * and the file writer takes any text, so neither depends on the other. Command-line parsing looks
 * most options up in tables that map a name to a field of Options or Identity, and treats the few
 * that need conversion one by one. Nothing here keeps state between calls.
 */
#include "textio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace stovesim {

// Plain text that nothing derives from the option tables below or from parseOptions, so a new
// option or a changed length limit has to be entered here as well.
const char kUsage[] =
    "usage: stove-sim --model SOLIS|UNDA|VENTO-DUCT [options]\n"
    "  --name TEXT            model name in the identification (up to 10 characters)\n"
    "  --fw-version TEXT      firmware version, 5 characters (default 01.23)\n"
    "  --revision TEXT        revision, 6 digits (default 120313)\n"
    "  --link PATH            also make PATH a symbolic link to the pseudo-terminal\n"
    "  --log FILE             log file (default: standard error)\n"
    "  --state FILE           state file, rewritten after every change\n"
    "  --flash-dump FILE      flash contents (0x002000-0x01FFFF), written after erases and\n"
    "                         write batches and on exit\n"
    "  --baud N               requests and replies take the time of an N bit/s line\n"
    "  --silent               start without answering (SIGUSR1 toggles)\n"
    "  --garble N             damage every Nth reply\n"
    "  --delay MS             answer MS milliseconds late\n"
    "  --partial              send only the first half of every reply\n"
    "  --stray                send stray bytes before every reply\n"
    "  --hangup-after N       hang up the line after N replies\n"
    "  --bootloader           start in the bootloader\n"
    "  --erase-ms N           time a sector erase takes (default 500)\n"
    "  --answer-argument A    bytes 6-9 of bootloader answers: echo (the request's,\n"
    "                         default), zero or junk\n"
    "  --corrupt-readback     damage one byte of every memory read (valid frame)\n"
    "  --drop-after-writes N  drop the line after N flash writes\n"
    "  --drop-after-reads N   drop the line after N memory reads\n"
    "  --late-reads N         answer every Nth memory read only 2 ms after the answer to\n"
    "                         the next request (its retry)\n"
    "  --restart-ms N         quiet time after which a complete new program starts\n"
    "                         (default 3000; 0: only at the next service command)\n"
    "  --power-off-at MS      the board's power goes off MS ms after the start (SIGUSR2:\n"
    "                         now); it starts afresh --off-ms later (default 3000)\n"
    "  --unplug-at MS         the line is unplugged MS ms after the start (SIGRTMIN: now):\n"
    "                         pseudo-terminal and link go, a new pseudo-terminal comes at\n"
    "                         the same link --unplugged-ms later (default 3000)\n"
    "  --alarm-at MS          MS ms after the start an alarm stops the stove (the next\n"
    "                         code of its cycle), for --alarm-ms (default: until the\n"
    "                         next ignition)\n"
    "  --seed N               seed of the simulated stove's variations (default 1)\n";

// Turns bytes into printable ASCII. The backslash itself is also written as hex, \x5C, so a
// backslash in the result always begins an escape and unescapeBytes can reverse it without
// ambiguity.
std::string escapeBytes(std::string_view bytes)
{
    std::string out;
    for (char ch : bytes) {
        // Where char is signed, a byte such as 0xE9 would be negative: it would reach the hex
        // format as a large int and print as FFFFFFE9 instead of E9.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r') {
            out += "\\r";
        } else if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += ch;
        } else {
            // Four characters and the terminating null need five bytes.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// Reverses escapeBytes, but also accepts text typed by hand: a backslash that starts neither \r
// nor a full \x escape stays as it is, and the character after it is then read normally.
std::string unescapeBytes(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
        } else if (text[i + 1] == 'r') {
            out += '\r';
            // Steps over the r; the loop's own increment steps over the backslash.
            ++i;
        } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
            // Needs both digits present, which the i + 3 test ensures. For \x41 the two characters
            // 41 are read in base 16 and give the byte 0x41, an A; a text ending in \x4 fails the
            // test and is kept literally.
            out += static_cast<char>(std::strtol(std::string(text.substr(i + 2, 2)).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// One key=value pair per line: first the single values, then parameters under G and T, then
// outputs under "out.". The prefixes keep a general and a technical parameter of the same number
// apart. Whether the simulator is silent comes from the caller, as a separate argument.
std::string stateText(const Board &board, bool silent)
{
    std::string s;
    s += "model=" + std::string(board.info().name) + "\n";
    s += "mode=" + std::string(modeName(board.mode())) + "\n";
    s += "bank=" + std::to_string(board.bank()) + "\n";
    s += "stored=" + std::to_string(board.storedCount()) + "\n";
    s += "silent=" + std::string(silent ? "1" : "0") + "\n";
    for (const auto &[n, v] : board.general())
        s += "G" + field2(n) + "=" + std::to_string(v) + "\n";
    for (const auto &[n, v] : board.technical())
        s += "T" + field2(n) + "=" + std::to_string(v) + "\n";
    for (const auto &[n, v] : board.outputs())
        s += "out." + n + "=" + std::to_string(v) + "\n";
    return s;
}

// Readers of path see either the old contents or the complete new ones, because the text goes to a
// neighbouring temporary file that is then renamed over it. On failure the function returns false,
// removes the temporary file if it had been opened, and leaves path as it was. Empty text gives an
// empty file.
bool writeFileAtomically(const std::string &path, std::string_view text)
{
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text, so each round continues from what is done so
        // far. An interrupted call is repeated, while a result of 0 counts as failure, since the
        // loop could otherwise run forever.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // An error may be reported only on closing, so the rename happens only after a successful
    // close.
    if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

namespace {
// Accepts decimal digits only, with no sign or spaces, and leaves out unchanged when it fails.
bool toInt(const std::string &text, int &out)
{
    // Nine digits give at most 999999999, which fits a 32-bit int, so atoi below cannot overflow.
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    out = std::atoi(text.c_str());
    return true;
}

// The options that set one field each: a number, a text, a switch, or an identity
// field of limited length.
template <typename Field> struct FieldOption {
    const char *name;
    // A pointer to member, so one table serves whichever Options or Identity object is being
    // filled.
    Field field;
    std::size_t longest = 0; // identity fields only
};

const FieldOption<int Options::*> kNumberOptions[] = {
    {"--baud", &Options::baud},
    {"--garble", &Options::garble},
    {"--delay", &Options::delayMs},
    {"--hangup-after", &Options::hangupAfter},
    {"--erase-ms", &Options::eraseMs},
    {"--drop-after-writes", &Options::dropAfterWrites},
    {"--drop-after-reads", &Options::dropAfterReads},
    {"--late-reads", &Options::lateReads},
    {"--restart-ms", &Options::restartMs},
    {"--power-off-at", &Options::powerOffAt},
    {"--off-ms", &Options::offMs},
    {"--unplug-at", &Options::unplugAt},
    {"--unplugged-ms", &Options::unpluggedMs},
    {"--alarm-at", &Options::alarmAt},
    {"--alarm-ms", &Options::alarmMs},
};

const FieldOption<std::string Options::*> kTextOptions[] = {
    {"--link", &Options::link},
    {"--log", &Options::logFile},
    {"--state", &Options::stateFile},
    {"--flash-dump", &Options::flashDump},
};

const FieldOption<bool Options::*> kSwitchOptions[] = {
    {"--silent", &Options::silent},
    {"--partial", &Options::partial},
    {"--stray", &Options::stray},
    {"--bootloader", &Options::bootloader},
    {"--corrupt-readback", &Options::corruptReadback},
};

// The lengths are upper limits in bytes, checked by parseOptions after the value is read.
const FieldOption<std::string Identity::*> kIdentityOptions[] = {
    {"--name", &Identity::name, 10},
    {"--fw-version", &Identity::fwVersion, 5},
    {"--revision", &Identity::revision, 6},
};

// The entry of `table` for option `name`, or nothing.
template <typename Field, std::size_t N>
const FieldOption<Field> *optionIn(const FieldOption<Field> (&table)[N], const std::string &name)
{
    for (const auto &entry : table)
        if (name == entry.name)
            return &entry;
    return nullptr;
}
} // namespace

// Expects the arguments without the program name. An empty result with an empty error means that
// help was asked for; every other empty result comes with a message in error. When an option is
// repeated, the last value counts.
std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &error)
{
    Options o;
    bool haveModel = false;
    error.clear();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Captures i by reference and moves it on, so the loop does not take the value for an
        // option. The next argument is used as it stands, even if it begins with dashes.
        const auto value = [&](std::string &out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        const auto number = [&](int &out) {
            std::string text;
            if (!value(text))
                return false;
            if (!toInt(text, out)) {
                error = a + ": not a number: " + text;
                return false;
            }
            return true;
        };
        std::string text;
        int n = 0;
        if (a == "--help" || a == "-h") {
            return std::nullopt;
        } else if (a == "--model") {
            if (!value(text))
                return std::nullopt;
            const auto m = modelFromName(text);
            if (!m) {
                error = "unknown model: " + text;
                return std::nullopt;
            }
            o.model = *m;
            haveModel = true;
        } else if (const auto *id = optionIn(kIdentityOptions, a)) {
            // The -> binds before the .*, so this is the member of o.identity that the table entry
            // points to. The value is stored before its length is checked, which does no harm
            // because a failure discards o altogether.
            std::string &field = o.identity.*id->field;
            if (!value(field))
                return std::nullopt;
            if (field.size() > id->longest) {
                error = a + ": at most " + std::to_string(id->longest) + " characters";
                return std::nullopt;
            }
        } else if (const auto *num = optionIn(kNumberOptions, a)) {
            if (!number(o.*num->field))
                return std::nullopt;
        } else if (const auto *txt = optionIn(kTextOptions, a)) {
            if (!value(o.*txt->field))
                return std::nullopt;
        } else if (const auto *sw = optionIn(kSwitchOptions, a)) {
            o.*sw->field = true;
        } else if (a == "--answer-argument") {
            if (!value(text))
                return std::nullopt;
            const auto mode = answerArgumentFromName(text);
            if (!mode) {
                error = a + ": not echo, zero or junk: " + text;
                return std::nullopt;
            }
            o.answerArgument = *mode;
        } else if (a == "--seed") {
            if (!number(n))
                return std::nullopt;
            // toInt yields no negative numbers, so the conversion keeps the value.
            o.seed = static_cast<std::uint32_t>(n);
        } else {
            error = "unknown option: " + a;
            return std::nullopt;
        }
    }
    // Checked only after the loop, so --model may stand anywhere among the arguments.
    if (!haveModel) {
        error = "--model is required";
        return std::nullopt;
    }
    return o;
}

} // namespace stovesim
