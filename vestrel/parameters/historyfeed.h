// Who hears of what the parameter procedures leave behind as they work: every line the
// change journal writes and every backup saved (the stoves' history keeps them). Told on
// the thread that did the work, after the file was written (a journal line also when its
// file could not be); nobody hears when no listener is set.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace vestrel {

struct JournalEntry;

using JournalListener = std::function<void(const JournalEntry& entry)>;
using BackupListener = std::function<void(const QString& path, const QByteArray& content)>;

// Sets (or with an empty function clears) the one listener of each kind.
void setJournalListener(JournalListener listener);
void setBackupListener(BackupListener listener);

void tellJournalLine(const JournalEntry& entry);
void tellBackupSaved(const QString& path, const QByteArray& content);

} // namespace vestrel
