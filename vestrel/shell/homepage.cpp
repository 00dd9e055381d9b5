#include "shell/homepage.h"

#include "base/texts.h"
#include "common/formwidgets.h"

#include <QGraphicsView>
#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

using namespace vestrel;

void HomeForm::build(QWidget* p)
{
    page = p;
    auto* v = new QVBoxLayout(page);
    v->addStretch(1);
    v->addWidget(logoView(page, "logoView_2", QSize(400, 100)), 0, Qt::AlignHCenter);
    v->addStretch(1);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(30);
    grid->setVerticalSpacing(16);
    const struct {
        QToolButton** button;
        const char* name;
        const char* icon;
    } nav[] = {{&testHWToolButton, "testHWToolButton", "setup.png"},
        {&parametersToolButton, "parametersToolButton", "doublegear.png"},
        {&debugToolButton, "debugToolButton", "debug.png"},
        {&graphicsToolButton, "graphicsToolButton", "viewgraphics.png"},
        {&setupToolButton, "setupToolButton", "microcontroller.png"},
        {&configToolButton, "configToolButton", "admin.png"},
        {&serviceToolButton, "serviceToolButton", "memo.png"},
        {&stovesToolButton, "stovesToolButton", "lens.png"}};
    for (int i = 0; i < int(std::size(nav)); ++i) {
        auto* b = toolButton(page, nav[i].name, nav[i].icon, navigationIconSize, Qt::ToolButtonTextUnderIcon);
        b->setMinimumWidth(150);
        // The visit and the stoves sit in a row of their own under the pages.
        grid->addWidget(b, i / 3, i < 6 ? i % 3 : 2 * (i - 6), Qt::AlignCenter);
        *nav[i].button = b;
    }
    v->addLayout(grid);
    v->addStretch(2);
}

void HomeForm::applyTexts()
{
    setupToolButton->setText(text(1).toUpper());
    testHWToolButton->setText(text(2).toUpper());
    parametersToolButton->setText(text(3).toUpper());
    debugToolButton->setText(text(4).toUpper());
    configToolButton->setText(text(228).toUpper());
    graphicsToolButton->setText(text(49).toUpper());
    serviceToolButton->setText(text(600).toUpper());
    stovesToolButton->setText(text(900).toUpper());
}
