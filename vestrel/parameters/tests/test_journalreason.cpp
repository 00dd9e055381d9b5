// The reason column of the change journal (written, read back, damaged, read by the
// previous version's rules), the history's reason filter and visit look-up, the session's
// reason, and going back: the plan from journal lines and its check against the board.
#include "parameters/changejournal.h"
#include "parameters/changereason.h"
#include "parameters/journal.h"
#include "parameters/parametertable.h"
#include "parameters/revert.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace vestrel;

namespace {

// Fixed start time for the entries below. Expected strings such as "2027-01-04 10:00:00" are
// spelled out from it, so changing it breaks them.
const QDateTime at(QDate(2027, 1, 4), QTime(10, 0, 0));

// Builds an UNDA entry whose firmware, revision and name stay the same, so a test states just what
// it varies. The minutes shift the time from the fixed start, which gives entries an order where
// one matters.
JournalEntry change(const char* key, const char* before, const char* written, QString reason = QString(),
    int minutes = 0, const char* action = journal::set, const char* result = journal::written)
{
    // The values go in by position, so they must follow the field order of JournalEntry: the ten
    // known columns, then the reason.
    return {at.addSecs(minutes * 60), "UNDA", "1.23", "12/03/13", action, key, "name", before, written,
        result, reason};
}

// Gives an empty array when the file can't be opened, for example when the environment variable is
// unset. Callers therefore assert that the text is not empty before they compare anything.
QByteArray fixture(const char* name)
{
    QFile f(qEnvironmentVariable("VESTREL_SOURCE_DIR") + "/vestrel/parameters/tests/journals/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The previous version's reader: ';' separates unless inside quotes ("" a quote), and a
// line is an entry only with exactly ten fields. Gives each entry's ten values.
QList<QStringList> previousVersionRead(const QByteArray& text)
{
    QList<QStringList> out;
    for (const QByteArray& line : text.split('\n')) {
        QStringList fields{QString()};
        // Bytes are collected per field and decoded when the field ends, so a UTF-8 character of
        // several bytes is never decoded in pieces.
        QByteArray value;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // This test must come before the plain quote test, or the first half of a doubled
            // quote would close the field. For "a;""b"" c" the first quote opens, the ';' is kept
            // as text, each pair gives one quote and the last quote closes: a;"b" c.
            if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                value += '"';
                ++i;
            } else if (c == '"' && (quoted || value.isEmpty())) {
                // A quote opens a field only while the field is still empty. In the middle of
                // unquoted text it falls through to the last branch and is kept as a character.
                quoted = !quoted;
            } else if (c == ';' && !quoted) {
                fields.last() = QString::fromUtf8(value);
                fields << QString();
                value.clear();
            } else {
                value += c;
            }
        }
        // No separator follows the last field, so it is stored here. A line with nine separators
        // outside quotes thus gives ten fields.
        fields.last() = QString::fromUtf8(value);
        // The count drops the eleven-name header, lines with a reason and the empty piece after
        // the final line break. The "time" test is for a header of ten names, which the count
        // would let through.
        if (fields.size() == 10 && !fields[0].startsWith("time"))
            out << fields;
    }
    return out;
}

// The same order and text form as the fields from previousVersionRead, so the two compare
// directly. The reason is left out on purpose: it is checked separately.
QStringList tenColumns(const JournalEntry& e)
{
    return {e.time.toString("yyyy-MM-dd hh:mm:ss"), e.model, e.firmware, e.revision, e.action, e.key, e.name,
        e.before, e.written, e.result};
}

} // namespace

