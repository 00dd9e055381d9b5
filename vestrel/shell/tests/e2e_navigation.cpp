// Navigation against the simulated board: the board pages open with the board
// identified, the polling thread follows the page, and closing the window from the
// test page takes the board out of its test mode before the port closes.
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"

#include "board/serialthread.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "shell/vestrel.h"

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QTimer>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace vestrel;

class NavigationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsHome> home_;
    std::unique_ptr<testing::SimBoard> board_;
    std::unique_ptr<SerialThread> thread_;
    testing::ScriptedPrompts prompts_;
    std::unique_ptr<Vestrel> window_;

    void click(const char* name)
    {
        auto* b = window_->findChild<QToolButton*>(QString::fromLatin1(name));
        QVERIFY2(b, name);
        b->click();
    }
    int page() { return window_->findChild<QStackedWidget*>("stackedWidget")->currentIndex(); }
    QString label(const char* name)
    {
        const auto* l = window_->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QString(); // a renamed label fails the check, not the run
    }
    bool received(const QByteArray& command) { return board_->commands().contains(command); }
    QToolButton* button(const char* name)
    {
        return window_->findChild<QToolButton*>(QString::fromLatin1(name));
    }
    // A board that answers late, and a read time-out that waits for it: identification
    // takes a while.
    void slowBoard()
    {
        board_.reset();
        board_ = std::make_unique<testing::SimBoard>(QStringLiteral("SOLIS"), QStringList{"--delay", "150"});
        QVERIFY(board_->start(0));
        settings::write(settings::delay, 1000); // ample for a reply 150 ms late
    }
    // Shown and active, so that clicks and keys reach the widgets as a user's do.
    void showWindow()
    {
        window_->show();
        window_->activateWindow(); // again after a progress window took it
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    // Runs `action` once, from the window's own event processing, as soon as `ready`
    // holds: the way a user's click arrives while the window is busy.
    void whenReady(std::function<bool()> ready, std::function<void()> action)
    {
        auto* timer = new QTimer(window_.get());
        timer->setInterval(5);
        connect(timer, &QTimer::timeout, timer, [timer, ready, action] {
            if (!ready())
                return;
            timer->stop();
            timer->deleteLater();
            action();
        });
        timer->start();
    }
    static bool isOutputCommand(const QByteArray& c)
    {
        for (const char* prefix : {"RESISTENCE", "COCLEA", "LED", "OUT", "EFUMI", "VENT", "VVENT"})
            if (c.startsWith(prefix))
                return true;
        return false;
    }
    // The commands the board got after the last "TESTOFF\r" that switch an output.
    QList<QByteArray> outputsAfterTestOff()
    {
        const QList<QByteArray> all = board_->commands();
        QList<QByteArray> out;
        for (const QByteArray& c : all.mid(all.lastIndexOf("TESTOFF\r") + 1))
            if (isOutputCommand(c))
                out << c;
        return out;
    }

private slots:
    void init()
    {
        home_ = std::make_unique<SettingsHome>();
        textTable = defaultTexts();
        board_ = std::make_unique<testing::SimBoard>(QStringLiteral("SOLIS"),
            QStringList{"--fw-version", "01.23", "--revision", "120313"});
        QVERIFY(board_->start(0));
        thread_ = std::make_unique<SerialThread>();
        window_ = std::make_unique<Vestrel>(*thread_);
        prompts_.otherwise = true; // every question answered Yes
        window_->setPrompts(&prompts_);
    }

    void cleanup()
    {
        if (window_)
            window_->close();
        window_.reset();
        thread_.reset();
        board_.reset();
        home_.reset();
    }

    void boardPagesFollowTheNavigation()
    {
        click("debugToolButton");
        QCOMPARE(page(), int(Vestrel::Debug));
        QCOMPARE(label("modelValueDebug"), QStringLiteral("SOLIS"));
        QCOMPARE(label("versionValueDebug"), QStringLiteral(" 1.23"));
        QCOMPARE(label("revisionValueDebug"), QStringLiteral("12/03/13"));
        QVERIFY(received("MODELLO\r"));
        QCOMPARE(modelType.load(), 1);
        QVERIFY(window_->pagesBuilt());
        // Narrow screens get the 8-point style on the built pages (offscreen: 800 px).
        const bool narrow = QGuiApplication::primaryScreen()->geometry().width() < 1173;
        for (const char* box : {"debugGB", "inputGroupBox", "outputGroupBox"})
            QCOMPARE(window_->findChild<QWidget*>(box)->styleSheet() == "font: 8pt Arial;", narrow);
        QCOMPARE(thread_->mode(), 2);
        QVERIFY(thread_->isRunning());

        click("homeBDebug"); // not recording: no question
        QCOMPARE(page(), int(Vestrel::Home));
        QCOMPARE(thread_->mode(), 0);

        click("parametersToolButton");
        QCOMPARE(page(), int(Vestrel::Parameters));
        QCOMPARE(thread_->mode(), 3);
        click("homeBPar");
        QCOMPARE(page(), int(Vestrel::Home));

        click("testHWToolButton");
        QCOMPARE(page(), int(Vestrel::TestHw));
        QCOMPARE(label("modelValue"), QStringLiteral("SOLIS"));
        QCOMPARE(thread_->mode(), 1);
        click("homeBTest");
        QCOMPARE(page(), int(Vestrel::Home));
        QCOMPARE(thread_->mode(), 0);
        QVERIFY(received("TESTOFF\r"));
        QVERIFY(window_->isConnected());
    }

    // The board pages without a mouse: each opens on Alt and the letter its caption
    // underlines, with the board identified; Tab and Space leave it; Page Down turns
    // the parameter pages.
    void boardPagesByKeyboard()
    {
        showWindow();
        const auto open = [this](const char* name) {
            QTest::keySequence(window_.get(), QKeySequence::mnemonic(button(name)->text()));
        };
        const auto leave = [this](const char* escName) {
            showWindow(); // active again after the progress window
            QToolButton* esc = button(escName);
            for (int tabs = 0; tabs < 400 && QApplication::focusWidget() != esc; ++tabs)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.get(),
                    Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), esc);
            QTest::keyClick(esc, Qt::Key_Space);
            QCOMPARE(page(), int(Vestrel::Home));
        };
        open("debugToolButton");
        QTRY_COMPARE_WITH_TIMEOUT(page(), int(Vestrel::Debug), 10000); // a mnemonic clicks after a moment
        QCOMPARE(label("modelValueDebug"), QStringLiteral("SOLIS"));
        QCOMPARE(thread_->mode(), 2);
        leave("homeBDebug");
        QCOMPARE(thread_->mode(), 0);

        open("parametersToolButton");
        QTRY_COMPARE_WITH_TIMEOUT(page(), int(Vestrel::Parameters), 10000);
        QVERIFY(!button("downParB")->isEnabled()); // the first page
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.get(),
            Qt::Key_PageDown);
        QVERIFY(button("downParB")->isEnabled());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.get(),
            Qt::Key_PageUp);
        QVERIFY(!button("downParB")->isEnabled());
        leave("homeBPar");

        open("testHWToolButton");
        QTRY_COMPARE_WITH_TIMEOUT(page(), int(Vestrel::TestHw), 10000);
        QCOMPARE(thread_->mode(), 1);
        leave("homeBTest");
        QVERIFY(received("TESTOFF\r"));
    }

    void closingFromTheTestPageLeavesTestMode()
    {
        click("testHWToolButton");
        QCOMPARE(page(), int(Vestrel::TestHw));
        QVERIFY(!received("TESTOFF\r"));
        QVERIFY(window_->close());
        QVERIFY(received("TESTOFF\r"));
        QVERIFY(!thread_->isRunning());
        QVERIFY(!window_->isConnected());
        QCOMPARE(board_->state().value("mode"), QStringLiteral("service"));
    }

    void secondClickDuringIdentification_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("double-click on the icon") << "double-click";
        QTest::newRow("another board page") << "other page";
        QTest::newRow("a click that is no user input") << "programmatic";
    }

    // The first visit to a board page identifies the board while its progress window
    // repaints. A second click meanwhile starts nothing: one identification sequence.
    void secondClickDuringIdentification()
    {
        QFETCH(QString, second);
        slowBoard();
        showWindow();
        whenReady([this] { return received("MODELLO\r"); },
            [this, second] {
            if (second == "double-click") {
                // The second half of a double-click: the window system sends a double
                // click (in place of a second press) and a release.
                QTest::mouseDClick(button("testHWToolButton"), Qt::LeftButton);
                QTest::mouseRelease(button("testHWToolButton"), Qt::LeftButton);
            } else if (second == "other page") {
                QTest::mouseClick(button("debugToolButton"), Qt::LeftButton);
            } else {
                button("debugToolButton")->click();
            }
        });
        click("testHWToolButton");
        QTest::qWait(300); // anything the second click might still set going
        QCOMPARE(page(), int(Vestrel::TestHw));
        QCOMPARE(board_->commands().count("MODELLO\r"), 1);
        QCOMPARE(board_->commands().count("TESTON\r"), 1);
        QCOMPARE(thread_->mode(), 1);
        QVERIFY(window_->isConnected());
    }

    // A close during the identification is carried out once the page is ready: the port
    // ends closed and the polling thread stopped, and the board out of its test mode.
    void closeDuringIdentification()
    {
        slowBoard();
        showWindow();
        whenReady([this] { return received("MODELLO\r"); }, [this] { window_->close(); });
        click("testHWToolButton");
        QTRY_VERIFY_WITH_TIMEOUT(!window_->isVisible(), 10000);
        QTest::qWait(300);
        QVERIFY(!window_->isConnected());
        QVERIFY(!thread_->isRunning());
        QCOMPARE(board_->commands().count("MODELLO\r"), 1);
        QCOMPARE(board_->commands().last(), QByteArray("TESTOFF\r"));
        QCOMPARE(board_->state().value("mode"), QStringLiteral("service"));
    }

    void leavingDuringTheAutomaticTest_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("home button") << "home";
        QTest::newRow("closing the window") << "close";
    }

    // Leaving the test page (or closing the window) mid-test stops the automatic test:
    // nothing is switched once "TESTOFF\r" has gone out.
    void leavingDuringTheAutomaticTest()
    {
        QFETCH(QString, how);
        click("testHWToolButton");
        QCOMPARE(page(), int(Vestrel::TestHw));
        whenReady([this] { return received("EFUMI200\r"); },
            [this, how] {
            if (how == "home")
                click("homeBTest");
            else
                window_->close();
        });
        click("automaticTestButton");
        QTest::qWait(300);
        QVERIFY(received("TESTOFF\r"));
        QCOMPARE(outputsAfterTestOff(), QList<QByteArray>());
        QVERIFY(!received("LEDG\r")); // the test did not run to its end
        QCOMPARE(board_->state().value("mode"), QStringLiteral("service"));
        QVERIFY(button("automaticTestButton")->isEnabled());
        if (how == "home") {
            QCOMPARE(page(), int(Vestrel::Home));
            QVERIFY(window_->isConnected());
        } else {
            QVERIFY(!window_->isConnected());
            QVERIFY(!thread_->isRunning());
        }
    }

    // A speed typed into a spin box and not yet confirmed goes out before the leave
    // sequence, never after "TESTOFF\r" (the box reports the end of its editing when the
    // page hides).
    void leavingWhileASpinBoxIsEdited()
    {
        click("testHWToolButton");
        QCOMPARE(page(), int(Vestrel::TestHw));
        showWindow();
        QSpinBox* fan = nullptr;
        for (QSpinBox* box : window_->findChild<QWidget*>("outputGroupBox")->findChildren<QSpinBox*>())
            if (box->suffix() == "%")
                fan = box;
        QVERIFY(fan);
        fan->setFocus();
        fan->selectAll();
        QTest::keyClicks(fan, "45");
        QVERIFY(fan->hasFocus());
        click("homeBTest");
        QCOMPARE(page(), int(Vestrel::Home));
        QTest::qWait(300);
        QCOMPARE(outputsAfterTestOff(), QList<QByteArray>());
        const QList<QByteArray> all = board_->commands();
        QVERIFY(all.contains("VVENT45\r"));
        QVERIFY(all.lastIndexOf("VVENT45\r") < all.lastIndexOf("OUTOFF\r"));
    }

    // Closing ends the polling first: the leave sequence runs alone and is the last
    // thing the board hears.
    void closingStopsPollingBeforeLeaving()
    {
        click("testHWToolButton");
        QVERIFY(board_->waitForCommands(board_->commands().size() + 3, 30000)); // polling runs
        const qsizetype before = board_->commands().size();
        QVERIFY(window_->close());
        const QList<QByteArray> sent = board_->commands().mid(before);
        const qsizetype leaving = sent.indexOf("OUTOFF\r");
        QVERIFY(leaving >= 0);
        QCOMPARE(sent.mid(leaving), (QList<QByteArray>{"OUTOFF\r", "TESTOFF\r"}));
    }

    void setupPageListsThePortAndClosesIt()
    {
        click("parametersToolButton");
        QVERIFY(window_->isConnected());
        click("setupToolButton");
        QCOMPARE(page(), int(Vestrel::Setup));
        QVERIFY(!window_->isConnected());
        auto* com = window_->findChild<QComboBox*>("comComboBox");
        QVERIFY(com->findText("COM1") >= 0);
        QCOMPARE(com->currentText(), QStringLiteral("COM1"));
        click("homeBSetup");
        QCOMPARE(page(), int(Vestrel::Home));
    }
};

QTEST_MAIN(NavigationTest)
#include "e2e_navigation.moc"
