/*
 * Replaces a spin box's special-value text with an empty edit on the first editing key press, then
 * runs the callback and lets the key continue to the box.
 */
#include "parameters/placeholderediting.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QSignalBlocker>

PlaceholderEditing::PlaceholderEditing(std::function<void(QDoubleSpinBox*)> edited, QObject* parent)
    : QObject(parent), edited_(std::move(edited))
{
}

bool PlaceholderEditing::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* box = qobject_cast<QDoubleSpinBox*>(watched);
    const QString placeholder = box ? box->specialValueText() : QString();
    if (placeholder.isEmpty() || box->text() != placeholder || !editsText(*static_cast<QKeyEvent*>(event)))
        return false;
    {
        // Signals stay blocked while the text is emptied, so no value change is announced; the
        // block ends before edited_ runs.
        const QSignalBlocker blocker(box);
        box->setSpecialValueText(QString());
        box->clear();
    }
    edited_(box);
    return false; // the key itself goes on into the emptied box
}

bool PlaceholderEditing::editsText(const QKeyEvent& key)
{
    // Paste and cut are tested first because their Ctrl modifier would be refused below.
    if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete || key.matches(QKeySequence::Paste)
        || key.matches(QKeySequence::Cut))
        return true;
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = key.text();
    return !typed.isEmpty() && typed.at(0).isPrint();
}
