/*
 * Checks isBrokenConnectionWarning against texts Qt prints at run time and against lookalikes it
 * must reject, then checks that an ordinary warning still gets through the handler chain. Each
 * data-driven test has a _data slot that fills the rows its partner fetches. The broken
 * connections run inside warningsOf, whose handler sits in front of the guard; without it the
 * first of them would end the process. The last test leaves the normal handlers in place, since
 * passing messages along is what it tests.
 */
#include "connectionguard.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <QtTest>

#include <functional>

using vestrel::testing::isBrokenConnectionWarning;

namespace {

// The warnings Qt prints while `act` runs, kept from every other handler (the guard
// among them).
QStringList warningsOf(const std::function<void()>& act)
{
    // A lambda converts to the plain function pointer Qt takes only if it captures nothing, so the
    // handler reaches the list through a static.
    static QStringList* caught = nullptr;
    QStringList warnings;
    caught = &warnings;
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtWarningMsg)
            caught->append(message);
    });
    act();
    // The old handler goes back before the pointer is cleared: a warning in between would be
    // appended through null.
    qInstallMessageHandler(before);
    caught = nullptr;
    return warnings;
}

} // namespace

class ConnectionGuardTest : public QObject {
    Q_OBJECT

private slots:
    // The texts Qt itself prints for each kind of connection made by name that does
    // nothing.
    void recognisesQtsOwnWarnings_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("missing slot") << 0;
        QTest::newRow("missing signal") << 1;
        QTest::newRow("slot without SLOT()") << 2;
        QTest::newRow("signal without parentheses") << 3;
        QTest::newRow("no receiver") << 4;
        QTest::newRow("disconnect of a missing signal") << 5;
        QTest::newRow("queued call of a missing method") << 6;
    }
    void recognisesQtsOwnWarnings()
    {
        QFETCH(int, kind);
        QObject sender;
        QTimer receiver;
        QObject* nobody = nullptr;
        const QStringList warnings = warningsOf([&] {
            switch (kind) {
            case 0: connect(&sender, SIGNAL(destroyed()), &receiver, SLOT(noSuchSlot())); break;
            case 1: connect(&sender, SIGNAL(noSuchSignal()), &receiver, SLOT(start())); break;
            case 2: connect(&sender, SIGNAL(destroyed()), &receiver, "start()"); break;
            // SIGNAL() puts a 2 in front of the signature, so this string passes as a signal and
            // fails on its missing parentheses.
            case 3: connect(&sender, "2destroyed", &receiver, SLOT(start())); break;
            case 4: connect(&sender, SIGNAL(destroyed()), nobody, SLOT(deleteLater())); break;
            case 5: disconnect(&sender, SIGNAL(noSuchSignal()), &receiver, SLOT(start())); break;
            case 6: QMetaObject::invokeMethod(&receiver, "noSuchMethod", Qt::QueuedConnection); break;
            }
        });
        // A failed comparison returns from the test here, so first() below is not called on an
        // empty list.
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(isBrokenConnectionWarning(warnings.first()), qPrintable(warnings.first()));
    }

    void leavesOtherMessagesAlone_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("a widget's warning")
            << "QWidget::setMinimumSize: (/QLabel) Negative sizes (-1,-1) are not possible";
        QTest::newRow("a file error") << "No such file or directory";
        // Holds Qt's own wording, but the pattern is anchored at the start of the message.
        QTest::newRow("the words, not at the start") << "log: QObject::connect: No such slot Foo::bar()";
        QTest::newRow("a program message") << "connect: no such slot in the rack";
        QTest::newRow("empty") << "";
    }
    void leavesOtherMessagesAlone()
    {
        QFETCH(QString, message);
        QVERIFY(!isBrokenConnectionWarning(message));
    }

    // Good connections print nothing, and every other warning still reaches QtTest (an
    // expected warning that did not arrive would fail this test).
    void handsOtherWarningsOn()
    {
        QObject sender;
        QTimer receiver;
        // receiver is destroyed before sender, so the timer is already gone when destroyed() is
        // emitted.
        QVERIFY(connect(&sender, SIGNAL(destroyed()), &receiver, SLOT(start())));
        QTest::ignoreMessage(QtWarningMsg, "an ordinary warning");
        qWarning("an ordinary warning");
    }
};

QTEST_GUILESS_MAIN(ConnectionGuardTest)
#include "test_connectionguard.moc"
