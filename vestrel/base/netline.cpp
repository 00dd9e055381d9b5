/*
 * Builds the device strings of network serial lines and takes them apart again.
 * networkLineDevice() brackets an IPv6 host because parseNetworkLine() splits unbracketed text at
 * its first colon. networkLineName() goes by the parser's valid flag, shows a device that does not
 * parse as it stands, and puts the brackets back for display.
 */
#include "base/netline.h"

namespace vestrel {

bool isNetworkLine(const QString& device) { return isNetworkLine(std::string_view(device.toStdString())); }

QString networkLineDevice(const QString& host, int port)
{
    const QString h = host.trimmed();
    if (h.isEmpty() || port < 1 || port > 65535)
        return {};
    const bool v6 = h.contains(QLatin1Char(':')) && !h.startsWith(QLatin1Char('['));
    return QStringLiteral("rfc2217://%1:%2").arg(v6 ? QLatin1Char('[') + h + QLatin1Char(']') : h).arg(port);
}

NetworkLine parseNetworkLine(const QString& device)
{
    NetworkLine line;
    QString rest;
    if (device.startsWith(QLatin1String("rfc2217://")))
        rest = device.mid(10);
    else if (device.startsWith(QLatin1String("socket://")))
        rest = device.mid(9);
    else
        return line;
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    QString portText;
    if (rest.startsWith(QLatin1Char('['))) {
        const int close = int(rest.indexOf(QLatin1Char(']')));
        if (close < 0)
            return line;
        line.host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (after.startsWith(QLatin1Char(':')))
            portText = after.mid(1);
        else if (!after.isEmpty())
            return line;
    } else {
        const int colon = int(rest.indexOf(QLatin1Char(':')));
        line.host = colon < 0 ? rest : rest.left(colon);
        if (colon >= 0)
            portText = rest.mid(colon + 1);
    }
    if (!portText.isEmpty()) {
        bool ok = false;
        line.port = portText.toInt(&ok);
        // Host and port may already be filled in here while valid is still false, so callers must
        // test valid first. An empty port text never gets here and leaves the default 2217.
        if (!ok || line.port < 1 || line.port > 65535)
            return line;
    }
    line.valid = !line.host.isEmpty();
    return line;
}

QString networkLineName(const QString& device)
{
    const NetworkLine line = parseNetworkLine(device);
    if (!line.valid)
        return device;
    const QString host =
        line.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + line.host + QLatin1Char(']') : line.host;
    return host + QLatin1Char(':') + QString::number(line.port);
}

} // namespace vestrel
