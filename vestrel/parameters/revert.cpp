/*
 * Turns chosen journal entries into a plan of rows to put back, then holds that plan against
 * values read from the board. planRevert() goes through the entries by time, merges several
 * changes of one row into one and sets aside those it refuses, each with a reason. checkRevert()
 * takes the planned rows and gives each a state and a default tick. Nothing here writes to the
 * board.
 */
#include "parameters/revert.h"

#include "parameters/boardvalues.h"
#include "parameters/parametertable.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

namespace vestrel {

namespace {

// Reverts count as row changes themselves, so a revert can be reverted in turn.
bool isRowChange(const QString& action)
{
    for (const char* a : {journal::set, journal::setAll, journal::bit, journal::compare, journal::rowFactory,
             journal::bitFactory, journal::revert})
        if (action == QLatin1String(a))
            return true;
    return false;
}

} // namespace

RevertPlan planRevert(int modelType, const QList<JournalEntry>& changes)
{
    QHash<QString, int> positions;
    for (int i = 0; i < parameterCount(modelType); ++i)
        positions.insert(parameterKey(*parameterAt(modelType, i)), i);

    // Oldest first, file order kept within a second.
    QList<JournalEntry> ordered = changes;
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const JournalEntry& a, const JournalEntry& b) { return a.time < b.time; });

    RevertPlan plan;
    QHash<int, RevertRow> rows;
    for (const JournalEntry& e : ordered) {
        // The walk is oldest first, so prepending leaves the problems newest first.
        auto refuse = [&](RevertProblem::Why why) { plan.problems.prepend({e, why}); };
        if (!isRowChange(e.action) || e.key.isEmpty()) {
            refuse(RevertProblem::NotARow);
            continue;
        }
        if (e.model.compare(modelName(modelType), Qt::CaseInsensitive) != 0) {
            refuse(RevertProblem::OtherModel);
            continue;
        }
        // The journal's key is upper-cased here, so a table key is found only if it is upper case.
        const auto at = positions.constFind(e.key.trimmed().toUpper());
        if (at == positions.constEnd()) {
            refuse(RevertProblem::NotInTable);
            continue;
        }
        if (e.result != QLatin1String(journal::written)) {
            refuse(RevertProblem::NotWritten);
            continue;
        }
        const int position = *at;
        auto known = rows.find(position);
        // Changes 10 to 12 and then 12 to 15 give one row: restore 10, expected 15. The failed
        // writes were refused above, so they never alter what the board is expected to hold.
        if (known != rows.end()) {
            // A later change of a row already planned: the value to go back to stays the
            // oldest one's, the board is expected to hold this one's.
            known->expected = e.written;
            known->change = e;
            continue;
        }
        if (e.before.trimmed().isEmpty()) {
            refuse(RevertProblem::BeforeUnknown);
            continue;
        }
        const ParameterDefinition& d = *parameterAt(modelType, position);
        bool number = false;
        const double value = QLocale::c().toDouble(e.before.trimmed(), &number);
        const RowPresentation shown = presentRow(d, activeVariant(d));
        // A row without wholeValue takes just 0 or 1, whatever its limits say.
        if (!number || value < shown.low || value > shown.high
            || (!d.wholeValue && value != 0 && value != 1)) {
            refuse(RevertProblem::BadValue);
            continue;
        }
        rows.insert(position, {position, e.key, shownText(modelType, position, value), value, e.written, e});
    }
    // QHash has no order of its own, hence the sort by position.
    QList<int> order = rows.keys();
    std::sort(order.begin(), order.end());
    for (int p : order)
        plan.rows << rows.value(p);
    return plan;
}

QList<RevertCheck> checkRevert(int modelType, const QList<RevertRow>& rows, const RowValues& board)
{
    QList<RevertCheck> checks;
    for (const RevertRow& r : rows) {
        RevertCheck c{r, QString(), RevertCheck::Unread, false};
        const std::optional<double> now = r.position < board.size() ? board[r.position] : std::nullopt;
        if (now) {
            // Compared as shown text, not as numbers. AlreadyBack is tested first: after 10 to 12
            // to 10 both restore and expected are 10, and a board at 10 needs no write.
            c.board = shownText(modelType, r.position, *now);
            if (c.board == r.restore)
                c.state = RevertCheck::AlreadyBack;
            else if (c.board != shownText(modelType, r.position, QLocale::c().toDouble(r.expected)))
                c.state = RevertCheck::ChangedSince;
            else
                c.state = RevertCheck::Write;
        }
        c.chosen = c.state == RevertCheck::Write;
        checks << c;
    }
    return checks;
}

} // namespace vestrel
