/*
 * Code and start time change together here, so the banner text is built from a matching pair.
 */
#include "monitor/alarmwatch.h"

#include "base/texts.h"
#include "monitor/statusdecoder.h"

namespace vestrel {

bool AlarmWatch::reading(short code, const QDateTime& at)
{
    // A repeated code must leave since_ alone: readings 5, 5, 5 keep the time of the first.
    if (code == code_)
        return false;
    code_ = code;
    since_ = code != 0 ? at : QDateTime();
    return true;
}

void AlarmWatch::reset()
{
    code_ = 0;
    since_ = QDateTime();
}

QString AlarmWatch::bannerText(const QDate& today) const
{
    if (!active())
        return {};
    QString name = alarmName(code_);
    if (name.trimmed().isEmpty())
        name = text(1112).arg(code_);
    // An alarm begun at 23:59:50 gains its date once the caller passes the next day.
    const QString time = since_.date() == today ? since_.toString(QStringLiteral("HH:mm:ss"))
                                                : since_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return text(1111).arg(name, time);
}

} // namespace vestrel
