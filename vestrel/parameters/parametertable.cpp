#include "parameters/parametertable.h"

#include "base/boardnames.h"
#include "base/qttranslation.h"
#include "base/texts.h"

#include <cmath>

namespace vestrel {

namespace {

struct ModelConstants {
    int genPar, tecPar, genPages, tecPages, pages, rowsPerColumn;
};

// In each row pages equals genPages + tecPages, and genPar + tecPar must not exceed maxParameters:
// slot 2 uses all 80 with 66 + 14.
constexpr ModelConstants constantsOf[4] = {
    {0, 0, 0, 0, 0, 0},
    {33, 5, 2, 1, 3, 9},
    {66, 14, 4, 1, 5, 9},
    {63, 12, 4, 1, 5, 8},
};

// A word from the text table as a unit: "[hours]".
QString bracketed(int textIndex, bool lower)
{
    const QString word = text(textIndex);
    return QStringLiteral("[%1]").arg(lower ? word.toLower() : word);
}

} // namespace

int modelConstant(int modelType, const QString& key)
{
    if (modelType < 1 || modelType > 3)
        return 0;
    const ModelConstants& c = constantsOf[modelType];
    if (key == QLatin1String("GENPAR"))
        return c.genPar;
    if (key == QLatin1String("TECPAR"))
        return c.tecPar;
    if (key == QLatin1String("GENPARPAGES"))
        return c.genPages;
    if (key == QLatin1String("TECPARPAGES"))
        return c.tecPages;
    if (key == QLatin1String("PARPAGES"))
        return c.pages;
    if (key == QLatin1String("ROWSPERCOLUMN"))
        return c.rowsPerColumn;
    return 0;
}

QString unitText(int unitCode)
{
    switch (unitCode) {
    case 1: return bracketed(146, true);
    case 2: return QStringLiteral("[min]");
    case 3: return QStringLiteral("[sec]");
    case 4: return QStringLiteral("[\u00B0C]");
    case 5: return QStringLiteral("[0/1]");
    case 6: return QStringLiteral("[0/1/2]");
    case 7: return QStringLiteral("[bar]");
    case 8: return QStringLiteral("[NOR/ENC/HUBA]");
    case 9: return bracketed(63, true);
    case 10: return bracketed(54, false);
    case 11: return bracketed(233, true);
    case 12: return QStringLiteral("[%]");
    case 13: return QStringLiteral("[OFF/ON]");
    case 14: return bracketed(57, true);
    case 15: return QStringLiteral("[lux]");
    case 16: return QStringLiteral("[DecSec]");
    default: return QString();
    }
}

double toDisplayValue(int scaleCode, int raw, bool positive)
{
    const double s = positive ? 1.0 : -1.0;
    const double r = raw;
    switch (scaleCode) {
    case 0: return 0.0;
    case 2: return s * (r + 50.0) * 10.0;
    case 3: return s * (r + 100.0);
    case 4: return s * r / 10.0;
    case 5: return s * r * 5.0;
    case 6: return s * (static_cast<int16_t>(raw) - 4);
    default:
        if (scaleCode < 0)
            return 0.0;
        // The low 16 bits are read as a signed number: raw 65535 shows as -1, or as 1 when the row
        // is negated.
        return s * static_cast<int16_t>(raw);
    }
}

uint16_t toRawValue(int scaleCode, double value, bool positive)
{
    // The sign comes off before the scale is undone. With code 3 and a negated row, raw 20 shows
    // as -120; here e is 120 and r is 20 again.
    const double e = (positive ? 1.0 : -1.0) * value;
    double r;
    switch (scaleCode) {
    case 0: return 0;
    case 2: r = e / 10.0 - 50.0; break;
    case 3: r = e - 100.0; break;
    case 4: r = e * 10.0; break;
    case 5: r = e / 5.0; break;
    case 6: r = e + 4.0; break;
    default:
        if (scaleCode < 0)
            return 0;
        r = e;
        break;
    }
    // NaN and infinity have no integer form, so they become 0 before the conversion below.
    if (!std::isfinite(r))
        return 0;
    // Truncate toward zero and keep the low 16 bits, also for numbers too large for any
    // integer type (fmod is exact).
    const double low = std::fmod(std::trunc(r), 65536.0);
    // The step through int32_t makes negative values wrap in a defined way: -1 becomes 65535.
    return static_cast<uint16_t>(static_cast<int32_t>(low));
}

int parameterCount(int modelType)
{
    return modelConstant(modelType, QStringLiteral("GENPAR"))
           + modelConstant(modelType, QStringLiteral("TECPAR"));
}

const ParameterDefinition* parameterAt(int modelType, int position)
{
    // An unknown model has a count of 0, so every position fails here and the table is never
    // indexed with a bad model type.
    if (position < 0 || position >= parameterCount(modelType))
        return nullptr;
    return &parameterTable[modelType][position];
}

QString parameterKey(const ParameterDefinition& d)
{
    return QStringLiteral("%1%2")
        .arg(d.kind == 0 ? QStringLiteral("PG") : QStringLiteral("PT"))
        .arg(d.keyNumber);
}

const ParameterVariant& activeVariant(const ParameterDefinition& d)
{
    return d.variants[hubaMode == 0 ? 0 : 1];
}

RowPresentation presentRow(const ParameterDefinition& d, const ParameterVariant& v)
{
    RowPresentation p;
    p.name = text(v.nameText);
    if (p.name.trimmed().isEmpty())
        p.name = parameterKey(d); // a row without a name is known by its key
    p.nameTip = parameterKey(d);
    p.unit = unitText(v.unitCode);
    if (d.positive) {
        p.low = toDisplayValue(v.scaleCode, v.rawMin, true);
        p.high = toDisplayValue(v.scaleCode, v.rawMax, true);
    } else {
        p.low = toDisplayValue(v.scaleCode, v.rawMax, false);
        p.high = toDisplayValue(v.scaleCode, v.rawMin, false);
    }
    p.decimals = v.decimals;
    p.unitTip =
        QStringLiteral("[%1 -> %2]").arg(displayNumber(p.low, v.decimals), displayNumber(p.high, v.decimals));
    return p;
}

double displayFromBoard(const ParameterDefinition& d, const ParameterVariant& v, int raw)
{
    const double shown = toDisplayValue(v.scaleCode, raw, d.positive != 0);
    if (d.wholeValue)
        return shown + 0.0; // a negated zero shows as 0
    const int bits = static_cast<int>(shown); // truncation toward zero
    // The result is the bit's weight, not 1: with code 1, raw 12 and bit 3 give 8.
    return bits & (1 << d.bitNumber);
}

int withBit(int boardValue, int bitNumber, bool on)
{
    // Meant for single-bit rows only: the bitNumber 255 of whole-value rows is no valid shift.
    // Clearing bit 3 masks with 247, so 12 becomes 4.
    const int mask = 1 << bitNumber;
    return on ? (boardValue | mask) : (boardValue & (255 - mask));
}

QString modelName(int modelType) { return modelTypeName(modelType, false); }

} // namespace vestrel
