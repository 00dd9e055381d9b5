// The visit, its draft, the journal lines of a visit, what the report shows and the
// report's pages, without widgets or a board.
#include "servicefixtures.h"

#include "base/qttranslation.h"
#include "base/texts.h"
#include "parameters/journal.h"
#include "service/draft.h"
#include "service/report.h"
#include "service/reportlayout.h"
#include "service/reportpdf.h"
#include "service/runsummary.h"
#include "service/snapshot.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace vestrel;
using namespace vestrel::service;
using namespace servicetest;

// Qt Test keeps data columns as QVariant, so Step has to be a known metatype before
// addColumn<Step> and QFETCH can carry it. The macro specializes a Qt template, so it stands at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(vestrel::service::Step)

namespace {

// Every character as wide as the style's size, lines 1.2 times as tall: widths that
// are easy to reason about.
class FixedMeasure : public TextMeasure {
public:
    double width(const QString& text, const TextStyle& style) const override
    {
        // size() counts UTF-16 units and each is half the style's size: at size 8 a letter
        // measures 4 and a surrogate pair 8. The wrapping and eliding expectations below are
        // worked out from these numbers.
        return text.size() * style.size * 0.5;
    }
    double lineHeight(const TextStyle& style) const override { return style.size * 1.2; }
};

// Runs a tool to its end and returns its standard output. A tool that can't start or takes longer
// than 60 seconds gives an empty string, which then fails the caller's search for expected text.
// The exit code isn't looked at.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the page's top left corner as (0, 0). The 0.01 slack keeps floating-point rounding in the
// layout from failing an item that sits exactly on the paper's edge.
bool inside(const QRectF& r, const PageSpec& page)
{
    return r.left() >= -0.01 && r.top() >= -0.01 && r.right() <= page.width + 0.01
           && r.bottom() <= page.height + 0.01;
}

} // namespace

