// The program's settings: identity of the store, every key with its default, and the
// helpers that read and write them. The store is the per-user QSettings of the
// application; each use opens it, reads or writes, and closes it again, so a value
// written by one page is seen by the next reader at once.
#pragma once

#include <QString>
#include <QVariant>

namespace vestrel::settings {

// Application identity, set once before the first access to the store.
inline constexpr char organizationName[] = "Torvell s.r.l.";
inline constexpr char organizationDomain[] = "torvell.it";
inline constexpr char applicationVersion[] = "1.5.7 Kirav 11-03-2013";
inline constexpr char applicationName[] = "Vestrel";

// Base name of the language file in the folder "lang".
inline constexpr char language[] = "language";
inline constexpr char defaultLanguage[] = "English";

// Zero-based port number (0 = "COM1" .. 15 = "COM16"); -1 when none of those was picked.
inline constexpr char com[] = "com";
inline constexpr int defaultCom = 0;
// A port given on the command line for this run: reading "com" gives it instead of the
// stored value, which stays; writing "com" (the user picks a port) ends it. -1: none.
void setPortForThisRun(int port);

// The device chosen for the port "com": a USB adapter's stable name under
// /dev/serial/by-id ("this adapter" on the setup page), which finds the adapter again
// whatever ttyUSB number it comes back as, or a network serial server's line
// (rfc2217://host:port). Empty: the port's usual device.
inline constexpr char comDevice[] = "comDevice";
// The network serial server used last (rfc2217://host:port), offered again on the
// setup page when another port is chosen meanwhile. Empty: none yet.
inline constexpr char networkServer[] = "networkServer";

// Line speed in bit/s.
inline constexpr char baudRate[] = "baudRate";
inline constexpr int defaultBaudRate = 9600;

// Read time-out constant in ms handed to the link when the port is opened. The link
// takes at most 32767 ms; the setup page's box offers exactly the values the port is
// opened with, so what is stored is what is used.
inline constexpr char delay[] = "delay";
inline constexpr int defaultDelay = 20;
inline constexpr int minimumDelay = 10;
inline constexpr int maximumDelay = 32767;

// Administrator password, only ever stored as a salted Argon2id hash string. When the
// key is absent or holds anything else, start-up stores the hash of the default.
inline constexpr char password[] = "password";
inline constexpr char defaultPassword[] = "qa7351";

// Board configuration last chosen on the administrator panel: "Solis",
// "Display 2x16 Unda/Vento" or "Touch Screen Unda/Vento"; empty at first.
inline constexpr char updateFwLastBoard[] = "updateFwLastBoard";
inline constexpr char defaultUpdateFwLastBoard[] = "";

// Last parameter file used; default "par/default (<model name>).prm".
inline constexpr char paramsFileName[] = "paramsFileName";
QString defaultParamsFileName(const QString& modelName);

// Last firmware image used; default "fw/Ardenzo_TouchUnit.mot".
inline constexpr char motFileName[] = "motFileName";
QString defaultMotFileName();

// Limits set on the graphs of recordings, one group per model ("graphLimits/SOLIS"),
// one key per recording column (its number from 1) holding the value; none at first.
inline constexpr char graphLimits[] = "graphLimits";

// The backup of the board's program taken before the last firmware update that saved
// one (its path as saved, "fw/backup/<name>.mot"); empty at first.
inline constexpr char lastFirmwareBackup[] = "lastFirmwareBackup";

// The technician named in the last service visit, offered in the next one; empty at first.
inline constexpr char serviceTechnician[] = "serviceTechnician";

// --- test page limits and parameter editing ---
// Maximum on-time in test mode of each output switched on by hand, one group per model
// ("testLimits/SOLIS"), one key per output ("resistance", "cochlea", ...) holding whole
// seconds; a value is pulled into 1 .. 1800 s and anything not a number gives the
// output's default (hwtest/outputlimits.h). None at first.
inline constexpr char testLimits[] = "testLimits";
// Rows pinned to the key parameters sheet, one key per model ("keySheet/UNDA") holding
// their keys separated by commas ("PG1,PT5"); keys the model has no row for are kept as
// they are and shown as such. None at first.
inline constexpr char keySheet[] = "keySheet";

// The team's history server: a libpq connection string ("host=... dbname=... user=...
// sslmode=verify-full"), never holding a password. Empty: none, nothing is synced.
inline constexpr char historyServer[] = "historyServer";

// --- looks ---
// Text size in percent of the pages' own sizes: 100, 125, 150 or 200. Another number is
// taken as the nearest of them, anything else as 100 (common/looks.h). 100 at first.
inline constexpr char textSize[] = "textSize";
// "dark" (the black pages) or "light" (high contrast for bright rooms); anything else is
// taken as dark. Dark at first.
inline constexpr char look[] = "look";

// Sets organization name, domain, application version and name, in that order.
void setApplicationIdentity();

// Reads an integer key ("com", "baudRate", "delay"): the default when the key is
// missing, 0 when the stored text is not a number.
int readInt(const char* key, int fallback);
// The "delay" the port is opened with: the stored value pulled into minimumDelay ..
// maximumDelay, as the setup page's box shows it (a value stored by an older version or
// by hand beyond those limits is not used as it stands).
int readDelay();
// Reads a text key, the default when missing.
QString readText(const char* key, const QString& fallback);
// Writes one key at once.
void write(const char* key, const QVariant& value);

// Password hashing (libsodium Argon2id, interactive limits, random salt).
QString hashPassword(const QString& clearText); // empty on failure (out of memory)
bool isPasswordHash(const QString& stored);
// True when `entered` (exact, case-sensitive) matches the stored hash string.
bool verifyPassword(const QString& entered, const QString& storedHash);
// Start-up step: a missing or clear-text "password" becomes the hash of the default
// password; a stored hash is kept as it is.
void ensurePasswordHashed();
// Checks an entered password against the stored "password" key.
bool matchesStoredPassword(const QString& entered);

} // namespace vestrel::settings
