// The parameter commands: params read, diff, write, get and set, and the factory reset.
#include "base/texts.h"
#include "board/boardlink.h"
#include "board/schedules.h"
#include "cli/boardjob.h"
#include "cli/jobs.h"
#include "cli/output.h"
#include "cli/values.h"
#include "parameters/backup.h"
#include "parameters/boardvalues.h"
#include "parameters/journal.h"
#include "parameters/pagelayout.h"
#include "parameters/parametertable.h"

#include <QJsonArray>
#include <QSaveFile>

#include <cstring>

namespace vestrel::cli {

namespace {

// A file line whose value is refused, for --json.
QJsonObject unusableObject(const UnusableValue& v)
{
    return QJsonObject{{QStringLiteral("line"), v.line}, {QStringLiteral("key"), v.key},
        {QStringLiteral("file"), v.text}, {QStringLiteral("why"), v.why}};
}

} // namespace

// On failure the exit status goes to `status` and nothing is returned; on success `status` is left
// alone. The bytes stay in fileBytes_, which paramsDiff and paramsWrite parse again, so this must
// have run before them, and a change to the file on disk in between does not reach them.
std::optional<ParameterFile> BoardJob::readFile(int* status)
{
    const std::optional<QByteArray> bytes = readParameterFileBytes(r_.file);
    if (!bytes) {
        *status = fail(Failed, QStringLiteral("%1 cannot be read as a parameter file").arg(r_.file));
        return std::nullopt;
    }
    fileBytes_ = *bytes;
    return parseParameterFile(*bytes);
}

// Saves every row or nothing: an interrupt or a single unanswered row ends the command before any
// content is built, so a file from here is never a partial one.
int BoardJob::paramsRead()
{
    const QList<int> rows = allRows(model_);
    const RowReading reading = readRowValues(model_, rows,
        rowProgress(QStringLiteral("reading"), int(rows.size())), true);
    out_.progressEnded();
    if (reading.stopped)
        return fail(Failed, QStringLiteral("interrupted: nothing saved"));
    if (!reading.failed.isEmpty())
        return fail(Failed, QStringLiteral("the board stopped answering at %1: nothing saved")
                                .arg(someRows(model_, reading.failed)));
    const QByteArray content = boardParameterFile(model_, id_.version, reading.values);
    // With no output file the content is the result itself. For JSON it becomes a string inside
    // the object, since raw bytes beside it would break the one object per board.
    if (r_.output.isEmpty()) {
        if (out_.json())
            json_[QStringLiteral("content")] = QString::fromLocal8Bit(content);
        else
            out_.raw(content);
        return Done;
    }
    // The file is replaced only once the new one is complete.
    QSaveFile file(r_.output);
    // Open, full length and commit must all succeed. Returning before the commit lets QSaveFile
    // discard its temporary file, and a file already at that path keeps its old content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(content) != content.size()
        || !file.commit())
        return fail(Failed, QStringLiteral("%1 cannot be written: %2").arg(r_.output, file.errorString()));
    json_[QStringLiteral("file")] = r_.output;
    json_[QStringLiteral("rows")] = int(rows.size());
    if (!out_.json())
        out_.line(QStringLiteral("%1 rows saved in %2").arg(rows.size()).arg(r_.output));
    return Done;
}

