#include "history/record.h"

#include <QCryptographicHash>
#include <QTimeZone>

namespace vestrel::history {

QUuid importedUuid(const QString& sourceKey)
{
    static const QUuid space(QStringLiteral("{5b0c7f2e-3d61-4c59-9a0e-7f1f4b1d2c8a}"));
    return QUuid::createUuidV5(space, sourceKey);
}

QString valuesHash(const QList<QPair<QString, QString>>& values)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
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
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
    t.setTimeSpec(Qt::UTC);
    return t;
}

} // namespace vestrel::history
