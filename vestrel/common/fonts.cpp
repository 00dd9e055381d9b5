/*
 * Adds two fallback families for Arial to Qt's application-wide substitution table, in order.
 */
#include "common/fonts.h"

#include <QFont>
#include <QStringList>

namespace vestrel {

void useMetricCompatibleArial()
{
    QFont::insertSubstitutions(QStringLiteral("Arial"),
        {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
}

} // namespace vestrel
