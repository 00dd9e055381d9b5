/*
 * Puts a test fixture in place of the main window and, on request, a fake serial line in place of
 * the real port. The link table consists of plain functions, so they reach the living PulledLine
 * through one file-level pointer, which its constructor sets and its destructor clears. A command
 * enters through the write function, which records it and prepares a reply, and the read function
 * hands that reply out. Window works apart from this, joining form, pages and prompts over
 * whatever link is installed.
 */
#include "pagesharness.h"

#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/commands.h"
#include "board/link.h"
#include "board/schedules.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

namespace paramtest {

namespace {

PulledLine* line = nullptr;

int pulledClear() { return line->gone() ? 0 : 1; }
int pulledWrite(const char* bytes, int count)
{
    // Checked before the command is recorded, since recording is what makes the line gone: the
    // first write succeeds, and later ones return 0 and leave no trace in heard.
    if (line->gone())
        return 0;
    const QByteArray command(bytes, count);
    line->heard << command;
    line->reply.clear();
    // The write still counts as done, but the reply stays empty, so the next read succeeds with 0
    // bytes.
    if (!line->firstAnswered)
        return 1;
    if (command == "SAVEPAR\r")
        line->reply = command;
    else if (command.startsWith("WRBANP0")) // "WRBANP03333\r": "P03=333\r"
        line->reply = "P0" + command.mid(7, 1) + "=" + command.mid(8, 3) + "\r";
    else if (command.startsWith("WRTECP") || command.startsWith("WRGENP")) // "WRTECP09255\r": "P09=255\r"
        line->reply = "P" + command.mid(6, 2) + "=" + command.mid(8, 3) + "\r";
    return 1;
}
int pulledRead(char* buffer, int maximum, unsigned* received)
{
    // There is no check for a gone line here, because the reply to the first command must still be
    // readable. A reply longer than the buffer is cut and its rest dropped.
    const int n = int(qMin<qsizetype>(line->reply.size(), maximum));
    std::memcpy(buffer, line->reply.constData(), size_t(n));
    line->reply.clear();
    *received = unsigned(n);
    return 1;
}
bool noSleep(int) { return true; }
int pulledOpen(int, int, short, short, short, const char*) { return 0; }
void pulledClose() {}
bool pulledGone() { return line->gone(); }
const vestrel::LinkOps pulledLink{pulledClear, pulledWrite, pulledRead, noSleep, pulledOpen, pulledClose,
    pulledGone};

} // namespace

PulledLine::PulledLine(bool answered) : firstAnswered(answered)
{
    // Set before the table is installed, as its functions use the pointer without a null check;
    // the destructor undoes both in reverse.
    line = this;
    vestrel::setLinkOps(&pulledLink);
}

PulledLine::~PulledLine()
{
    vestrel::setLinkOps(nullptr);
    line = nullptr;
}

Window::Window() : parametersPage(new QWidget), pages(*this, form, this)
{
    resize(808, 494);
    auto* outer = new QVBoxLayout(this);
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

    // prompts is declared after pages and so is constructed later; it is handed over once both
    // exist.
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
    // Only neighbours are compared: A, A, B, A becomes A, B, A.
    QList<QByteArray> out;
    for (const QByteArray& c : commands)
        if (out.isEmpty() || out.last() != c)
            out << c;
    return out;
}

} // namespace paramtest
