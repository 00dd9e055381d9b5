/*
 * Translates between the numbers the program works with and the texts people and boards use. Port
 * numbers 0 to 15 lead to a name and a device; model types 1 to 3 come from a name, often one cut
 * out of an identification, and lead to a label or a display configuration. Nothing is kept
 * between calls, but the device lookup reads the environment each time.
 */
#include "base/boardnames.h"

#include <cstring>

namespace vestrel {

QString portName(int number) { return QStringLiteral("COM%1").arg(number + 1); }

int portNumberFromName(const QString& name)
{
    // Searches with portName itself, so both directions agree; "com1" and "COM01" give -1.
    for (int n = 0; n < 16; ++n)
        if (name == portName(n))
            return n;
    return -1;
}

QString defaultPortDevice(int number)
{
    if (number >= 0 && number < 4)
        return QStringLiteral("/dev/ttyS%1").arg(number);
    if (number >= 4 && number < 12)
        return QStringLiteral("/dev/ttyUSB%1").arg(number - 4);
    if (number >= 12 && number < 16)
        return QStringLiteral("/dev/ttyACM%1").arg(number - 12);
    return {};
}

QString portDevice(int number)
{
    if (number < 0 || number > 15)
        return {};
    // Port 0 reads FXCOMM_COM1. A variable set to an empty text counts as not set.
    const QString over = qEnvironmentVariable(qPrintable(QStringLiteral("FXCOMM_COM%1").arg(number + 1)));
    return over.isEmpty() ? defaultPortDevice(number) : over;
}

int modelTypeFromName(const QString& name)
{
    const auto is = [&](const char* s) { return name.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; };
    if (is("SOLIS") || is("DEFAULT"))
        return 1;
    if (is("UNDA"))
        return 2;
    // The second spelling is the one-line label from modelTypeName, which therefore maps back to
    // 3; the two-line label does not.
    if (is("VENTO-DUCT") || is("VENTO - DUCTED"))
        return 3;
    return 0;
}

QString modelTypeName(int type, bool twoLines)
{
    switch (type) {
    case 1: return QStringLiteral("SOLIS");
    case 2: return QStringLiteral("UNDA");
    case 3: return twoLines ? QStringLiteral("VENTO -\nDUCT.") : QStringLiteral("VENTO - DUCTED");
    default: return QStringLiteral("unknown");
    }
}

BoardIdentity decodeIdentity(const char area[22])
{
    BoardIdentity id;
    // The search stops at 22 because the area need not hold a zero byte.
    const char* zero = static_cast<const char*>(std::memchr(area, 0, 22));
    QString text = QString::fromLatin1(area, zero ? int(zero - area) : 22);
    if (text.size() < 21)
        return id;
    id.valid = true;
    id.modelName = text.left(10).trimmed();
    id.modelType = modelTypeFromName(id.modelName);
    // "01.23" becomes " 1.23", keeping the version five characters wide.
    if (text[11] == QLatin1Char('0'))
        text[11] = QLatin1Char(' ');
    id.version = text.mid(11, 5);
    // A 21-character text has only one character in the last revision field.
    id.revision = QStringLiteral("%1/%2/%3").arg(text.mid(16, 2), text.mid(18, 2), text.mid(20, 2));
    return id;
}

} // namespace vestrel

namespace vestrel {

QString preselectedConfiguration(const QString& stored, int identifiedModel)
{
    const QString solis = QStringLiteral("Solis");
    const bool undaVento = stored == QLatin1String("Display 2x16 Unda/Vento")
                           || stored == QLatin1String("Touch Screen Unda/Vento");
    switch (identifiedModel) {
    case 1: return solis;
    case 2:
    case 3: return undaVento ? stored : QString();
    default: return stored;
    }
}

} // namespace vestrel
