#include "common/keyboard.h"

#include "base/texts.h"

#include <QSet>

namespace vestrel {

namespace {

// The position of the mnemonic letter of `caption` (after a single "&"), or -1.
qsizetype mnemonicAt(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

} // namespace

QStringList withMnemonics(const QStringList& captions)
{
    QSet<QChar> taken;
    for (const QString& c : captions)
        if (const qsizetype at = mnemonicAt(c); at >= 0)
            taken.insert(c[at].toCaseFolded());
    QStringList out;
    for (const QString& c : captions) {
        if (mnemonicAt(c) >= 0) {
            out << c;
            continue;
        }
        QString marked = c;
        for (qsizetype i = 0; i < c.size(); ++i) {
            const QChar ch = c[i];
            if (!ch.isLetterOrNumber() || taken.contains(ch.toCaseFolded()))
                continue;
            taken.insert(ch.toCaseFolded());
            marked.insert(i, QLatin1Char('&'));
            break;
        }
        out << marked;
    }
    return out;
}

QStringList keyboardShortcuts()
{
    QStringList lines;
    for (int i : {1026, 1027, 1028, 1037, 1032, 1031, 1033, 1030, 1029})
        lines << text(i);
    return lines;
}

} // namespace vestrel