TEST(JournalReason, WrittenAsALastColumnOnlyWhenGiven)
{
    // The exact line for change("PG1", "18", "20"). Each case appends its tail to it, so a shifted
    // or altered known column fails as well.
    const QByteArray known = "2027-01-04 10:00:00;UNDA;1.23;12/03/13;set;PG1;name;18;20;written";
    struct Case {
        const char* label;
        QString reason;
        QByteArray tail; // after the ten known columns
        QString readBack;
    };
    const Case cases[] = {
        {"none: the ten columns of before", "", "", ""},
        {"plain", "flame too low", ";flame too low", "flame too low"},
        {"separator quoted", "pump; seized", ";\"pump; seized\"", "pump; seized"},
        {"quote doubled", "said \"cold\"", ";\"said \"\"cold\"\"\"", "said \"cold\""},
        {"line breaks become blanks", "first\r\nsecond\nthird\rfourth", ";first second third fourth",
            "first second third fourth"},
        {"everything at once", "a;\"b\"\nc", ";\"a;\"\"b\"\" c\"", "a;\"b\" c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray line = formatJournalLine(change("PG1", "18", "20", c.reason));
        // Without a reason the tail is empty, so the line must end right after the tenth column,
        // with no trailing separator that would make an eleventh field.
        EXPECT_EQ(line, known + c.tail + '\n');
        // Both readers must agree on the same bytes. value(0) gives a default entry if nothing was
        // parsed, so that failure shows in the comparisons below and not as an index out of range.
        for (const JournalEntry& e : {parseJournal(journalHeader() + line).value(0),
                 JournalListing(journalHeader() + line, "UNDA").entry(0)}) {
            EXPECT_EQ(e.reason, c.readBack);
            EXPECT_EQ(tenColumns(e), tenColumns(change("PG1", "18", "20")));
        }
        // The previous version reads a line without a reason as it always did, and never
        // misreads one with a reason (it leaves it out, as any line it does not know).
        const QList<QStringList> old = previousVersionRead(journalHeader() + line);
        // Any reason adds at least one separator outside quotes, so the line has eleven fields or
        // more and the ten-field rule rejects it whole.
        if (c.reason.isEmpty())
            EXPECT_EQ(old, QList<QStringList>{tenColumns(change("PG1", "18", "20"))});
        else
            EXPECT_TRUE(old.isEmpty());
    }
    // The header names eleven columns even when the lines below it have ten.
    EXPECT_EQ(journalHeader(), "time;model;firmware;revision;action;key;name;before;written;result;reason\n");
}

TEST(JournalReason, DamagedReasonColumnLosesNothing)
{
    const QByteArray known = "2027-01-04 10:00:00;UNDA;1.23;12/03/13;set;PG1;name;18;20;written";
    struct Case {
        const char* label;
        QByteArray tail;
        QString reason;
    };
    // The unquoted tail ;a;b;;c splits into a, b, an empty field and c, which must be joined again
    // with their separators to a;b;;c. In the UTF-8 case the lone byte e9 becomes the replacement
    // character, whose bytes are ef bf bd.
    const Case cases[] = {
        {"separators not quoted: all that follows", ";a;b;;c", "a;b;;c"},
        {"quote never closed", ";\"pump; seized", "pump; seized"},
        {"text after the closing quote", ";\"a\"b", "ab"},
        {"empty last column", ";", ""},
        {"not UTF-8", ";caf\xe9", QString::fromUtf8("caf\xef\xbf\xbd")},
        {"carriage return line end", ";why\r", "why"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An intact line follows the damaged one, so an unclosed quote that ran on past the line
        // break would swallow it and change the entry count.
        const QByteArray text = journalHeader() + known + c.tail + "\n"
                                + formatJournalLine(change("PG2", "4", "5"));
        const QList<JournalEntry> e = parseJournal(text);
        ASSERT_EQ(e.size(), 2);
        EXPECT_EQ(e[0].reason, c.reason);
        EXPECT_EQ(tenColumns(e[0]), tenColumns(change("PG1", "18", "20")));
        EXPECT_EQ(e[1].key, "PG2"); // the next line is untouched
        // The listing runs newest first, so the damaged line, written first, is entry 1 here and
        // entry 0 in the parsed list.
        EXPECT_EQ(JournalListing(text, "").entry(1).reason, c.reason);
    }
}

TEST(JournalFixtures, PreviousVersionsJournalReadByThisOne)
{
    const QByteArray text = fixture("previous-version.csv");
    ASSERT_FALSE(text.isEmpty());
    const QList<JournalEntry> e = parseJournal(text);
    ASSERT_EQ(e.size(), 4);
    EXPECT_EQ(e[1].name, "Pump; antifreeze");
    EXPECT_EQ(e[2].name, "Say \"hi\"");
    EXPECT_EQ(e[2].result, journal::failed);
    EXPECT_EQ(e[3].action, journal::bank);
    for (const JournalEntry& x : e)
        EXPECT_TRUE(x.reason.isEmpty());
    // What the previous version read of it, this one reads alike.
    const QList<QStringList> old = previousVersionRead(text);
    ASSERT_EQ(old.size(), e.size());
    for (int i = 0; i < e.size(); ++i)
        EXPECT_EQ(tenColumns(e[i]), old[i]);
    JournalListing listing(text, "UNDA");
    // Entries without a reason match no reason text, while an empty filter, set next, lets all
    // four through.
    listing.setFilter("", "anything");
    EXPECT_EQ(listing.count(), 0);
    listing.setFilter("", "");
    EXPECT_EQ(listing.count(), 4);
}

TEST(JournalFixtures, ThisVersionsJournalReadByThePrevious)
{
    // The fixture is what this version writes.
    const QByteArray text = fixture("with-reasons.csv");
    ASSERT_FALSE(text.isEmpty());
    // Holds a separator and quotes in the reason and a separator in the name, so quoting is
    // exercised in two columns of one line.
    JournalEntry pump = change("PT5", "0", "1", "customer: \"no heat\"; pump seized", 2, journal::bit);
    pump.name = "Pump; antifreeze";
    const QList<JournalEntry> written = {change("PG1", "18", "20"),
        change("PG2", "6.0", "6.5", "flame too low", 1), pump,
        change("PG3", "4", "5", "first line\nsecond line", 3)};
    // The expected text is built with the current writer and compared byte for byte. A change to
    // the line format therefore fails here until the fixture is changed with it.
    QByteArray expected = journalHeader();
    for (JournalEntry e : written) {
        if (e.key != "PT5")
            e.name = e.key == "PG1"   ? "Maximum ignition time"
                     : e.key == "PG2" ? "Pellet load"
                                      : "Alarms delay";
        expected += formatJournalLine(e);
    }
    EXPECT_EQ(text, expected);
    // Read by this version: every line, with its reason.
    const QList<JournalEntry> e = parseJournal(text);
    ASSERT_EQ(e.size(), 4);
    EXPECT_EQ(e[2].reason, "customer: \"no heat\"; pump seized");
    // The line break was turned into a blank on writing, so what is read back differs from the
    // reason that was given.
    EXPECT_EQ(e[3].reason, "first line second line");
    // Read by the previous version: the line without a reason as this one reads it; the
    // lines with one are left out whole, never read with shifted or changed columns.
    const QList<QStringList> old = previousVersionRead(text);
    // Of the four lines, PG1 alone has no reason and so keeps ten fields.
    ASSERT_EQ(old.size(), 1);
    EXPECT_EQ(old[0], tenColumns(e[0]));
}

TEST(JournalListing, FiltersByReasonAndFindsAVisit)
{
    const QString visit = visitReason(at, "  annual   service ");
    // Outer blanks are trimmed and inner runs shrink to one.
    EXPECT_EQ(visit, "visit 2027-01-04 10:00:00: annual service");
    EXPECT_EQ(visitOfReason(visit), "visit 2027-01-04 10:00:00");
    EXPECT_EQ(visitOfReason(visitReason(at, "")), "visit 2027-01-04 10:00:00");
    // The visit must begin the reason, and in the next check its time must not run straight into
    // other text.
    EXPECT_EQ(visitOfReason("a visit 2027-01-04 10:00:00"), "");
    EXPECT_EQ(visitOfReason("visit 2027-01-04 10:00:00x"), "");

    QByteArray text = journalHeader();
    text += formatJournalLine(change("PG1", "18", "20", "", 0));
    text += formatJournalLine(change("PG2", "4", "5", visit, 1));
    text += formatJournalLine(change("PG3", "4", "6", "Flame too low", 2));
    text += formatJournalLine(change("PG1", "20", "21", visit, 3));
    JournalEntry nextDay = change("PG4", "1", "2", visitReason(at.addDays(1), "other"), 4);
    // Replaces the time set by the minutes above, so both the entry and the visit named in its
    // reason fall on the next day.
    nextDay.time = at.addDays(1);
    text += formatJournalLine(nextDay);
    auto keys = [](const QList<JournalEntry>& entries) {
        QStringList out;
        for (const JournalEntry& e : entries)
            out << e.key;
        return out.join(',');
    };
    JournalListing listing(text, "UNDA");
    auto shown = [&](const QString& name, const QString& reason) {
        listing.setFilter(name, reason);
        QList<JournalEntry> out;
        for (int r = 0; r < listing.count(); ++r)
            out << listing.entry(r);
        return keys(out);
    };
    EXPECT_EQ(shown("", "annual"), "PG1,PG2");
    EXPECT_EQ(shown("", " FLAME "), "PG3");
    // Both filters must match: the older PG1 change has no reason and drops out.
    EXPECT_EQ(shown("pg1", "annual"), "PG1");
    EXPECT_EQ(shown("", ""), "PG4,PG1,PG3,PG2,PG1");
    // Whatever the filter: a day's changes and a visit's.
    listing.setFilter("PG3", "");
    EXPECT_EQ(keys(listing.entriesOfDay(at.date())), "PG1,PG3,PG2,PG1");
    EXPECT_EQ(keys(listing.entriesOfVisit(visitOfReason(visit))), "PG1,PG2");
    // PG3 and the first PG1 belong to no visit, so visitOfReason gives an empty string for them.
    // An empty visit must still find nothing and not collect those entries.
    EXPECT_EQ(keys(listing.entriesOfVisit("")), "");
}

TEST(ChangeJournal, RecordsTheReasonAndTellsOfEachLine)
{
    QTemporaryDir dir;
    // The folder "log" does not exist yet, so the journal has to create it before the first line
    // can be written.
    const QString path = dir.filePath("log/changes.csv");
    ChangeJournal log([] { return ChangeJournal::Identity{"1.23", "12/03/13"}; }, {}, path);
    QList<JournalEntry> told;
    log.setAppended([&](const JournalEntry& e) { told << e; });
    log.row(journal::set, 2, 0, 18, 20, journal::written);
    // A reason applies to the lines recorded after it: the row above stays without one. It is
    // trimmed, but its separator is kept.
    log.setReason("  flame; too low ");
    log.row(journal::set, 2, 0, 20, 21, journal::written);
    // The journal object is still alive here, so each line must have reached the file by the time
    // row() returns.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<JournalEntry> e = parseJournal(f.readAll());
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].reason, "");
    EXPECT_EQ(e[1].reason, "flame; too low");
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[1].reason, "flame; too low");
    EXPECT_EQ(told[1].written, "21");
}

