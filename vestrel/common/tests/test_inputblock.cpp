// The input block of the board procedures: a window under it takes no clicks, keys or
// shortcuts, its close waits for the end of the block, and the procedure's own dialog
// stays usable.
#include "common/inputblock.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using vestrel::InputBlock;

class InputBlockTest : public QObject {
    Q_OBJECT
private slots:
    void inputWaitsForTheEndOfTheBlock();
    void closeIsAskedAgainAfterTheBlock();
    void ownDialogStaysUsable();
};

namespace {

struct Window {
    QMainWindow window;
    QPushButton* button = new QPushButton(QStringLiteral("Update"), &window);
    QShortcut* shortcut = new QShortcut(QKeySequence(Qt::Key_F5), &window);

    Window()
    {
        window.setCentralWidget(button);
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        button->setFocus();
    }
};

} // namespace

void InputBlockTest::inputWaitsForTheEndOfTheBlock()
{
    Window w;
    QSignalSpy clicked(w.button, &QPushButton::clicked);
    QSignalSpy shortcut(w.shortcut, &QShortcut::activated);
    {
        InputBlock block(&w.window);
        QVERIFY(InputBlock::active());
        QTest::mouseClick(w.button, Qt::LeftButton);
        QTest::keyClick(w.button, Qt::Key_Space);
        QTest::keyClick(&w.window, Qt::Key_F5);
        QCoreApplication::processEvents();
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(shortcut.count(), 0);
    }
    QVERIFY(!InputBlock::active());
    // Nothing of what came during the block is replayed; new input works again.
    QCoreApplication::processEvents();
    QCOMPARE(clicked.count(), 0);
    QTest::mouseClick(w.button, Qt::LeftButton);
    QTest::keyClick(&w.window, Qt::Key_F5);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(shortcut.count(), 1);
}

void InputBlockTest::closeIsAskedAgainAfterTheBlock()
{
    Window w;
    {
        InputBlock block(&w.window);
        QVERIFY(!w.window.close());
        QVERIFY(w.window.isVisible());
        QVERIFY(block.closeRequested());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!w.window.isVisible(), 10000);

    // Without a close during the block, the window stays open.
    Window other;
    {
        InputBlock block(&other.window);
    }
    QTest::qWait(50);
    QVERIFY(other.window.isVisible());
}

void InputBlockTest::ownDialogStaysUsable()
{
    Window w;
    InputBlock block(&w.window);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Vestrel"), QStringLiteral("Retry?"),
                    QMessageBox::Retry | QMessageBox::Abort, &w.window);
    QTimer::singleShot(0, &box, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(box.isVisible(), 10000);
        QTest::mouseClick(box.button(QMessageBox::Abort), Qt::LeftButton);
    });
    QCOMPARE(box.exec(), int(QMessageBox::Abort));
}

QTEST_MAIN(InputBlockTest)
#include "test_inputblock.moc"
