// A stand-in for the main window in the connection's end-to-end tests: the widgets the
// connection finds by object name, the polling thread, and a record of what was asked.
#pragma once

#include "board/serialthread.h"
#include "common/shell.h"
#include "shell/connection.h"

#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// Answers the connection's calls as the window would. Port calls are passed on to the real
// BoardConnection, while page building and preparation only leave a word in `calls`, in order, for
// the test to compare.
class FakeShell : public vestrel::Shell {
public:
    FakeShell()
    {
        // Object names are the only link between these widgets and the code that looks them up.
        // The window is their parent and deletes them.
        for (const char* name : {"modelValue", "versionValue", "revisionValue", "modelValueDebug",
                                 "versionValueDebug", "revisionValueDebug"}) {
            auto* l = new QLabel(&window);
            l->setObjectName(QLatin1String(name));
        }
        for (const char* name : {"inputGroupBox", "outputGroupBox", "debugGB", "parametersGB"}) {
            auto* g = new QGroupBox(&window);
            g->setObjectName(QLatin1String(name));
        }
        window.resize(808, 494);
    }
    // Runs before the members are destroyed: a QThread must not be destroyed while it is still
    // running.
    ~FakeShell() override { thread.stopAndWait(); }

    // A name that is not found gives a null string instead of a crash.
    QString label(const char* name) const
    {
        const QLabel* l = window.findChild<QLabel*>(QLatin1String(name));
        return l ? l->text() : QString();
    }

    QWidget* mainWindow() override { return &window; }
    SerialThread& pollingThread() override { return thread; }
    bool isConnected() const override { return connection.connected(); }
    int openBoardPort() override { return connection.openBoardPort(); }
    void closeBoardPort() override { connection.closeBoardPort(); }
    QColor editHighlightColour() const override { return QColor(237, 46, 41); }
    void applyParameterTexts(int) override {}
    bool pagesBuilt() const override { return built; }
    void buildModelPages() override
    {
        calls << QStringLiteral("build");
        built = true;
    }
    void prepareTestPage() override { calls << QStringLiteral("test"); }
    void showPage(Page page) override { shownPage = page; }
    QString firmwareVersion() const override { return version; }
    QString firmwareRevision() const override { return revision; }
    Page shownPage = Home;
    QString version, revision; // what the test page would show
    void prepareStatusPage() override { calls << QStringLiteral("status"); }

    QWidget window;
    SerialThread thread;
    // Declared after the window and the thread, so it is built after them and destroyed before
    // them. The labels and group boxes do not exist yet at this point; the constructor body adds
    // them.
    BoardConnection connection{*this, &window};
    bool built = false;
    QStringList calls;
};
