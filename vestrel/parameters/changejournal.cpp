/*
 * Turns board writes into journal entries. The public methods row, boardValue and other all end in
 * append, which adds the board's identity, the time and the current reason, writes the entry and
 * then informs the listeners. The failing_ flag carries over from one line to the next so that a
 * run of failures is reported once.
 */
#include "parameters/changejournal.h"

#include "base/programstate.h"
#include "base/texts.h"
#include "parameters/boardvalues.h"
#include "parameters/historyfeed.h"
#include "parameters/journal.h"
#include "parameters/pagelayout.h"
#include "parameters/parametertable.h"

#include <QDateTime>

namespace vestrel {

ChangeJournal::ChangeJournal(std::function<Identity()> identity, std::function<void(const QString&)> failed,
    QString path)
    : identity_(std::move(identity)), failed_(std::move(failed)), path_(std::move(path))
{
}

void ChangeJournal::row(const char* action, int modelType, int position, std::optional<int> rawBefore,
    int rawWritten, const char* result)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    // Both values are converted to their shown text here, so a single-bit row records 0 or 1
    // rather than the whole board value. An unknown earlier value becomes an empty text, distinct
    // from 0.
    append(action, modelType, d ? parameterKey(*d) : QString(),
        d ? text(activeVariant(*d).nameText).trimmed() : QString(),
        rawBefore ? shownTextFromBoard(modelType, position, *rawBefore) : QString(),
        shownTextFromBoard(modelType, position, rawWritten), result);
}

void ChangeJournal::boardValue(const char* action, int modelType, const BoardWrite& write,
    std::optional<int> rawBefore, const char* result)
{
    for (int position : write.positions)
        row(action, modelType, position, rawBefore, write.value, result);
}

void ChangeJournal::other(const char* action, int modelType, const QString& key, const QString& name,
    const QString& before, const QString& written, const char* result)
{
    append(action, modelType, key, name, before, written, result);
}

void ChangeJournal::append(const char* action, int modelType, const QString& key, const QString& name,
    const QString& before, const QString& written, const char* result)
{
    if (modelType == NoModel)
        modelType = unidentifiedModel_;
    const Identity id = identity_ ? identity_() : Identity();
    const JournalEntry entry{QDateTime::currentDateTime(), modelType ? modelName(modelType) : QString(),
        id.firmware.trimmed(), id.revision.trimmed(), QString::fromLatin1(action), key, name, before, written,
        QString::fromLatin1(result), reason()};
    QString error;
    const bool stored = appendJournal(path_.isEmpty() ? journalPath() : path_, entry, &error);
    // Told whether or not the file took the line, unlike appended_, which hears only of stored
    // ones.
    tellJournalLine(entry);
    if (stored) {
        failing_ = false;
        if (appended_)
            appended_(entry);
        return;
    }
    if (failing_)
        return; // told already
    // Set before the callback runs, so a further failed line written from inside it is not
    // reported again.
    failing_ = true;
    if (failed_)
        failed_(error);
}

} // namespace vestrel
