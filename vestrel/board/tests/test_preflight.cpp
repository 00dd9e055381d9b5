// What may get in the way of a port, read from a small /proc and udev database of the
// test's own: another process holding the device, ModemManager unless udev tells it to
// leave the adapter alone, brltty for USB serial adapters.
#include "board/preflight.h"
#include "base/texts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace vestrel;

namespace {

struct Machine {
    QTemporaryDir dir;
    PreflightPlaces places{dir.path() + QStringLiteral("/proc"), dir.path() + QStringLiteral("/udev")};
    QString device = dir.path() + QStringLiteral("/dev/ttyUSB0"); // a link to /dev/null

    Machine()
    {
        QDir(dir.path()).mkpath(QStringLiteral("proc"));
        QDir(dir.path()).mkpath(QStringLiteral("udev"));
        QDir(dir.path()).mkpath(QStringLiteral("dev"));
        QFile::link(QStringLiteral("/dev/null"), device);
    }
    void process(int pid, const char* command, const QString& holds = QString())
    {
        const QString p = places.proc + QStringLiteral("/%1").arg(pid);
        QDir().mkpath(p + QStringLiteral("/fd"));
        QFile comm(p + QStringLiteral("/comm"));
        comm.open(QIODevice::WriteOnly);
        comm.write(QByteArray(command) + '\n');
        if (!holds.isEmpty())
            QFile::link(holds, p + QStringLiteral("/fd/3"));
        QFile::link(QStringLiteral("/etc/hostname"), p + QStringLiteral("/fd/4"));
    }
    void udevIgnores()
    {
        struct stat st {};
        ::stat("/dev/null", &st);
        QFile f(places.udevData + QStringLiteral("/c%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev)));
        f.open(QIODevice::WriteOnly);
        f.write("E:ID_VENDOR=FTDI\nE:ID_MM_DEVICE_IGNORE=1\n");
    }
};

} // namespace

TEST(Preflight, FindingsEachWithItsFix)
{
    textTable = defaultTexts();
    const auto held = [](Machine& m) {
        return text(477).arg(m.device, QStringLiteral("minicom"), QStringLiteral("4242"));
    };
    {
        Machine m; // nothing in the way
        m.process(1, "systemd");
        EXPECT_TRUE(portFindings(m.device, m.places).isEmpty());
    }
    {
        Machine m; // held through its link, and through the device it leads to
        m.process(4242, "minicom", QStringLiteral("/dev/null"));
        EXPECT_EQ(portFindings(m.device, m.places), QStringList{held(m)});
    }
    {
        Machine m;
        m.process(7, "ModemManager");
        m.process(8, "brltty");
        EXPECT_EQ(portFindings(m.device, m.places),
            (QStringList{text(478).arg(m.device), text(479).arg(m.device)}));
        m.udevIgnores(); // told to leave the adapter alone
        EXPECT_EQ(portFindings(m.device, m.places), QStringList{text(479).arg(m.device)});
    }
    {
        Machine m; // a device that is no USB adapter: neither of them touches it
        const QString console = m.dir.path() + QStringLiteral("/dev/ttyS0");
        QFile::link(QStringLiteral("/dev/null"), console);
        m.process(7, "ModemManager");
        m.process(8, "brltty");
        EXPECT_TRUE(portFindings(console, m.places).isEmpty());
    }
    {
        Machine m; // an absent device: nothing to say here (the port list says it)
        m.process(7, "ModemManager");
        EXPECT_TRUE(portFindings(m.dir.path() + QStringLiteral("/dev/ttyUSB9"), m.places).isEmpty());
    }
}
