/*
 * Turns a language's name into two process-wide settings: the catalogue for Qt's own texts and the
 * default number format. Both go through languageOfName(), and a name it does not know leads to
 * English. The display functions take no language but read the default locale, so
 * useNumberFormat() has to run first for its choice to show.
 */
#include "base/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>

#include <memory>

namespace vestrel {

std::optional<QLocale::Language> languageOfName(const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    const QList<QLocale> all = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
        QLocale::AnyTerritory);
    for (const QLocale& locale : all) {
        if (locale.language() == QLocale::C)
            continue;
        if (QLocale::languageToString(locale.language()).compare(wanted, Qt::CaseInsensitive) == 0
            || locale.nativeLanguageName().compare(wanted, Qt::CaseInsensitive) == 0)
            return locale.language();
    }
    return std::nullopt;
}

bool useQtTranslation(const QString& languageName, const QString& folder)
{
    // Qt keeps only a pointer to an installed translator, so the object has to outlive this call
    // and is removed before it is deleted.
    static std::unique_ptr<QTranslator> inUse;
    if (inUse) {
        QCoreApplication::removeTranslator(inUse.get());
        inUse.reset();
    }
    const auto language = languageOfName(languageName);
    if (!language || *language == QLocale::English)
        return false;
    auto translator = std::make_unique<QTranslator>();
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(QLocale(*language), QStringLiteral("qtbase"), QStringLiteral("_"), from))
        return false;
    QCoreApplication::installTranslator(translator.get());
    inUse = std::move(translator);
    return true;
}

void useNumberFormat(const QString& languageName)
{
    const auto language = languageOfName(languageName);
    QLocale locale = language ? QLocale(*language) : QLocale(QLocale::English);
    // Rejecting separators matters for input: in German "1.234" is then refused instead of being
    // read as 1234.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    QLocale::setDefault(locale);
}

QString displayNumber(double value, int decimals)
{
    QLocale locale; // never grouped, whatever locale is the default
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString displayDecimals(const QString& pointNumber)
{
    // Anchored at both ends, so "-2.5" matches while "45%", "12" and "1.2.3" are returned
    // unchanged.
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
    if (!decimal.match(pointNumber).hasMatch())
        return pointNumber;
    QString shown = pointNumber;
    shown.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return shown;
}

} // namespace vestrel
