// A service visit: its steps and their states, what each step found, and the rule that
// says when a step may count as done. No widgets, no board exchanges.
//
// A step is done only when what it is for was really obtained (the board answered, the
// backup was saved, the automatic test ran to its end, the recording lasted its time);
// otherwise it stays to do, or the technician leaves it out with a reason and it is
// skipped. A report never shows a step as done that was not.
#pragma once

#include "hwtest/testplan.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>

namespace vestrel::service {

enum class Step : int { Details, Board, Status, Hardware, Parameters, RunCheck, Finish };
inline constexpr int stepCount = 7;
enum class StepState : int { ToDo, Done, Skipped };
// What the technician saw an output do while the automatic test drove it.
enum class Verdict : int { NotChecked, Works, DoesNotWork };

// Names in the language in use, and the language-independent keys of the files.
QString stepName(Step step);
QString stateName(StepState state);
QString verdictName(Verdict verdict);
QString stepKey(Step step); // "details", "board", "status", "hardware", "parameters", "run", "finish"
QString stateKey(StepState state); // "to do", "done", "skipped"
QString verdictKey(Verdict verdict); // "not checked", "works", "does not work"

// One status group as the board answered it (answered false: no answer after the
// polling schedule's attempts).
struct GroupReading {
    int group = 0;
    bool answered = false;
    short first = 0, second = 0, third = 0;
    bool operator==(const GroupReading&) const = default;
};

// One input as the board answered it.
struct InputReading {
    short input = 0;
    bool answered = false;
    short value = 0;
    bool operator==(const InputReading&) const = default;
};

// One output of the automatic test: the technician's verdict and how many of the
// values sent to it the board confirmed.
struct OutputCheck {
    hwtest::Control control = hwtest::Control::Resistance;
    Verdict verdict = Verdict::NotChecked;
    int sent = 0;
    int confirmed = 0;
    bool operator==(const OutputCheck&) const = default;
};

struct Visit {
    QDateTime started; // whole seconds
    std::array<StepState, stepCount> states{};
    std::array<QString, stepCount> skipReasons;
    // What went wrong the last time a step was tried (empty when nothing did); kept for
    // the report beside the step's state.
    std::array<QString, stepCount> problems;
    int current = 0; // the step on show

    // Visit details (all optional).
    QString customer, serial, technician, reason;

    // Board: as it identified itself, and the backup's file.
    int modelType = 0;
    QString firmware, revision;
    QDateTime identifiedAt;
    QString backupPath;

    // Status snapshot: every status group and input of the model, read once.
    QDateTime statusAt;
    QList<GroupReading> groups;
    QList<InputReading> statusInputs;

    // Hardware check.
    QDateTime hardwareAt;
    bool automaticComplete = false; // the plan ran to its end, every value confirmed
    QList<OutputCheck> outputs;
    QList<InputReading> hardwareInputs;

    // Parameters: the reference file compared, if any (the writes come from the journal).
    QString referenceFile;

    // Run check: a recording of runMinutes through the recorder.
    int runMinutes = 10;
    int runSeconds = 0; // a run given in seconds (0: runMinutes); for short checks
    QString runRecording;
    QDateTime runStart, runEnd;
    bool runComplete = false;

    // Finish.
    QString remarks;
    QDateTime finished;
    QString reportPdf, reportJson;

    StepState state(Step s) const { return states[size_t(s)]; }
    QString skipReason(Step s) const { return skipReasons[size_t(s)]; }
    QString problem(Step s) const { return problems[size_t(s)]; }
    void setProblem(Step s, const QString& p) { problems[size_t(s)] = p; }
    // The step's length of the run check in seconds.
    int runLengthSeconds() const { return runSeconds > 0 ? runSeconds : runMinutes * 60; }

    // Marks a step done when whyNotDone() allows it; returns whether it did.
    bool markDone(Step s);
    // Leaves a step out with a reason (an empty reason is refused: false).
    bool markSkipped(Step s, const QString& reason);
    void markToDo(Step s);
    QList<Step> stepsInState(StepState state) const;
};

// Empty when step `s` of the visit may count as done; otherwise what is missing, in the
// language in use.
QString whyNotDone(const Visit& visit, Step s);

// Outputs of the automatic test plan of a model, in plan order, not checked yet.
QList<OutputCheck> plannedOutputs(int modelType);

// The output checks of `fresh` (a new run of the automatic test) with the verdicts the
// technician had already given in `earlier` for the same outputs.
QList<OutputCheck> keepVerdicts(QList<OutputCheck> fresh, const QList<OutputCheck>& earlier);

} // namespace vestrel::service
