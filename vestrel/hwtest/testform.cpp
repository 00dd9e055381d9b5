/*
 * Lays out the fixed frame of the test page from top to bottom: the identification bar with its
 * buttons, the test-mode bar, and the input and output groups side by side. The groups stay empty
 * and the widgets made here get no wording; TestPage fills both in later through the pointers kept
 * in the struct, so build has to run before TestPage::build.
 */
#include "hwtest/testform.h"

#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vestrel;

void TestForm::build(QWidget* p)
{
    page = p;
    auto* v = new QVBoxLayout(page);
    QHBoxLayout* top = identificationBar(page, "logoViewTestHW", "", identification);
    // How far the automatic test is, and how it ended, left of its button.
    automaticProgressLabel = named<QLabel>(page, "automaticProgressLabel");
    top->addWidget(automaticProgressLabel);
    automaticTestButton = toolButton(page, "automaticTestButton", "automatic.png", barIconSize);
    top->addWidget(automaticTestButton);
    homeBTest = toolButton(page, "homeBTest", "esc.png", barIconSize);
    top->addWidget(homeBTest);
    v->addLayout(top);
    testModeBar = named<QWidget>(page, "testModeBar");
    // The # selectors match object names, so they have to change together with the names of the
    // bar and the banner.
    testModeBar->setStyleSheet(
        QStringLiteral("QWidget#testModeBar { background-color: rgb(255, 179, 0); border-radius: 4px; }"
                       "QLabel { color: black; } QLabel#testModeBanner { font-weight: bold; }"));
    testModeBar->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(testModeBar);
    testModeBanner = named<QLabel>(testModeBar, "testModeBanner");
    limitNotice = named<QLabel>(testModeBar, "limitNotice");
    allOffButton = named<QPushButton>(testModeBar, "allOffButton");
    bar->addWidget(testModeBanner);
    bar->addWidget(limitNotice, 1);
    bar->addWidget(allOffButton);
    // Hidden until TestPage::showTestMode shows it for a board in test mode.
    testModeBar->hide();
    v->addWidget(testModeBar);
    auto* boxes = new QHBoxLayout;
    inputGroupBox = named<QGroupBox>(page, "inputGroupBox");
    outputGroupBox = named<QGroupBox>(page, "outputGroupBox");
    boxes->addWidget(inputGroupBox, 1);
    // Stretch 2 against 1 gives the outputs twice the share of the inputs, as their rows also hold
    // spin boxes and times.
    boxes->addWidget(outputGroupBox, 2);
    v->addLayout(boxes, 1);
}
