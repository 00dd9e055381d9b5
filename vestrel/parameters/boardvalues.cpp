/*
 * Converts raw board values into what a row shows, as a number or as text, and owns the session's
 * record of board values. The text functions return an empty text for a position the model does
 * not have.
 */
#include "parameters/boardvalues.h"

#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"

namespace vestrel {

BoardValues& sessionBoardValues()
{
    static BoardValues values;
    return values;
}

double boxValueFromBoard(const ParameterDefinition& d, const ParameterVariant& v, int raw)
{
    const RowPresentation p = presentRow(d, v);
    return fitToRow(displayFromBoard(d, v, raw), p.low, p.high, p.decimals);
}

QString shownText(int modelType, int position, double shown)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    if (!d)
        return QString();
    if (!d->wholeValue)
        return shown != 0 ? QStringLiteral("1") : QStringLiteral("0");
    // + 0.0 turns a negated zero into a plain 0, as in the parameter files.
    return QString::number(shown + 0.0, 'f', activeVariant(*d).decimals);
}

QString shownTextFromBoard(int modelType, int position, int raw)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    if (!d)
        return QString();
    // Not fitted to the box's limits as in boxValueFromBoard; the number goes straight to
    // shownText, which only formats it.
    return shownText(modelType, position, displayFromBoard(*d, activeVariant(*d), raw));
}

} // namespace vestrel
