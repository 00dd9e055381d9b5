// The key parameters sheet: rows a technician pinned, kept per model in the settings as
// their keys ("PG1,PT5"). No widgets.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vestrel {

struct KeySheet {
    QList<int> positions; // the pinned rows of the model, in the order stored
    QStringList foreign; // stored keys that name no row of the model (kept as they are)
};

// The sheet a stored text gives for a model: keys separated by commas, blanks ignored,
// a key named twice taken once.
KeySheet parseKeySheet(int modelType, const QString& stored);
// The text stored for a sheet: its rows' keys, then the foreign keys unchanged.
QString keySheetText(int modelType, const KeySheet& sheet);

// The settings: settings::keySheet + "/" + model name.
KeySheet storedKeySheet(int modelType);
void storeKeySheet(int modelType, const KeySheet& sheet);

} // namespace vestrel