// The tests share one temporary folder, removed along with this object, so each test picks file
// names of its own in it. Methods ending in _data supply the rows for the test of the same name,
// which Qt Test runs once per row.
class ServiceCoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Qt Test calls this before the first test. The expectations use text(n), which needs the
    // table filled.
    void initTestCase() { textTable = defaultTexts(); }

    // What makes each step done; nothing else does.
    void stepsAreDoneOnlyWithWhatTheyNeed_data()
    {
        QTest::addColumn<Step>("step");
        // The number picks a case of the switch in the test. 0 matches none and leaves the fixture
        // as it is.
        QTest::addColumn<int>("change"); // what is taken away from a finished visit
        QTest::addColumn<bool>("done");
        QTest::newRow("details always") << Step::Details << 0 << true;
        QTest::newRow("board") << Step::Board << 0 << true;
        QTest::newRow("board without backup") << Step::Board << 1 << false;
        QTest::newRow("board never identified") << Step::Board << 2 << false;
        QTest::newRow("status") << Step::Status << 0 << true;
        QTest::newRow("status with a silent group") << Step::Status << 3 << false;
        QTest::newRow("status with an input missing") << Step::Status << 4 << false;
        QTest::newRow("hardware") << Step::Hardware << 0 << true;
        QTest::newRow("hardware test cut short") << Step::Hardware << 5 << false;
        // The fixture holds no recording, only a skip with a reason, so an untouched visit already
        // lacks what the run check needs.
        QTest::newRow("run check never recorded") << Step::RunCheck << 0 << false;
        QTest::newRow("run check recorded") << Step::RunCheck << 6 << true;
        QTest::newRow("run check stopped early") << Step::RunCheck << 7 << false;
        QTest::newRow("finish without report") << Step::Finish << 0 << false;
    }
    void stepsAreDoneOnlyWithWhatTheyNeed()
    {
        QFETCH(Step, step);
        QFETCH(int, change);
        QFETCH(bool, done);
        Visit v = solisVisit();
        switch (change) {
        case 1: v.backupPath.clear(); break;
        case 2: v.modelType = 0; break;
        // The list counts from 0, so index 4 is group 5.
        case 3: v.groups[4].answered = false; break;
        case 4: v.statusInputs.removeLast(); break;
        case 5: v.automaticComplete = false; break;
        // The comma joins both assignments under one case. A recording alone isn't enough: case 7
        // differs only in runComplete and must leave the step open.
        case 6: v.runRecording = "log/x.csv", v.runComplete = true; break;
        case 7: v.runRecording = "log/x.csv", v.runComplete = false; break;
        }
        // An empty explanation means nothing is lacking, so it must agree with what markDone
        // returns for the same step.
        QCOMPARE(whyNotDone(v, step).isEmpty(), done);
        // The fixture has already marked most steps done. Clearing the step first makes sure the
        // state checked below comes from this markDone, and that a refused one leaves the step to
        // do.
        v.markToDo(step);
        QCOMPARE(v.markDone(step), done);
        QCOMPARE(v.state(step), done ? StepState::Done : StepState::ToDo);
        QVERIFY(!v.markSkipped(step, "   ")); // a reason is asked for
        // Skipping is accepted in every row, even where the step has just been marked done. The
        // reason is stored without the blanks around it.
        QVERIFY(v.markSkipped(step, " no time "));
        QCOMPARE(v.skipReason(step), QString("no time"));
    }

    void draftKeepsTheWholeVisit()
    {
        Visit v = solisVisit();
        // Several scripts, a character outside the 16-bit range, a semicolon, quotes and a line
        // break: each could be lost by careless encoding or escaping.
        v.customer = QStringLiteral(
            "Caf\u00e9 \u4e2d\u6587 \u0639\u0631\u0628\u064a \U0001F525; \"quoted\"\n2nd line");
        // Long enough to show up any cut in the length of the remarks.
        v.remarks = QString(20000, u'x');
        v.current = int(Step::Hardware);
        v.setProblem(Step::Status, "group 5 did not answer");
        v.runSeconds = 20;
        const std::optional<Visit> back = parseDraft(draftJson(v));
        QVERIFY(back);
        // Comparing the two JSON texts covers whatever draftJson writes, but a field it left out
        // would be absent from both and pass unnoticed. That is why the main fields are also
        // compared directly below.
        QCOMPARE(draftJson(*back), draftJson(v));
        QCOMPARE(back->customer, v.customer);
        QCOMPARE(back->outputs, v.outputs);
        QCOMPARE(back->groups, v.groups);
        QCOMPARE(back->state(Step::RunCheck), StepState::Skipped);
        QCOMPARE(back->current, int(Step::Hardware));
    }

    // A damaged draft gives nothing, or what it can without claiming more.
    void damagedDraftsClaimNothing()
    {
        const QByteArray good = draftJson(solisVisit());
        // In order: nothing at all, a file cut in half, bytes that aren't JSON, an array where an
        // object belongs, a foreign format name, the right format without a start time, and nine
        // megabytes of blanks. The explicit length 10 is needed because the second literal begins
        // with a zero byte, where a plain C string would end.
        for (const QByteArray& bad :
            {QByteArray(), good.left(good.size() / 2), QByteArray("\x00\xff garbage", 10),
                QByteArray("[1,2,3]"), QByteArray(R"({"format":"other","started":"2026-12-14T09:00:00"})"),
                QByteArray(R"({"format":"vestrel-visit-draft"})"), QByteArray(9 * 1024 * 1024, ' ')}) {
            QString error;
            QVERIFY2(!parseDraft(bad, &error), bad.left(40).constData());
            QVERIFY(!error.isEmpty());
        }
        // Done without its evidence, skipped without reason, values of the wrong type.
        QJsonObject o = QJsonDocument::fromJson(good).object();
        // toObject() and toArray() return copies, so each changed part has to be put back into its
        // parent or the draft would stay undamaged.
        QJsonObject board = o["board"].toObject();
        board["backup"] = "";
        board["modelType"] = "SOLIS";
        o["board"] = board;
        QJsonArray steps = o["steps"].toArray();
        // Entry 5 is the run check, which the fixture skipped with a reason. With the reason
        // emptied, the skip no longer counts and the step must come back as to do.
        QJsonObject run = steps[5].toObject();
        run["reason"] = "";
        steps[5] = run;
        o["steps"] = steps;
        // Past the last step, so reading must fall back to 0 instead of keeping an index that
        // points nowhere.
        o["current"] = 42;
        const std::optional<Visit> v = parseDraft(QJsonDocument(o).toJson());
        QVERIFY(v);
        // The text "SOLIS" stands where a number belongs and reads as 0, the value for an unknown
        // board. That alone takes away what the board and status steps rest on.
        QCOMPARE(v->modelType, 0);
        QCOMPARE(v->state(Step::Board), StepState::ToDo);
        QCOMPARE(v->state(Step::Status), StepState::ToDo); // no board, so no status either
        QCOMPARE(v->state(Step::RunCheck), StepState::ToDo);
        // Damage in one part must not cost the others: the details step and the customer survive.
        QCOMPARE(v->state(Step::Details), StepState::Done);
        QCOMPARE(v->current, 0);
        QCOMPARE(v->customer, solisVisit().customer);
    }

    void draftFileSavedLoadedAndSetAside()
    {
        // Neither folder exists yet, so the save below succeeds only if saveDraft creates the
        // missing folders itself.
        const QString path = dir_.filePath("drafts/log/visit-draft.json");
        // No file is the ordinary start and is told apart from a file that can't be read, which
        // has present true, no visit and a problem text.
        QCOMPARE(loadDraft(path).present, false);
        QVERIFY(saveDraft(path, solisVisit()));
        DraftLoad load = loadDraft(path);
        QVERIFY(load.present && load.visit);
        QFile f(path);
        // Opening with WriteOnly empties the good draft first, so only the torn beginning is left.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"format\":\"vestrel-visit-dr"); // torn
        f.close();
        load = loadDraft(path);
        QVERIFY(load.present && !load.visit && !load.problem.isEmpty());
        // The damaged file is moved, not copied: the old path is free afterwards and the next save
        // can't overwrite what was set aside.
        const QString aside = setDraftAside(path);
        QCOMPARE(aside, path + ".bad");
        QVERIFY(!QFile::exists(path) && QFile::exists(aside));
        QVERIFY(saveDraft(path, solisVisit()));
        QVERIFY(removeDraft(path));
        QVERIFY(!QFile::exists(path));
    }

    void journalLinesOfTheVisit()
    {
        // The fields run: time, model, firmware, revision, action, key, name, value before, value
        // after, result. Only time, model and key matter to the filter, so the rest stay fixed.
        auto entry = [](const QDateTime& t, const char* model, const char* key) {
            return JournalEntry{t, model, "1.23", "12/03/13", "set", key, "name", "1", "2", "written"};
        };
        Visit v = solisVisit();
        // The start carries 700 ms, while the entry "first" is stamped 9:00:00 flat. Compared to
        // the millisecond it would fall before the visit, so the filter must compare whole
        // seconds.
        v.started = at(9, 0, 0).addMSecs(700);
        // One entry for each reason to keep or drop: a second too early, exactly at the start,
        // another model, the same model in lower case, and later than the 9:25 limit. Only the
        // second and fourth belong to the visit.
        const QList<JournalEntry> all{entry(at(8, 59, 59), "SOLIS", "before"),
            entry(at(9, 0, 0), "SOLIS", "first"), entry(at(9, 10), "UNDA", "other board"),
            entry(at(9, 20), "solis", "second"), entry(at(9, 30), "SOLIS", "after the report")};
        QStringList keys;
        for (const JournalEntry& e : visitJournalLines(all, v, at(9, 25)))
            keys << e.key;
        QCOMPARE(keys, QStringList({"first", "second"}));
        v.modelType = 0; // board unknown: every model's lines of the time
        // Without a model the time limits still hold: "first", "other board" and "second" remain,
        // while the entries at 8:59:59 and 9:30 stay out.
        QCOMPARE(visitJournalLines(all, v, at(9, 25)).size(), 3);
    }

    // The visit's lines are found at the end of the journal however long it is: a
    // journal far past any size read whole (the older part a hole, cheap to make), and
    // visit lines that fill more than the first part read.
    void visitLinesReadFromTheJournalsEnd_data()
    {
        QTest::addColumn<int>("older"); // lines before the visit
        QTest::addColumn<qint64>("hole"); // bytes of nothing after them
        QTest::addColumn<int>("written"); // lines of the visit
        QTest::addColumn<qint64>("firstRead");
        QTest::newRow("short journal") << 3 << qint64(0) << 2 << qint64(64 * 1024);
        QTest::newRow("70 MB journal") << 3 << qint64(70) * 1024 * 1024 << 2 << qint64(64 * 1024);
        // Sixty lines can't fit in 300 bytes, so the reader has to go further back than its first
        // part until it reaches lines older than the visit.
        QTest::newRow("visit longer than the first part") << 40 << qint64(0) << 60 << qint64(300);
    }
    void visitLinesReadFromTheJournalsEnd()
    {
        QFETCH(int, older);
        QFETCH(qint64, hole);
        QFETCH(int, written);
        QFETCH(qint64, firstRead);
        auto line = [](const QDateTime& t, const QString& key) {
            return formatJournalLine(
                JournalEntry{t, "SOLIS", "1.23", "12/03/13", "set", key, "name", "1", "2", "written"});
        };
        // Named after the row, so each row writes a journal of its own.
        const QString path = dir_.filePath(QStringLiteral("journal-%1.csv").arg(QTest::currentDataTag()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(journalHeader());
        for (int i = 0; i < older; ++i)
            f.write(line(at(8, 0, i), QStringLiteral("OLD%1").arg(i)));
        // Growing the file this way adds zero bytes without writing them, but leaves the write
        // position where it was. The seek is needed, or the visit's lines would land at the start
        // of the hole.
        QVERIFY(f.resize(f.size() + hole));
        QVERIFY(f.seek(f.size()));
        // Ends the run of zero bytes, so the first visit line starts on a line of its own. In the
        // rows without a hole it leaves an empty line, which the reader must pass over.
        f.write("\n");
        for (int i = 0; i < written; ++i)
            f.write(line(at(9, 1).addSecs(i), QStringLiteral("PG%1").arg(i)));
        f.close();
        const QList<JournalEntry> found = readVisitJournal(path, solisVisit(), at(9, 30), firstRead);
        // The count comes first because a failed QCOMPARE leaves the test, so first() and last()
        // are never called on an empty list. Both ends are checked since a part boundary could
        // drop or repeat lines there.
        QCOMPARE(found.size(), written);
        QCOMPARE(found.first().key, QString("PG0"));
        QCOMPARE(found.last().key, QStringLiteral("PG%1").arg(written - 1));
        // Frees the long journal at once instead of keeping it until the temporary folder goes.
        QFile::remove(path);
    }

    // The run check counts the board as answering as the link banner shows it.
    void runAnsweredAsTheLinkShows_data()
    {
        QTest::addColumn<int>("endState");
        QTest::addColumn<int>("lossesSince");
        QTest::addColumn<bool>("answered");
        QTest::newRow("live") << int(LinkState::Live) << 0 << true;
        QTest::newRow("no answer since") << int(LinkState::NoAnswer) << 0 << false;
        QTest::newRow("device gone") << int(LinkState::Gone) << 1 << false;
        // The final state looks as good as in the first row. Only the risen loss counter shows
        // that the link dropped in between.
        QTest::newRow("gone and back") << int(LinkState::Live) << 1 << false;
        QTest::newRow("another board") << int(LinkState::OtherBoard) << 1 << false;
        QTest::newRow("port closed") << int(LinkState::Closed) << 0 << false;
    }
    void runAnsweredAsTheLinkShows()
    {
        QFETCH(int, endState);
        QFETCH(int, lossesSince);
        QFETCH(bool, answered);
        LinkState::Snapshot start, end;
        start.state = LinkState::Live;
        // Starts above zero, so the "live" row passes only if the two loss counts are compared
        // with each other, not the last one with zero.
        start.losses = 2;
        end.state = LinkState::State(endState);
        end.losses = start.losses + quint64(lossesSince);
        QCOMPARE(answeredThroughRun(start, end), answered);
    }

    void reportNames_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << 1 << "SN-0042"
                               << "reports/20261214-0930-SOLIS-SN-0042";
        // The blank and the slash each become an underscore, so a serial can't open a subfolder:
        // "a b/c" gives "a_b_c".
        QTest::newRow("vento") << 3 << "a b/c"
                               << "reports/20261214-0930-VENTO-DUCTED-a_b_c";
        // A serial of blanks only counts as none and gets a fixed word, so the name doesn't end in
        // a bare dash.
        QTest::newRow("none") << 2 << "  "
                              << "reports/20261214-0930-UNDA-no-serial";
        // The slash becomes an underscore and a leading dot gets one in front, so "../x" turns
        // into "_.._x" and can't climb out of the reports folder.
        QTest::newRow("dots") << 2 << "../x"
                              << "reports/20261214-0930-UNDA-_.._x";
        QTest::newRow("unicode") << 1 << "\u4e2d1"
                                 << "reports/20261214-0930-SOLIS-_1";
    }
    void reportNames()
    {
        QFETCH(int, model);
        QFETCH(QString, serial);
        QFETCH(QString, name);
        QCOMPARE(reportBaseName(at(9, 30), model, serial), name);
    }

    void snapshotShownAsTheStatusPageDecodes()
    {
        const Visit v = solisVisit();
        // The three words are what the rows show for a missing reading, for on and for off. The
        // caller passes them in, so the test can use plain ones.
        const QList<Shown> status = statusShown(1, v.groups, 0, "n/a", "on", "off");
        QCOMPARE(status.size(), 14);
        QCOMPARE(status[0].caption, text(122));
        QCOMPARE(status[0].value, QString("180"));
        QCOMPARE(status[7].value, text(117)); // 45 = 13 + 32: running, modulating
        QCOMPARE(status[3].value, QString("45%")); // the fan as its box shows it
        // Group 4 sends 150 and the row shows 1500: the raw value is in tens.
        QCOMPARE(status[9].value, QString("1500"));
        QCOMPARE(status[13].caption, text(251));
        QCOMPARE(status[13].value, text(243)); // alarm 4 spelled out
        QCOMPARE(alarmOf(1, v.groups), text(243));
        QList<GroupReading> silent = v.groups;
        // Index 3 is group 4, which feeds row 9. Its silence must mark that row as unanswered and
        // leave row 8, filled from another group, alone.
        silent[3].answered = false;
        const QList<Shown> partial = statusShown(1, silent, 0, "n/a", "on", "off");
        QCOMPARE(partial[9].value, QString("n/a"));
        QVERIFY(!partial[9].answered && partial[8].answered);
        QList<GroupReading> stopped = v.groups;
        stopped[1] = {2, true, 0, 0, 0}; // fan and smoke extractor off
        const QList<Shown> off = statusShown(1, stopped, 0, "n/a", "on", "off");
        QCOMPARE(off[3].value + " " + off[4].value, QString("OFF OFF"));

        // UNDA: the input byte's LEDs as on/off rows.
        const QList<Shown> inputs = inputsShown(2, {{1, true, 20}, {7, true, 130}, {5, false, 0}}, "n/a",
            "on", "off");
        // Input 7 is 130 = 128 + 2, two bits set, so exactly two of its five rows read on. Input 5
        // didn't answer and shows the missing text whatever its value. The rows keep an order of
        // their own: input 5 was passed last but comes before those of input 7.
        QStringList rows;
        for (const Shown& s : inputs)
            rows << s.caption + "=" + s.value;
        QCOMPARE(rows, QStringList({text(67) + "=20", "KTR 500=n/a", text(138) + " (INP-G)=on",
                           text(139) + " (INP-D)=off", text(141) + "=off", text(140) + "=off",
                           text(142) + " (INP-T)=on"}));
    }

    void runRecordingSummedUp()
    {
        const QString path = writeRecording(dir_.filePath("run.csv"), at(10, 0), 60);
        // writeRecording appends, so the file now holds a second header and ten more lines an hour
        // later. The summary must keep to the time window it is given.
        writeRecording(path, at(11, 0), 10); // a later recording in the same file
        // The window ends at 10:00:59, the stamp of the 60th line, so both limits are inclusive.
        // The last argument caps the points kept for each curve at 20.
        const RunSummary s = summarizeRun(path, 1, at(10, 0), at(10, 0, 59), 20);
        QVERIFY(s.read);
        QCOMPARE(s.lines, 60);
        // Sixty lines one second apart span 59 seconds, from the first stamp to the last.
        QCOMPARE(s.seconds, 59.0);
        QCOMPARE(s.start, at(10, 0));
        QCOMPARE(s.series.size(), 3); // smoke, air, power
        QCOMPARE(s.series[0].minimum, 20.0);
        QCOMPARE(s.series[0].maximum, 79.0);
        QCOMPARE(s.series[0].maximumAt, at(10, 0, 59));
        QCOMPARE(s.series[1].minimum, 21.0);
        QCOMPARE(s.series[1].maximum, 21.0);
        QVERIFY(s.series[0].points.size() <= 20);
        // Thinning 60 readings to 20 points must keep both ends, or the curve would start late or
        // stop before the run did.
        QCOMPARE(s.series[0].points.first(), QPointF(0, 20));
        QCOMPARE(s.series[0].points.last(), QPointF(59, 79));
        QCOMPARE(s.states.size(), 2);
        QCOMPARE(s.states[0].state, stoveStateName(10));
        QCOMPARE(s.states[1].from, 30.0);
        QCOMPARE(s.states[1].to, 59.0);
        QVERIFY(!summarizeRun(dir_.filePath("missing.csv"), 1, at(10, 0), at(11, 0)).read);
    }

    void wrappingKeepsEveryCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << "one two" << 40.0 << QStringList{"one two"};
        // All 13 characters need 52 units and only 40 are there. "one two" takes 28, and the blank
        // at the break belongs to neither line.
        QTest::newRow("at blanks") << "one two three" << 40.0 << QStringList{"one two", "three"};
        // No blank to break at, so the word is cut every 20 / 4 = 5 characters.
        QTest::newRow("long word") << "abcdefghijkl" << 20.0 << QStringList{"abcde", "fghij", "kl"};
        QTest::newRow("line breaks") << "a\n\nb" << 40.0 << QStringList{"a", "", "b"};
        // Each of these is two UTF-16 units and measures 8, exactly one line. A cut between the
        // halves would leave two broken characters.
        QTest::newRow("surrogates whole") << "\U0001F525\U0001F525\U0001F525" << 8.0
                                          << QStringList{"\U0001F525", "\U0001F525", "\U0001F525"};
    }
    void wrappingKeepsEveryCharacter()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(QStringList, lines);
        const FixedMeasure m; // 4 units a character at size 8
        QCOMPARE(wrapText(text, width, TextStyle{8, false}, m), lines);
        // Room for five characters: four letters and the ellipsis, which counts as one. This and
        // the tick checks don't depend on the row.
        QCOMPARE(elideText("abcdefghij", 20, TextStyle{8, false}, m), QString("abcd\u2026"));
        QCOMPARE(timeTicks(30 * 60), QList<double>({0, 300, 600, 900, 1200, 1500, 1800}));
        // The step comes out as 20 and both ends are rounded outwards, so 18 and 79 lie inside 0
        // to 80.
        QCOMPARE(niceTicks(18, 79, 5), QList<double>({0, 20, 40, 60, 80}));
    }

    // The pages: nothing outside the paper, each table's columns on the same edges on
    // every page, the footer on every page, and long remarks flowing onto more pages
    // with every word.
    void pagesKeepEverythingOnThePaper()
    {
        Visit v = solisVisit();
        QStringList words;
        // Numbered words make each one unique, so a lost, repeated or swapped word shows in the
        // comparison at the end.
        for (int i = 0; i < 3000; ++i)
            words << QStringLiteral("w%1").arg(i);
        v.remarks = words.join(' ');
        ReportInputs in;
        in.made = at(9, 40);
        for (int i = 0; i < 40; ++i)
            in.writes << JournalEntry{at(9, 20, i), "SOLIS", "1.23", "12/03/13", "set",
                QString("PG%1").arg(i), QString("Parameter %1 with a rather long name that wraps").arg(i),
                "1", "2", "written"};
        in.run = summarizeRun(writeRecording(dir_.filePath("pages.csv"), at(10, 0), 1800), 1, at(10, 0),
            at(11, 0));
        const ReportContent content = buildReport(v, in);
        const PageSpec spec;
        const FixedMeasure m;
        const QList<ReportPage> pages = layoutReport(content, spec, m);
        QVERIFY(pages.size() >= 4);
        QString flowed;
        // The edges are used as keys unrounded, so a column that moved even slightly from one page
        // to the next would add another entry.
        QMap<double, int> cellLefts; // left edges of the parameter table's cells
        for (int p = 0; p < pages.size(); ++p) {
            bool footer = false;
            for (const PageItem& item : pages[p].items) {
                if (item.kind == PageItem::Text) {
                    QVERIFY2(inside(item.rect, spec), qPrintable(item.text));
                    // Lying on the paper isn't enough: text wider than its own rectangle would run
                    // into the neighbouring cell.
                    QVERIFY2(m.width(item.text, item.style) <= item.rect.width() + 0.01,
                        qPrintable(item.text));
                    // The footer carries the total, so it can be right only if it is written once
                    // the number of pages is known.
                    footer |= item.text == QString("%1 / %2").arg(p + 1).arg(pages.size());
                    // Collects the lines of the remarks in page order. Wrapping drops the blank at
                    // each break, so one is put back after every line.
                    if (QRegularExpression("^w\\d").match(item.text).hasMatch())
                        flowed += item.text + ' ';
                    // The blanks are taken out because a name reads "Parameter 12" and the pattern
                    // wants the digit straight after the word. Wrapped continuation lines don't
                    // begin this way and aren't counted.
                    if (QRegularExpression("^(Parameter|PG)\\d")
                            .match(QString(item.text).remove(QLatin1Char(' ')))
                            .hasMatch())
                        cellLefts[item.rect.left()]++;
                } else if (item.kind == PageItem::Box) {
                    QVERIFY(inside(item.rect, spec));
                } else {
                    // The remaining kinds are drawn from points. A rectangle of size zero lets
                    // inside() check each of them.
                    for (const QPointF& pt : item.points)
                        QVERIFY(inside(QRectF(pt, QSizeF(0, 0)), spec));
                }
            }
            QVERIFY2(footer, qPrintable(QString("page %1").arg(p + 1)));
        }
        QCOMPARE(flowed.trimmed(), v.remarks);
        QCOMPARE(cellLefts.size(), 2); // the name column and the key column, on every page
    }

    void reportWrittenAsPdfAndJson()
    {
        Visit v = solisVisit();
        // Accented Latin, Greek, Chinese and Thai in one line: more than a single font usually
        // covers, so the PDF has to bring in others.
        v.customer = QStringLiteral(
            "H\u00f4tel \u00c9toile \u0395\u03bb\u03bb\u03ac\u03b4\u03b1 \u4e2d\u6587\u5ba2\u6237 \u0e44\u0e17\u0e22");
        ReportInputs in;
        in.made = at(9, 40);
        in.language = "English";
        in.writes = {JournalEntry{at(9, 20), "SOLIS", "1.23", "12/03/13", "compare", "PG3", "Power", "3", "4",
            "written"}};
        const ReportContent content = buildReport(v, in);
        const QString pdf = dir_.filePath("out/reports/r.pdf");
        QString error;
        const int pages = writeReportPdf(content, pdf, &error);
        // The result is the number of pages, and 0 means failure, so the lower bound also checks
        // that the file was written.
        QVERIFY2(pages >= 1 && pages <= 3, qPrintable(error));
        const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
        QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is installed by scripts/install-deps.sh");
        // -layout keeps the words of one printed line together, so texts with blanks can be found
        // whole. The dash sends the text to standard output.
        const QString extracted = run(pdftotext, {"-layout", pdf, "-"});
        for (const QString& expected : {v.customer, QString("SN-0042"), v.backupPath, QString("Power"),
                 QString("PG3"), text(612), text(243), text(610)})
            QVERIFY2(extracted.contains(expected), qPrintable(expected));
        // Every font the text needed is in the file.
        const QStringList fonts = run(QStandardPaths::findExecutable("pdffonts"), {pdf}).split('\n').mid(2);
        int embedded = 0;
        for (const QString& line : fonts) {
            const QStringList f = line.simplified().split(' ');
            if (f.size() < 6)
                continue;
            // Counted from the end because font types such as "CID TrueType" contain blanks. The
            // last five fields are embedded, subset, unicode and the two numbers of the object ID.
            QVERIFY2(f[f.size() - 5] == "yes", qPrintable(line));
            ++embedded;
        }
        QVERIFY(embedded >= 2); // the report's font and at least one that has the other glyphs
        // At the 200 % text size the same report flows over more pages, every text still in it.
        const QString large = dir_.filePath("out/reports/r200.pdf");
        QVERIFY(writeReportPdf(content, large, &error, 2.0) > pages);
        const QString extractedLarge = run(pdftotext, {large, "-"});
        // Larger text wraps more often, so line breaks are folded into blanks before searching.
        for (const QString& expected : {QString("SN-0042"), QString("Power"), QString("PG3"), text(612)})
            QVERIFY2(extractedLarge.simplified().contains(expected), qPrintable(expected));

        const QJsonObject json = QJsonDocument::fromJson(reportJson(v, in)).object();
        QCOMPARE(json["visit"].toObject()["customer"].toString(), v.customer);
        QCOMPARE(json["board"].toObject()["backup"].toString(), v.backupPath);
        const QJsonObject write = json["parameters"].toObject()["writes"].toArray()[0].toObject();
        QCOMPARE(write["after"].toString(), QString("4"));
        QCOMPARE(write["result"].toString(), QString("written")); // the stored result, and as shown
        QCOMPARE(write["resultText"].toString(), text(450));
        QCOMPARE(json["skipped"].toArray()[0].toObject()["reason"].toString(),
            QString("Customer had no time"));
        QCOMPARE(json["status"].toObject()["alarm"].toString(), text(243));
    }

    // What the report shows and prints writes numbers as the language in use does; the
    // JSON keeps the point, whatever the language.
    void reportShowsNumbersAsTheLanguageWrites_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("point");
        QTest::newRow("English") << "English"
                                 << ".";
        QTest::newRow("Italiano") << "Italiano"
                                  << ",";
        QTest::newRow("Deutsch") << "Deutsch"
                                 << ",";
    }
    void reportShowsNumbersAsTheLanguageWrites()
    {
        QFETCH(QString, language);
        QFETCH(QString, point);
        // The format set here applies to all later number output, so it is put back to English at
        // the end for the tests that follow.
        useNumberFormat(language);
        const Visit v = solisVisit();
        ReportInputs in;
        in.made = at(9, 40);
        in.language = language;
        in.writes = {JournalEntry{at(9, 20), "SOLIS", "1.23", "12/03/13", "set", "PG7", "Probe offset",
            "-1.5", "2.5", "written"}};
        // The run summary is filled in by hand, so no recording is needed and the values are
        // exact: one minimum with a decimal and one maximum without.
        in.run.read = true;
        in.run.lines = 2;
        in.run.seconds = 10;
        in.run.start = at(10, 0);
        in.run.series = {
            RunSeries{"Smoke", true, 2, 20.5, 79, at(10, 0), at(10, 0, 10), {{0, 20.5}, {10, 79}}}};
        const ReportContent content = buildReport(v, in);
        QStringList cells;
        for (const ReportBlock& b : content.blocks)
            for (const QStringList& row : b.table.rows)
                cells << row;
        // The journal holds "-1.5" and "2.5" as text with a point, so the report must rewrite them
        // and not merely copy them. 79 must stay without decimals.
        for (const QString& expected :
            {"-1" + point + "5", "2" + point + "5", "20" + point + "5", QString("79")})
            QVERIFY2(cells.contains(expected), qPrintable(expected + " in " + cells.join('|')));
        const QString pdf = dir_.filePath("numbers-" + language + ".pdf");
        QString error;
        QVERIFY2(writeReportPdf(content, pdf, &error) >= 1, qPrintable(error));
        const QString printed = run(QStandardPaths::findExecutable("pdftotext"), {pdf, "-"});
        // The table cells are only the content. This checks that the printed page writes the
        // number the same way.
        QVERIFY2(printed.contains("20" + point + "5"), qPrintable(printed));

        const QJsonObject json = QJsonDocument::fromJson(reportJson(v, in)).object();
        const QJsonObject write = json["parameters"].toObject()["writes"].toArray()[0].toObject();
        QCOMPARE(write["before"].toString(), QString("-1.5"));
        QCOMPARE(write["after"].toString(), QString("2.5"));
        const QJsonObject smoke = json["runCheck"].toObject()["series"].toArray()[0].toObject();
        QCOMPARE(smoke["minimum"].toDouble(), 20.5);
        // Searches the raw bytes, because a comma number in some other field would escape the
        // checks on single values. The language's format is still in force here.
        QVERIFY(!reportJson(v, in).contains("20,5"));
        useNumberFormat("English");
    }

    void reportIntoAFolderThatCannotBeWritten()
    {
        const QString blocked = dir_.filePath("blocked");
        QFile f(blocked);
        // Opening for writing creates the file, and no folder can be made beneath a file, whatever
        // rights the user running the tests has.
        QVERIFY(f.open(QIODevice::WriteOnly)); // a file where the folder should be
        f.close();
        QString error;
        QCOMPARE(writeReportPdf(buildReport(solisVisit(), {}), blocked + "/reports/r.pdf", &error), 0);
        // The message must name the path, so the technician can tell which place couldn't be
        // written.
        QVERIFY(error.contains(blocked));
        QVERIFY(!writeWhole(blocked + "/reports/r.json", "{}", &error));
    }
};

// Supplies main() with a Qt application object, which writing PDF text with fonts needs. The moc
// file is included after it because a Q_OBJECT class defined in a .cpp has its generated code
// compiled in the same file.
QTEST_MAIN(ServiceCoreTest)
#include "test_service_core.moc"
