// What on this machine may get in the way of a serial port, each with its one-line fix:
// another process holding the device, ModemManager probing it with AT commands (which
// garble a bootloader's exchange), brltty claiming USB serial adapters, and a user
// without the rights to open it (the dialout group). Read from /proc, the device's
// permissions and udev's database; no widgets. The setup page shows these under its
// port list and the firmware update asks before it goes on despite them.
#pragma once

#include <QString>
#include <QStringList>

namespace vestrel {

struct PreflightPlaces {
    QString proc = QStringLiteral("/proc");
    QString udevData = QStringLiteral("/run/udev/data");
};

// One sentence per finding (empty when nothing is in the way, or the device is absent).
QStringList portFindings(const QString& device, const PreflightPlaces& places = {});

// When `device` exists but this user may not open it: a sentence saying so and which
// group to join; empty otherwise.
QString portAccessProblem(const QString& device);

} // namespace vestrel