// Compares only the rows the file gives a usable value for, and reads just those from the board.
// The status is Done when nothing differs, Differences when a row differs or a line is unusable,
// Refused when the file does not fit the board or gives it no value, and Failed when the reading
// was not completed.
int BoardJob::paramsDiff()
{
    const ParameterFile parsed = parseParameterFile(fileBytes_);
    if (!fitsModel(parsed, model_))
        return fail(Refused,
            QStringLiteral("%1 is a parameter file of another model (%2), not of this %3 board")
                .arg(r_.file, parsed.models.join(QStringLiteral(", ")), modelName(model_)));
    RowValues inFile = fileValuesForRows(model_, parsed);
    // A value the window would change on loading is no value of the file's to compare:
    // listed by its line, its row left out of the comparison.
    QJsonArray unusable;
    for (const UnusableValue& v : unusableValues(model_, parsed)) {
        // Emptying the entry is what leaves the row out: the row list below takes filled entries
        // only. Of 10 values with 2 unusable, 8 are read and compared.
        inFile[v.position].reset();
        unusable.append(unusableObject(v));
        if (!out_.json())
            out_.line(QStringLiteral("%1: line %2 of %3: %4=%5: %6")
                          .arg(rowText(model_, v.position))
                          .arg(v.line)
                          .arg(r_.file, v.key, v.text, v.why));
    }
    json_[QStringLiteral("unusable")] = unusable;
    QList<int> rows;
    for (int i = 0; i < inFile.size(); ++i)
        if (inFile[i])
            rows << i;
    // Each value the file had was unusable, so there is nothing to read, yet the file does not
    // match the board. This test must come before the next one, which would refuse it as a file
    // without values.
    if (rows.isEmpty() && !unusable.isEmpty())
        return Differences;
    if (rows.isEmpty())
        return fail(Refused,
            QStringLiteral("%1 gives no value to any row of a %2 board").arg(r_.file, modelName(model_)));
    const RowReading reading = readRowValues(model_, rows,
        rowProgress(QStringLiteral("reading"), int(rows.size())), true);
    out_.progressEnded();
    if (reading.stopped)
        return fail(Failed, QStringLiteral("interrupted"));
    if (!reading.failed.isEmpty())
        return fail(Failed,
            QStringLiteral("the board stopped answering at %1").arg(someRows(model_, reading.failed)));
    QJsonArray differences;
    // `page` holds the board's value here, as the board's reading is passed first. Both values are
    // dereferenced without a test, so a row marked as differing must have both.
    for (const CompareRow& c : compareRows(model_, reading.values, inFile)) {
        if (!c.differs)
            continue;
        const QString board = shownText(model_, c.position, *c.page);
        const QString file = shownText(model_, c.position, *c.file);
        differences.append(QJsonObject{{QStringLiteral("key"), keyOf(model_, c.position)},
            {QStringLiteral("name"),
                text(activeVariant(*parameterAt(model_, c.position)).nameText).trimmed()},
            {QStringLiteral("board"), board}, {QStringLiteral("file"), file}});
        if (!out_.json())
            out_.line(QStringLiteral("%1: board %2, file %3").arg(rowText(model_, c.position), board, file));
    }
    json_[QStringLiteral("compared")] = int(rows.size());
    json_[QStringLiteral("differences")] = differences;
    // Unusable lines have already been printed by now, and a closing "no differences" would
    // contradict them.
    if (differences.isEmpty() && unusable.isEmpty() && !out_.json())
        out_.line(QStringLiteral("no differences in %1 rows").arg(rows.size()));
    return differences.isEmpty() && unusable.isEmpty() ? Done : Differences;
}

// Settles whatever the file alone can decide (model, rows, unusable values, missing rows) before
// backUpThenWrite is called, so a refused file never gets as far as the backup. The test for
// values that cut the board off comes later, in writeAll or writeDifferences, because with
// --only-differences it depends on what the board holds.
int BoardJob::paramsWrite()
{
    const ParameterFile parsed = parseParameterFile(fileBytes_);
    if (!fitsModel(parsed, model_))
        return fail(Refused,
            QStringLiteral("%1 is a parameter file of another model (%2), not of this %3 board: "
                           "nothing written")
                .arg(r_.file, parsed.models.join(QStringLiteral(", ")), modelName(model_)));
    const RowValues inFile = fileValuesForRows(model_, parsed);
    QList<int> missing, inFileRows, cutOff;
    // Sorts the row positions into those the file lacks, which matter when every row is to be
    // written, and those it has, which are the ones to read for a comparison.
    for (int i = 0; i < inFile.size(); ++i) {
        if (!inFile[i])
            missing << i;
        else
            inFileRows << i;
    }
    if (inFileRows.isEmpty())
        return fail(Refused, QStringLiteral("%1 gives no value to any row of a %2 board: nothing written")
                                 .arg(r_.file, modelName(model_)));
    // Values the window would load as something else (0 for "1,8", the limit for one
    // beyond it): nobody here sees the boxes, so the file is refused as params set
    // refuses such a value.
    if (const QList<UnusableValue> unusable = unusableValues(model_, parsed); !unusable.isEmpty()) {
        // The message names at most eight lines so that it stays readable, while the JSON list
        // gets them all. With 11 unusable values it shows 8 and ends in "and 3 more".
        QStringList lines;
        QJsonArray listed;
        for (const UnusableValue& v : unusable) {
            listed.append(unusableObject(v));
            if (lines.size() < 8)
                lines << QStringLiteral("line %1: %2=%3: %4").arg(v.line).arg(v.key, v.text, v.why);
        }
        if (unusable.size() > 8)
            lines << QStringLiteral("and %1 more").arg(unusable.size() - 8);
        json_[QStringLiteral("unusable")] = listed;
        return fail(Refused,
            QStringLiteral("%1 refused, nothing written: %2").arg(r_.file, lines.join(QStringLiteral("; "))));
    }
    // Set all writes every row: a file without some of them is refused, as the pages
    // refuse an empty box.
    if (!r_.onlyDifferences && !missing.isEmpty())
        return fail(Refused,
            QStringLiteral("%1 has no value for %2: nothing written (--only-differences writes "
                           "the rows it has)")
                .arg(r_.file, someRows(model_, missing)));

    return backUpThenWrite(QStringLiteral("writes"), [&](const RowValues& backedUp) -> int {
        if (!r_.onlyDifferences)
            return writeAll(inFile);
        // The values just backed up serve as the board's side of the comparison, which spares a
        // second reading. If none were handed over, the file's rows are read now; a comparison
        // against nothing could not tell which rows to write.
        RowValues onBoard = backedUp;
        if (onBoard.isEmpty()) {
            const RowReading reading = readRowValues(model_, inFileRows,
                rowProgress(QStringLiteral("reading"), int(inFileRows.size())), true);
            out_.progressEnded();
            // Nothing has been sent at this point, so an incomplete reading can still end the
            // command with the board's parameters as they were.
            if (reading.stopped)
                return fail(Failed, QStringLiteral("interrupted: nothing written"));
            if (!reading.failed.isEmpty())
                return fail(Failed, QStringLiteral("the board stopped answering at %1: nothing written")
                                        .arg(someRows(model_, reading.failed)));
            onBoard = reading.values;
        }
        return writeDifferences(onBoard, inFile);
    });
}

