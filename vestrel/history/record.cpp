/*
 * Turns a record's identity, values and times into UUIDs and text that come out the same on every
 * laptop. Times go out through storedTime and come back through fromStoredTime, with an empty text
 * standing for an invalid time both ways.
 */
#include "history/record.h"

#include <QCryptographicHash>

namespace vestrel::history {

QUuid importedUuid(const QString& sourceKey)
{
    // Changing this namespace would give every finding a new UUID, so a repeated import would add
    // records already kept a second time.
    static const QUuid space(QStringLiteral("{5b0c7f2e-3d61-4c59-9a0e-7f1f4b1d2c8a}"));
    return QUuid::createUuidV5(space, sourceKey);
}

QString valuesHash(const QList<QPair<QString, QString>>& values)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    // The order counts: the same pairs listed differently give another hash, so callers must pass
    // the rows in one fixed order.
    for (const auto& [key, value] : values) {
        h.addData(key.toUtf8());
        h.addData("=");
        h.addData(value.toUtf8());
        h.addData("\n");
    }
    return QString::fromLatin1(h.result().toHex());
}

QString storedTime(const QDateTime& time)
{
    if (!time.isValid())
        return QString();
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QDateTime fromStoredTime(const QString& text)
{
    // "yyyy-MM-ddTHH:mm:ss.zzzZ", read by hand: a timeline reads a hundred thousand.
    if (text.size() != 24 || text[4] != u'-' || text[10] != u'T' || text[23] != u'Z')
        return QDateTime();
    auto number = [&](int from, int digits) {
        int n = 0;
        for (int i = from; i < from + digits; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

} // namespace vestrel::history
