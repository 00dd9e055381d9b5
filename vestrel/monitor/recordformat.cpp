/*
 * Lays out a recording as semicolon-separated text, from the header down to single data lines.
 * recordColumns holds the column order of each model; the titles, the header and the field count
 * are derived from it, so they stay in step. Data lines take their widths from the status decoder
 * instead, group by group, so the columns here and the decoder's fragments have to be changed
 * together.
 */
#include "monitor/recordformat.h"

#include "monitor/statusdecoder.h"
#include "base/boardnames.h"
#include "base/programstate.h"
#include "base/texts.h"

#include <QDir>

namespace vestrel {

QList<RecordColumn> recordColumns(int modelType)
{
    using K = RecordColumnKind;
    QList<RecordColumn> columns;
    auto add = [&columns](K kind, std::initializer_list<int> indices) {
        for (int i : indices)
            columns.append({text(i), kind});
    };
    if (modelType < Solis || modelType > VentoDuct)
        return columns;
    // The first six, the same on every model.
    add(K::Numeric, {122, 123, 124, 125, 126, 127});
    switch (modelType) {
    case Solis:
        add(K::Numeric, {128});
        add(K::Text, {129});
        add(K::Numeric, {132, 130, 131, 248, 249});
        add(K::Text, {251});
        break;
    case Unda:
        add(K::Numeric, {137});
        add(K::Text, {129});
        add(K::OnOff, {138, 139, 141, 140, 142});
        add(K::Text, {130});
        add(K::Numeric, {131});
        columns.append({QStringLiteral("ktr 500"), K::Numeric});
        add(K::OnOff, {143, 144});
        add(K::Numeric, {248, 249});
        break;
    case VentoDuct:
        add(K::Numeric, {39});
        add(K::Text, {129});
        add(K::OnOff, {138, 139});
        columns.append({text(140) + u' ' + text(38).toLower(), K::OnOff});
        add(K::OnOff, {140, 142});
        add(K::Text, {130});
        add(K::Numeric, {131, 37, 38, 248, 249});
        break;
    }
    return columns;
}

int recordFieldCount(int modelType)
{
    const qsizetype columns = recordColumns(modelType).size();
    // SOLIS has 14 columns, so 14 + 2 = 16: the time stamp in front and the empty piece that the
    // closing ";" leaves when a line is split.
    return columns == 0 ? 0 : int(columns) + 2;
}

QStringList recordTitles(int modelType)
{
    const QList<RecordColumn> columns = recordColumns(modelType);
    if (columns.isEmpty())
        return {};
    QStringList titles{csvField(text(33))};
    for (const RecordColumn& column : columns)
        titles << csvField(column.title);
    return titles;
}

QString recordHeader(int modelType)
{
    QString header = QStringLiteral("MODEL=") + modelTypeName(modelType, false).toUpper() + u'\n';
    const QStringList titles = recordTitles(modelType);
    if (!titles.isEmpty())
        header += titles.join(u';') + u'\n';
    return header;
}

QString recordTimeStamp(const QDateTime& recordStart, qint64 elapsedMs)
{
    // Integer division drops the part of a second: 10999 ms adds 10 s.
    return recordStart.addSecs(elapsedMs / 1000).toString(QStringLiteral("dd/MM/yyyy@hh:mm:ss"));
}

QString recordDataLine(int modelType, const QString& timeStamp, const QStringList& groupRecords)
{
    const int groups = statusGroupCount(modelType);
    if (groups == 0)
        return QString();
    QString line = timeStamp + u';';
    for (int g = 1; g <= groups; ++g) {
        // A fragment is taken only if it has the right number of ";" and ends with one. "1;2;3;x"
        // has three, but its tail would run into the next group's first field, so three bare ";"
        // stand in for it and later columns keep their place.
        const int fields = statusGroupFieldCount(modelType, g);
        const QString fragment = g <= groupRecords.size() ? groupRecords.at(g - 1) : QString();
        if (fragment.count(u';') == fields && fragment.endsWith(u';'))
            line += fragment;
        else
            line += QString(fields, u';');
    }
    return line + u'\n';
}

QString defaultRecordFileName(int modelType, const QDateTime& now)
{
    // All pieces are filled in by one arg call, so a "%" in a model name can't be taken for a
    // place marker. "MM" is the month and "mm" the minute.
    return QStringLiteral("log%0%1_%2_%3_%4_%5_%6.csv")
        .arg(QString(QDir::separator()), modelTypeName(modelType, false), now.toString(QStringLiteral("dd")),
            now.toString(QStringLiteral("MM")), now.toString(QStringLiteral("yy")),
            now.toString(QStringLiteral("hh")), now.toString(QStringLiteral("mm")));
}

} // namespace vestrel
