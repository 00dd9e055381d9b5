// The records of what the program does and leaves behind, made the same way whether they
// are made as it happens or found later by an import: a visit from its report, a journal
// line, a firmware update or a firmware backup, a recording's summary. (A parameter
// backup's record: backupRecord in differences.h.) Pure: bytes and facts in, a record out;
// the store adds the author and the laptop's count.
#pragma once

#include "history/record.h"
#include "parameters/journal.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vestrel::history {

// A visit from its report's JSON (reportJson), with the PDF beside it when there is one.
// Nothing when the bytes are no visit report.
std::optional<Record> visitRecord(const QByteArray& reportJson, const QString& pdfName = QString(),
    const QByteArray& pdf = QByteArray());

// One line of the change journal.
Record journalRecord(const JournalEntry& entry);

// A firmware update, or (versionAfter and imageCrc empty) a firmware backup found in
// fw/backup: the configuration, the versions, the image's CRC-32 and the program backup
// made before it (its file kept with the record).
struct FirmwareFacts {
    QString configuration; // "Solis", ...
    QString model; // as identified ("SOLIS")
    QString versionBefore, revisionBefore, versionAfter;
    std::optional<quint32> imageCrc; // of the image written
    QString backupName; // the program backup's file name
    QByteArray backup; // and its bytes
};
Record firmwareRecord(const FirmwareFacts& facts);

// A recording's summary (its span, time per state, ignitions and how many lit, alarms)
// with its path; nothing when the file is no recording.
std::optional<Record> recordingRecord(const QString& path, const QString& shownPath);

// Standard CRC-32 (as zip and PNG use it): an image's check value.
quint32 crc32(const QByteArray& bytes);
QString crcText(quint32 crc); // "CBF43926"

// One-line model name of a recorded or written model text ("" stays "").
QString normalModel(const QString& text);

} // namespace vestrel::history
