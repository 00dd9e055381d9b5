/*
 * Keeps one listener per kind in function-local statics, created on first use, and calls it
 * directly on the teller's thread; setting one replaces the former.
 */
#include "parameters/historyfeed.h"

namespace vestrel {

namespace {
JournalListener& journalListener()
{
    static JournalListener l;
    return l;
}
BackupListener& backupListener()
{
    static BackupListener l;
    return l;
}
} // namespace

void setJournalListener(JournalListener listener) { journalListener() = std::move(listener); }
void setBackupListener(BackupListener listener) { backupListener() = std::move(listener); }

void tellJournalLine(const JournalEntry& entry)
{
    // Calling an empty std::function would throw.
    if (journalListener())
        journalListener()(entry);
}

void tellBackupSaved(const QString& path, const QByteArray& content)
{
    if (backupListener())
        backupListener()(path, content);
}

} // namespace vestrel
