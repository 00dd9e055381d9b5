// Test rig for the status page and the recorder: page 4 with the window's fixed
// widgets (debugGB and the recording controls), a shell that stands in for the main
// window, and recording dialogs that answer without a user.
#pragma once

#include "common/testsupport/fakeshell.h"
#include "common/prompts.h"
#include "monitor/recorder.h"
#include "monitor/statusform.h"
#include "monitor/statuspage.h"

#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QTimeEdit>
#include <QToolButton>
#include <QWidget>

namespace monitortest {

// The status page and the recorder only ask the shell for the main window.
using FakeShell = vestrel::testing::FakeShell;

// Answers the save dialog with `path` ("" = cancelled) and keeps every failure report.
// With holdMs set, a report stays "on screen" that long, running the event loop as a
// modal box does.
class FakeDialogs : public vestrel::Prompts {
public:
    QString path;
    int holdMs = 0;
    QString proposed, caption, filter;
    QStringList failures;
    int open = 0, mostOpen = 0; // reports on screen now / at most at once

    QString saveFileName(QWidget*, const QString& caption, const QString& proposed,
        const QString& filter) override;
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool confirm(QWidget*, const QString&) override { return false; }
    void report(QWidget*, Kind, const QString& title, const QString& text) override;
};

// Page 4 as the window's form lays it out.
struct DebugPage {
    QWidget page;
    QGroupBox* group;
    QToolButton* record;
    QLabel* recStatus;
    QLabel* led;
    QLabel* elapsedLabel;
    QTimeEdit* counter;
    QLabel* gapLabel;
    QTimeEdit* gap;
    QLabel* model;
    StatusForm form; // the widgets above, as the window's form holds them

    DebugPage();
};

struct Rig {
    FakeShell shell;
    DebugPage debug;
    FakeDialogs fakeDialogs;
    FakeDialogs* dialogs = &fakeDialogs;
    StatusPage status{shell, debug.form};
    Recorder recorder{shell, debug.form, status};

    // Sets modelType, builds the page for it and prepares it as entering page 4 does.
    explicit Rig(int modelType);
    ~Rig();
    void setGapSeconds(int seconds);
};

// The lines of a file (without line ends); empty when it cannot be read.
QStringList fileLines(const QString& path);

} // namespace monitortest
