/*
 * Sends the board its test-mode and output commands, retrying them through withAttempts on the
 * schedule that fits, and walks the automatic plan with an attempt loop of its own. Output
 * commands belong between enterTestMode and leaveTestMode. The walk hands each value's outcome to
 * its caller, who may end it there.
 */
#include "hwtest/automatictest.h"

#include "base/programstate.h"
#include "board/commands.h"
#include "board/schedules.h"

#include <QMutexLocker>

namespace vestrel::hwtest {

bool enterTestMode()
{
    return withAttempts(schedules::enterTest, [](int pause) { return sendModeCommand(1, pause); });
}

bool switchAllOff(int modelType)
{
    const OutputCommand off = allOffCommand(modelType);
    if (off.kind == OutputCommand::None)
        return false;
    return withAttempts(schedules::outputsOff, [&](int pause) { return sendOutputCommand(off, pause); });
}

bool leaveTestMode(int modelType)
{
    // The outcome is not looked at: the end of the test mode is sent even when the off command
    // failed or the model has none.
    switchAllOff(modelType);
    return withAttempts(schedules::leaveTest, [](int pause) { return sendModeCommand(0, pause); });
}

bool setOutputByHand(int modelType, Control c, short value)
{
    const OutputCommand command = outputCommand(modelType, c, value);
    if (command.kind == OutputCommand::None)
        return false;
    const bool speed = c == Control::Extractor || c == Control::Fan || c == Control::Channel1
                       || c == Control::Channel2;
    return withAttempts(speed ? schedules::testAnalog : schedules::testButton,
        [&](int pause) { return sendOutputCommand(command, pause); });
}

bool switchOffAtLimit(int modelType, Control c)
{
    const bool off = setOutputByHand(modelType, c, 0);
    if (!off)
        switchAllOff(modelType);
    return off;
}

bool runAutomaticTest(int modelType, const AfterValue& afterValue)
{
    for (const PlanStep& step : automaticTestPlan(modelType)) {
        int k = 0; // attempts of this step, across its values
        for (short value : step.values) {
            const OutputCommand command = outputCommand(modelType, step.control, value);
            int ok;
            for (;;) {
                {
                    // Held for one send and let go before afterValue runs, since that callback may
                    // itself send commands.
                    QMutexLocker lock(&portMutex());
                    ok = sendOutputCommand(command, automaticTestPause(k));
                }
                // The count is not reset between values. Were the schedule 5 attempts, a first
                // value failing five times would leave one try for each later value of the step,
                // as the check comes after the send.
                ++k;
                if (ok || k >= schedules::automaticTest.attempts)
                    break;
            }
            if (afterValue && !afterValue(step, value, ok != 0))
                return false;
        }
    }
    return true;
}

} // namespace vestrel::hwtest
