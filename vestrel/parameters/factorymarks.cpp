/*
 * Works out what a row's box would show at its factory default and compares shown values with
 * that. Both the row list and the tool tip text build on the same converted default, taken from
 * the active variant.
 */
#include "parameters/factorymarks.h"

#include "parameters/boardvalues.h"
#include "parameters/parametertable.h"

#include <QtMath>

namespace vestrel {

double factoryShown(const ParameterDefinition& d, const ParameterVariant& v)
{
    if (!d.wholeValue)
        return v.rawDefault != 0 ? 1 : 0;
    return boxValueFromBoard(d, v, v.rawDefault);
}

bool differsFromFactory(const ParameterDefinition& d, const ParameterVariant& v, double shown)
{
    const double scale = v.decimals > 0 ? 10.0 : 1.0;
    if (!d.wholeValue)
        return (shown != 0) != (factoryShown(d, v) != 0);
    // Rounding both to whole steps absorbs floating-point noise: with decimals, 2.3 and 2.3000001
    // both become 23.
    return qRound64(shown * scale) != qRound64(factoryShown(d, v) * scale);
}

QList<int> rowsOffFactory(int modelType, const QList<std::optional<double>>& shown)
{
    QList<int> rows;
    // Stops at the shorter of the two, so the position looked up exists.
    for (int i = 0; i < shown.size() && i < parameterCount(modelType); ++i) {
        const ParameterDefinition& d = *parameterAt(modelType, i);
        if (shown[i] && differsFromFactory(d, activeVariant(d), *shown[i]))
            rows << i;
    }
    return rows;
}

QString factoryText(int modelType, int position)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    if (!d)
        return {};
    const ParameterVariant& v = activeVariant(*d);
    const QString value = shownText(modelType, position, factoryShown(*d, v));
    const QString unit = presentRow(*d, v).unit;
    return unit.isEmpty() ? value : QStringLiteral("%1 %2").arg(value, unit);
}

} // namespace vestrel
