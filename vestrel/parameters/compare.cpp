/*
 * Brings a parameter file's entries into row order, counts the lines that fit no row, and compares
 * two sets of row values. Both sides are indexed by row position, with nullopt for a row that has
 * no value.
 */
#include "parameters/compare.h"

#include "parameters/boardvalues.h"
#include "parameters/parametertable.h"

#include <QRegularExpression>

namespace vestrel {

RowValues fileValuesForRows(int modelType, const ParameterFile& file)
{
    const int n = parameterCount(modelType);
    RowValues values(n, std::nullopt);
    // Loading sets the boxes line by line, so the last line of a key wins; so here.
    for (const ParameterFileEntry& e : file.entries) {
        const int i = rowOfKey(modelType, e.kind, e.key);
        if (i < 0)
            continue;
        const ParameterDefinition& d = *parameterAt(modelType, i);
        const RowPresentation p = presentRow(d, activeVariant(d));
        // Fitted to the row's limits and decimals, so the result is what the box could hold and
        // not always the number in the file.
        values[i] = fitToRow(e.value, p.low, p.high, p.decimals);
    }
    return values;
}

int unusedLines(int modelType, const QByteArray& content)
{
    // Anchored, so the whole line has to match: PG12=3.5 gives kind 0 and key 12, while a trailing
    // blank makes the line unused.
    static const QRegularExpression parameterLine(
        QRegularExpression::anchoredPattern(QStringLiteral("(P[GT])(\\d+)=([-.,\\d]+)")));
    int unused = 0;
    for (QByteArray raw : content.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromLocal8Bit(raw);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1String("MODEL"))
            || line.startsWith(QLatin1String("HUBA")) || line.startsWith(QLatin1String("FIRMWARE=")))
            continue;
        const QRegularExpressionMatch m = parameterLine.match(line);
        bool ok = false;
        const quint32 key = m.hasMatch() ? m.captured(2).toUInt(&ok) : 0;
        // ok is also false when the digits exceed 32 bits, as in 4294967296.
        if (!ok || rowOfKey(modelType, m.captured(1) == QLatin1String("PG") ? 0 : 1, key) < 0)
            ++unused;
    }
    return unused;
}

QList<CompareRow> compareRows(int modelType, const RowValues& page, const RowValues& file)
{
    QList<CompareRow> rows;
    const int n = parameterCount(modelType);
    for (int i = 0; i < n; ++i) {
        const std::optional<double> p = i < page.size() ? page[i] : std::nullopt;
        const std::optional<double> f = i < file.size() ? file[i] : std::nullopt;
        // Compared as text, so differences beyond the shown decimals do not count: with one
        // decimal, 2.04 and 2.0 are both "2.0". A value missing on either side is not a
        // difference.
        const bool differs = p && f && shownText(modelType, i, *p) != shownText(modelType, i, *f);
        rows.append({i, p, f, differs});
    }
    return rows;
}

} // namespace vestrel
