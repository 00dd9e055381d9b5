/*
 * Opens and closes the port through the link table and reports each outcome to LinkState while the
 * port lock is still held, so link and state change together. The settings of a successful open
 * are kept under a lock of their own, which a reconnection reads to open the port the same way.
 */
#include "board/port.h"

#include "base/boardnames.h"
#include "base/programstate.h"
#include "board/link.h"
#include "board/linkstate.h"

#include <QFile>
#include <QMutexLocker>

namespace vestrel {

namespace {

QMutex settingsLock;
PortSettings last;

} // namespace

int openPort(const PortSettings& settings)
{
    const QByteArray device = QFile::encodeName(settings.device);
    int result;
    {
        QMutexLocker lock(&portMutex());
        const LinkOps& ops = link();
        // A table without an open function counts as a failed open with code -3.
        result = ops.open ? ops.open(settings.port, settings.baud, settings.t1, settings.t2, settings.t3,
                     device.isEmpty() ? nullptr : device.constData())
                          : -3;
        if (result == 0) {
            {
                QMutexLocker l(&settingsLock);
                // Stored before opened() is reported, so whoever reacts to that finds the new
                // settings. A failed open keeps the earlier ones.
                last = settings;
            }
            LinkState::instance().opened();
        } else {
            LinkState::instance().closed();
        }
    }
    return result;
}

void closePort()
{
    // Under the port lock, so that a reconnection under way cannot reopen the port
    // behind this call.
    QMutexLocker lock(&portMutex());
    if (const auto close = link().close)
        close();
    LinkState::instance().closed();
}

PortSettings lastPortSettings()
{
    QMutexLocker l(&settingsLock);
    return last;
}

QString portDevicePath(const PortSettings& settings)
{
    return settings.device.isEmpty() ? portDevice(settings.port) : settings.device;
}

} // namespace vestrel
