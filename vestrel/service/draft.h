// The draft of a visit in progress: the whole visit as a JSON file, written anew after
// every change, so that a crash or a closed window loses nothing. The reader takes
// whatever it can from a damaged file and trusts nothing in it: a step the file calls
// done without what it needs to be done is put back to do.
#pragma once

#include "service/visit.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vestrel::service {

// Where the draft lives, relative to the program's folder.
QString draftPath();

// The visit as the draft's JSON text (UTF-8).
QByteArray draftJson(const Visit& visit);

// The visit in a draft's text; nullopt (and the reason in *error) when the text is no
// draft at all: empty, too big, not JSON, another kind of file, or without its start
// time. Fields that are missing, of the wrong type or out of range take their defaults.
std::optional<Visit> parseDraft(const QByteArray& content, QString* error = nullptr);

// Writes the draft in one piece (the old one stays until the new one is complete).
// False and the reason in *error when it could not be written.
bool saveDraft(const QString& path, const Visit& visit, QString* error = nullptr);

// What was found at the draft's place.
struct DraftLoad {
    bool present = false; // a file was there
    std::optional<Visit> visit; // it held a visit
    QString problem; // why it could not be read (present, no visit)
};
DraftLoad loadDraft(const QString& path);

// Moves an unreadable draft aside ("<path>.bad", then "-2", ...) so that it is kept for a
// look but no longer offered; returns the new name (empty when it could not be moved).
QString setDraftAside(const QString& path);

// Removes the draft of a finished visit.
bool removeDraft(const QString& path);

} // namespace vestrel::service
