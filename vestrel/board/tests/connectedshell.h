// The page subsystems' stand-in for the main window, with a real board connection: the
// identification labels of both pages and the groups given the small font are its own,
// the port is the stored one, the connection's messages are kept, and what the
// connection asked of the window is recorded.
#pragma once

#include "common/formwidgets.h"
#include "common/testsupport/fakeshell.h"
#include "common/testsupport/scriptedprompts.h"
#include "shell/connection.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

class ConnectedShell : public vestrel::testing::FakeShell {
public:
    ConnectedShell() { window.resize(808, 494); }
    ~ConnectedShell() override { thread.stopAndWait(); }

    QString label(const char* name) const
    {
        const QLabel* l = window.findChild<QLabel*>(QLatin1String(name));
        return l ? l->text() : QString();
    }

    QWidget* mainWindow() override { return &window; }
    bool isConnected() const override { return connection.connected(); }
    int openBoardPort() override { return connection.openBoardPort(); }
    void closeBoardPort() override { connection.closeBoardPort(); }
    bool pagesBuilt() const override { return built; }
    void buildModelPages() override
    {
        calls << QStringLiteral("build");
        built = true;
        connection.applySmallScreenStyle(); // as the window does once its pages are built
    }
    void prepareTestPage() override { calls << QStringLiteral("test"); }
    void prepareStatusPage() override { calls << QStringLiteral("status"); }

    QWidget window;
    vestrel::IdentificationLabels identity[2];
    vestrel::testing::ScriptedPrompts prompts;
    BoardConnection connection{*this, view(), prompts};
    bool built = false;
    QStringList calls;

private:
    // The widgets the connection writes to, as the window names them.
    BoardConnection::View view()
    {
        delete vestrel::identificationGrid(&window, "", identity[0]);
        delete vestrel::identificationGrid(&window, "Debug", identity[1]);
        BoardConnection::View v{&window, {&identity[0], &identity[1]}, {}, {}};
        for (const char* name : {"inputGroupBox", "outputGroupBox", "debugGB"})
            v.smallScreen.push_back(vestrel::named<QGroupBox>(&window, name));
        return v;
    }
};
