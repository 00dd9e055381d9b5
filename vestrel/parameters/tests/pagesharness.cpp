/*
 * Builds a window around the parameter pages for tests and supplies shared helpers. The
 * constructor builds the form before connecting its buttons, then sets the port timing and the
 * prompts the pages use. setUpProgram sets the global locale, settings names and text table that
 * the program code reads.
 */
#include "pagesharness.h"

#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/commands.h"
#include "board/schedules.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace paramtest {

Window::Window() : parametersPage(new QWidget), pages(*this, form, this)
{
    resize(808, 494);
    auto* outer = new QVBoxLayout(this);
    // The page was created without a parent; adding it to this layout makes the window its owner.
    outer->addWidget(parametersPage);
    parametersPage->setObjectName(QStringLiteral("parameters"));
    form.build(parametersPage);
    connect(form.downParB, SIGNAL(clicked()), this, SLOT(scrollPage()));
    connect(form.upParB, SIGNAL(clicked()), this, SLOT(scrollPage()));

    // Port 0 with short read time-outs: a quiet line costs a few milliseconds, not half
    // a second, so whole-page runs stay short; the attempt pauses are the real ones.
    baud = 9600;
    t1 = 20;
    t2 = 0;
    t3 = 5;
    shownPage = Parameters;
    version = QStringLiteral(" 1.23 ");
    auto* configurationPage = new QWidget(this);
    configurationPage->hide();
    parDefResult = new QLabel(configurationPage);
    imageFile = new QLineEdit(QStringLiteral("fw/board.mot"), configurationPage);

    // prompts is declared after pages and so is constructed later; its address is handed over only
    // here, once both exist.
    pages.setPrompts(&prompts);
}

Window::~Window() { closeBoardPort(); }

void Window::applyParameterTexts(int mode)
{
    ++textRefreshes;
    pages.applyTexts(mode);
}

void setUpProgram()
{
    QLocale::setDefault(QLocale::c());
    QCoreApplication::setOrganizationName(vestrel::settings::organizationName);
    QCoreApplication::setApplicationName(vestrel::settings::applicationName);
    vestrel::textTable = vestrel::defaultTexts();
}

int modelOf(const QString& name)
{
    // Any name other than SOLIS or UNDA yields VentoDuct, including a misspelt one.
    return name == QLatin1String("SOLIS")  ? vestrel::Solis
           : name == QLatin1String("UNDA") ? vestrel::Unda
                                           : vestrel::VentoDuct;
}

bool boardWrite(short table, short command, short value)
{
    return vestrel::withAttempts(vestrel::schedules::writeOne,
        [&](int pause) { return vestrel::writeParameter(table, command, value, pause); });
}

QList<QByteArray> collapse(const QList<QByteArray>& commands)
{
    QList<QByteArray> out;
    // Only neighbours are folded: A, A, B, A gives A, B, A.
    for (const QByteArray& c : commands)
        if (out.isEmpty() || out.last() != c)
            out << c;
    return out;
}

} // namespace paramtest