// Needs a value in every entry of `file`, as each is dereferenced without a test. paramsWrite
// ensures it by refusing a file with missing rows unless --only-differences is given, and then
// this method is not called.
int BoardJob::writeAll(const RowValues& file)
{
    QList<double> shown;
    QList<int> cutOff;
    for (int i = 0; i < file.size(); ++i) {
        shown << *file[i];
        // Tested for the whole file, even for a row whose value the board may already hold,
        // because the board's values are not known here. writeDifferences is narrower and tests
        // only the rows that differ.
        if (cutsOffBoard(*parameterAt(model_, i), *file[i]))
            cutOff << i;
    }
    if (!cutOff.isEmpty() && !r_.allowCutOff)
        return fail(Refused, QStringLiteral("%1 would cut the board off from this tool: nothing written "
                                            "(--allow-cut-off writes it all the same)")
                                 .arg(someRows(model_, cutOff)));
    // The unit changes here from rows to board values. One write can stand for several rows, so
    // the counts reported below are board values and need not equal the number of rows.
    const QList<BoardWrite> writes = boardWrites(model_, shown);
    QList<int> failed;
    int written = 0;
    const bool all = writeBoardValues(
        writes,
        [&](int done, const BoardWrite&) {
        out_.progress(QStringLiteral("writing"), done, int(writes.size()));
        // A board that did not confirm a value is not sent the rest (they are journalled
        // as stopped); the store still follows, as after Set all's Stop.
        return !interrupted() && failed.isEmpty();
        },
        [&](const BoardWrite& w, std::optional<int> before, const char* result) {
        // Journalled before the result is sorted, so that written, failed and stopped values alike
        // leave an entry. The results are C strings and are compared by text, not by pointer.
        journal().boardValue(journal::setAll, model_, w, before, result);
        if (std::strcmp(result, journal::written) == 0)
            ++written;
        else if (std::strcmp(result, journal::failed) == 0)
            failed << w.positions;
    });
    out_.progressEnded();
    json_[QStringLiteral("written")] = written;
    json_[QStringLiteral("boardValues")] = int(writes.size());
    if (!out_.json())
        out_.line(QStringLiteral("%1 of %2 board values written").arg(written).arg(writes.size()));
    // A failed write adds all the rows it covers to `failed`: one board value shared by two rows
    // names both. The last argument is where paramsSet passes its store option; a whole file is
    // always stored.
    return writesEnded(failed, !all, written, int(writes.size()), true);
}

