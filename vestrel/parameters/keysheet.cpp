/*
 * Turns the pinned rows of a model into a line of comma-separated keys and back, and keeps that
 * line in QSettings under one entry per model. Reading fetches the text and parses it; storing
 * formats the sheet first, so both directions share one text form. Keys that match no row of the
 * model pass through unchanged.
 */
#include "parameters/keysheet.h"

#include "parameters/parametertable.h"
#include "base/boardnames.h"
#include "base/settingskeys.h"

#include <QSettings>

namespace vestrel {

namespace {

QString sheetKey(int modelType)
{
    return QStringLiteral("%1/%2").arg(QLatin1String(settings::keySheet),
        modelTypeName(modelType, false).toUpper());
}

int positionOfKey(int modelType, const QString& key)
{
    for (int i = 0; i < parameterCount(modelType); ++i)
        if (parameterKey(*parameterAt(modelType, i)) == key)
            return i;
    return -1;
}

} // namespace

KeySheet parseKeySheet(int modelType, const QString& stored)
{
    KeySheet sheet;
    for (const QString& part : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = part.trimmed();
        if (key.isEmpty())
            continue;
        const int i = positionOfKey(modelType, key);
        // For a model with PG1 but no PX9, "PG1, PG1,PX9" gives one position and the foreign key
        // PX9.
        if (i >= 0 && !sheet.positions.contains(i))
            sheet.positions << i;
        else if (i < 0 && !sheet.foreign.contains(key))
            sheet.foreign << key;
    }
    return sheet;
}

QString keySheetText(int modelType, const KeySheet& sheet)
{
    QStringList keys;
    // A position the table does not know is left out of the text.
    for (int i : sheet.positions)
        if (const ParameterDefinition* d = parameterAt(modelType, i))
            keys << parameterKey(*d);
    keys << sheet.foreign;
    return keys.join(QLatin1Char(','));
}

KeySheet storedKeySheet(int modelType)
{
    return parseKeySheet(modelType, QSettings().value(sheetKey(modelType)).toString());
}

void storeKeySheet(int modelType, const KeySheet& sheet)
{
    QSettings().setValue(sheetKey(modelType), keySheetText(modelType, sheet));
}

} // namespace vestrel
