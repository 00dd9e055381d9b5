#include "pagesharness.h"

#include "fxcomm.h"
#include "base/programstate.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace paramtest {

Window::Window()
    : parametersPage(new QWidget), configurationPage(new QWidget),
      pages(*this, parametersPage, this)
{
    resize(808, 494);
    stack = new QStackedWidget(this);
    stack->setObjectName(QStringLiteral("stackedWidget"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(stack);
    stack->addWidget(new QWidget);        // 0 home
    stack->addWidget(parametersPage);     // 1 parameters
    stack->addWidget(configurationPage);  // 2 board configuration

    parametersPage->setObjectName(QStringLiteral("parameters"));
    auto* v = new QVBoxLayout(parametersPage);
    auto* group = new QGroupBox(parametersPage);
    group->setObjectName(QStringLiteral("parametersGB"));
    v->addWidget(group, 1);
    auto* bar = new QHBoxLayout;
    bar->setObjectName(QStringLiteral("parametersButtonLayout"));
    for (const char* name : {"downParB", "upParB", "memoButton", "viewAllButton", "setAllButton",
                             "writeToFile", "readFromFile", "homeBPar"}) {
        auto* b = new QToolButton(parametersPage);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(40, 40); // the window's icon buttons
        bar->addWidget(b);
    }
    v->addLayout(bar);
    connect(parametersPage->findChild<QToolButton*>("downParB"), SIGNAL(clicked()), this, SLOT(scrollPage()));
    connect(parametersPage->findChild<QToolButton*>("upParB"), SIGNAL(clicked()), this, SLOT(scrollPage()));

    auto* version = new QLabel(QStringLiteral(" 1.23 "), this);
    version->setObjectName(QStringLiteral("versionValue"));
    version->hide();

    auto* c = new QVBoxLayout(configurationPage);
    auto* label = new QLabel(configurationPage);
    label->setObjectName(QStringLiteral("confirmationParDefLabel"));
    auto* mot = new QLineEdit(QStringLiteral("fw/board.mot"), configurationPage);
    mot->setObjectName(QStringLiteral("motFileLineEdit"));
    c->addWidget(label);
    c->addWidget(mot);

    stack->setCurrentIndex(1);
    pages.setPrompts(&prompts);
}

Window::~Window()
{
    closeBoardPort();
}

// Port 0 with short read time-outs: a quiet line costs a few milliseconds, not half a
// second, so whole-page runs stay short; the attempt pauses are the real ones.
int Window::openBoardPort()
{
    QMutexLocker lock(&vestrel::portMutex());
    openResult = OpenComm(0, 9600, 0, 20, 0, 5);
    connected_ = openResult == 0;
    return openResult;
}

void Window::closeBoardPort()
{
    QMutexLocker lock(&vestrel::portMutex());
    CloseComm();
    connected_ = false;
}

void Window::applyParameterTexts(int mode)
{
    ++textRefreshes;
    pages.applyTexts(mode);
}

void click(Window& w, const char* objectName)
{
    if (auto* b = w.parametersPage->findChild<QToolButton*>(QLatin1String(objectName)))
        b->click();
}

} // namespace paramtest
