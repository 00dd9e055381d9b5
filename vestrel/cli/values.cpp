/*
 * Turns typed parameter keys and values into rows and numbers of a model's parameter table, and
 * checks a loaded file by the same rules. A value passes three gates in turn: its form, its number
 * of decimals, then the row's limits. Each refusal leaves through one helper that returns nothing
 * and fills the reason if the caller wants it. The file check runs every entry that has a row
 * through that path, so command line and file cannot differ.
 */
#include "cli/values.h"

#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"

#include <QRegularExpression>

namespace vestrel::cli {

int rowOfKeyText(int modelType, const QString& key)
{
    static const QRegularExpression pattern(QStringLiteral("^P([GT])([0-9]{1,3})$"));
    const QRegularExpressionMatch m = pattern.match(key);
    if (!m.hasMatch())
        return -1;
    // At most three digits match, so the conversion cannot overflow: "PG12" asks for kind 0, key
    // 12, and "PT5" for kind 1, key 5.
    return rowOfKey(modelType, m.captured(1) == QLatin1String("G") ? 0 : 1, m.captured(2).toUInt());
}

std::optional<double> rowValueFromText(int modelType, int position, const QString& text, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<double> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const ParameterDefinition* d = parameterAt(modelType, position);
    if (!d)
        return fail(QStringLiteral("no such row"));
    const RowPresentation p = presentRow(*d, activeVariant(*d));
    // "1,8" fails here because only a point is accepted. Without a decimal part group 2 is empty,
    // so "45" passes the decimals check below.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,6}(\\.([0-9]{1,6}))?$"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    if (!m.hasMatch())
        return fail(QStringLiteral("'%1' is no number").arg(text));
    const QString limits = QStringLiteral("%1 to %2")
                               .arg(QString::number(p.low, 'f', p.decimals),
                                   QString::number(p.high, 'f', p.decimals));
    // Trailing zeros are no decimals the row would lose.
    QString decimals = m.captured(2);
    // "2.50" is reduced to "5" and fits a row with one decimal; "2.0" is reduced to nothing and
    // fits a row of whole numbers.
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    if (decimals.size() > p.decimals)
        return fail(
            p.decimals == 0
                ? QStringLiteral("'%1' has decimals; the row takes whole numbers (%2)").arg(text, limits)
                : QStringLiteral("'%1' has more than %2 decimal(s) (%3)")
                      .arg(text)
                      .arg(p.decimals)
                      .arg(limits));
    const double value = m.captured(0).toDouble();
    if (value < p.low || value > p.high)
        return fail(QStringLiteral("%1 is outside the row's limits %2").arg(text, limits));
    return fitToRow(value, p.low, p.high, p.decimals);
}

QList<UnusableValue> unusableValues(int modelType, const ParameterFile& file)
{
    QList<UnusableValue> out;
    for (const ParameterFileEntry& e : file.entries) {
        const int row = rowOfKey(modelType, e.kind, e.key);
        QString why;
        // Entries whose key the model lacks are skipped, not reported.
        if (row >= 0 && !rowValueFromText(modelType, row, e.text, &why))
            out.append({e.line, row, parameterKey(*parameterAt(modelType, row)), e.text, why});
    }
    return out;
}

} // namespace vestrel::cli