// A pass of row writes as the window's Compare makes it (writeRows): each row journalled
// under the action `actionOf` names, the rows the board confirmed listed in `done` (and
// printed as KEY=value and `suffix`), the others in `failed`. A value the board did not
// confirm ends the pass, as an interrupt and a lost link do; the rows not sent are
// journalled as stopped. Returns whether the pass was cut short.
bool BoardJob::writeRowPass(const QList<RowWrite>& rows,
    const std::function<const char*(const RowWriteResult&)>& actionOf, const QString& suffix,
    QList<int>* failed, QJsonArray* done)
{
    bool cut = false;
    writeRows(
        model_, rows,
        [&](int k, int) {
        out_.progress(QStringLiteral("writing"), k, int(rows.size()));
        // `failed` must be empty when the pass begins: a row left in it from before would stop the
        // pass at its first row.
        cut = interrupted() || !failed->isEmpty();
        return !cut;
        },
        [&](const RowWrite& row, const RowWriteResult& w, const char* result) {
        journal().row(actionOf(w), model_, row.position, w.before, w.raw, result);
        if (std::strcmp(result, journal::written) == 0) {
            // The text listed is made from the raw value in the write's result, not from the value
            // asked for, so the user sees the number in the board's own resolution.
            const QString shown = shownTextFromBoard(model_, row.position, w.raw);
            done->append(QJsonObject{{QStringLiteral("key"), keyOf(model_, row.position)},
                {QStringLiteral("value"), shown}});
            if (!out_.json())
                out_.line(QStringLiteral("%1=%2%3").arg(keyOf(model_, row.position), shown, suffix));
        } else if (std::strcmp(result, journal::failed) == 0) {
            *failed << row.position;
        }
    });
    out_.progressEnded();
    // `cut` follows only an interrupt or an unconfirmed row, so a lost link has to be asked for
    // separately.
    return cut || linkLost();
}

// Writes only the rows whose file value differs from `board`. `file` may have gaps, unlike in
// writeAll. With no differing row the method ends as Done before writesEnded, so no write takes
// place.
int BoardJob::writeDifferences(const RowValues& board, const RowValues& file)
{
    QList<CompareRow> rows;
    QList<int> cutOff;
    for (const CompareRow& c : compareRows(model_, board, file))
        if (c.differs) {
            rows << c;
            // A row that would cut the board off but already has that value there does not differ,
            // so it does not block the file.
            if (cutsOffBoard(*parameterAt(model_, c.position), *c.file))
                cutOff << c.position;
        }
    if (rows.isEmpty()) {
        json_[QStringLiteral("written")] = 0;
        if (!out_.json())
            out_.line(QStringLiteral("nothing to write: the board holds the file's values"));
        return Done;
    }
    if (!cutOff.isEmpty() && !r_.allowCutOff)
        return fail(Refused, QStringLiteral("%1 would cut the board off from this tool: nothing written "
                                            "(--allow-cut-off writes it all the same)")
                                 .arg(someRows(model_, cutOff)));
    // Each differing row as Set writes it, journalled as the compare tool's writes.
    QList<RowWrite> writes;
    for (const CompareRow& c : rows)
        writes.append({c.position, *c.file});
    QList<int> failed;
    QJsonArray written;
    const bool stopped = writeRowPass(
        writes, [](const RowWriteResult&) { return journal::compare; }, QStringLiteral(" written"), &failed,
        &written);
    json_[QStringLiteral("written")] = written;
    // The counts are rows here, not board values as in writeAll: 5 differing rows of which the
    // third fails give 2 written of 5.
    return writesEnded(failed, stopped, int(written.size()), int(rows.size()), true);
}

// Looks up all the keys before the first reading, so a mistyped key ends the command without a
// value printed. After that a row that fails does not hold back the others: rows that answer are
// printed as they arrive, and the failed ones are named at the end.
int BoardJob::paramsGet()
{
    QList<int> rows;
    for (const QString& key : r_.keys) {
        const int row = rowOfKeyText(model_, key);
        if (row < 0)
            return fail(Usage,
                QStringLiteral("%1: no such parameter on a %2 board").arg(key, modelName(model_)));
        rows << row;
    }
    QJsonArray values;
    QList<int> failed;
    // The rows as Show reads them.
    const bool whole = readRows(model_, rows, schedules::readOne,
        rowProgress(QStringLiteral("reading"), int(rows.size())),
        [&](int position, std::optional<short> raw) {
        // No raw value means that the board did not answer for this row. It is noted and left out
        // of the results, so a missing row cannot be mistaken for a value of 0.
        if (!raw) {
            failed << position;
            return;
        }
        const ParameterDefinition& d = *parameterAt(model_, position);
        // The board's raw number is converted through the variant in force, the same one that
        // supplies the name and unit below. The JSON object carries both the number and the
        // displayed text, so a script need not parse the latter.
        const double value = boxValueFromBoard(d, activeVariant(d), *raw);
        const QString shown = shownText(model_, position, value);
        values.append(QJsonObject{{QStringLiteral("key"), parameterKey(d)},
            {QStringLiteral("name"), text(activeVariant(d).nameText).trimmed()},
            {QStringLiteral("value"), value}, {QStringLiteral("text"), shown},
            {QStringLiteral("unit"), unitText(activeVariant(d).unitCode)}});
        if (!out_.json())
            out_.line(QStringLiteral("%1=%2").arg(parameterKey(d), shown));
    });
    out_.progressEnded();
    // Set before the failure tests, so the rows that did answer are already in the object when
    // fail is called.
    json_[QStringLiteral("parameters")] = values;
    if (!failed.isEmpty())
        return fail(Failed, QStringLiteral("the board did not answer for %1").arg(someRows(model_, failed)));
    if (!whole)
        return fail(Failed, QStringLiteral("interrupted"));
    return Done;
}

