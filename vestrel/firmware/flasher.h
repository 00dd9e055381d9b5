// The flashing procedure without widgets: erase the sectors, write every record, read
// back what lies below the verification limit and count the records that differ.
#pragma once

#include "firmware/srecord.h"

#include <functional>

namespace vestrel::firmware {

// The bootloader operations the procedure needs; each call is one library call.
class BootloaderLink {
public:
    virtual ~BootloaderLink() = default;
    virtual bool eraseSector(int sector) = 0;
    virtual bool write(unsigned int address, const QByteArray& data) = 0;
    virtual bool read(unsigned int address, int count, unsigned char* buffer) = 0;
    // Tries of requests on the line that went unanswered since the last call (or since
    // the link was made): each may still be answered late, during a later request,
    // where a bootloader that leaves the address out of its answers makes it pass for
    // that request's own answer. 0 from a link that cannot tell.
    virtual int takeUnansweredTries() { return 0; }
};

// The library's functions on controller address 1, each call holding portMutex.
class LibraryBootloaderLink : public BootloaderLink {
public:
    LibraryBootloaderLink();
    bool eraseSector(int sector) override;
    bool write(unsigned int address, const QByteArray& data) override;
    bool read(unsigned int address, int count, unsigned char* buffer) override;
    int takeUnansweredTries() override;

private:
    unsigned int unansweredSeen_ = 0; // the library's count at the last call
};

// Sectors erased before writing: 10 and 11 only with the EEPROM area, then 0 and 1.
QList<int> sectorsToErase(bool eepromToo);

inline constexpr int eraseTries = 6;
inline constexpr int writeTries = 20;
inline constexpr int readTries = 20;

struct FlashProgress {
    std::function<void(int done)> erased; // after each sector
    std::function<void(int done)> written; // after each record
    std::function<void(int differences)> mismatch; // after each record read back different
};

struct FlashResult {
    bool ok = true;
    int differences = 0; // records that read back different or not at all
    unsigned int firstDifference = 0; // address of the first differing byte (or of the
        // first record that could not be read back)
    int recordsWritten = 0;
    int failedLine = 0; // the record line that failed the update (0: an erase, or none)
};

// Erase phase: every sector tried up to eraseTries times; false when any failed (the
// other sectors are still erased).
bool eraseSectors(BootloaderLink& link, bool eepromToo, const FlashProgress& progress = {});

// Write phase: every record written, and read back below the verification limit. A
// record without data bytes counts as written and is skipped. A record that reads back
// different counts as a difference and writing goes on, so the count covers the whole
// image; a record that cannot be read back in all its tries counts too and stops the
// writing (the bootloader no longer answers). Any difference fails the update.
FlashResult writeRecords(BootloaderLink& link, const Image& image, int verificationLimit,
    const FlashProgress& progress = {});

// Runs the whole procedure. Erasing goes on after a failed sector (the update has
// failed); writing stops at the first record whose write fails all its tries, also
// when it lies above the verification limit.
FlashResult flashImage(BootloaderLink& link, const Image& image, bool eepromToo, int verificationLimit,
    const FlashProgress& progress = {});

} // namespace vestrel::firmware
