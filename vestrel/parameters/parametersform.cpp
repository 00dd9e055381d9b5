#include "parameters/parametersform.h"

#include "common/formwidgets.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vestrel;

void ParametersForm::build(QWidget* p)
{
    page = p;
    auto* v = new QVBoxLayout(page);
    // The factory filter sits over the top right corner of the rows: the button bar
    // below is full on the models with data banks.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    // One line, not the other pages' three: the rows need the height.
    const char* names[3] = {"model", "version", "revision"};
    QLabel** captions[3] = {&identification.modelLabel, &identification.versionLabel,
        &identification.revisionLabel};
    QLabel** values[3] = {&identification.modelValue, &identification.versionValue,
        &identification.revisionValue};
    for (int i = 0; i < 3; ++i) {
        *captions[i] = named<QLabel>(page, (QByteArray(names[i]) + "LabelParameters").constData());
        *values[i] = named<QLabel>(page, (QByteArray(names[i]) + "ValueParameters").constData());
        (*values[i])->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0);"));
        top->addWidget(*captions[i]);
        top->addWidget(*values[i]);
        top->addSpacing(10);
    }
    resultLine = named<QLabel>(page, "parametersResultLine");
    // It never widens the page: in a long language it is cut, its tool tip has it all.
    resultLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(resultLine, 1); // the room between the board and the filters
    keySheetFilter = named<QCheckBox>(page, "keySheetFilter");
    top->addWidget(keySheetFilter);
    factoryFilter = named<QCheckBox>(page, "factoryFilter");
    top->addWidget(factoryFilter);
    // A box that shows on the window's dark style too.
    for (QCheckBox* box : {keySheetFilter, factoryFilter})
        box->setStyleSheet(QStringLiteral(
            "QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid rgb(110, 110, 160); }"
            "QCheckBox::indicator:checked { background-color: rgb(255, 179, 0); }"));
    v->addLayout(top);
    v->setSpacing(2);
    parametersGB = named<QGroupBox>(page, "parametersGB");
    v->addWidget(parametersGB, 1);
    buttonBar = new QHBoxLayout;
    buttonBar->setObjectName(QStringLiteral("parametersButtonLayout"));
    const struct {
        QToolButton** button;
        const char* name;
        const char* icon;
    } buttons[] = {{&downParB, "downParB", "downpage.png"}, {&upParB, "upParB", "uppage.png"},
        {&memoButton, "memoButton", "memo.png"}, {&viewAllButton, "viewAllButton", "viewall.png"},
        {&setAllButton, "setAllButton", "setall.png"}, {&writeToFile, "writeToFile", "writetofile.png"},
        {&readFromFile, "readFromFile", "lens.png"}};
    for (const auto& b : buttons) {
        *b.button = toolButton(page, b.name, b.icon, 40);
        buttonBar->addWidget(*b.button);
    }
    buttonBar->addStretch(1);
    homeBPar = toolButton(page, "homeBPar", "esc.png", 40);
    buttonBar->addWidget(homeBPar);
    v->addLayout(buttonBar);
}

namespace {

// The widgets of a layout and of the layouts in it that take the focus, in their order;
// for a widget that does not, its children that do.
void collectFocusable(QLayout* layout, QList<QWidget*>& into)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            if (w->focusPolicy() != Qt::NoFocus)
                into << w;
            else
                for (QWidget* child : w->findChildren<QWidget*>())
                    if (child->focusPolicy() != Qt::NoFocus && !child->focusProxy())
                        into << child;
        } else if (item->layout()) {
            collectFocusable(item->layout(), into);
        }
    }
}

} // namespace

void ParametersForm::tabBarAfterRows()
{
    // Tab order can only be set between widgets that take the focus.
    QWidget* last = nullptr;
    for (QWidget* w = parametersGB->nextInFocusChain(); w != parametersGB; w = w->nextInFocusChain())
        if (parametersGB->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus)
            last = w;
    if (!last)
        return;
    QList<QWidget*> bar;
    collectFocusable(buttonBar, bar);
    for (QWidget* w : bar) {
        QWidget::setTabOrder(last, w);
        last = w;
    }
}
