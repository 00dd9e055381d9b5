/*
 * Lays out the hardware test page: a bar with the identification and two buttons above two group
 * boxes, which stay empty here. The member pointers are set only once build has run.
 */
#include "hwtest/testform.h"

#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vestrel;

void TestForm::build(QWidget* p)
{
    page = p;
    auto* v = new QVBoxLayout(page);
    QHBoxLayout* top = identificationBar(page, "logoViewTestHW", "", identification);
    automaticTestButton = toolButton(page, "automaticTestButton", "automatic.png", barIconSize);
    top->addWidget(automaticTestButton);
    homeBTest = toolButton(page, "homeBTest", "esc.png", barIconSize);
    top->addWidget(homeBTest);
    v->addLayout(top);
    auto* boxes = new QHBoxLayout;
    inputGroupBox = named<QGroupBox>(page, "inputGroupBox");
    outputGroupBox = named<QGroupBox>(page, "outputGroupBox");
    // Stretch 1 to 2 shares the width, so 900 pixels give roughly 300 for inputs and 600 for
    // outputs.
    boxes->addWidget(inputGroupBox, 1);
    boxes->addWidget(outputGroupBox, 2);
    v->addLayout(boxes, 1);
}
