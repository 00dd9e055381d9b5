// The parameter pages' factory marks, their filter and the one-row reset: the page
// side of parameters/factorymarks.h.
#include "parameters/parameterpages.h"

#include "common/shell.h"
#include "parameters/factorymarks.h"
#include "parameters/parametersform.h"
#include "parameters/parametertable.h"
#include "parameters/rowlimits.h"
#include "base/texts.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

using namespace vestrel;

bool ParameterPages::differsFromFactory(int i) const { return offFactory_.value(i, false); }

QList<int> ParameterPages::rowsOffFactory() const
{
    QList<int> rows;
    for (int i = 0; i < offFactory_.size(); ++i)
        if (offFactory_[i])
            rows << i;
    return rows;
}

// Judges the row by what its box shows now, so it has to run after a change of value, limits or
// placeholder. A box without a value (empty, "ERR" or "----") counts as not differing.
void ParameterPages::refreshFactoryMark(int i)
{
    if (i < 0 || i >= rowCount())
        return;
    const ParameterDefinition& d = *parameterAt(model_, i);
    const bool off = hasValue(i) && vestrel::differsFromFactory(d, activeVariant(d), boxes_[i]->value());
    offFactory_[i] = off;
    const QString tip = off ? text(868).arg(factoryText(model_, i)) : QString();
    marks_[i]->setText(off ? QString(QChar(0x2260)) : QString());
    marks_[i]->setToolTip(tip);
    boxes_[i]->setToolTip(rowLimitsTip(model_, i)); // limits, factory value and key
    showFactoryCount();
}

// Long reads and loads end here: refreshFactoryMark leaves the filter alone, so rows appear and
// vanish once, when all marks are known.
void ParameterPages::refreshFactoryMarks()
{
    for (int i = 0; i < rowCount(); ++i)
        refreshFactoryMark(i);
    showFactoryCount();
    applyFactoryFilter();
}

void ParameterPages::showFactoryCount()
{
    if (form_.factoryFilter)
        form_.factoryFilter->setText(text(866).arg(rowsOffFactory().size()));
}

// The filter is applied when it is switched and after the page's own reads and loads,
// not at each keystroke: a row being typed into does not vanish under the cursor.
void ParameterPages::applyFactoryFilter()
{
    const bool only = form_.factoryFilter && form_.factoryFilter->isChecked();
    const bool pinnedOnly = form_.keySheetFilter && form_.keySheetFilter->isChecked();
    for (int i = 0; i < rowCount(); ++i) {
        // Both filters narrow together: with both ticked, a pinned row at its factory value is
        // hidden.
        const bool shown = (!only || offFactory_[i]) && (!pinnedOnly || sheet_.positions.contains(i));
        for (QWidget* w : {static_cast<QWidget*>(names_[i]), static_cast<QWidget*>(boxes_[i]),
                 static_cast<QWidget*>(units_[i]), static_cast<QWidget*>(shows_[i]),
                 static_cast<QWidget*>(sets_[i]), static_cast<QWidget*>(marks_[i])})
            w->setVisible(shown);
    }
}

void ParameterPages::rowMenu(int i, const QPoint& at)
{
    QMenu menu(shell_.mainWindow());
    QAction* factory = menu.addAction(text(869));
    const bool pinned = sheet_.positions.contains(i);
    QAction* pin = menu.addAction(text(pinned ? 875 : 874));
    // Closing the menu without a choice gives null, which matches neither action.
    QAction* chosen = menu.exec(at);
    if (chosen == factory)
        putFactoryValue(i);
    else if (chosen == pin)
        pinRow(i, !pinned);
}

// A call that would change nothing returns early, so a row is not listed twice and the settings
// are not rewritten. A new pin goes to the end of the stored order.
void ParameterPages::pinRow(int i, bool pinned)
{
    if (i < 0 || i >= rowCount() || sheet_.positions.contains(i) == pinned)
        return;
    if (pinned)
        sheet_.positions << i;
    else
        sheet_.positions.removeAll(i);
    storeKeySheet(model_, sheet_);
    applyFactoryFilter();
}

// Fills the box only; the board keeps its value until the row is written.
void ParameterPages::putFactoryValue(int i)
{
    if (i < 0 || i >= rowCount())
        return;
    const ParameterDefinition& d = *parameterAt(model_, i);
    QDoubleSpinBox* box = boxes_[i];
    {
        // The signal is held back so that userInsertText runs once, by the call below, even when
        // the box already holds the factory value and would report no change.
        const QSignalBlocker blocker(box);
        box->setSpecialValueText(QString());
        box->setValue(factoryShown(d, activeVariant(d)));
    }
    userInsertText(box); // an edit: the Set button is marked until it is written
    // Has to follow userInsertText, which clears this flag for any edit; the other way round,
    // setParameter would journal the write as a plain "set".
    factoryPending_[i] = true;
    box->setFocus();
}