TEST(Revert, PlanFromJournalLines)
{
    // UNDA: PG1 a whole value 0..99, PG15 one decimal, PT5 a single bit.
    struct Case {
        const char* label;
        QList<JournalEntry> changes;
        QString rows; // key:restore<-expected, in position order
        QString problems; // key:why, newest first
    };
    JournalEntry otherModel = change("PG1", "18", "20");
    otherModel.model = "SOLIS";
    // A row changed 18 to 20 and then 20 to 25 restores the oldest "before", 18, and expects the
    // newest "written", 25. The lists come in either time order: that case is newest first, "not a
    // row" is oldest first. PT9 also lacks a value before, yet is reported as NotARow, so that
    // reason takes precedence over BeforeUnknown.
    const Case cases[] = {
        {"one change", {change("PG1", "18", "20")}, "PG1:18<-20", ""},
        {"a row changed twice: back to before the first",
            {change("PG1", "20", "25", "", 5), change("PG1", "18", "20", "", 1)}, "PG1:18<-25", ""},
        {"a decimal and a bit", {change("PT5", "0", "1", "", 0, journal::bit), change("PG15", "0.5", "1.2")},
            "PG15:0.5<-1.2,PT5:0<-1", ""},
        {"not a row",
            {change("", "", "2", "", 0, journal::bank), change("PT9", "", "255", "", 1, journal::reset)}, "",
            "PT9:NotARow,:NotARow"},
        {"no longer in the table", {change("PG99", "1", "2"), change("PG1", "18", "20", "", 1)}, "PG1:18<-20",
            "PG99:NotInTable"},
        {"another model", {otherModel}, "", "PG1:OtherModel"},
        {"failed or stopped writes",
            {change("PG1", "18", "20", "", 0, journal::set, journal::failed),
                change("PG2", "1", "2", "", 1, journal::setAll, journal::stopped)},
            "", "PG2:NotWritten,PG1:NotWritten"},
        {"value before unknown", {change("PG1", "", "20")}, "", "PG1:BeforeUnknown"},
        {"value before outside the limits or no number",
            {change("PG1", "120", "20"), change("PG2", "x", "3", "", 1), change("PT5", "2", "1", "", 2)}, "",
            "PT5:BadValue,PG2:BadValue,PG1:BadValue"},
        {"a revert is a change like another", {change("PG1", "20", "18", "", 0, journal::revert)},
            "PG1:20<-18", ""},
    };
    // Indexed by the problem's enum value, so the names must stay in the order of that enum.
    const char* whys[] = {"NotARow", "NotInTable", "OtherModel", "NotWritten", "BeforeUnknown", "BadValue"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RevertPlan plan = planRevert(2, c.changes);
        QStringList rows, problems;
        for (const RevertRow& r : plan.rows) {
            rows << QString("%1:%2<-%3").arg(r.key, r.restore, r.expected);
            // The position is what a write would go by, so it must lead back to the row the key
            // names.
            EXPECT_EQ(parameterKey(*parameterAt(2, r.position)), r.key);
            EXPECT_EQ(r.change.written, r.expected); // the newest change is the one named
        }
        for (const RevertProblem& p : plan.problems)
            problems << QString("%1:%2").arg(p.entry.key, whys[p.why]);
        EXPECT_EQ(rows.join(','), c.rows);
        EXPECT_EQ(problems.join(','), c.problems);
    }
}

