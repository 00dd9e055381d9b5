/*
 * Records events in the history store as they happen. listen() connects the journal, backup,
 * firmware and recording feeds to this keeper; visit reports and the board's identity arrive by
 * direct calls. Each handler builds a record, gives it a UUID where the source has one to offer,
 * and passes it to keep(), which fills in the current stove, customer and technician and adds it.
 * The store is opened on first use, and a run of failures is reported once until a record is kept
 * again. stoveDigest() stands apart and sums up one stove from a store it is given.
 */
#include "history/keeper.h"

#include "firmware/update.h"
#include "firmware/updatefeed.h"
#include "history/differences.h"
#include "history/import.h"
#include "history/records.h"
#include "monitor/recordingfeed.h"
#include "parameters/historyfeed.h"
#include "parameters/journal.h"
#include "parameters/parametertable.h"

#include <QFile>
#include <QFileInfo>

namespace vestrel::history {

namespace {

// An empty result stands for no path, a file that cannot be opened and one over the size limit
// alike; callers treat it as nothing to keep.
QByteArray smallFile(const QString& path)
{
    QFile f(path);
    if (path.isEmpty() || f.size() > maxKeptFileBytes || !f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

} // namespace

Keeper::Keeper(Author author, std::function<void(const QString&)> failed, QString path)
    : author_(std::move(author)), failed_(std::move(failed)), path_(std::move(path))
{
}

namespace {
// The keeper the feeds tell: the one that listened last (a window made before the one it
// replaces is gone leaves the feeds to the new one).
Keeper* listening = nullptr;
} // namespace

Keeper::~Keeper()
{
    // A newer keeper may have taken over the feeds, and clearing them here would cut it off. When
    // this one is still the listener, the feeds must be cleared, since their callbacks use the
    // pointer without a null check.
    if (listening != this)
        return;
    listening = nullptr;
    setJournalListener({});
    setBackupListener({});
    firmware::setUpdateListener({});
    setRecordingListener({});
}

void Keeper::listen()
{
    listening = this;
    // The callbacks capture nothing and go through the shared pointer, so they reach whichever
    // keeper listened last.
    setJournalListener([](const JournalEntry& e) { listening->journalLine(e); });
    setBackupListener(
        [](const QString& path, const QByteArray& content) { listening->backupSaved(path, content); });
    firmware::setUpdateListener(
        [](const firmware::UpdateRequest& request, const firmware::UpdateOutcome& outcome) {
        listening->updateRun(request, outcome);
    });
    setRecordingListener([](const QString& path) { listening->recordingEnded(path); });
}

void Keeper::setStove(const QString& serial, const QString& customer)
{
    // Trimmed because keep() compares serials exactly to decide whether the customer applies.
    serial_ = serial.trimmed();
    customer_ = customer.trimmed();
}

void Keeper::setBoardModel(int modelType) { model_ = modelType ? modelName(modelType) : QString(); }

void Keeper::setTechnician(const QString& technician) { author_.technician = technician.trimmed(); }

Store* Keeper::store()
{
    if (store_)
        return store_.get();
    // After a failed open, calls within the next 60 seconds return null at once instead of trying
    // the store again for every event.
    if (nextOpen_.isValid() && QDateTime::currentDateTimeUtc() < nextOpen_)
        return nullptr;
    OpenResult opened;
    store_ = Store::open(path_, author_, &opened);
    if (!store_) {
        nextOpen_ = QDateTime::currentDateTimeUtc().addSecs(60);
        fail(opened.error);
        return nullptr;
    }
    // A notice comes with a store that did open, so it is reported and the store is used all the
    // same.
    if (!opened.notice.isEmpty())
        fail(opened.notice);
    return store_.get();
}

void Keeper::fail(const QString& why)
{
    // Only the first failure in a row reaches the callback; keep() lifts the block after its next
    // success.
    if (failing_)
        return;
    failing_ = true;
    if (failed_)
        failed_(why);
}

bool Keeper::keep(Record r)
{
    Store* s = store();
    if (!s)
        return false;
    // The board's model is filled in only together with the current serial. A record that brings
    // its own serial may belong to another stove, so its model is left as it is.
    if (r.serial.isEmpty() && !serial_.isEmpty()) {
        r.serial = serial_;
        if (r.model.isEmpty())
            r.model = model_;
    }
    // The customer is added only when the record is for the stove now set, including one that just
    // got its serial above.
    if (r.customer.isEmpty() && !r.serial.isEmpty() && r.serial == serial_)
        r.customer = customer_;
    if (r.technician.isEmpty())
        r.technician = author_.technician;
    // The read-only test comes first, so add() is not called on such a store. Any outcome other
    // than Failed counts as kept, including a record the store already had.
    if (s->readOnly() || s->add(r) == Store::Added::Failed) {
        fail(s->readOnly() ? QStringLiteral("the history was made by a newer program; it is only read")
                           : s->lastError());
        return false;
    }
    failing_ = false;
    if (kept_)
        kept_();
    return true;
}

// Each record kept as it happens gets the UUID an import of the same file would give it,
// so a later import of the folders adds nothing twice.
void Keeper::journalLine(const JournalEntry& entry)
{
    Record r = journalRecord(entry);
    r.uuid = journalUuid(formatJournalLine(entry));
    keep(r);
}

void Keeper::backupSaved(const QString& path, const QByteArray& content)
{
    const QString name = QFileInfo(path).fileName();
    if (std::optional<Record> r = backupRecord(content, name)) {
        r->uuid = backupUuid(name, content);
        keep(*r);
    }
}

void Keeper::updateRun(const firmware::UpdateRequest& request, const firmware::UpdateOutcome& outcome)
{
    FirmwareFacts f;
    f.configuration = request.configuration;
    f.model = request.board.model;
    f.versionBefore = request.board.firmware;
    f.revisionBefore = request.board.revision;
    const QByteArray image = smallFile(outcome.image);
    if (!image.isEmpty())
        f.imageCrc = crc32(image);
    if (!outcome.backup.isEmpty()) {
        f.backupName = QFileInfo(outcome.backup).fileName();
        f.backup = smallFile(outcome.backup);
    }
    Record r = firmwareRecord(f);
    // Sharing the UUID of the backup file means a later import of that file finds this record in
    // place. Without backup bytes there is no file to match, and the UUID is left as
    // firmwareRecord() set it.
    if (!f.backup.isEmpty())
        r.uuid = firmwareBackupUuid(f.backupName, f.backup); // the update, richer than its backup
    const bool ok = outcome.end == firmware::UpdateOutcome::Succeeded;
    r.body.insert(QStringLiteral("image"), QFileInfo(outcome.image).fileName());
    r.body.insert(QStringLiteral("result"), QLatin1String(ok ? journal::written : journal::failed));
    r.summary = QStringLiteral("%1 %2 (%3)")
                    .arg(r.summary, QFileInfo(outcome.image).fileName(),
                        QLatin1String(ok ? journal::written : journal::failed))
                    .simplified();
    keep(r);
}

// Completes the latest firmware update once the board reports its version, which is not known when
// the update ends. It adds a second record that points to the first through corrects. Only the
// newest firmware record among the last 2000 is considered: if it is already a correction, did not
// succeed or has a versionAfter, nothing is added, so identifying the board repeatedly does not
// pile up corrections.
void Keeper::boardIdentified(const QString& version, const QString& revision)
{
    if (serial_.isEmpty() || model_.isEmpty() || version.trimmed().isEmpty())
        return;
    Store* s = store();
    if (!s || s->readOnly())
        return;
    const QString firmware = QString::fromLatin1(kind::firmware);
    for (const Record& r : s->timeline(serial_, model_, 2000)) { // newest first
        if (r.kind != firmware)
            continue;
        const bool written = r.body.value(QStringLiteral("result")).toString()
                             == QLatin1String(journal::written);
        if (!r.corrects.isNull() || !written
            || !r.body.value(QStringLiteral("versionAfter")).toString().isEmpty())
            return; // told already, or nothing written: the version is the one before
        FirmwareFacts f;
        f.configuration = r.body.value(QStringLiteral("configuration")).toString();
        f.model = r.model;
        f.versionBefore = r.body.value(QStringLiteral("versionBefore")).toString();
        f.revisionBefore = r.body.value(QStringLiteral("revisionBefore")).toString();
        f.versionAfter = version.trimmed();
        Record c = firmwareRecord(f);
        c.corrects = r.uuid;
        c.happened = QDateTime::currentDateTimeUtc();
        // Carried over by hand, since the facts given to firmwareRecord() above do not include
        // them; the correction then tells the whole update by itself.
        c.body.insert(QStringLiteral("image"), r.body.value(QStringLiteral("image")));
        c.body.insert(QStringLiteral("imageCrc"), r.body.value(QStringLiteral("imageCrc")));
        c.body.insert(QStringLiteral("result"), r.body.value(QStringLiteral("result")));
        c.body.insert(QStringLiteral("revisionAfter"), revision.trimmed());
        c.summary = QStringLiteral("%1 %2").arg(c.summary, revision.trimmed()).simplified();
        keep(c);
        return;
    }
}

void Keeper::recordingEnded(const QString& path)
{
    // The absolute path is for reading the file, while the path as given goes into the record. The
    // UUID uses the bare name, as the import does.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (std::optional<Record> r = recordingRecord(absolute, path)) {
        r->uuid = recordingUuid(QFileInfo(path).fileName(), absolute);
        keep(*r);
    }
}

void Keeper::visitReport(const QString& jsonPath, const QString& pdfPath)
{
    const QByteArray pdf = smallFile(pdfPath);
    const QByteArray json = smallFile(jsonPath);
    if (std::optional<Record> r = visitRecord(json, QFileInfo(pdfPath).fileName(), pdf)) {
        r->uuid = visitUuid(json);
        keep(*r);
    }
}

StoveDigest stoveDigest(Store& store, const QString& serial, const QString& model)
{
    StoveDigest d;
    d.models = store.modelsOf(serial);
    if (d.models.isEmpty())
        return d;
    // Without a model asked for, a serial known under a single model uses that one. With two or
    // more the choice is open, so the digest returns with just the list of models.
    d.model = !model.isEmpty() ? model : d.models.size() == 1 ? d.models.first() : QString();
    if (d.model.isEmpty() || !d.models.contains(d.model))
        return d;
    d.records = store.recordCount(serial, d.model);
    // The newest visit, looked for page by page from the newest record (journal lines
    // outnumber visits by far, but a visit is rarely more than a few pages back).
    constexpr int page = 500;
    // The search stops at the first visit found or after the newest 20 * 500 = 10000 records. With
    // 1200 records the offsets are 0, 500 and 1000. The break leaves only the inner loop; the
    // valid lastVisit ends the outer one.
    for (int offset = 0; offset < qMin(d.records, 20 * page) && !d.lastVisit.isValid(); offset += page) {
        for (const Record& r : store.timeline(serial, d.model, page, offset)) {
            if (r.kind == QLatin1String(kind::visit)) {
                d.lastVisit = r.happened;
                d.lastTechnician = r.technician;
                break;
            }
        }
    }
    // Without a backup the field keeps its default, so it can be told apart from a counted result
    // only by what that default is.
    if (const std::optional<Record> b = store.latestBackup(serial, d.model))
        d.changedSinceFactory = int(differencesFromFactory(*b).size());
    return d;
}

} // namespace vestrel::history
