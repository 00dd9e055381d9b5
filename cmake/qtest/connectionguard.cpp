// Linked into every QtTest program (cmake/Testing.cmake): a string-based connection to a
// signal or slot that does not exist ends the test with a failure instead of a warning
// nobody reads.
//
// QtTest installs its own message handler when the run starts and passes nothing on to
// the one before it, so a handler installed at start-up sees only what happens before
// and after the run. The test's QTest::qExec call is therefore routed (the linker's
// --wrap) to the function below, which does what qExec does — qInit, qRun, qCleanup —
// and puts this handler in front of QtTest's for the run. Every message still reaches
// the handler that was there before, unchanged; a broken connection's warning is
// followed by a fatal message through the same handler (QtTest records the failure and
// closes its log) and the process ends with status 1.
//
// A test that expects such a warning cannot QTest::ignoreMessage it: this handler sees
// it first.

#include "connectionguard.h"

#include <QMessageLogContext>
#include <QRegularExpression>
#include <QtTest/qtestcase.h>

#include <cstdio>
#include <cstdlib>

namespace vestrel::testing {

bool isBrokenConnectionWarning(const QString& message)
{
    static const QRegularExpression broken(QStringLiteral(
        "^(QObject::(connect|disconnect)\\b.*("
        "No such (signal|slot|method)|Cannot connect|Parentheses expected"
        "|Use the (SIGNAL|SLOT)\\b.* macro|invalid nullptr parameter|Unexpected nullptr parameter)"
        "|QMetaObject::invokeMethod: No such method)"));
    return broken.match(message).hasMatch();
}

namespace {

// The handler each guard hands every message on to: the one before start-up (Qt's
// default), and QtTest's during the run.
QtMessageHandler beforeStart = nullptr;
QtMessageHandler duringRun = nullptr;

void handOn(QtMessageHandler next, QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    next(type, context, message);
    if (type != QtWarningMsg || !isBrokenConnectionWarning(message))
        return;
    next(QtFatalMsg, context,
        QStringLiteral("A connection made by name names a signal, slot or method that does "
                       "not exist (the warning above): the test stops here."));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

void startGuard(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    handOn(beforeStart, type, context, message);
}

// Covers what runs before the QtTest run starts (the test object's constructor) and
// after it ends.
const struct InstallAtStart {
    InstallAtStart() { beforeStart = qInstallMessageHandler(startGuard); }
} installAtStart;

void runGuard(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    handOn(duringRun, type, context, message);
}

} // namespace

// Stands for QTest::qExec(QObject*, int, char**), which the test's QTEST_MAIN calls.
extern "C" int __wrap__ZN5QTest5qExecEP7QObjectiPPc(QObject* testObject, int argc, char** argv)
{
    QTest::qInit(testObject, argc, argv);
    duringRun = qInstallMessageHandler(runGuard);
    const int result = QTest::qRun();
    qInstallMessageHandler(duringRun);
    QTest::qCleanup();
    return result;
}

} // namespace vestrel::testing
