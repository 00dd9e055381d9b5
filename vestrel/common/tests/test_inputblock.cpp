// Blocking the user's input while a long operation runs: clicks and keys on the windows
// that were there are dropped, windows opened meanwhile take input, other events flow,
// and work waiting for the end runs once the last block is gone.
#include "common/inputblock.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using vestrel::UserInputBlock;

class InputBlockTest : public QObject {
    Q_OBJECT

private slots:
    void clicksAndKeysOnExistingWindowsAreDropped()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* button = new QPushButton(QStringLiteral("go"), &window);
        auto* edit = new QLineEdit(&window);
        layout->addWidget(button);
        layout->addWidget(edit);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });

        int timerRan = 0;
        {
            const UserInputBlock block;
            QVERIFY(UserInputBlock::active());
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::keyClicks(edit, QStringLiteral("abc"));
            QTimer::singleShot(0, [&] { ++timerRan; });
            QTest::qWait(50); // other events go on
            QCOMPARE(clicks, 0);
            QVERIFY(edit->text().isEmpty());
            QCOMPARE(timerRan, 1);

            // A window opened during the operation (a question to the user) works.
            QPushButton later(QStringLiteral("ok"));
            later.show();
            QVERIFY(QTest::qWaitForWindowExposed(&later));
            bool answered = false;
            connect(&later, &QPushButton::clicked, [&] { answered = true; });
            QTest::mouseClick(&later, Qt::LeftButton);
            QVERIFY(answered);
        }
        QVERIFY(!UserInputBlock::active());
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QCOMPARE(clicks, 1);
        QCOMPARE(edit->text(), QStringLiteral("abc"));
    }

    void inputQueuedDuringABusyOperationIsDroppedAtItsEnd()
    {
        // The operation keeps the thread busy (an erase) and processes no events: clicks
        // made meanwhile wait in the queue, and must not run once the block is gone.
        QPushButton button(QStringLiteral("go"));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&] { ++clicks; });
        {
            const UserInputBlock block;
            const QPointF centre = QRectF(button.rect()).center();
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(&button,
                    new QMouseEvent(type, centre, button.mapToGlobal(centre), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
        }
        QTest::qWait(20);
        QCOMPARE(clicks, 0);
    }

    void waitingWorkRunsOnceTheLastBlockEnds()
    {
        QObject context;
        QStringList ran;
        {
            const UserInputBlock outer;
            {
                const UserInputBlock inner;
                UserInputBlock::afterRelease(&context, [&] { ran << "first"; });
            }
            QVERIFY(UserInputBlock::active());
            UserInputBlock::afterRelease(&context, [&] { ran << "second"; });
            QTest::qWait(20);
            QVERIFY(ran.isEmpty()); // the outer block is still there
        }
        QVERIFY(ran.isEmpty()); // queued, not run inside the destructor
        QTRY_COMPARE(ran, (QStringList{"first", "second"}));

        UserInputBlock::afterRelease(&context, [&] { ran << "at once"; });
        QTRY_COMPARE(ran.size(), 3);

        // Dropped when its context has gone meanwhile.
        auto* gone = new QObject;
        {
            const UserInputBlock block;
            UserInputBlock::afterRelease(gone, [&] { ran << "never"; });
            delete gone;
        }
        QTest::qWait(20);
        QCOMPARE(ran.size(), 3);
    }
};

QTEST_MAIN(InputBlockTest)
#include "test_inputblock.moc"
