// Navigation against the simulated board: the board pages open with the board
// identified, the polling thread follows the page, and closing the window from the
// test page takes the board out of its test mode before the port closes.
#include "settingshome.h"

#include "board/serialthread.h"
#include "shell/programstate.h"
#include "shell/texts.h"
#include "shell/vestrel.h"

#include <QComboBox>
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
    bool received(const QByteArray& command)
    {
        return board_->commands().contains(command);
    }

private slots:
    void init()
    {
        home_ = std::make_unique<SettingsHome>();
        textTable = defaultTexts();
        board_ = std::make_unique<testing::SimBoard>(QStringLiteral("SOLIS"),
                                                     QStringList{"--fw-version", "01.23",
                                                                 "--revision", "120313"});
        QVERIFY(board_->start(0));
        thread_ = std::make_unique<SerialThread>();
        window_ = std::make_unique<Vestrel>(*thread_);
        window_->setAsker([](QWidget*, const QString&, bool) { return true; });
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
