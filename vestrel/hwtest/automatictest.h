// The board's test mode and the automatic hardware test, without widgets: the one
// procedure that the test page, the command-line tool and any guided flow run.
//
// Every exchange holds portMutex for one attempt only (board/schedules.h), so the polling
// thread may read the inputs between two of them. Nothing here shows anything: the
// caller is told of each value sent and decides whether the walk goes on.
#pragma once

#include "hwtest/testplan.h"

#include <functional>

namespace vestrel::hwtest {

// "TESTON\r" on its schedule: the board obeys the output commands from now on.
bool enterTestMode();

// Every output of the model off ("OUT10000\r" or "OUTOFF\r" on its schedule). A model
// without outputs sends nothing and gives false.
bool switchAllOff(int modelType);

// Every output off, then "TESTOFF\r": the board is back in its service mode. Returns
// whether the board confirmed the end of the test mode.
bool leaveTestMode(int modelType);

// An output set by hand, as the test page's control for it sets it: the control's
// command for `value` on its schedule (the speeds' schedule for a speed, the buttons'
// otherwise). True when the board confirmed it.
bool setOutputByHand(int modelType, Control c, short value);

// An output that reached its limit in test mode (outputlimits.h), switched off as by
// hand (setOutputByHand with 0); a board that did not confirm that gets the all-off
// command as well. True when the output's own off command was confirmed.
bool switchOffAtLimit(int modelType, Control c);

// What the walk tells its caller after each value: the step, the value and whether the
// board confirmed it (a value the board did not confirm after the step's attempts is
// given up and the walk goes on). Returning false ends the walk before the next value.
using AfterValue = std::function<bool(const PlanStep& step, short value, bool confirmed)>;

// Walks the automatic test plan of the model: each step's values in order, each sent
// with the step's attempt counter (the pauses grow within a step and a failed value is
// repeated only while the step has made fewer than its schedule's attempts). Returns
// false when afterValue ended the walk early, true when the plan ran to its end. The
// outputs are left as the last value sent put them: the caller switches them off.
bool runAutomaticTest(int modelType, const AfterValue& afterValue);

} // namespace vestrel::hwtest
