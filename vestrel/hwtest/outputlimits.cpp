/*
 * Decides how long each test output may stay on and keeps track of those that are on. Limits come
 * from the settings of the board model, with stored text bounded by limitFromText and gaps filled
 * by defaultLimitSeconds. OutputTimers remembers when each output went on and works out from the
 * caller's time what is left, so its times must all come from one clock, in milliseconds, while
 * the limits are in seconds.
 */
#include "hwtest/outputlimits.h"

#include "base/boardnames.h"
#include "base/settingskeys.h"

#include <QSettings>
#include <algorithm>

namespace vestrel::hwtest {

int defaultLimitSeconds(Control c)
{
    switch (c) {
    case Control::Cochlea: return 30; // the auger keeps filling the burn pot
    case Control::Resistance: return 60; // the igniter wears out, and heats an empty pot
    case Control::HeatingPump:
    case Control::SanitaryPump: return 120; // a pump may be running dry
    case Control::Led: return 600;
    case Control::Extractor:
    case Control::Fan:
    case Control::Channel1:
    case Control::Channel2:
    case Control::Free: break;
    }
    return 300;
}

QString limitKey(Control c)
{
    switch (c) {
    case Control::Resistance: return QStringLiteral("resistance");
    case Control::Extractor: return QStringLiteral("extractor");
    case Control::Cochlea: return QStringLiteral("cochlea");
    case Control::Fan: return QStringLiteral("fan");
    case Control::Channel1: return QStringLiteral("channel1");
    case Control::Channel2: return QStringLiteral("channel2");
    case Control::HeatingPump: return QStringLiteral("heatingPump");
    case Control::SanitaryPump: return QStringLiteral("sanitaryPump");
    case Control::Free: return QStringLiteral("free");
    case Control::Led: return QStringLiteral("led");
    }
    return {};
}

std::optional<Control> controlWithKey(const QString& key)
{
    // Led closes the range here and in storedLimits, so a control numbered after it would be
    // missed by both.
    for (int i = 0; i <= static_cast<int>(Control::Led); ++i)
        if (key.compare(limitKey(static_cast<Control>(i)), Qt::CaseInsensitive) == 0)
            return static_cast<Control>(i);
    return std::nullopt;
}

int handMaximum(Control c)
{
    switch (c) {
    case Control::Extractor: return 300;
    case Control::Fan:
    case Control::Channel1:
    case Control::Channel2: return 100;
    case Control::Led: return 3;
    default: return 1;
    }
}

int limitFromText(Control c, const QString& stored)
{
    bool ok = false;
    const qlonglong seconds = stored.trimmed().toLongLong(&ok);
    if (!ok)
        return defaultLimitSeconds(c);
    // A stored 45 stays 45, 0 becomes 1 and 5000 becomes 1800; 12.5 is no whole number and has
    // already given the default.
    return static_cast<int>(std::clamp<qlonglong>(seconds, minimumLimitSeconds, maximumLimitSeconds));
}

QMap<Control, int> storedLimits(int modelType)
{
    QMap<Control, int> limits;
    QSettings store;
    store.beginGroup(QStringLiteral("%1/%2").arg(QLatin1String(settings::testLimits),
        modelTypeName(modelType, false).toUpper()));
    for (int i = 0; i <= static_cast<int>(Control::Led); ++i) {
        const auto c = static_cast<Control>(i);
        // A key that was never stored reads as text without a number, so the control gets its
        // default and still has an entry in the map.
        limits[c] = limitFromText(c, store.value(limitKey(c)).toString());
    }
    return limits;
}

bool countsAsOn(Control c, int value)
{
    return isSwitch(c) || c == Control::Led ? value != 0 : value > analogOnLevel;
}

OutputTimers::OutputTimers(QMap<Control, int> limitsSeconds) : limits_(std::move(limitsSeconds)) {}

void OutputTimers::set(Control c, int value, qint64 now)
{
    // A start time already there is kept: a fan set to 40 at 1000 ms and to 60 at 9000 ms still
    // counts from 1000. Otherwise each new speed would put the limit off.
    if (!countsAsOn(c, value))
        since_.remove(c);
    else if (!since_.contains(c))
        since_[c] = now;
}

void OutputTimers::clear() { since_.clear(); }

int OutputTimers::limitSeconds(Control c) const { return limits_.value(c, defaultLimitSeconds(c)); }

qint64 OutputTimers::left(Control c, qint64 now) const
{
    const auto it = since_.constFind(c);
    if (it == since_.cend())
        return -1;
    // On at 5000 ms with a limit of 30 s, 15000 ms are left at 20000 and 0 from 35000 on. It stops
    // at 0 because -1 means not running and due looks for exactly 0.
    return std::max<qint64>(0, it.value() + qint64(limitSeconds(c)) * 1000 - now);
}

QList<Control> OutputTimers::due(qint64 now) const
{
    QList<Control> out;
    for (auto it = since_.cbegin(); it != since_.cend(); ++it)
        if (left(it.key(), now) == 0)
            out << it.key();
    return out;
}

QString leftText(qint64 milliseconds)
{
    // Adding 999 rounds up: 1 ms shows 0:01 and 60001 ms shows 1:01, so 0:00 appears only at the
    // limit.
    const qint64 seconds = (std::max<qint64>(0, milliseconds) + 999) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace vestrel::hwtest
