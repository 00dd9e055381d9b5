#include "firmware/flasher.h"

#include "base/programstate.h"
#include "board/link.h"

#include <QMutexLocker>
#include <algorithm>
#include <fxcomm.h>

namespace vestrel::firmware {

namespace {
constexpr unsigned char bootloaderAddress = 1;
}

LibraryBootloaderLink::LibraryBootloaderLink()
{
    QMutexLocker lock(&portMutex());
    unansweredSeen_ = CommUnansweredTries();
}

int LibraryBootloaderLink::takeUnansweredTries()
{
    QMutexLocker lock(&portMutex());
    const unsigned int now = CommUnansweredTries();
    const unsigned int since = now - unansweredSeen_; // the count wraps round
    unansweredSeen_ = now;
    return int(std::min(since, 1000000u));
}

// Each call refuses at once while the link is lost, and tells the link's state when a
// failure came from a device that went away: the procedure then ends at once instead of
// trying every sector and record on a dead line.
bool LibraryBootloaderLink::eraseSector(int sector)
{
    QMutexLocker lock(&portMutex());
    if (linkLost())
        return false;
    if (DelOneSect(bootloaderAddress, static_cast<unsigned char>(sector)) != 0)
        return true;
    noteIfGone();
    return false;
}

bool LibraryBootloaderLink::write(unsigned int address, const QByteArray& data)
{
    QMutexLocker lock(&portMutex());
    if (linkLost())
        return false;
    if (WriteBytesFlash(bootloaderAddress, address, static_cast<short>(data.size()),
            reinterpret_cast<const unsigned char*>(data.constData()))
        != 0)
        return true;
    noteIfGone();
    return false;
}

bool LibraryBootloaderLink::read(unsigned int address, int count, unsigned char* buffer)
{
    QMutexLocker lock(&portMutex());
    if (linkLost())
        return false;
    if (ReadBytes(bootloaderAddress, address, static_cast<short>(count), buffer) != 0)
        return true;
    noteIfGone();
    return false;
}

QList<int> sectorsToErase(bool eepromToo) { return eepromToo ? QList<int>{10, 11, 0, 1} : QList<int>{0, 1}; }

bool eraseSectors(BootloaderLink& link, bool eepromToo, const FlashProgress& progress)
{
    bool allErased = true;
    int erased = 0;
    for (int sector : sectorsToErase(eepromToo)) {
        bool ok = false;
        for (int t = 0; t < eraseTries && !ok; ++t)
            ok = link.eraseSector(sector);
        allErased = allErased && ok;
        if (progress.erased)
            progress.erased(++erased);
    }
    return allErased;
}

FlashResult writeRecords(BootloaderLink& link, const Image& image, int verificationLimit,
    const FlashProgress& progress)
{
    FlashResult result;

    QByteArray readBack;
    int n = 0;
    for (const DataRecord& record : image.records) {
        if (!result.ok)
            break;
        if (record.data.isEmpty()) {
            // Nothing to write (count 04): the library takes no empty writes.
            ++result.recordsWritten;
            if (progress.written)
                progress.written(++n);
            continue;
        }
        bool written = false;
        for (int t = 0; t < writeTries && !written; ++t)
            written = link.write(record.address, record.data);
        const int v = readBackLength(record.address, int(record.data.size()), verificationLimit);
        if (v > 0) {
            readBack.resize(v);
            bool read = false;
            for (int t = 0; t < readTries && !read; ++t)
                read = link.read(record.address, v, reinterpret_cast<unsigned char*>(readBack.data()));
            // A read-back that never came is a difference, whatever the buffer holds.
            int differs = read ? -1 : 0;
            for (int i = 0; read && i < v && differs < 0; ++i)
                if (readBack[i] != record.data[i])
                    differs = i;
            if (differs >= 0) {
                if (result.differences++ == 0)
                    result.firstDifference = record.address + unsigned(differs);
                if (progress.mismatch)
                    progress.mismatch(result.differences);
            }
            if (!read) {
                result.ok = false;
                result.failedLine = record.line;
            }
        }
        if (!written) {
            // A record the bootloader never acknowledged is not in the board, whether
            // or not it would have been read back.
            result.ok = false;
            result.failedLine = record.line;
        } else {
            ++result.recordsWritten;
        }
        if (progress.written)
            progress.written(++n);
    }
    if (result.differences > 0)
        result.ok = false;
    return result;
}

FlashResult flashImage(BootloaderLink& link, const Image& image, bool eepromToo, int verificationLimit,
    const FlashProgress& progress)
{
    if (!eraseSectors(link, eepromToo, progress)) {
        FlashResult failed;
        failed.ok = false;
        return failed;
    }
    return writeRecords(link, image, verificationLimit, progress);
}

} // namespace vestrel::firmware
