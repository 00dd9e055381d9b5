// Appending to a recording file: the file is opened for each piece and closed right
// after, so nothing holds it between two lines.
#pragma once

#include <QByteArray>
#include <QString>

namespace vestrel {

// Appends data to the file at path (created if missing) as one piece: either all of it
// reaches the file, or the file is put back to its former length (a full disk or a file
// size limit never leaves half a line behind). Returns whether all of it was written.
bool appendWhole(const QString& path, const QByteArray& data);

// A recording text in the system's local 8-bit encoding.
QByteArray recordBytes(const QString& text);

} // namespace vestrel
