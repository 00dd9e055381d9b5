#include "monitor/recordformat.h"

#include "monitor/statusdecoder.h"
#include "base/boardnames.h"
#include "base/texts.h"

#include <QDir>

namespace vestrel {

QStringList recordTitles(int modelType)
{
    QStringList titles;
    auto add = [&titles](std::initializer_list<int> indices) {
        for (int i : indices)
            titles << text(i);
    };
    switch (modelType) {
    case 1:
        add({33, 122, 123, 124, 125, 126, 127, 128, 129, 132, 130, 131, 248, 249, 251});
        break;
    case 2:
        add({33, 122, 123, 124, 125, 126, 127, 137, 129, 138, 139, 141, 140, 142, 130, 131});
        titles << QStringLiteral("ktr 500");
        add({143, 144, 248, 249});
        break;
    case 3:
        add({33, 122, 123, 124, 125, 126, 127, 39, 129, 138, 139});
        titles << text(140) + u' ' + text(38).toLower();
        add({140, 142, 130, 131, 37, 38, 248, 249});
        break;
    default:
        break;
    }
    for (QString& title : titles)
        title = csvField(title);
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
    return recordStart.addSecs(elapsedMs / 1000).toString(QStringLiteral("dd/MM/yyyy@hh:mm:ss"));
}

QString recordDataLine(int modelType, const QString& timeStamp, const QStringList& groupRecords)
{
    const int groups = statusGroupCount(modelType);
    if (groups == 0)
        return QString();
    QString line = timeStamp + u';';
    for (int g = 1; g <= groups; ++g) {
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
    return QStringLiteral("log%0%1_%2_%3_%4_%5_%6.csv")
        .arg(QString(QDir::separator()), modelTypeName(modelType, false),
             now.toString(QStringLiteral("dd")), now.toString(QStringLiteral("MM")),
             now.toString(QStringLiteral("yy")), now.toString(QStringLiteral("hh")),
             now.toString(QStringLiteral("mm")));
}

} // namespace vestrel
