// The Hardware check step: the automatic test in test mode, the technician's verdict on
// each output, the inputs read.
#include "service/serviceflow.h"

#include "base/texts.h"
#include "board/serialthread.h"
#include "common/inputblock.h"
#include "common/shell.h"
#include "common/waitcursor.h"
#include "hwtest/automatictest.h"
#include "service/snapshot.h"
#include "service/stepsupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScopedValueRollback>

using namespace vestrel;
using namespace vestrel::service;

void ServiceFlow::refreshHardware()
{
    fillTable(form_.hardwareInputTable,
        shownRows(inputsShown(visit_.modelType, visit_.hardwareInputs, text(632), text(673), text(674))));
    // The outputs with their verdict boxes, rebuilt when the outputs change.
    if (verdicts_.size() != visit_.outputs.size()) {
        // takeAt only detaches the layout item, so widget and item are each deleted here. Deleting
        // a box also drops its connection to the handler below.
        while (QLayoutItem* item = form_.outputGrid->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        verdicts_.clear();
        for (int i = 0; i < visit_.outputs.size(); ++i) {
            auto* name = new QLabel(form_.outputBox);
            auto* box = new QComboBox(form_.outputBox);
            box->setObjectName(QStringLiteral("verdictBox%1").arg(i));
            auto* confirmed = new QLabel(form_.outputBox);
            name->setBuddy(box);
            form_.outputGrid->addWidget(name, i, 0);
            form_.outputGrid->addWidget(box, i, 1);
            form_.outputGrid->addWidget(confirmed, i, 2);
            // The handler keeps the row number, not a reference to the output, as the list may be
            // replaced by a new test. The size check covers a list that has become shorter before
            // the grid is rebuilt, and index is -1 while a box is empty.
            connect(box, &QComboBox::currentIndexChanged, this, [this, i, box](int index) {
                if (filling_ || i >= visit_.outputs.size() || index < 0)
                    return;
                visit_.outputs[i].verdict = Verdict(box->itemData(index).toInt());
                changed();
            });
            verdicts_ << box;
        }
    }
    // Without this flag, refilling would lose verdicts: the first item added to an empty box
    // becomes current and signals index 0, and the handler would store NotChecked before the real
    // verdict is looked up below.
    filling_ = true;
    for (int i = 0; i < visit_.outputs.size(); ++i) {
        const OutputCheck& c = visit_.outputs[i];
        QComboBox* box = verdicts_[i];
        box->clear();
        for (Verdict v : {Verdict::NotChecked, Verdict::Works, Verdict::DoesNotWork})
            box->addItem(verdictName(v), int(v));
        box->setCurrentIndex(box->findData(int(c.verdict)));
        auto* name = qobject_cast<QLabel*>(form_.outputGrid->itemAtPosition(i, 0)->widget());
        auto* confirmed = qobject_cast<QLabel*>(form_.outputGrid->itemAtPosition(i, 2)->widget());
        name->setText(hwtest::controlName(c.control));
        confirmed->setText(QStringLiteral("%1: %2/%3").arg(text(636)).arg(c.confirmed).arg(c.sent));
    }
    filling_ = false;
}

void ServiceFlow::runAutomaticTest()
{
    if (busy_ || !active_)
        return;
    // processEvents runs in the middle of the test, so an event could call this method or
    // makeReport again; busy_ makes both return at once.
    const QScopedValueRollback<bool> busy(busy_, true);
    const UserInputBlock block;
    const SerialThread::IdleScope idle(shell_.pollingThread());
    if (!boardAnswers(Step::Hardware))
        return;
    WaitCursor cursor;
    const int model = visit_.modelType;
    hwtest::enterTestMode();
    // Test mode stays on when this method returns; endTestMode leaves it and relies on this flag
    // to know that it has to.
    testMode_ = true;
    form_.testModeLabel->setVisible(true);
    // Counts start from zero in a new list, while visit_.outputs keeps the old results until the
    // test is over and keepVerdicts joins the two.
    QList<OutputCheck> fresh = plannedOutputs(model);
    int sent = 0, confirmed = 0;
    const bool ended = hwtest::runAutomaticTest(model, [&](const hwtest::PlanStep& step, short, bool ok) {
        for (OutputCheck& c : fresh)
            if (c.control == step.control) {
                ++c.sent;
                c.confirmed += ok ? 1 : 0;
            }
        ++sent;
        confirmed += ok ? 1 : 0;
        QCoreApplication::processEvents(); // the page repaints between values
        return true;
    });
    // The outputs go off before the inputs are read, so the readings belong to the board at rest.
    hwtest::switchAllOff(model);
    visit_.outputs = keepVerdicts(fresh, visit_.outputs);
    visit_.hardwareInputs = readInputs(model);
    visit_.hardwareAt = QDateTime::currentDateTime();
    // A test that sent nothing is not complete, nor is one with a single value unconfirmed: 11 of
    // 12 gives false and a problem text with 1 and 12.
    visit_.automaticComplete = ended && sent > 0 && confirmed == sent;
    visit_.setProblem(Step::Hardware,
        visit_.automaticComplete ? QString() : text(686).arg(sent - confirmed).arg(sent));
    cursor.restore();
    showOutcome(Step::Hardware);
}

void ServiceFlow::endTestMode()
{
    // Does nothing outside test mode. The flag is cleared before the board is addressed, so a
    // second call returns here.
    if (!testMode_)
        return;
    testMode_ = false;
    WaitCursor cursor;
    const SerialThread::IdleScope idle(shell_.pollingThread());
    hwtest::leaveTestMode(visit_.modelType);
    form_.testModeLabel->setVisible(false);
}
