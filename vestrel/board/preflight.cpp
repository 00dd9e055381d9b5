#include "board/preflight.h"

#include "base/portaccess.h"
#include "base/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vestrel {

namespace {

QString readTrimmed(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed() : QString();
}

// The processes of /proc, but this one.
QStringList processes(const QString& proc)
{
    const QString self = QString::number(::getpid());
    QStringList out;
    for (const QString& entry : QDir(proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toInt(&number);
        if (number && entry != self)
            out << entry;
    }
    return out;
}

// A USB serial adapter (what ModemManager probes and brltty claims), by its name or
// the name it leads to.
bool usbSerial(const QString& device, const QString& real)
{
    for (const QString& name : {device, real})
        if (name.contains(QLatin1String("/ttyUSB")) || name.contains(QLatin1String("/ttyACM"))
            || name.startsWith(QLatin1String("/dev/serial/by-id/")))
            return true;
    return false;
}

// udev's word on the device: ModemManager leaves it alone when told to.
bool modemManagerIgnores(const QString& device, const QString& udevData)
{
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const QString record =
        QStringLiteral("%1/c%2:%3").arg(udevData).arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    QFile f(record);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.trimmed() == "E:ID_MM_DEVICE_IGNORE=1")
            return true;
    return false;
}

} // namespace

QStringList portFindings(const QString& device, const PreflightPlaces& places)
{
    const QString real = QFileInfo(device).canonicalFilePath();
    if (real.isEmpty())
        return {};
    QStringList findings;
    bool modemManager = false, brltty = false;
    // A pseudo-terminal's other end is its peer (a simulated board, a terminal server),
    // which may keep the device open as well: no intruder.
    const bool pseudoTerminal = real.startsWith(QLatin1String("/dev/pts/"));
    for (const QString& pid : processes(places.proc)) {
        const QString dir = places.proc + u'/' + pid;
        const QString command = readTrimmed(dir + QStringLiteral("/comm"));
        modemManager = modemManager || command == QLatin1String("ModemManager");
        brltty = brltty || command == QLatin1String("brltty");
        // Descriptors of other users' processes cannot be read: those stay unknown.
        const QDir fds(dir + QStringLiteral("/fd"));
        for (const QString& fd : pseudoTerminal
                                     ? QStringList()
                                     : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == real) {
                findings << text(477).arg(device, command.isEmpty() ? QStringLiteral("?") : command, pid);
                break;
            }
        }
    }
    if (modemManager && usbSerial(device, real) && !modemManagerIgnores(device, places.udevData))
        findings << text(478).arg(device);
    if (brltty && usbSerial(device, real))
        findings << text(479).arg(device);
    const QString access = portAccessProblem(device);
    if (!access.isEmpty())
        findings << access;
    return findings;
}

QString portAccessProblem(const QString& device)
{
    const PortAccess access = portAccess(device);
    switch (access.problem) {
    case PortAccess::None: return {};
    case PortAccess::NoPermission: return text(333).arg(device);
    case PortAccess::LogInAgain: return text(335).arg(device, access.group);
    case PortAccess::JoinGroup: return text(334).arg(device, access.group);
    }
    return {};
}

} // namespace vestrel
