// What the program does, kept in the laptop's store as it happens: every journal line,
// parameter backup, firmware update and recording (told by their procedures' feeds), and
// every visit's report. The stove is the one named last in this session (the visit's
// details, or the board pages' stove field); what happens while none is named stays "not
// assigned". A record the store cannot take is told once and costs the technician
// nothing: the program's files stay as they always were, and an import brings the
// record in later. Widget-free; the window and the command-line tool each make one.
// Used on one thread (the one the feeds tell on: the GUI thread, the tool's own).
#pragma once

#include "history/store.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace vestrel {
struct JournalEntry;
namespace firmware {
struct UpdateRequest;
struct UpdateOutcome;
} // namespace firmware
} // namespace vestrel

namespace vestrel::history {

class Keeper {
public:
    // failed: told why when a record cannot be kept; told once, and again only after a
    // record went in between. path: the store (storePath() by default).
    Keeper(Author author, std::function<void(const QString& why)> failed, QString path = storePath());
    ~Keeper(); // stops listening

    // Sets the feeds' listeners (journal, backups, firmware updates, recordings) to this
    // keeper; its destructor clears them unless another keeper listened since.
    void listen();

    // The stove worked on: serial number as on the nameplate (empty: none named), the
    // customer when known. The model is the identified board's (setBoardModel).
    void setStove(const QString& serial, const QString& customer = QString());
    void setBoardModel(int modelType);
    void setTechnician(const QString& technician);
    QString serial() const { return serial_; }
    QString model() const { return model_; }

    // Keeps a record: the stove named (when the record names none), the technician.
    // False when the store did not take it (told through failed).
    bool keep(Record record);

    // Told after each record kept (the window shows how many are not yet shared).
    void setKept(std::function<void()> kept) { kept_ = std::move(kept); }

    // The feeds.
    void journalLine(const JournalEntry& entry);
    void backupSaved(const QString& path, const QByteArray& content);
    void updateRun(const firmware::UpdateRequest& request, const firmware::UpdateOutcome& outcome);
    void recordingEnded(const QString& path);
    // A visit's report as written (its JSON and PDF files).
    void visitReport(const QString& jsonPath, const QString& pdfPath);
    // The board of the stove named was identified with this firmware. The board restarts
    // after an update, so the version an update left is known only at the next
    // identification: the stove's newest update that succeeded and names no version
    // after gets a correction that names it.
    void boardIdentified(const QString& version, const QString& revision);

    // The store, opened on first use; null when it cannot be used (told through failed;
    // tried again a minute later).
    Store* store();
    const QString& path() const { return path_; }

private:
    void fail(const QString& why);

    Author author_;
    std::function<void(const QString&)> failed_;
    std::function<void()> kept_;
    QString path_;
    std::unique_ptr<Store> store_;
    QDateTime nextOpen_; // after a failed opening, when it is tried again
    bool failing_ = false;
    QString serial_, customer_, model_;
};

// What the visit's details show of a stove already known: its models, the newest visit
// (when, by whom) and how many parameters its newest backup holds changed from the
// factory values.
struct StoveDigest {
    QStringList models; // empty: the serial number is new
    QString model; // the one described (the only one, or the one asked for)
    int records = 0;
    QDateTime lastVisit; // invalid: none
    QString lastTechnician;
    int changedSinceFactory = -1; // -1: no backup
};
StoveDigest stoveDigest(Store& store, const QString& serial, const QString& model = QString());

} // namespace vestrel::history
