// The safety net's pure parts: journal lines, the journal file, backup names and saving,
// comparing rows with a file, and finding rows by name.
#include "parameters/backup.h"
#include "parameters/boardvalues.h"
#include "parameters/compare.h"
#include "parameters/journal.h"
#include "parameters/pagelayout.h"
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"
#include "parameters/search.h"
#include "base/texts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vestrel;

namespace {

// Fills the same time, model, firmware, revision, action, key and written value into each entry,
// so a test can spell out the whole expected line and vary just the name, the earlier value and
// the result.
JournalEntry entry(QString name, QString before = "18", QString result = journal::written)
{
    return {QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), "UNDA", "1.23", "12/03/13", journal::set, "PG1",
        name, before, "20", result};
}

// A file that cannot be opened reads as empty, the same as one with nothing in it.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(JournalLine, FieldsInOrder)
{
    struct Case {
        const char* label;
        JournalEntry e;
        QByteArray line;
    };
    const Case cases[] = {
        {"plain", entry("Maximum ignition time"),
            "2026-03-04 05:06:07;UNDA;1.23;12/03/13;set;PG1;Maximum ignition "
            "time;18;20;written\n"},
        {"unknown before", entry("Alarms delay", ""),
            "2026-03-04 05:06:07;UNDA;1.23;12/03/13;set;PG1;Alarms delay;;20;written\n"},
        {"separator in a name is quoted", entry("a;b"),
            "2026-03-04 05:06:07;UNDA;1.23;12/03/13;set;PG1;\"a;b\";18;20;written\n"},
        {"quote doubled", entry("say \"hi\""),
            "2026-03-04 05:06:07;UNDA;1.23;12/03/13;set;PG1;\"say \"\"hi\"\"\";18;20;written\n"},
        {"line breaks become blanks", entry("two\r\nlines\nhere"),
            "2026-03-04 05:06:07;UNDA;1.23;12/03/13;set;PG1;two lines here;18;20;written\n"},
        {"UTF-8",
            entry(QString::fromUtf8("Temperatura \xc2\xb0"
                                    "C")),
            "2026-03-04 05:06:07;UNDA;1.23;12/03/13;set;PG1;Temperatura \xc2\xb0"
            "C;18;20;written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(formatJournalLine(c.e), c.line);
        const QList<JournalEntry> back = parseJournal(journalHeader() + c.line);
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back[0].name, QString(c.e.name).replace("\r\n", " ").replace('\n', ' '));
        EXPECT_EQ(back[0].before, c.e.before);
        EXPECT_EQ(back[0].time, c.e.time);
    }
    EXPECT_EQ(journalHeader(), "time;model;firmware;revision;action;key;name;before;written;result;reason\n");
}

TEST(JournalLine, DamagedLinesAreSkipped)
{
    // Between the two good lines stand one without separators, one with four of the ten fields, an
    // empty one, and one with all ten fields but an unreadable time. The last shows that the field
    // count alone does not make a line valid.
    const QByteArray text = journalHeader() + formatJournalLine(entry("a")) + "garbage\n"
                            + "2026-03-04 05:06:07;UNDA;too;few\n" + "\r\n"
                            + "not a time;UNDA;1;2;set;PG1;n;1;2;written\n" + formatJournalLine(entry("b"));
    const QList<JournalEntry> e = parseJournal(text);
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].name, "a");
    EXPECT_EQ(e[1].name, "b");
}

