/*
 * Reads and writes single keys through short-lived QSettings objects, with a port override held in
 * memory and password hashing on top. setApplicationIdentity has to run before the rest, because a
 * default-constructed QSettings finds its store by those names. Checking a password first tests
 * that the stored text is a usable hash string and only then lets libsodium compare.
 */
#include "base/settingskeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <sodium.h>

namespace vestrel::settings {

QString defaultParamsFileName(const QString& modelName)
{
    // %0 takes the separator and %1 the model name, so "SOLIS" gives "par/default (SOLIS).prm"
    // where the separator is a slash.
    return QStringLiteral("par%0default (%1).prm").arg(QDir::separator(), modelName);
}

QString defaultMotFileName() { return QStringLiteral("fw%0Ardenzo_TouchUnit.mot").arg(QDir::separator()); }

namespace {

int& portForThisRun()
{
    static int port = -1;
    return port;
}

} // namespace

void setPortForThisRun(int port) { portForThisRun() = port; }

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(organizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(organizationDomain));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(applicationVersion));
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationName));
}

int readInt(const char* key, int fallback)
{
    if (portForThisRun() >= 0 && qstrcmp(key, com) == 0)
        return portForThisRun();
    QSettings store;
    const QVariant v = store.value(QString::fromLatin1(key));
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    // Surrounding blanks are accepted: " 9600 " gives 9600, while "fast" gives 0 and not the
    // fallback.
    return ok ? n : 0;
}

// A stored 5 gives 10, 40000 gives 32767, and text that is no number is read as 0 and so gives 10
// as well.
int readDelay() { return qBound(minimumDelay, readInt(delay, defaultDelay), maximumDelay); }

QString readText(const char* key, const QString& fallback)
{
    QSettings store;
    return store.value(QString::fromLatin1(key), fallback).toString();
}

void write(const char* key, const QVariant& value)
{
    if (qstrcmp(key, com) == 0)
        portForThisRun() = -1;
    QSettings store;
    store.setValue(QString::fromLatin1(key), value);
}

namespace {

bool sodiumReady()
{
    // sodium_init returns 1 when it was already initialised, so only a negative result is a
    // failure. The static keeps the first answer for the whole run.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString hashPassword(const QString& clearText)
{
    if (!sodiumReady())
        return {};
    const QByteArray pw = clearText.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString& stored)
{
    if (!sodiumReady() || !stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)))
        return false;
    const QByteArray s = stored.toLatin1();
    // crypto_pwhash_STRBYTES counts the terminating zero, so a hash string must be shorter than
    // that.
    if (s.size() >= crypto_pwhash_STRBYTES)
        return false;
    // -1 means the text is not a hash string this program can verify.
    return crypto_pwhash_str_needs_rehash(s.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
               crypto_pwhash_MEMLIMIT_INTERACTIVE)
           != -1;
}

bool verifyPassword(const QString& entered, const QString& storedHash)
{
    if (!isPasswordHash(storedHash))
        return false;
    const QByteArray s = storedHash.toLatin1();
    const QByteArray pw = entered.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), pw.constData(), static_cast<unsigned long long>(pw.size()))
           == 0;
}

void ensurePasswordHashed()
{
    if (isPasswordHash(readText(password, QString())))
        return;
    const QString hash = hashPassword(QString::fromLatin1(defaultPassword));
    // When hashing failed nothing is written, and the key keeps what it held.
    if (!hash.isEmpty())
        write(password, hash);
}

bool matchesStoredPassword(const QString& entered)
{
    // A missing key reads as empty text, which is no hash, so no password matches it.
    return verifyPassword(entered, readText(password, QString()));
}

} // namespace vestrel::settings
