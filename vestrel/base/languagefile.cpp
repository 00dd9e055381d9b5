#include "base/languagefile.h"

#include "base/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>

#include <algorithm>

namespace vestrel {

namespace {

// The one-byte encoding of Windows editors: Latin-1 but for 0x80-0x9F, which hold
// typographic quotes, dashes and the euro sign (0 where the code page leaves a byte
// undefined: it stays a control code and the file is refused as binary).
constexpr char16_t windows1252[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

QString fromOneByteEncoding(const QByteArray& data)
{
    QString text = QString::fromLatin1(data);
    for (QChar& c : text)
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9F && windows1252[c.unicode() - 0x80])
            c = QChar(windows1252[c.unicode() - 0x80]);
    return text;
}

QString decode(const QByteArray& data)
{
    // A byte-order mark, or UTF-16/32 without one, told by the first line's "0".
    if (const auto unicode = QStringConverter::encodingForData(data, u'0')) {
        QStringDecoder decoder(*unicode); // skips the byte-order mark
        return decoder(data);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(data);
    if (utf8.hasError())
        return fromOneByteEncoding(data); // an older file saved in a one-byte encoding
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
    for (const QString& line : std::as_const(lines)) {
        QString t = line.mid(line.lastIndexOf(QLatin1Char(';')) + 1);
        // A line holding only its own number, or far more than any text, is a text the
        // translator has not written: left empty, it shows the built-in one.
        if (t.size() > maxLanguageTextLength || t == QString::number(texts.size()))
            t.clear();
        texts << t;
    }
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

QStringList languageFileFaults(const QByteArray& data, const QStringList& english)
{
    const auto texts = parseLanguageFile(data);
    if (!texts)
        return {QStringLiteral("not a language file (binary or too large)")};
    QStringList lines =
        decode(data).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList faults;
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    auto placeholders = [](const QString& t) {
        QStringList found;
        for (const auto& m : placeholder.globalMatch(t))
            found << m.captured();
        found.sort();
        return found;
    };
    for (qsizetype i = 0; i < std::max(english.size(), lines.size()); ++i) {
        const QString n = QString::number(i);
        if (i >= lines.size()) {
            faults << QStringLiteral("line %1 missing").arg(n);
            continue;
        }
        if (i >= english.size()) {
            faults << QStringLiteral("line %1 past the table's end").arg(n);
            continue;
        }
        const QString& line = lines.at(i);
        const QString& en = english.at(i);
        const QString& t = texts->at(i);
        if (!line.startsWith(n + QLatin1Char(';')))
            faults << QStringLiteral("line %1 does not begin with \"%1;\" (a line lost or added above it)")
                          .arg(n);
        if (line.count(QLatin1Char(';')) > 1)
            faults << QStringLiteral("line %1: a \";\" in the text cuts it").arg(n);
        if (en.isEmpty() != t.isEmpty())
            faults << (en.isEmpty() ? QStringLiteral("line %1: a text where English has none").arg(n)
                                    : QStringLiteral("line %1: text missing").arg(n));
        else if (placeholders(en) != placeholders(t))
            faults << QStringLiteral("line %1: placeholders %2 instead of %3")
                          .arg(n, placeholders(t).join(QLatin1Char(' ')),
                              placeholders(en).join(QLatin1Char(' ')));
        if (!t.isEmpty() && en.endsWith(QLatin1Char(' ')) != t.endsWith(QLatin1Char(' ')))
            faults << QStringLiteral(
                "line %1: a trailing blank where English has none, or none where it has one")
                          .arg(n);
    }
    return faults;
}

} // namespace vestrel
