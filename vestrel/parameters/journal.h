// The change journal: one line in log/changes.csv for every write the program makes to a
// board, so that a technician can later see what was changed, when, from which value and
// with which result. Pure formatting and parsing plus one small appending writer.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <vector>

namespace vestrel {

struct JournalEntry {
    QDateTime time;
    QString model; // one-line model name, "SOLIS", "UNDA", "VENTO - DUCTED"
    QString firmware; // firmware version as identified
    QString revision; // revision as identified, "12/03/13"
    QString action; // one of the journal actions below
    QString key; // "PG12", "PT5"; empty for a write that is no parameter row
    QString name; // the parameter's name in the language in use when it was written
    QString before; // last value read from the board this session, empty when unknown
    QString written; // the value sent
    QString result; // one of the journal results below
    // Why the change was made, as the user gave it (empty: none given). The last column,
    // present only when given: a line without a reason is the ten columns of before.
    QString reason = QString();
};

// Actions and results as they are stored in the file (language independent).
namespace journal {
inline constexpr char set[] = "set";
inline constexpr char setAll[] = "set all";
inline constexpr char bit[] = "bit";
inline constexpr char bank[] = "bank";
inline constexpr char reset[] = "reset";
inline constexpr char firmware[] = "firmware";
inline constexpr char compare[] = "compare";
// The one-row reset: a row's factory value written with Set (a single bit read first).
inline constexpr char rowFactory[] = "row factory";
inline constexpr char bitFactory[] = "bit factory";
// A value from before an earlier change written back from the history; the line's reason
// names the change it reverts (revertReason).
inline constexpr char revert[] = "revert";
inline constexpr char written[] = "written";
inline constexpr char failed[] = "failed";
inline constexpr char stopped[] = "stopped";
} // namespace journal

// A stored result in the language in use ("written" is "scritto" in Italian); a result
// the program does not know is shown as stored.
QString journalResultText(const QString& stored);

// The header line of a new journal, with its line feed.
QByteArray journalHeader();

// One entry as a line of ';'-separated UTF-8 fields with its line feed. A field holding
// ';' or '"' is quoted ("" for a quote); line breaks inside a field become blanks, so an
// entry is always one line. The reason is an eleventh field, written only when there is
// one, so that lines without a reason stay readable by programs that know ten columns.
QByteArray formatJournalLine(const JournalEntry& entry);

// The entries of a journal's text, in file order. The header, empty lines and lines
// with fewer than ten fields or an unreadable time are skipped. A line of ten fields has
// no reason; the eleventh field is the reason; a line with more (a separator in the
// reason that was not quoted, written by another hand) keeps all that follows the tenth
// separator as its reason, so that nothing of it is lost.
QList<JournalEntry> parseJournal(const QByteArray& content);

// The reason of a revert line: names the change it reverts by its time, key and action
// as stored, then the user's own reason when one was given.
QString revertReason(const JournalEntry& reverted, const QString& userReason);

// The entries of one model in a journal's text, for the history: newest first (entries
// of the same second in reverse file order), filtered by parameter name or key. Built in
// one pass over the text, which it keeps; an entry's fields are taken apart only when
// asked for, and a new filter is matched once per distinct parameter, not per line, so
// hundreds of thousands of lines open and filter at once.
class JournalListing {
public:
    JournalListing() = default;
    // model: one-line model name, ignoring case; every model when empty. The lines
    // parseJournal skips are skipped.
    JournalListing(QByteArray content, const QString& model);

    // Entries of the model.
    int total() const { return int(lines_.size()); }
    // Entries that pass the filter, and one of them (0 is the newest).
    int count() const { return filtered_ ? int(shown_.size()) : total(); }
    JournalEntry entry(int row) const;

    // Keeps the entries whose parameter name or key contains nameFilter and whose reason
    // contains reasonFilter (ignoring case, blanks around them ignored); an empty text
    // keeps all.
    void setFilter(const QString& nameFilter, const QString& reasonFilter = QString());

    // Every entry of the model (whatever the filter) of one day, or whose reason names a
    // visit (visitOfReason), newest first.
    QList<JournalEntry> entriesOfDay(const QDate& day) const;
    QList<JournalEntry> entriesOfVisit(const QString& visit) const;

private:
    JournalEntry entryAtLine(size_t line) const;

    struct Line {
        qsizetype start;
        qint64 stamp; // yyyyMMddhhmmss
        int length;
        int label; // index into names_ and keys_
        int reason; // index into reasons_
    };
    QByteArray content_;
    std::vector<Line> lines_; // newest first
    QList<QString> keys_;
    QList<QString> names_;
    QList<QString> reasons_;
    std::vector<int> shown_; // indexes into lines_ when filtered_
    bool filtered_ = false;
};

// The newest part of a journal file: all of it up to maxBytes, else its last maxBytes
// from the first whole line on (truncated set). Nothing when it is no plain file or
// cannot be read.
inline constexpr qint64 journalReadLimit = 256 * 1024 * 1024;
struct JournalText {
    QByteArray content;
    bool truncated = false;
};
JournalText readJournalTail(const QString& path, qint64 maxBytes = journalReadLimit);

// The journal's place relative to the working folder.
QString journalPath();

// Appends one entry to the journal at path, creating its folder and the file (with the
// header) when missing. The line reaches the file whole or not at all: a short write is
// cut back. A file whose last line was torn (no line feed at its end) gets one first, so
// the entry is a line of its own. On failure error (when given) says why.
bool appendJournal(const QString& path, const JournalEntry& entry, QString* error = nullptr);

} // namespace vestrel
