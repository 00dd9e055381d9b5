// How long an output switched on by hand on the test page may stay on. Each output has
// a maximum on-time in test mode (a speed-controlled output counts as on above
// analogOnLevel); the page asks, with its own clock, how long each one has left and
// which ones have reached their limit, and switches those off as a click would. No
// widgets and no clock of its own: the times are the caller's milliseconds.
#pragma once

#include "hwtest/testplan.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace vestrel::hwtest {

// A speed-controlled output counts as on when its value is above this level.
inline constexpr int analogOnLevel = 0;

// A limit is pulled into these bounds (seconds): 0 would switch an output off before it
// was on, and anything over half an hour no longer protects the hardware.
inline constexpr int minimumLimitSeconds = 1;
inline constexpr int maximumLimitSeconds = 1800;

// The factory limit of a control, in seconds: the igniter resistance and the auger the
// shortest.
int defaultLimitSeconds(Control c);

// The key of a control in the settings group of its model ("resistance", "cochlea", ...).
QString limitKey(Control c);
// The control of a key (any case); nothing for another text.
std::optional<Control> controlWithKey(const QString& key);
// The highest value a control takes by hand: 1 for an on/off output, 3 for the LED
// group (its three colours), 300 for the smokes extractor, 100 (%) for the other speeds.
int handMaximum(Control c);

// The limit a stored text gives: a whole number of seconds pulled into
// minimumLimitSeconds .. maximumLimitSeconds; anything else (empty, not a number) gives
// the control's default.
int limitFromText(Control c, const QString& stored);

// The limits in force for a `modelType` board: its settings group
// (settings::testLimits + "/" + model name), one key per control, read through
// limitFromText.
QMap<Control, int> storedLimits(int modelType);

// Whether a control at `value` counts as on (the on/off buttons and the LED group: not
// 0; the speed outputs: above analogOnLevel).
bool countsAsOn(Control c, int value);

// The on-times of the outputs of one page.
class OutputTimers {
public:
    // limitsSeconds: the limit of each control; a control not in it has its default.
    explicit OutputTimers(QMap<Control, int> limitsSeconds = {});

    // The control now has `value` (as its command sent it) at time `now`. Switching on
    // starts its time; a new value that still counts as on keeps the time running from
    // when it went on; a value that counts as off stops it.
    void set(Control c, int value, qint64 now);
    // Every output off (the all-off command, entering or leaving the page).
    void clear();

    bool running(Control c) const { return since_.contains(c); }
    // Milliseconds left before the limit at time `now` (0 once it is reached); -1 when
    // the control is not running.
    qint64 left(Control c, qint64 now) const;
    // The running controls whose limit is reached at `now`, in the order of Control.
    QList<Control> due(qint64 now) const;
    int limitSeconds(Control c) const;

private:
    QMap<Control, int> limits_;
    QMap<Control, qint64> since_;
};

// Time left as the page shows it: whole seconds rounded up, "m:ss".
QString leftText(qint64 milliseconds);

} // namespace vestrel::hwtest
