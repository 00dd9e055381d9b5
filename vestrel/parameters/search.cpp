#include "parameters/search.h"

#include "parameters/parametertable.h"
#include "base/texts.h"

namespace vestrel {

namespace {

QString keyOf(const ParameterDefinition& d)
{
    return QStringLiteral("%1%2")
        .arg(d.kind == 0 ? QStringLiteral("PG") : QStringLiteral("PT"))
        .arg(d.keyNumber);
}

} // namespace

QList<int> rowsMatching(int modelType, const QString& fragment)
{
    QList<int> rows;
    const QString f = fragment.trimmed();
    if (f.isEmpty())
        return rows;
    for (int i = 0; i < parameterCount(modelType); ++i) {
        const ParameterDefinition& d = *parameterAt(modelType, i);
        if (text(activeVariant(d).nameText).contains(f, Qt::CaseInsensitive)
            || keyOf(d).contains(f, Qt::CaseInsensitive))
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
    return name.isEmpty() ? keyOf(*d) : QStringLiteral("%1 (%2)").arg(name, keyOf(*d));
}

} // namespace vestrel
