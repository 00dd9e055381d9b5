#include "base/languagefile.h"

#include "base/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>

namespace vestrel {

namespace {

QString decode(const QByteArray& data)
{
    if (const auto bom = QStringConverter::encodingForData(data)) {
        QStringDecoder decoder(*bom); // skips the byte-order mark
        return decoder(data);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(data);
    if (utf8.hasError())
        return QString::fromLatin1(data); // an older file saved in a one-byte encoding
    return text;
}

bool looksBinary(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            return true;
        if ((u >= 0x7F && u <= 0x9F) || u == 0xFFFD) // control codes, undecodable bytes
            return true;
    }
    return false;
}

} // namespace

std::optional<QStringList> parseLanguageFile(const QByteArray& data)
{
    if (data.size() > maxLanguageFileBytes)
        return std::nullopt;
    QString text = decode(data);
    if (looksBinary(text))
        return std::nullopt;
    // Only LF and CR LF end a line. A CR on its own is part of its line's text: were it
    // a line end, every later text would move to the wrong number.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));

    QStringList texts;
    if (text.isEmpty())
        return texts;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast(); // the final line end closes the last line, it opens none
    texts.reserve(lines.size());
    for (const QString& line : std::as_const(lines))
        texts << line.mid(line.lastIndexOf(QLatin1Char(';')) + 1);
    return texts;
}

QString languageFilePath(const QString& language)
{
    return QStringLiteral("lang%0%1.lng").arg(QDir::separator(), language);
}

bool loadLanguageFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maxLanguageFileBytes)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.read(maxLanguageFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return false;
    const auto texts = parseLanguageFile(data);
    if (!texts)
        return false;
    textTable = *texts;
    return true;
}

QString languageFolder() { return QStringLiteral("%0%1lang").arg(QDir::currentPath(), QDir::separator()); }

QStringList languageNames(const QString& folder)
{
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.lng")},
        QDir::Files | QDir::CaseSensitive, QDir::Name | QDir::IgnoreCase);
    QStringList names;
    for (const QString& f : files)
        names << QFileInfo(f).completeBaseName();
    return names;
}

} // namespace vestrel
