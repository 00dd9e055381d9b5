// A stand-in for the main window around the parameter pages: the page's form, a Shell
// that opens the port on the simulated board with short read time-outs and records the
// page it is asked to show, the window slots the rows connect to, recorded questions and
// reports, and what the parameter tests of the pages, the tools and the safety net share.
#pragma once

#include "common/testsupport/fakeshell.h"
#include "parameters/parameterpages.h"
#include "parameters/parametersform.h"
#include "parameters/tests/recordingprompts.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;

namespace paramtest {

// The window: the parameters page built by its form, and the reset's result picture and
// firmware file field of the board configuration page (not shown).
class Window : public QWidget, public vestrel::testing::FakeShell {
    Q_OBJECT
public:
    Window();
    ~Window() override;

    QWidget* mainWindow() override { return this; }
    void applyParameterTexts(int mode) override;
    bool pagesBuilt() const override { return pages.currentPage() >= 0; }

    QWidget* parametersPage = nullptr;
    ParametersForm form;
    QLabel* parDefResult = nullptr;
    QLineEdit* imageFile = nullptr;
    ParameterPages pages;
    RecordingPrompts prompts;
    int textRefreshes = 0;

public slots:
    void userInsertText() { pages.userInsertText(sender()); }
    void viewParameter() { pages.viewParameter(sender()); }
    void setParameter() { pages.setParameter(sender()); }
    void scrollPage() { pages.scrollPage(sender()); }
    void assignDataBank() { pages.assignDataBank(sender()); }
};

// The program's texts and settings names, the C locale: every parameter test's start.
void setUpProgram();

// The model type of a simulator model name.
int modelOf(const QString& name);

// Writes a board value behind the pages' back, as another tool would.
bool boardWrite(short table, short command, short value);

// A line whose device goes away after the first command; that command is answered (the
// device went between two exchanges) or not (it went under way). The board echoes the
// store and confirms a parameter or data bank write. The exchanges go through it while
// it lives (one at a time).
class PulledLine {
public:
    explicit PulledLine(bool firstAnswered);
    ~PulledLine();
    PulledLine(const PulledLine&) = delete;
    PulledLine& operator=(const PulledLine&) = delete;

    bool gone() const { return !heard.isEmpty(); }

    bool firstAnswered;
    QList<QByteArray> heard; // every command written, with its CR
    QByteArray reply;
};

// The commands with repeats of one command in a row folded into one: a retry after a
// late answer on a loaded machine is no fault.
QList<QByteArray> collapse(const QList<QByteArray>& commands);

} // namespace paramtest
