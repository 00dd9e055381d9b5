/*
 * Writes and reads the text of parameter files, and fits what was read to a model's rows. A load
 * goes from readParameterFileBytes to parseParameterFile, which knows no model; the caller then
 * checks fitsModel and, for each entry, finds the row with rowOfKey and bounds the value with
 * fitToRow.
 */
#include "parameters/parameterfile.h"

#include "parameters/parametertable.h"
#include "base/settingskeys.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace vestrel {

QByteArray formatParameterFile(int modelType, const QString& firmware, int huba, const QList<double>& shown)
{
    QByteArray out;
    out += "MODEL=" + modelName(modelType).toUpper().toLocal8Bit() + '\n';
    out += "FIRMWARE=" + firmware.trimmed().toLocal8Bit() + '\n';
    out += "HUBA=" + QByteArray::number(huba) + '\n';
    const int n = parameterCount(modelType);
    // Stops at the shorter of the two, so rows without a value in shown are left out of the file.
    for (int i = 0; i < n && i < shown.size(); ++i) {
        const ParameterDefinition& d = *parameterAt(modelType, i);
        const ParameterVariant& v = activeVariant(d);
        // + 0.0 turns a negated zero into a plain 0.
        out += (d.kind == 0 ? "PG" : "PT") + QByteArray::number(d.keyNumber) + '='
               + QByteArray::number(shown[i] + 0.0, 'f', v.decimals) + '\n';
    }
    return out;
}

std::optional<QByteArray> readParameterFileBytes(const QString& path)
{
    // Checked before opening: opening a pipe waits for a writer, and a device may
    // never end.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maxParameterFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than the limit is asked for, so a file that grew after the size check is
    // refused instead of being cut.
    const QByteArray data = file.read(maxParameterFileBytes + 1);
    if (file.error() != QFileDevice::NoError || data.size() > maxParameterFileBytes)
        return std::nullopt;
    return data;
}

ParameterFile parseParameterFile(const QByteArray& content)
{
    // Anchored, so the whole line has to match: "PG1=5" is taken, "PG1=5 " with a trailing blank
    // is skipped.
    static const QRegularExpression parameterLine(
        QRegularExpression::anchoredPattern(QStringLiteral("([P][G|T])([\\d]+)[=]([-.,\\d]+)")),
        QRegularExpression::CaseInsensitiveOption);

    ParameterFile file;
    const QList<QByteArray> lines = content.split('\n');
    int number = 0;
    for (QByteArray raw : lines) {
        ++number;
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromLocal8Bit(raw);
        if (line.startsWith(QLatin1String("MODEL"))) {
            // Without a "=" lastIndexOf gives -1, so the text starts at 0 and the whole line
            // counts as the model name.
            file.models.append(line.mid(line.lastIndexOf(QLatin1Char('=')) + 1));
        } else if (line.startsWith(QLatin1String("HUBA"))) {
            bool ok = false;
            const int value = line.mid(line.lastIndexOf(QLatin1Char('=')) + 1).toInt(&ok, 10);
            if (ok && value == 1)
                file.hubaOne = true;
        } else if (const QRegularExpressionMatch m = parameterLine.match(line); m.hasMatch()) {
            const QString table = m.captured(1);
            int kind;
            if (table == QLatin1String("PG"))
                kind = 0;
            else if (table == QLatin1String("PT"))
                kind = 1;
            else
                continue;
            bool ok = false;
            const quint32 key = m.captured(2).toUInt(&ok, 10);
            if (!ok)
                continue; // too many digits for any key
            const double value = m.captured(3).toDouble(&ok);
            file.entries.append({kind, key, ok && std::isfinite(value) ? value : 0.0, number, m.captured(3)});
        }
    }
    return file;
}

bool fitsModel(const ParameterFile& file, int modelType)
{
    for (const QString& model : file.models)
        if (model.compare(modelName(modelType), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

int rowOfKey(int modelType, int kind, quint32 key)
{
    const int n = parameterCount(modelType);
    for (int i = 0; i < n; ++i) {
        const ParameterDefinition& d = *parameterAt(modelType, i);
        if (d.kind == kind && d.keyNumber == key)
            return i;
    }
    return -1;
}

double fitToRow(double value, double low, double high, int decimals)
{
    // With limits 0 to 50 and one decimal, 60 becomes 50 and 3.26 becomes 3.3 (32.6 rounded to 33,
    // divided by 10). The added 0.0 turns the negative zero that -0.04 would round to, where the
    // limits allow it, into a plain 0.
    const double bounded = value < low ? low : (value > high ? high : value);
    const double scale = std::pow(10.0, decimals);
    return std::round(bounded * scale) / scale + 0.0;
}

QString defaultParameterFileName(int modelType, bool lowerCase)
{
    const QString name = modelName(modelType);
    return settings::defaultParamsFileName(lowerCase ? name.toLower() : name);
}

} // namespace vestrel
