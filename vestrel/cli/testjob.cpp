// test auto: the automatic hardware test of the board's model, outputs off at its end.
#include "cli/boardjob.h"
#include "cli/jobs.h"
#include "cli/output.h"
#include "hwtest/automatictest.h"

#include <QJsonArray>

namespace vestrel::cli {

int BoardJob::testAuto()
{
    QJsonArray steps;
    int unconfirmed = 0;
    const bool entered = hwtest::enterTestMode();
    bool complete = false;
    if (entered) {
        hwtest::switchAllOff(model_);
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
    if (unconfirmed > 0)
        return fail(Failed, QStringLiteral("the board did not confirm %1 value(s)").arg(unconfirmed));
    return Done;
}

} // namespace vestrel::cli
