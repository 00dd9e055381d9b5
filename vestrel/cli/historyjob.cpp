// The history commands: no port, no board; the laptop's store in the program's folder,
// opened with the window's author (the technician of the last visit, this laptop's name).
#include "base/settingskeys.h"
#include "cli/jobs.h"
#include "cli/output.h"
#include "cli/password.h"
#include "history/import.h"
#include "history/records.h"
#include "history/store.h"
#include "history/sync.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace vestrel::cli {

namespace {

// Null means the store could not be opened and the reason is already reported, so the caller only
// has to end with Failed. A notice comes with a store that did open: it is a note, and the command
// goes on.
std::unique_ptr<history::Store> openStore(Output& out)
{
    history::OpenResult opened;
    auto store = history::Store::open(history::storePath(),
        history::Author{settings::readText(settings::serviceTechnician, QString()), QString()}, &opened);
    if (!store)
        out.error(QStringLiteral("the history cannot be opened: %1").arg(opened.error));
    else if (!opened.notice.isEmpty())
        out.note(opened.notice);
    return store;
}

QString localTime(const QDateTime& t)
{
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Settles on one model before it reads records, since a serial number alone may belong to several
// stoves. With one known model --model can be left out; with two it is a usage error that names
// both; a model given but not known for this serial number ends as NoStove.
int showTimeline(const Request& request, history::Store& store, Output& out)
{
    const QStringList models = store.modelsOf(request.serial);
    // The models are compared exactly below, letter case included, so the typed one first goes
    // through normalModel. Empty stays empty and means that none was given.
    QString model = request.model.isEmpty() ? QString() : history::normalModel(request.model);
    if (models.isEmpty()) {
        out.error(QStringLiteral("no stove with serial number '%1' in the history").arg(request.serial));
        return NoStove;
    }
    if (model.isEmpty()) {
        if (models.size() > 1) {
            out.error(QStringLiteral("serial number '%1' is known with several models (%2): give --model")
                          .arg(request.serial, models.join(QStringLiteral(", "))));
            return Usage;
        }
        // Exactly one is left here: an empty list and a longer one have both returned above, and
        // first() must not be called on an empty list.
        model = models.first();
    } else if (!models.contains(model)) {
        out.error(QStringLiteral("no stove '%1' of model %2 in the history (known with %3)")
                      .arg(request.serial, model, models.join(QStringLiteral(", "))));
        return NoStove;
    }

    const QList<history::Record> records = store.timeline(request.serial, model);
    QString customer;
    // The first record that names a customer wins. With the timeline newest first that is the
    // latest known name: customers "", "B", "A" give "B".
    for (const history::Record& r : records)
        if (customer.isEmpty())
            customer = r.customer;
    // A record without a customer or file lacks that key, while the outer customer is present even
    // when empty. Times are in the form of storedTime here, not the local time of the text lines.
    if (out.json()) {
        QJsonArray list;
        for (const history::Record& r : records) {
            QJsonObject o{{"uuid", r.uuid.toString(QUuid::WithoutBraces)}, {"kind", r.kind},
                {"happened", history::storedTime(r.happened)}, {"recorded", history::storedTime(r.recorded)},
                {"laptop", r.laptop}, {"technician", r.technician}, {"summary", r.summary}};
            if (!r.customer.isEmpty())
                o.insert(QStringLiteral("customer"), r.customer);
            if (!r.fileName.isEmpty())
                o.insert(QStringLiteral("file"), r.fileName);
            list.append(o);
        }
        out.object(QJsonObject{{"serial", request.serial}, {"model", model}, {"customer", customer},
            {"records", list}});
        return Done;
    }
    out.line(QStringLiteral("%1  %2%3  %4 records")
                 .arg(request.serial, model, customer.isEmpty() ? QString() : QStringLiteral("  ") + customer)
                 .arg(records.size()));
    // One record a line, tab-separated: when (the recording laptop's clock), what, the
    // laptop, the technician, the summary.
    for (const history::Record& r : records)
        out.line(QStringList{localTime(r.happened), r.kind, r.laptop, r.technician, r.summary}.join(u'\t'));
    return Done;
}

int importFolder(const Request& request, history::Store& store, Output& out)
{
    // Tested before the folder is read, so that a store that takes no writes ends as Refused and
    // not as a failed batch.
    if (store.readOnly()) {
        out.error(
            QStringLiteral("the history was made by a newer program: it is only read, nothing imported"));
        return Refused;
    }
    const QString folder = request.folder.isEmpty() ? QStringLiteral(".") : request.folder;
    const history::ImportResult r = history::importFolders(store, folder);
    for (const QString& f : r.skippedFiles)
        out.note(QStringLiteral("skipped %1: none of the known kinds").arg(f));
    if (out.json())
        out.object(QJsonObject{{"added", r.added}, {"alreadyThere", r.alreadyThere}, {"skipped", r.skipped},
            {"skippedFiles", QJsonArray::fromStringList(r.skippedFiles)}});
    else
        out.line(QStringLiteral("%1 added, %2 already there, %3 skipped")
                     .arg(r.added)
                     .arg(r.alreadyThere)
                     .arg(r.skipped));
    // Comes after the counts on purpose: batches before the refused one may have been added, and
    // the user sees how many records that was before the error.
    if (!r.error.isEmpty()) {
        out.error(QStringLiteral("the history refused a batch (nothing of it was added): %1").arg(r.error));
        return Failed;
    }
    return Done;
}

// Checks what can be checked on the laptop first (a server configured, its string readable, a
// store that can be written) and only then contacts the server. The counts are printed before any
// error, because a sync that broke off may already have moved records.
int syncStore(history::Store& store, Output& out)
{
    const QString server = settings::readText(settings::historyServer, QString()).trimmed();
    if (server.isEmpty()) {
        out.error(QStringLiteral("no team server configured: set its connection string in the settings "
                                 "(key %1)")
                      .arg(QLatin1String(settings::historyServer)));
        return Usage;
    }
    if (const history::ServerAddress a = history::parseConnectionString(server); !a.error.isEmpty()) {
        out.error(QStringLiteral("the team server's connection string cannot be used: %1").arg(a.error));
        return Usage;
    }
    if (store.readOnly()) {
        out.error(QStringLiteral("the history was made by a newer program: it is only read, not synced"));
        return Refused;
    }
    history::SyncResult r = history::syncWithServer(store, server);
    // The second sync replaces r as a whole, so it is tried only while both counts are 0;
    // otherwise the counts of the first would be lost.
    if (r.needsPassword && r.sent == 0 && r.fetched == 0) {
        // The password file has none: asked once of a person at a terminal, never of a
        // script (it is refused below).
        const PasswordInput in = askOnTerminal(QStringLiteral("Password for the team server: "), QString());
        // No password or an empty one leaves the first result in place, which then ends as Refused
        // below.
        if (in.password && !in.password->isEmpty()) {
            history::SyncOptions options;
            options.password = *in.password;
            r = history::syncWithServer(store, server, options);
        }
    }
    if (out.json())
        out.object(QJsonObject{{"sent", r.sent}, {"fetched", r.fetched}, {"done", r.error.isEmpty()}});
    else
        out.line(QStringLiteral("%1 sent, %2 fetched").arg(r.sent).arg(r.fetched));
    // libpq's reason spans lines; the driver adds its own words to a failed connection.
    QString why = r.error;
    // Looked for before the next line removes it. It only chooses between two messages: the status
    // is Failed either way.
    const bool unreachable = why.contains(QLatin1String("QPSQL: Unable to connect"));
    why.remove(QLatin1String("QPSQL: Unable to connect"));
    why = why.simplified();
    // Stands before the general error so that a wanted password gives Refused, not Failed.
    if (r.needsPassword) {
        out.error(QStringLiteral("the team server wants a password: keep it in libpq's password file "
                                 "(~/.pgpass), or give it when asked on a terminal: %1")
                      .arg(why));
        return Refused;
    }
    if (!r.error.isEmpty()) {
        if (unreachable)
            out.error(QStringLiteral("the team server cannot be reached (nothing is lost; the next sync "
                                     "completes it): %1")
                          .arg(why));
        else
            out.error(QStringLiteral("the sync with the team server did not go through (nothing is lost; "
                                     "the next sync completes it): %1")
                          .arg(why));
        return Failed;
    }
    // Still Done: a differing schema limits the sync to fetching, and the note tells why nothing
    // was sent.
    if (r.serverNewer || r.serverOlder)
        out.note(QStringLiteral("the team server's schema is %1 than this program's: records fetched, none "
                                "sent")
                     .arg(QLatin1String(r.serverNewer ? "newer" : "older")));
    return Done;
}

} // namespace

// Opens the store once for whichever command runs; the commands borrow it by reference, and it is
// closed when this function returns. A command of another family ends as Usage.
int runHistory(const Request& request, Output& out)
{
    const std::unique_ptr<history::Store> store = openStore(out);
    if (!store)
        return Failed;
    switch (request.command) {
    case Command::History: return showTimeline(request, *store, out);
    case Command::HistoryImport: return importFolder(request, *store, out);
    case Command::HistorySync: return syncStore(*store, out);
    default: return Usage;
    }
}

} // namespace vestrel::cli