TEST(JournalListing, OneModelNewestFirstFiltered)
{
    QByteArray text = journalHeader();
    for (int k = 0; k < 4; ++k) {
        JournalEntry e = entry(k % 2 ? "Smoke depressure (boot)" : "Alarms delay");
        e.time = e.time.addSecs(k);
        e.model = k == 2 ? "SOLIS" : "UNDA";
        e.key = k % 2 ? "PG33" : "PG5";
        e.written = QString::number(k);
        text += formatJournalLine(e) + (k == 1 ? "garbage\n" : "");
    }
    // Builds a fresh listing for each call and joins its rows in listing order, so one string
    // checks both which lines were chosen and how they are sorted.
    auto written = [&](const QString& model, const QString& filter) {
        JournalListing listing(text, model);
        listing.setFilter(filter);
        QStringList out;
        for (int r = 0; r < listing.count(); ++r)
            out << listing.entry(r).written;
        return out.join(',');
    };
    EXPECT_EQ(written("unda", ""), "3,1,0");
    EXPECT_EQ(written("UNDA", "smoke"), "3,1");
    // An empty model name takes the lines of all models.
    EXPECT_EQ(written("", ""), "3,2,1,0");
    EXPECT_EQ(written("UNDA", " pg3 "), "3,1"); // the key matches too, blanks ignored
    EXPECT_EQ(written("VENTO - DUCTED", ""), "");

    // Filters one after the other, and back to none.
    JournalListing listing(text, "UNDA");
    // The total counts the model's lines before any filter, so it stays apart from count(), which
    // follows the filter.
    EXPECT_EQ(listing.total(), 3);
    listing.setFilter("ALARMS");
    EXPECT_EQ(listing.count(), 1);
    listing.setFilter("nothing like it");
    EXPECT_EQ(listing.count(), 0);
    EXPECT_EQ(listing.entry(0).written, QString()); // no such row
    listing.setFilter("");
    EXPECT_EQ(listing.count(), 3);
}

// A clock set back: time order decides; within one second the later line comes first.
TEST(JournalListing, TimeOrderOverFileOrder)
{
    const int seconds[] = {10, 30, 20, 20, 5};
    QByteArray text;
    for (int k = 0; k < 5; ++k) {
        JournalEntry e = entry("a;\"b\"");
        e.time = e.time.addSecs(seconds[k]);
        e.written = QString::number(k);
        text += formatJournalLine(e);
    }
    JournalListing listing(text, "");
    QStringList order;
    for (int r = 0; r < listing.count(); ++r)
        order << listing.entry(r).written;
    EXPECT_EQ(order.join(','), "1,3,2,0,4");
    const JournalEntry e = listing.entry(0);
    EXPECT_EQ(e.name, "a;\"b\""); // taken apart as parseJournal does
    EXPECT_EQ(e.time, entry("").time.addSecs(30));
    EXPECT_EQ(e.before, "18");
    EXPECT_EQ(e.result, QString(journal::written));
}

// Beyond the limit only the newest lines are read, from a whole line on.
TEST(JournalFile, ReadFromTheEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("changes.csv");
    QByteArray all = journalHeader();
    for (int k = 0; k < 10; ++k)
        all += formatJournalLine(entry(QString::number(k)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(all);
    f.close();
    // A limit of exactly the file's size still counts as the whole file, so nothing is dropped and
    // truncated stays false.
    const JournalText whole = readJournalTail(path, all.size());
    EXPECT_EQ(whole.content, all);
    EXPECT_FALSE(whole.truncated);
    // The names are single digits, so all ten lines have the same length and the limit below can
    // be worked out in lines.
    const qsizetype line = formatJournalLine(entry("0")).size();
    const JournalText tail = readJournalTail(path, 3 * line + 5);
    EXPECT_TRUE(tail.truncated);
    const QList<JournalEntry> e = parseJournal(tail.content);
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[0].name, "7");
    EXPECT_EQ(e[2].name, "9");
    EXPECT_TRUE(tail.content.startsWith(formatJournalLine(entry("7"))));
    EXPECT_TRUE(readJournalTail(dir.path()).content.isEmpty()); // a folder is no journal
}

TEST(JournalFile, HeaderOnceThenWholeLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log/changes.csv"); // the folder is made
    QString error;
    ASSERT_TRUE(appendJournal(path, entry("a"), &error)) << error.toStdString();
    ASSERT_TRUE(appendJournal(path, entry("b"), &error));
    // The second append finds a file with content and adds its line without another header.
    EXPECT_EQ(readAll(path), journalHeader() + formatJournalLine(entry("a")) + formatJournalLine(entry("b")));
}

// A crash in the middle of an append leaves a torn last line; the next entry still
// arrives whole on a line of its own, the lines before it untouched.
TEST(JournalFile, AppendAfterATornLineStartsANewLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("changes.csv");
    const QByteArray whole = journalHeader() + formatJournalLine(entry("a"));
    // Thirty bytes reach just past the firmware field (20 for the time, 5 for the model, 5 for the
    // firmware, separators included), so the torn line has no line feed and too few fields to be
    // parsed.
    const QByteArray torn = formatJournalLine(entry("b")).left(30);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(whole + torn);
    f.close();
    ASSERT_TRUE(appendJournal(path, entry("c")));
    // The append closes the torn line with a line feed first. Without it the new entry would be
    // glued to the fragment and both would be lost to the parser.
    EXPECT_EQ(readAll(path), whole + torn + '\n' + formatJournalLine(entry("c")));
    const QList<JournalEntry> e = parseJournal(readAll(path));
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].name, "a");
    EXPECT_EQ(e[1].name, "c");
}