TEST(Revert, CheckAgainstTheBoard)
{
    const RevertPlan plan = planRevert(2,
        {change("PG1", "18", "20"), change("PG15", "0.5", "1.2"), change("PT5", "0", "1")});
    ASSERT_EQ(plan.rows.size(), 3);
    // Plan rows come in position order, which makes the indices 0, 1 and 2 stand for PG1, PG15 and
    // PT5.
    const int pg1 = plan.rows[0].position, pg15 = plan.rows[1].position, pt5 = plan.rows[2].position;
    struct Case {
        const char* label;
        std::optional<double> pg1, pg15, pt5;
        QString states; // board:state:chosen per row
    };
    // For PG1 the plan is 18<-20: a board value of 20 is chosen for writing, 18 is back already,
    // and 21 matches neither, so it counts as changed since and is not chosen. A row without a
    // value is Unread, with an empty board text.
    const Case cases[] = {
        {"as the changes left them", 20, 1.2, 1, "20:Write:1,1.2:Write:1,1:Write:1"},
        {"changed since", 21, 1.2, 1, "21:ChangedSince:0,1.2:Write:1,1:Write:1"},
        {"back already", 18, 0.5, 0, "18:AlreadyBack:0,0.5:AlreadyBack:0,0:AlreadyBack:0"},
        {"not read", std::nullopt, 1.3, std::nullopt, ":Unread:0,1.3:ChangedSince:0,:Unread:0"},
    };
    // Indexed by the state's enum value, in the order of that enum.
    const char* names[] = {"Write", "ChangedSince", "AlreadyBack", "Unread"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RowValues board(parameterCount(2));
        board[pg1] = c.pg1;
        board[pg15] = c.pg15;
        board[pt5] = c.pt5;
        QStringList states;
        for (const RevertCheck& k : checkRevert(2, plan.rows, board))
            states << QString("%1:%2:%3").arg(k.board, names[k.state]).arg(int(k.chosen));
        EXPECT_EQ(states.join(','), c.states);
    }
    // The list is shorter than the row positions, so the check must not index it blindly. It still
    // gives one result per row.
    EXPECT_EQ(checkRevert(2, plan.rows, RowValues()).size(), 3); // no values at all: all unread
}

TEST(Revert, ReasonNamesTheChange)
{
    // The entry has a reason of its own, "x", which must not appear in the text of the revert.
    const JournalEntry e = change("PG1", "18", "20", "x", 0, journal::rowFactory);
    // With no text given, nothing follows the action, not even the colon. Given text is trimmed
    // and put after ": ".
    EXPECT_EQ(revertReason(e, ""), "reverts 2027-01-04 10:00:00 PG1 row factory");
    EXPECT_EQ(revertReason(e, " too hot "), "reverts 2027-01-04 10:00:00 PG1 row factory: too hot");
}
