/*
 * Lets a number beyond the limits stand while it is typed and turns it down when the entry ends.
 * keyPressEvent() remembers what the box showed at the first key, validate() lets the number in,
 * and refuseOutOfRange() puts the remembered state back and passes on the typed text.
 */
#include "parameters/rowbox.h"

#include "parameters/rowlimits.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

RowValueBox::RowValueBox(std::function<void(const QString&)> refused, QWidget* parent)
    : QDoubleSpinBox(parent), refused_(std::move(refused))
{
}

QValidator::State RowValueBox::validate(QString& input, int& pos) const
{
    const QValidator::State state = QDoubleSpinBox::validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    // A number beyond the limits stays in the box, to be refused with its reason.
    const vestrel::EntryCheck c = vestrel::checkEntry(input, minimum(), maximum(), decimals());
    // checkEntry() would read "500,5" as a number, but text with a comma keeps the base class's
    // verdict.
    return c.result == vestrel::EntryCheck::OutOfRange && !input.contains(QLatin1Char(','))
               ? QValidator::Intermediate
               : QValidator::Invalid;
}

bool RowValueBox::outOfRange() const
{
    const QString shown = lineEdit()->text();
    // The special text stands for a value and is not a typed number.
    if (!specialValueText().isEmpty() && shown == specialValueText())
        return false;
    return vestrel::checkEntry(shown, minimum(), maximum(), decimals()).result
           == vestrel::EntryCheck::OutOfRange;
}

bool RowValueBox::refuseOutOfRange()
{
    if (!outOfRange())
        return false;
    const QString typed = lineEdit()->text();
    {
        const QSignalBlocker blocker(this); // going back is no edit
        // Goes back before the value, because the special text decides how the minimum is shown.
        setSpecialValueText(beforeSpecial_);
        if (before_.isEmpty()) {
            clear();
        } else {
            setValue(beforeValue_);
        }
    }
    editing_ = false;
    // Called last: if a message takes the focus, focusOutEvent() finds the old value back and does
    // not refuse twice.
    if (refused_)
        refused_(typed);
    return true;
}

void RowValueBox::focusOutEvent(QFocusEvent* event)
{
    // Must come before the base class, which interprets the text and could change the number.
    refuseOutOfRange();
    editing_ = false;
    QDoubleSpinBox::focusOutEvent(event);
}

void RowValueBox::keyPressEvent(QKeyEvent* event)
{
    const bool ends = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (ends && refuseOutOfRange()) {
        event->accept();
        return;
    }
    if (!editing_ && !ends) {
        // The entry begins: what the box shows now is what a refusal goes back to.
        editing_ = true;
        before_ = lineEdit()->text();
        beforeValue_ = value();
        beforeSpecial_ = specialValueText();
    }
    QDoubleSpinBox::keyPressEvent(event);
    if (ends)
        editing_ = false;
}