// "log" taken by a plain file: the folder cannot be made (also for the superuser).
TEST(JournalFile, NotWritableSaysWhy)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("log"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(appendJournal(dir.filePath("log/changes.csv"), entry("a"), &error));
    EXPECT_TRUE(error.contains("log")) << error.toStdString();
    EXPECT_EQ(readAll(dir.filePath("log")), QByteArray());
}

// A write cut short by the file size limit leaves no half line behind.
TEST(JournalFile, ShortWriteIsCutBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("changes.csv");
    ASSERT_TRUE(appendJournal(path, entry("a")));
    const QByteArray before = readAll(path);
    struct rlimit old;
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit limit = old;
    // Twenty bytes hold no more than the time and its separator, so the append is bound to run
    // into the limit partway through its line.
    limit.rlim_cur = rlim_t(before.size() + 20); // room for part of a line only
    // The default action of SIGXFSZ ends the process; with the signal ignored the write fails with
    // an error that appendJournal can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The limit holds for the whole process, so the result is kept in a variable and checked only
    // after the old limit is back.
    const bool ok = appendJournal(path, entry("a long enough name to cross the limit"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
    EXPECT_EQ(readAll(path), before);
}

TEST(Backup, FileNames)
{
    // Minute and second have one digit each, which shows the padding: 17:05:09 becomes 170509 and
    // names sort by time.
    const QDateTime when(QDate(2026, 12, 16), QTime(17, 5, 9));
    EXPECT_EQ(backupFileName(1, when), "SOLIS-20261216-170509.prm");
    EXPECT_EQ(backupFileName(2, when), "UNDA-20261216-170509.prm");
    EXPECT_EQ(backupFileName(3, when), "VENTO-DUCTED-20261216-170509.prm");
}

// Two saves of the same model within one second would get the same name. The second moves to a
// "-2" name and the first keeps its content; the two missing folder levels are made on the way.
TEST(Backup, SavedWholeAndNeverReplaced)
{
    QTemporaryDir dir;
    const QDateTime when(QDate(2026, 12, 16), QTime(17, 5, 9));
    const QString folder = dir.filePath("par/backup");
    QString error;
    const QString first = saveBackup(folder, 2, when, "MODEL=UNDA\n", &error);
    ASSERT_FALSE(first.isEmpty()) << error.toStdString();
    EXPECT_EQ(QFileInfo(first).fileName(), "UNDA-20261216-170509.prm");
    const QString second = saveBackup(folder, 2, when, "MODEL=UNDA\nHUBA=0\n", &error);
    EXPECT_EQ(QFileInfo(second).fileName(), "UNDA-20261216-170509-2.prm");
    EXPECT_EQ(readAll(first), "MODEL=UNDA\n");
    EXPECT_EQ(readAll(second), "MODEL=UNDA\nHUBA=0\n");
}

// Two programs backing up boards of one model in the same second (two workers of the
// command line, or it and the window): each backup keeps a file of its own.
TEST(Backup, TwoProgramsInOneSecondKeepTwoFiles)
{
    QTemporaryDir dir;
    const QDateTime when(QDate(2026, 12, 16), QTime(17, 5, 9));
    const QString folder = dir.filePath("par/backup");
    constexpr int saves = 20;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            ::close(go[1]);
            char byte;
            (void)!::read(go[0], &byte, 1); // both start together
            int saved = 0;
            for (int i = 0; i < saves; ++i)
                saved += !saveBackup(folder, 2, when, QByteArray::number(c * saves + i), nullptr).isEmpty();
            ::_exit(saved == saves ? 0 : 1);
        }
    }
    ::close(go[0]);
    ::close(go[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    QSet<QByteArray> contents;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        contents.insert(readAll(QDir(folder).filePath(name)));
    EXPECT_EQ(contents.size(), 2 * saves); // none replaced, no leftovers
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2 * saves);
}

TEST(Backup, UnwritableFolderLeavesNothing)
{
    QTemporaryDir dir;
    // The parent folder is made here so that the blocked last level is the sole cause of the
    // failure.
    ASSERT_TRUE(QDir(dir.path()).mkpath("par"));
    QFile blocker(dir.filePath("par/backup")); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_TRUE(
        saveBackup(dir.filePath("par/backup"), 1, QDateTime::currentDateTime(), "x", &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up beside the blocker.
    EXPECT_EQ(QDir(dir.filePath("par")).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"backup"});
    EXPECT_EQ(readAll(dir.filePath("par/backup")), QByteArray());
}

TEST(Compare, RowsMarkedWhereBothKnownAndDifferent)
{
    // A global that keeps its value from one test to the next; it is set here so that the outcome
    // does not depend on which tests ran before.
    hubaMode = 0;
    const int n = parameterCount(1);
    // An empty optional means the value is not known on that side, so rows start out unknown in
    // both lists and must not count as different.
    RowValues page(n, std::nullopt), file(n, std::nullopt);
    page[0] = 18;
    file[0] = 18; // equal
    page[1] = 4;
    file[1] = 5; // differs
    page[14] = 4.3;
    file[14] = 4.30001; // equal at one decimal
    page[15] = 1.3;
    file[15] = 1.4; // differs at one decimal
    page[16] = 2; // not in the file
    file[17] = 3; // not read from the board
    page[36] = 0;
    file[36] = 1; // single bit
    const QList<CompareRow> rows = compareRows(1, page, file);
    // A row comes back for each position, also where neither side has a value.
    ASSERT_EQ(rows.size(), n);
    QList<int> differing;
    for (const CompareRow& r : rows)
        if (r.differs)
            differing << r.position;
    EXPECT_EQ(differing, (QList<int>{1, 15, 36}));
}

TEST(Compare, FileValuesAsTheBoxesTakeThem)
{
    hubaMode = 0;
    // For model type 1, PG24 is position 14 and PT5 is position 36. PG999 belongs to no row and
    // must not lengthen the result.
    const ParameterFile f = parseParameterFile("MODEL=SOLIS\nPG1=500\nPG24=12.34\nPG1=7\nPT5=1\nPG999=3\n");
    const RowValues v = fileValuesForRows(1, f);
    ASSERT_EQ(v.size(), parameterCount(1));
    EXPECT_EQ(v[0], 7.0); // the last line of a key wins, as in loading
    EXPECT_EQ(v[14], 12.3); // rounded to the row's decimal
    EXPECT_EQ(v[36], 1.0);
    EXPECT_FALSE(v[1].has_value());
}

TEST(Compare, UnusedLinesCounted)
{
    struct Case {
        const char* content;
        int unused;
    };
    // In the first case the lines for model, firmware and HUBA count as used, and neither the
    // carriage return nor the empty line adds to the number.
    const Case cases[] = {
        {"MODEL=SOLIS\nFIRMWARE=1.23\nHUBA=0\nPG1=18\r\n\n", 0},
        {"MODEL=SOLIS\ngarbage\nPG1=1,5\npg1=5\nPG999=3\nPG7=1\nPT4=1\n", 5}, // PG7, PT4: no such rows
        {"\x01\x02\xff\nPG1==3\n", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unusedLines(1, c.content), c.unused) << c.content;
}

TEST(Search, FragmentFindsRowsOnEveryPage)
{
    // Rows are found by their names in the global text table, so it has to be filled before the
    // first search.
    textTable = defaultTexts();
    hubaMode = 0;
    // "Smoke depressure" rows are on two general pages of UNDA.
    const QList<int> rows = rowsMatching(2, "  smoke DEPRESSURE ");
    ASSERT_GE(rows.size(), 8); // boot, startup, cleaning and five powers at least
    for (int r : rows)
        EXPECT_TRUE(text(activeVariant(*parameterAt(2, r)).nameText).contains("depressure"));
    QSet<int> pages;
    for (int r : rows)
        pages.insert(pageOfPosition(2, r));
    EXPECT_GE(pages.size(), 2);
    EXPECT_TRUE(rowsMatching(2, "").isEmpty());
    EXPECT_EQ(rowsMatching(1, "pt7"), QList<int>{37}); // a row with an empty name, by key
    // A row without a name is listed by its key alone; one with a name gets the key in brackets
    // behind it.
    EXPECT_EQ(searchEntry(1, 37), "PT7");
    EXPECT_EQ(searchEntry(1, 0), "Maximum ignition time (PG1)");
}

// What a box shows for a board value: within its limits, at its decimals, a bit as 0/1.
TEST(BoardValues, BoxValues)
{
    // Among the cases, 150 is cut to the limit 99 and 43 is read as tenths, 4.3. For the bits, 10
    // is binary 1010: position 36 takes bit 1, and position 37 is 1 for 10 but 0 for 2, which
    // makes it bit 3.
    hubaMode = 0;
    const struct {
        int position;
        int raw;
        double box;
    } cases[] = {{0, 18, 18}, {0, 150, 99}, {14, 43, 4.3}, {31, 40, -200}, {36, 10, 1}, {37, 10, 1},
        {37, 2, 0}, {36, 255, 1}};
    for (const auto& c : cases) {
        const ParameterDefinition& d = *parameterAt(1, c.position);
        // Compared with a tolerance of a few last places, since values such as 4.3 have no exact
        // binary form.
        EXPECT_DOUBLE_EQ(boxValueFromBoard(d, d.variants[0], c.raw), c.box) << c.position << " " << c.raw;
    }
}

TEST(BoardValues, ShownTexts)
{
    hubaMode = 0;
    EXPECT_EQ(shownTextFromBoard(1, 14, 43), "4.3");
    EXPECT_EQ(shownTextFromBoard(1, 31, 40), "-200");
    EXPECT_EQ(shownTextFromBoard(1, 36, 10), "1"); // bit 1 of 10
    EXPECT_EQ(shownTextFromBoard(1, 37, 2), "0");
    // A negative zero must not be shown with a minus sign.
    EXPECT_EQ(shownText(1, 31, -0.0), "0");
    BoardValues v;
    EXPECT_FALSE(v.value(0, 1).has_value());
    // Both notes share the second argument, so 18 and 5 stay apart by the first one alone.
    v.note(0, 1, 18);
    v.note(1, 1, 5);
    EXPECT_EQ(v.value(0, 1), 18);
    EXPECT_EQ(v.value(1, 1), 5);
    v.forget(0, 1);
    EXPECT_FALSE(v.value(0, 1).has_value());
}
