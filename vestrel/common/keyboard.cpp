/*
 * Gives controls what keyboard and screen reader users need: mnemonics for captions, accessible
 * names, and the list of keys. Mnemonics are assigned in two passes, first collecting the letters
 * already marked, then marking the remaining captions. Names come from what is visible around a
 * control, and each name given is also stored in a property of the widget. That record lets a
 * later run tell its own names from those set by a page.
 */
#include "common/keyboard.h"

#include "base/texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSet>
#include <QVariant>

namespace vestrel {

namespace {

// The position of the mnemonic letter of `caption` (after a single "&"), or -1.
qsizetype mnemonicAt(const QString& caption)
{
    // Stopping one short keeps the look-ahead in range and ignores a trailing "&". In "Save &&
    // E&xit" the pair is skipped and the result is 10, the position of the "x".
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
    // Letters marked in any caption are reserved before new ones are chosen, so an earlier caption
    // cannot take the letter of a later one. "Save" and "Send" become "&Save" and "S&end".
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

namespace {

constexpr char givenName[] = "vestrelGivenName"; // the name nameControls gave

// The text of the label just before `w` in the layout that holds it.
QString captionBefore(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    if (!parent || !parent->layout())
        return {};
    // The layout holding w, searched through the nested ones.
    QList<QLayout*> layouts{parent->layout()};
    while (!layouts.isEmpty()) {
        QLayout* l = layouts.takeFirst();
        for (int i = 0; i < l->count(); ++i) {
            QLayoutItem* item = l->itemAt(i);
            if (item->layout())
                layouts << item->layout();
            if (item->widget() != w)
                continue;
            if (i == 0)
                return {};
            // A spacer or nested layout before the control has no widget, so the cast gives null
            // and there is no caption. A label showing a picture does not count either.
            const auto* label = qobject_cast<const QLabel*>(l->itemAt(i - 1)->widget());
            return label && label->pixmap().isNull() ? label->text().remove(QLatin1Char('&')).trimmed()
                                                     : QString();
        }
    }
    return {};
}

QString nameFor(const QWidget* w)
{
    // A button with text needs no name, since Qt reads out its text; an icon button takes only the
    // first line of its tool tip.
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text().isEmpty() ? b->toolTip().section(QLatin1Char('\n'), 0, 0) : QString();
    const bool field = qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
                       || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w);
    if (!field)
        return {};
    if (const auto* e = qobject_cast<const QLineEdit*>(w); e && !e->placeholderText().isEmpty())
        return e->placeholderText();
    QString name = captionBefore(w);
    if (name.isEmpty())
        name = w->toolTip().section(QLatin1Char('\n'), 0, 0);
    return name;
}

} // namespace

void nameControls(QWidget* root)
{
    // findChildren leaves out the root itself, so it is added by hand.
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : std::as_const(all)) {
        // A name equal to the stored one came from an earlier run and may be renewed; one that
        // differs was set by the page and stays.
        const QVariant given = w->property(givenName);
        if (!w->accessibleName().isEmpty() && (!given.isValid() || given.toString() != w->accessibleName()))
            continue; // named by its page
        const QString name = nameFor(w);
        // An empty result is still written over a name given earlier, so that an outdated one does
        // not remain.
        if (name.isEmpty() && !given.isValid())
            continue;
        w->setAccessibleName(name);
        w->setProperty(givenName, name);
    }
}

QStringList keyboardShortcuts()
{
    QStringList lines;
    for (int i : {1026, 1027, 1028, 1032, 1031, 1033, 1030, 1029})
        lines << text(i);
    return lines;
}

} // namespace vestrel
