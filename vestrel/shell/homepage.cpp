/*
 * Builds the home page and captions its navigation buttons. build creates the buttons and stores
 * them in the form's members; applyTexts uses those pointers without checking them, so build must
 * run first. applyTexts can then run again at each language change.
 */
#include "shell/homepage.h"

#include "base/texts.h"
#include "common/formwidgets.h"
#include "common/keyboard.h"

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
    // Each entry points to the member that receives its button. The order decides the place in the
    // grid.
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
    // Entries 0 to 5 fill two rows of three. Entry 6 goes to row 2, column 0, and entry 7 to row
    // 2, column 2, leaving the middle free.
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
    // In reading order, each with Alt and a letter of its caption (underlined), chosen
    // afresh for every language.
    const struct {
        QToolButton* button;
        int text;
    } captions[] = {{testHWToolButton, 2}, {parametersToolButton, 3}, {debugToolButton, 4},
        {graphicsToolButton, 49}, {setupToolButton, 1}, {configToolButton, 228}, {serviceToolButton, 600},
        {stovesToolButton, 900}};
    QStringList plain;
    for (const auto& c : captions)
        plain << text(c.text).toUpper();
    const QStringList marked = withMnemonics(plain);
    // marked and plain follow the order of captions, so one index serves all three. The accessible
    // name takes the plain caption, without the mnemonic mark.
    for (int i = 0; i < int(std::size(captions)); ++i) {
        captions[i].button->setText(marked[i]);
        captions[i].button->setAccessibleName(plain[i]);
    }
}
