/*
 * Matches text fragments against the parameter table and formats the list entries, both using the
 * name of the variant active at the time of the call.
 */
#include "parameters/search.h"

#include "parameters/parametertable.h"
#include "base/texts.h"

namespace vestrel {

QList<int> rowsMatching(int modelType, const QString& fragment)
{
    QList<int> rows;
    // " pg1 " becomes "pg1" and finds a row with key PG12; blanks alone leave nothing and return
    // no rows.
    const QString f = fragment.trimmed();
    if (f.isEmpty())
        return rows;
    for (int i = 0; i < parameterCount(modelType); ++i) {
        const ParameterDefinition& d = *parameterAt(modelType, i);
        if (text(activeVariant(d).nameText).contains(f, Qt::CaseInsensitive)
            || parameterKey(d).contains(f, Qt::CaseInsensitive))
            rows << i;
    }
    return rows;
}

QString searchEntry(int modelType, int position)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    if (!d)
        return QString();
    const QString name = text(activeVariant(*d).nameText).trimmed();
    return name.isEmpty() ? parameterKey(*d) : QStringLiteral("%1 (%2)").arg(name, parameterKey(*d));
}

} // namespace vestrel
