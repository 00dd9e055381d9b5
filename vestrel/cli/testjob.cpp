// test auto: the automatic hardware test of the board's model, outputs off at its end.
// test set: outputs switched on by hand, each switched off at its limit in test mode as
// the test page switches it off (the same limits, settings and commands).
#include "cli/boardjob.h"
#include "cli/jobs.h"
#include "cli/output.h"
#include "base/texts.h"
#include "hwtest/automatictest.h"
#include "hwtest/outputlimits.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>

namespace vestrel::cli {

// Runs the model's plan between entering and leaving the test mode. Results are gathered as the
// steps report them, and the failures are judged only after the board has been told to leave the
// mode, so no early return can skip the switching off.
int BoardJob::testAuto()
{
    QJsonArray steps;
    int unconfirmed = 0;
    const bool entered = hwtest::enterTestMode();
    bool complete = false;
    if (entered) {
        hwtest::switchAllOff(model_);
        // The callback runs once per reported step. A step without an answer is counted but does
        // not end the test; only an interrupt makes the callback return false, and a run that
        // comes back incomplete is reported as interrupted.
        complete = hwtest::runAutomaticTest(model_,
            [&](const hwtest::PlanStep& step, short value, bool confirmed) {
            const QString name = hwtest::controlName(step.control);
            steps.append(QJsonObject{{QStringLiteral("output"), name}, {QStringLiteral("value"), value},
                {QStringLiteral("confirmed"), confirmed}});
            if (!confirmed)
                ++unconfirmed;
            if (!out_.json())
                out_.line(QStringLiteral("%1 %2 %3")
                              .arg(name)
                              .arg(value)
                              .arg(confirmed ? QStringLiteral("ok") : QStringLiteral("no answer")));
            return !interrupted();
        });
    }
    // Whatever happened: every output off, the test mode off.
    const bool left = hwtest::leaveTestMode(model_);
    // Filled in before the checks below, so a failed run still reports the steps it made.
    json_[QStringLiteral("steps")] = steps;
    json_[QStringLiteral("testModeOff")] = left;
    if (!out_.json())
        out_.line(left ? QStringLiteral("outputs off, test mode off")
                       : QStringLiteral("the board did not confirm the end of the test mode"));
    if (!entered)
        return fail(Failed, QStringLiteral("the board did not enter its test mode"));
    // A board that stopped answering may still be in its test mode with an output on:
    // said before anything else, also after an interrupt.
    if (!left)
        return fail(Failed,
            QStringLiteral("%1the board did not confirm the end of the test mode: check its outputs")
                .arg(complete ? QString() : QStringLiteral("interrupted: ")));
    if (!complete)
        return fail(Failed, QStringLiteral("interrupted: outputs switched off, test mode left"));
    // Reached only by a complete run whose test mode was left, so the missing answers are the one
    // thing still to report.
    if (unconfirmed > 0)
        return fail(Failed, QStringLiteral("the board did not confirm %1 value(s)").arg(unconfirmed));
    return Done;
}

// Switches the requested outputs on in their given order, then watches the timers until nothing
// runs, the duration passes or an interrupt comes. As in testAuto, the test mode is left before
// any failure is returned.
int BoardJob::testSet()
{
    // The whole list is checked before the test mode is entered: one output the model lacks
    // refuses the command with nothing switched.
    QList<QPair<hwtest::Control, short>> outputs;
    for (const auto& [key, value] : r_.assignments) {
        // The key must already be known to name a control, as the result is used without a test.
        const hwtest::Control c = *hwtest::controlWithKey(key);
        if (hwtest::outputCommand(model_, c, 1).kind == hwtest::OutputCommand::None)
            return fail(Usage,
                QStringLiteral("the %1 board has no output %2").arg(id_.modelName.trimmed(), key));
        outputs.append({c, short(value.toInt())});
    }
    hwtest::OutputTimers timers(hwtest::storedLimits(model_));
    QElapsedTimer clock;
    // Started before the test mode is entered, so --duration also covers the time spent entering
    // it and setting the outputs.
    clock.start();
    QJsonArray set, offAtLimit;
    int unconfirmed = 0;
    const bool entered = hwtest::enterTestMode();
    if (entered) {
        hwtest::switchAllOff(model_);
        for (const auto& [c, value] : outputs) {
            const qint64 asked = clock.elapsed(); // the on-time counts from the request
            const bool confirmed = hwtest::setOutputByHand(model_, c, value);
            // The timer is set even without a confirmation: the output may be on although its
            // answer was lost, and must still meet its limit.
            timers.set(c, value, asked);
            unconfirmed += confirmed ? 0 : 1;
            set.append(QJsonObject{{QStringLiteral("output"), hwtest::limitKey(c)},
                {QStringLiteral("value"), value}, {QStringLiteral("confirmed"), confirmed},
                {QStringLiteral("limitSeconds"), timers.limitSeconds(c)}});
            if (!out_.json())
                out_.line(QStringLiteral("%1 %2 %3 (limit %4 s)")
                              .arg(hwtest::limitKey(c))
                              .arg(value)
                              .arg(confirmed ? QStringLiteral("ok") : QStringLiteral("no answer"))
                              .arg(timers.limitSeconds(c)));
        }
    }
    // Until every output is off at its limit, --duration has passed or an interrupt.
    const auto anyRunning = [&] {
        for (const auto& [c, value] : outputs)
            if (timers.running(c))
                return true;
        return false;
    };
    bool ranOut = false;
    while (entered && anyRunning() && !interrupted()) {
        // A duration of 0 sets no end. With 5000, the first turn at or after 5000 ms leaves the
        // loop, and that counts as a normal end.
        if (r_.durationMs > 0 && clock.elapsed() >= r_.durationMs) {
            ranOut = true;
            break;
        }
        for (hwtest::Control c : timers.due(clock.elapsed())) {
            hwtest::switchOffAtLimit(model_, c);
            // Setting the value 0 marks the output as no longer running; otherwise it would be due
            // again on the next turn and anyRunning would not become false.
            timers.set(c, 0, clock.elapsed());
            const QString why = text(863).arg(hwtest::controlName(c)).arg(timers.limitSeconds(c));
            offAtLimit.append(hwtest::limitKey(c));
            if (!out_.json())
                out_.line(why);
        }
        // Limits, duration and interrupts are looked at about every 20 ms, so a switch-off can
        // come that much after its limit.
        QThread::msleep(20);
    }
    // An output still running without the duration having passed leaves only an interrupt as the
    // reason. An interrupt that comes after the last output went off is therefore no failure.
    const bool stopped = entered && anyRunning() && !ranOut;
    const bool left = hwtest::leaveTestMode(model_);
    json_[QStringLiteral("outputs")] = set;
    json_[QStringLiteral("offAtLimit")] = offAtLimit;
    json_[QStringLiteral("testModeOff")] = left;
    if (!out_.json())
        out_.line(left ? QStringLiteral("outputs off, test mode off")
                       : QStringLiteral("the board did not confirm the end of the test mode"));
    if (!entered)
        return fail(Failed, QStringLiteral("the board did not enter its test mode"));
    // Tested before the interrupt, because an output that may still be on matters more to the user
    // than why the run ended.
    if (!left)
        return fail(Failed,
            QStringLiteral("the board did not confirm the end of the test mode: check its outputs"));
    if (stopped)
        return fail(Failed, QStringLiteral("interrupted: outputs switched off, test mode left"));
    if (unconfirmed > 0)
        return fail(Failed, QStringLiteral("the board did not confirm %1 value(s)").arg(unconfirmed));
    return Done;
}

} // namespace vestrel::cli