// Takes the assignments in the order given and writes them in that order. An unknown key, a
// repeated row or a bad value ends the command at once as a usage error, while rows that would cut
// the board off are collected first, so that one message names them all.
int BoardJob::paramsSet()
{
    // Everything is checked before anything is written.
    QList<std::pair<int, double>> writes;
    QList<int> cutOff;
    for (const auto& [key, valueText] : r_.assignments) {
        const int row = rowOfKeyText(model_, key);
        if (row < 0)
            return fail(Usage, QStringLiteral("%1: no such parameter on a %2 board: nothing written")
                                   .arg(key, modelName(model_)));
        // Duplicates are found by row and not by key text, so two spellings that lead to the same
        // row are caught as well. Otherwise the later value would silently replace the earlier
        // one.
        for (const auto& [other, value] : writes)
            if (other == row)
                return fail(Usage, QStringLiteral("%1 given twice: nothing written").arg(key));
        QString why;
        // An empty result means the text was refused, with the reason in `why`; the value must not
        // be used before this test.
        const std::optional<double> value = rowValueFromText(model_, row, valueText, &why);
        if (!value)
            return fail(Usage, QStringLiteral("%1: %2: nothing written").arg(rowText(model_, row), why));
        if (cutsOffBoard(*parameterAt(model_, row), *value))
            cutOff << row;
        writes.append({row, *value});
    }
    if (!cutOff.isEmpty() && !r_.allowCutOff)
        return fail(Refused, QStringLiteral("%1 would cut the board off from this tool: nothing written "
                                            "(--allow-cut-off writes it all the same)")
                                 .arg(someRows(model_, cutOff)));
    QList<RowWrite> rows;
    for (const auto& [row, value] : writes)
        rows.append({row, value});
    QJsonArray done;
    QList<int> failed;
    // The journal action is chosen for each row from its result, so a write of a single bit is
    // told apart from a write of a whole value.
    const bool stopped = writeRowPass(
        rows, [](const RowWriteResult& w) { return w.bit ? journal::bit : journal::set; }, QString(), &failed,
        &done);
    json_[QStringLiteral("written")] = done;
    // Storing is the user's choice here, through r_.store, whereas the file writes above always
    // ask for it.
    return writesEnded(failed, stopped, int(done.size()), int(writes.size()), r_.store);
}

int BoardJob::reset()
{
    // The administrator panel offers the reset for the Solis configuration only.
    if (model_ != Solis)
        return fail(Refused, QStringLiteral("the parameter reset is for Solis boards; this is a %1 board")
                                 .arg(modelName(model_)));
    // The backup comes first because the reset overwrites the parameters. Its values are not used
    // in the step itself; the unnamed parameter only fits the signature that paramsWrite needs.
    return backUpThenWrite(QStringLiteral("resets"), [this](const RowValues&) -> int {
        // As the window's reset: the port opened afresh for it.
        closeBoardLink();
        // The link must be closed before it is opened again with the same port, speed and delay. A
        // result other than 0 means no link, and the command ends before the reset is sent.
        if (openBoardLink(portNumber_, speed_, delay_) != 0)
            return fail(NoBoard,
                QStringLiteral("%1 cannot be opened again for the reset: nothing written").arg(where()));
        // The reset has two stages, loading the factory values and storing them, and either may go
        // unconfirmed. Both flags go into the JSON before the test. Written without stored means
        // that the factory values were loaded but the board did not confirm keeping them, hence
        // the two different messages.
        const ResetResult result = resetToFactoryValues(journal(), model_);
        json_[QStringLiteral("written")] = result.written;
        json_[QStringLiteral("stored")] = result.stored;
        if (!result.ok())
            return fail(Failed, result.written
                                    ? QStringLiteral("the board did not confirm the store after the reset")
                                    : QStringLiteral("the board did not confirm the reset"));
        if (!out_.json())
            out_.line(QStringLiteral("factory parameters reloaded and stored: restart the board"));
        return Done;
    });
}

} // namespace vestrel::cli
