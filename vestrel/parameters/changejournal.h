// The change journal's writer: every write a program makes to a board becomes one line
// of log/changes.csv (journal.h) with the board's identity, the row's key and name in
// the language in use, and the values as the rows show them. No widgets: the window's
// safety net and the command-line tool write through it, so their lines are alike.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace vestrel {

struct BoardWrite;
struct JournalEntry;

class ChangeJournal {
public:
    // The board written to, asked at every line: its firmware version and revision as
    // identified (empty before any identification).
    struct Identity {
        QString firmware;
        QString revision;
    };
    // identity: see above. failed: told why, when a line cannot be written; told once,
    // and again only after a line was written in between (the board write stands).
    // path: the journal file (journalPath(), relative to the working folder, by default).
    ChangeJournal(std::function<Identity()> identity, std::function<void(const QString& error)> failed,
        QString path = QString());

    // A write of one parameter row: rawBefore the board value known before (nullopt:
    // unknown), rawWritten the board value sent.
    void row(const char* action, int modelType, int position, std::optional<int> rawBefore, int rawWritten,
        const char* result);
    // A board value of Set all: one line per row it carries.
    void boardValue(const char* action, int modelType, const BoardWrite& write, std::optional<int> rawBefore,
        const char* result);
    // Any other write (data bank, reset, firmware): texts as they are to be recorded.
    void other(const char* action, int modelType, const QString& key, const QString& name,
        const QString& before, const QString& written, const char* result);
    // The model recorded for a write whose model type is 0 (no board identified yet):
    // what the board said when it was last asked outside the identification.
    void setUnidentifiedModel(int modelType) { unidentifiedModel_ = modelType; }

    // The reason recorded with every line from now on (blanks around it dropped; empty:
    // none). The window keeps the one typed for the session; a service visit gives its
    // own; the command line its --reason.
    void setReason(const QString& reason)
    {
        reason_ = [r = reason.trimmed()] { return r; };
    }
    // Or asked at every line (the window's: what the session holds).
    void setReasonSource(std::function<QString()> reason) { reason_ = std::move(reason); }
    QString reason() const { return reason_ ? reason_().trimmed() : QString(); }

    // Lines written while it lives carry its reason instead (a revert names the change).
    class ScopedReason {
    public:
        ScopedReason(ChangeJournal& journal, const QString& reason)
            : journal_(journal), saved_(journal.reason_)
        {
            journal.setReason(reason);
        }
        ~ScopedReason() { journal_.reason_ = std::move(saved_); }
        ScopedReason(const ScopedReason&) = delete;
        ScopedReason& operator=(const ScopedReason&) = delete;

    private:
        ChangeJournal& journal_;
        std::function<QString()> saved_;
    };

    // Told of every line that reached the journal, as written: the one place where the
    // journal grows, for whatever keeps a copy of it.
    void setAppended(std::function<void(const JournalEntry&)> appended) { appended_ = std::move(appended); }

private:
    void append(const char* action, int modelType, const QString& key, const QString& name,
        const QString& before, const QString& written, const char* result);

    std::function<Identity()> identity_;
    std::function<void(const QString&)> failed_;
    QString path_;
    bool failing_ = false;
    int unidentifiedModel_ = 0;
    std::function<QString()> reason_;
    std::function<void(const JournalEntry&)> appended_;
};

} // namespace vestrel
