/*
 * Looks up texts by number: text() tries the replaceable textTable, then the built-in list for
 * indexes past its end, and otherwise returns an empty string.
 */
#include "shell/texts.h"

namespace vestrel {

const QStringList& defaultTexts()
{
    static const QStringList texts = [] {
        QStringList t;
        for (int i = 0; i < 300; ++i)
            t << QString();
        return t;
    }();
    return texts;
}

QStringList textTable = defaultTexts();

QString text(int index)
{
    if (index >= 0 && index < textTable.size())
        return textTable.at(index);
    if (index >= 0 && index < defaultTexts().size())
        return defaultTexts().at(index);
    return QString();
}

} // namespace vestrel
