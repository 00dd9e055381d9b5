// Backups of the board's program before an update erases it: which range is read, how
// it is read from the bootloader, and how it is saved as an ordinary image file (the
// update takes it like any other) with a small description beside it.
#pragma once

#include "firmware/flasher.h"
#include "firmware/srecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace vestrel::firmware {

// Addresses start (inclusive) to end (exclusive).
struct AddressRange {
    unsigned int start = 0;
    unsigned int end = 0;
    unsigned int size() const { return end > start ? end - start : 0; }
};

// The range an update of `image` verifies: from the lowest address of its data up to
// the configuration's verification limit; nothing when the image's data all lie at or
// beyond the limit (or read-back is off).
std::optional<AddressRange> backupRange(const Image& image, const BoardConfiguration& configuration);

// Bytes per backup read and per record of the backup file: the read-back reads a record
// at a time, so the image's largest record, taken as 16 or 32.
int backupReadSize(const Image& image);

// Tries of one backup read before the backup is given up (each try is itself up to three
// exchanges on the line).
inline constexpr int backupReadTries = 5;
// Reads of a block in doubt before the backup is given up, when no two in a row agree.
inline constexpr int backupCheckReads = 6;

struct FlashReading {
    QByteArray data; // what was read, from the range's start
    bool complete = false;
    bool stopped = false; // `goOn` said no
    std::optional<unsigned int> failedAt; // the read that failed all its tries (or whose
        // reads in doubt never agreed)
    int blocksInDoubt = 0; // blocks read again before the reading was taken
};

// Reads the range in reads of `readSize` bytes; after each read goOn(reads done) decides
// whether to go on. Stops at the first read that fails all its tries.
//
// An unanswered try may be answered late, during a later read, and a bootloader that
// leaves the address out of its answers makes that answer pass for the later read's
// own. So a block is in doubt when its read needed a retry, and so are the blocks read
// next, one for each unanswered try (also for tries before the backup). Once the range
// is read, every block in doubt is read again until two reads in a row agree (at most
// backupCheckReads reads; else the backup fails there): answers to the same request
// agree, and a late answer is for another. When that changes the block, or the next
// block was read as this one holds (the line ran one answer behind), the next block is
// in doubt too. Without a retry nothing is read twice.
FlashReading readFlash(BootloaderLink& link, AddressRange range, int readSize,
    const std::function<bool(int done)>& goOn = {});
// How many reads readFlash makes for the range.
int readCount(AddressRange range, int readSize);

// An image file of `data` from `start`: the header line, S2 records of `recordSize` data
// bytes (the last one shorter) and the end line, each ending in a line feed.
QByteArray formatImage(unsigned int start, const QByteArray& data, int recordSize);

// What is known of the board a backup was taken from, kept beside the image in
// "<name>.info" (UTF-8 "key=value" lines; unknown keys are ignored).
struct BackupInfo {
    QString configuration; // as the administrator panel names it: "Solis", ...
    QString model, firmware, revision; // as identified before the update (empty: unknown)
};
QByteArray formatBackupInfo(const BackupInfo& info);
BackupInfo parseBackupInfo(const QByteArray& text);
// The description beside an image file ("x.mot" -> "x.info").
QString backupInfoPath(const QString& imagePath);
// Reads the description beside an image; nothing when there is none.
std::optional<BackupInfo> readBackupInfo(const QString& imagePath);
// The configuration a backup image was taken with, when its description names one other
// than `configuration` (the image likely belongs to another board); empty otherwise.
QString otherBackupConfiguration(const QString& imagePath, const QString& configuration);

// The backups' folder relative to the working folder.
QString backupFolder();
// "<configuration>-yyyyMMdd-hhmmss.mot", the configuration with every run of characters
// other than letters and digits made one '-' ("Display-2x16-Unda-Vento").
QString backupFileName(const QString& configuration, const QDateTime& when);

// Saves a backup of `data` read from `start` into folder (created when missing): the
// image under backupFileName and its description beside it. An existing file is never
// replaced (a suffix "-2", "-3", ... is added); each file appears under its name only
// once complete. The image is then read back and checked record by record (count,
// address and data against what was read); a save or check that fails leaves neither
// file. Returns the image's path, or an empty text and the reason in error.
QString saveFlashBackup(const QString& folder, const BackupInfo& info, const QDateTime& when,
    unsigned int start, const QByteArray& data, int recordSize, QString* error);

} // namespace vestrel::firmware
