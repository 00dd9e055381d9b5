#include "monitor/recordfile.h"

#include <QFile>

namespace vestrel {

bool appendWhole(const QString& path, const QByteArray& data)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    // Unbuffered: the bytes go to the file in this call, so a short write is seen here
    // and not later at close, when it could no longer be undone.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    // A device such as a pipe has no length to go back to.
    const bool sequential = file.isSequential();
    const qint64 before = sequential ? 0 : file.size();
    const qint64 written = file.write(data);
    if (written == data.size())
        return true;
    if (!sequential && (written > 0 || file.size() != before))
        file.resize(before);
    return false;
}

QByteArray recordBytes(const QString& text) { return text.toLocal8Bit(); }

} // namespace vestrel
