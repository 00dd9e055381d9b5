/*
 * Decides when a step of a visit may count as done and keeps the step states in line with that
 * rule. whyNotDone() looks at the evidence stored in the visit and returns an empty string or the
 * missing item as text; markDone() asks it before changing a state, so callers have to store the
 * evidence first. A state is not recomputed if the evidence changes later. Names for the screen
 * come from the text table, while the keys are fixed English words that do not follow the
 * language.
 */
#include "service/visit.h"

#include "base/texts.h"
#include "board/serialthread.h"

namespace vestrel::service {

// Texts 601 to 607 follow the order of the enum: RunCheck is 5 and gives 606. Reordering the steps
// means moving the texts as well.
QString stepName(Step step) { return text(601 + int(step)); }

QString stateName(StepState state)
{
    switch (state) {
    case StepState::Done: return text(609);
    case StepState::Skipped: return text(610);
    default: return text(608);
    }
}

QString verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Works: return text(611);
    case Verdict::DoesNotWork: return text(612);
    default: return text(613);
    }
}

QString stepKey(Step step)
{
    // Also in enum order; a number outside 0 to 6 gives an empty key.
    static const char* const keys[stepCount] = {"details", "board", "status", "hardware", "parameters", "run",
        "finish"};
    const int i = int(step);
    return i >= 0 && i < stepCount ? QString::fromLatin1(keys[i]) : QString();
}

QString stateKey(StepState state)
{
    switch (state) {
    case StepState::Done: return QStringLiteral("done");
    case StepState::Skipped: return QStringLiteral("skipped");
    default: return QStringLiteral("to do");
    }
}

QString verdictKey(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Works: return QStringLiteral("works");
    case Verdict::DoesNotWork: return QStringLiteral("does not work");
    default: return QStringLiteral("not checked");
    }
}

namespace {

// The expected list leads: a missing or unanswered entry fails, and readings that are not expected
// are ignored. An empty expected list passes.
bool allAnswered(const QList<GroupReading>& groups, const QList<short>& expected)
{
    for (short g : expected) {
        const auto it = std::find_if(groups.begin(), groups.end(),
            [g](const GroupReading& r) { return r.group == g; });
        if (it == groups.end() || !it->answered)
            return false;
    }
    return true;
}

bool allAnswered(const QList<InputReading>& inputs, const QList<short>& expected)
{
    for (short i : expected) {
        const auto it = std::find_if(inputs.begin(), inputs.end(),
            [i](const InputReading& r) { return r.input == i; });
        if (it == inputs.end() || !it->answered)
            return false;
    }
    return true;
}

} // namespace

QString whyNotDone(const Visit& v, Step s)
{
    switch (s) {
    case Step::Details:
    case Step::Parameters: return QString();
    case Step::Board:
        if (v.modelType == 0)
            return text(623);
        return v.backupPath.isEmpty() ? text(624) : QString();
    case Step::Status:
        if (v.modelType == 0)
            return text(623);
        return allAnswered(v.groups, polledStatusGroups(v.modelType))
                       && allAnswered(v.statusInputs, polledInputs(v.modelType))
                   ? QString()
                   : text(625);
    case Step::Hardware:
        if (v.modelType == 0)
            return text(623);
        // An empty output list does not count as a test, even when automaticComplete is set.
        return v.automaticComplete && !v.outputs.isEmpty() ? QString() : text(626);
    case Step::RunCheck:
        if (v.modelType == 0)
            return text(623);
        return v.runComplete && !v.runRecording.isEmpty() ? QString() : text(627);
    case Step::Finish: return v.reportPdf.isEmpty() || v.reportJson.isEmpty() ? text(628) : QString();
    }
    // Reached for a value outside the enum, which is thus refused as not done.
    return text(628);
}

bool Visit::markDone(Step s)
{
    if (!whyNotDone(*this, s).isEmpty())
        return false;
    states[size_t(s)] = StepState::Done;
    // A step skipped earlier can be done after all, and its old reason must not stay beside the
    // new state.
    skipReasons[size_t(s)].clear();
    return true;
}

bool Visit::markSkipped(Step s, const QString& why)
{
    if (why.trimmed().isEmpty())
        return false;
    states[size_t(s)] = StepState::Skipped;
    skipReasons[size_t(s)] = why.trimmed();
    return true;
}

void Visit::markToDo(Step s)
{
    states[size_t(s)] = StepState::ToDo;
    skipReasons[size_t(s)].clear();
}

QList<Step> Visit::stepsInState(StepState state) const
{
    QList<Step> out;
    for (int i = 0; i < stepCount; ++i)
        if (states[size_t(i)] == state)
            out << Step(i);
    return out;
}

QList<OutputCheck> plannedOutputs(int modelType)
{
    QList<OutputCheck> out;
    for (const hwtest::PlanStep& step : hwtest::automaticTestPlan(modelType))
        out << OutputCheck{step.control, Verdict::NotChecked, 0, 0};
    return out;
}

QList<OutputCheck> keepVerdicts(QList<OutputCheck> fresh, const QList<OutputCheck>& earlier)
{
    // Outputs are matched by control, not by position. The sent and confirmed counts stay those of
    // the new run, and an output without an earlier entry keeps its own verdict.
    for (OutputCheck& c : fresh)
        for (const OutputCheck& e : earlier)
            if (e.control == c.control)
                c.verdict = e.verdict;
    return fresh;
}

} // namespace vestrel::service
