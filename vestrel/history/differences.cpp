/*
 * Turns the bytes of a parameter file into a history record, and works out which parameter rows
 * differ between two such records or between one and the factory table. The record's JSON body
 * ties the two halves together: backupRecord() writes modelType, huba and the values as [key,
 * text] pairs, and both comparisons read them back, the pairs through backupValues(). Row names
 * are not stored; they are looked up in the parameter table when a comparison is made.
 */
#include "history/differences.h"

#include "graphs/recording.h"
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"

#include <QJsonArray>

#include <cmath>

namespace vestrel::history {

namespace {

// Linear search by the composed key, such as "PG12". Null means the model has no such row, which
// callers turn into an empty name or a skipped row.
const ParameterDefinition* definitionOf(int modelType, const QString& key)
{
    for (int p = 0; p < parameterCount(modelType); ++p) {
        const ParameterDefinition* d = parameterAt(modelType, p);
        if (parameterKey(*d) == key)
            return d;
    }
    return nullptr;
}

bool sameValue(const QString& a, const QString& b)
{
    // Both texts must read as numbers for the numeric comparison, so "5" equals "5.0". If either
    // does not, the texts must match exactly, which makes two empty values equal.
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return std::abs(x - y) < 1e-9;
    return a == b;
}

QString rowName(int modelType, const QString& key, bool hubaOne)
{
    const ParameterDefinition* d = definitionOf(modelType, key);
    return d ? presentRow(*d, d->variants[hubaOne ? 1 : 0]).name : QString();
}

} // namespace

QString parameterName(int modelType, const QString& key, bool huba) { return rowName(modelType, key, huba); }

std::optional<Record> backupRecord(const QByteArray& prm, const QString& fileName)
{
    const ParameterFile file = parseParameterFile(prm);
    if (file.entries.isEmpty())
        return std::nullopt;
    Record r;
    r.kind = QString::fromLatin1(kind::backup);
    // When the file names several models, the last one counts. A name that maps to no known type
    // is kept in upper case, with modelType 0 in the body.
    const QString model = file.models.isEmpty() ? QString() : file.models.last().trimmed();
    const int modelType = graphs::recordedModelType(model);
    r.model = modelType ? modelName(modelType) : model.toUpper();
    QJsonArray values;
    QList<QPair<QString, QString>> pairs;
    for (const ParameterFileEntry& e : file.entries) {
        const QString key =
            QStringLiteral("%1%2").arg(e.kind == 0 ? QLatin1String("PG") : QLatin1String("PT")).arg(e.key);
        pairs << qMakePair(key, e.text.trimmed());
        values.append(QJsonArray{key, e.text.trimmed()});
    }
    r.valuesHash = valuesHash(pairs);
    r.body = QJsonObject{{"modelType", modelType}, {"huba", file.hubaOne ? 1 : 0}, {"values", values}};
    r.fileName = fileName;
    r.file = prm;
    r.summary = QStringLiteral("%1 (%2)").arg(fileName).arg(pairs.size());
    return r;
}

QList<QPair<QString, QString>> backupValues(const Record& backup)
{
    QList<QPair<QString, QString>> out;
    for (const QJsonValue& v : backup.body.value(QStringLiteral("values")).toArray()) {
        const QJsonArray pair = v.toArray();
        out << qMakePair(pair.at(0).toString(), pair.at(1).toString());
    }
    return out;
}

QList<Difference> differences(const Record& older, const Record& newer)
{
    const int modelType = newer.body.value(QStringLiteral("modelType")).toInt();
    const bool huba = newer.body.value(QStringLiteral("huba")).toInt() == 1;
    // With PG1=5 and PG2=7 in the older backup and PG2=7.0 and PG3=1 in the newer, the result is
    // PG3 (empty to 1), then PG1 (5 to empty).
    const QList<QPair<QString, QString>> a = backupValues(older), b = backupValues(newer);
    QHash<QString, QString> before;
    for (const auto& [k, v] : a)
        before.insert(k, v);
    QList<Difference> out;
    QSet<QString> seen;
    for (const auto& [k, v] : b) {
        seen.insert(k);
        const QString old = before.value(k);
        // A missing key and an empty value both give an empty old text, so contains() is what
        // reports a row that is new but blank.
        if (!before.contains(k) || !sameValue(old, v))
            out << Difference{k, rowName(modelType, k, huba), old, v};
    }
    for (const auto& [k, v] : a)
        if (!seen.contains(k))
            out << Difference{k, rowName(modelType, k, huba), v, QString()};
    return out;
}

QList<Difference> differencesFromFactory(const Record& backup)
{
    const int modelType = backup.body.value(QStringLiteral("modelType")).toInt();
    if (parameterCount(modelType) == 0)
        return {};
    const bool huba = backup.body.value(QStringLiteral("huba")).toInt() == 1;
    QList<Difference> out;
    for (const auto& [k, v] : backupValues(backup)) {
        const ParameterDefinition* d = definitionOf(modelType, k);
        if (!d)
            continue;
        const ParameterVariant& variant = d->variants[huba ? 1 : 0];
        const double factory = displayFromBoard(*d, variant, variant.rawDefault);
        // A single-bit row is set or clear, whatever number stands for "set".
        const QString f = d->wholeValue ? QString::number(factory, 'f', variant.decimals)
                                        : QString::number(factory != 0 ? 1 : 0);
        // f is already rounded to the row's decimals: a default of 2.34 shown with one decimal
        // becomes "2.3", and "2.30" in the backup matches it. For a single-bit row only zero
        // against non-zero counts.
        const bool same = d->wholeValue ? sameValue(f, v) : (v.toDouble() != 0) == (factory != 0);
        if (!same)
            out << Difference{k, presentRow(*d, variant).name, f, v};
    }
    return out;
}

} // namespace vestrel::history
