/*
 * Puts a row's limits into words and checks typed numbers against limits. The tool tip, the
 * refusal and the note on a pulled value all take the range from limitsText(), so they name it
 * alike. checkEntry() knows no rows and works on the numbers its caller passes.
 */
#include "parameters/rowlimits.h"

#include "parameters/factorymarks.h"
#include "parameters/parametertable.h"
#include "base/texts.h"

#include <QStringList>
#include <cmath>

namespace vestrel {

namespace {

// "0 to 99 [min]" with the row's decimals.
QString limitsText(const ParameterDefinition& d)
{
    const RowPresentation p = presentRow(d, activeVariant(d));
    // Adding 0.0 turns a negative zero into plain 0, which would otherwise print as "-0".
    const QString range = text(1101).arg(QString::number(p.low + 0.0, 'f', p.decimals),
        QString::number(p.high + 0.0, 'f', p.decimals));
    return p.unit.isEmpty() ? range : QStringLiteral("%1 %2").arg(range, p.unit);
}

} // namespace

QString rowLimitsTip(int modelType, int position)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    if (!d)
        return {};
    return QStringList{text(1100).arg(limitsText(*d)), text(868).arg(factoryText(modelType, position)),
        text(1102).arg(parameterKey(*d))}
        .join(QLatin1Char('\n'));
}

EntryCheck checkEntry(const QString& typed, double low, double high, int decimals)
{
    QString t = typed.trimmed();
    t.remove(QLatin1Char(' '));
    if (t.isEmpty())
        return {};
    // A text with both signs, such as "1,234.5", becomes "1.234.5" and ends as NotANumber.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return {EntryCheck::NotANumber, 0};
    // Compared as the box would show the number: 99.04 in a one-decimal box is 99.0.
    const double scale = std::pow(10.0, decimals);
    const double shown = std::round(value * scale) / scale;
    // With one decimal and a high of 99, 99.06 rounds to 99.1 and is out. The small margin absorbs
    // binary rounding errors, and the value returned is the unrounded one.
    if (shown < low - 1e-9 || shown > high + 1e-9)
        return {EntryCheck::OutOfRange, value};
    return {EntryCheck::Accepted, value};
}

QString refusedEntryText(int modelType, int position, const QString& typed)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    if (!d)
        return {};
    const RowPresentation p = presentRow(*d, activeVariant(*d));
    // A row whose name is just its key is not named twice.
    const QString row = p.name == parameterKey(*d) ? p.name
                                                   : QStringLiteral("%1 %2").arg(parameterKey(*d), p.name);
    return text(1103).arg(row, typed.trimmed(), limitsText(*d));
}

QString pulledValueText(int modelType, int position, double fileValue, double taken)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    if (!d)
        return {};
    return text(1104).arg(parameterKey(*d), QString::number(fileValue), QString::number(taken + 0.0),
        limitsText(*d));
}

} // namespace vestrel
