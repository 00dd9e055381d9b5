/*
 * Builds the reason text of a service visit and finds the visit's name in such a text again, so
 * both functions must keep the same format.
 */
#include "parameters/changereason.h"

#include <QRegularExpression>

namespace vestrel {

SessionReason& sessionReason()
{
    static SessionReason reason;
    return reason;
}

QString visitReason(const QDateTime& started, const QString& reason)
{
    const QString visit =
        QStringLiteral("visit %1").arg(started.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    const QString own = reason.simplified();
    return own.isEmpty() ? visit : QStringLiteral("%1: %2").arg(visit, own);
}

QString visitOfReason(const QString& reason)
{
    // The lookahead leaves the colon out of the match, so reasons with and without a text of their
    // own yield the same visit name.
    static const QRegularExpression visit(
        QStringLiteral("^visit \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d(?=$|:)"));
    const QRegularExpressionMatch m = visit.match(reason);
    return m.hasMatch() ? m.captured() : QString();
}

} // namespace vestrel
