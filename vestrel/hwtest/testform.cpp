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
    auto* top = new QHBoxLayout;
    top->addWidget(logoView(page, "logoViewTestHW", QSize(200, 50)));
    top->addSpacing(20);
    top->addLayout(identificationGrid(page, "", identification));
    top->addStretch(1);
    automaticTestButton = toolButton(page, "automaticTestButton", "automatic.png", barIconSize);
    top->addWidget(automaticTestButton);
    homeBTest = toolButton(page, "homeBTest", "esc.png", barIconSize);
    top->addWidget(homeBTest);
    v->addLayout(top);
    auto* boxes = new QHBoxLayout;
    inputGroupBox = named<QGroupBox>(page, "inputGroupBox");
    outputGroupBox = named<QGroupBox>(page, "outputGroupBox");
    boxes->addWidget(inputGroupBox, 1);
    boxes->addWidget(outputGroupBox, 2);
    v->addLayout(boxes, 1);
}
