// The board behind a network serial server, through the whole window: the server chosen
// on the setup page by host and port, the board page's link line naming the server, and
// the server going away and coming back as an adapter pulled and plugged in again.
// fxproxy --rfc2217 is the server, the simulated board behind it.
#include "common/testsupport/ser2net.h"
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/serialthread.h"
#include "shell/vestrel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <unistd.h>

using namespace vestrel;

class NetLineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsHome> home_;
    std::unique_ptr<testing::SimBoard> board_;
    std::unique_ptr<SerialThread> thread_;
    testing::ScriptedPrompts prompts_;
    std::unique_ptr<Vestrel> window_;
    QProcess proxy_;

    // fxproxy serving the board's terminal as an RFC 2217 line on tcpPort; ready once it
    // says so.
    bool startServer(int tcpPort)
    {
        proxy_.setProgram(testing::binDir() + QStringLiteral("/fxproxy"));
        proxy_.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--rfc2217"),
            QStringLiteral("%1=%2").arg(tcpPort).arg(board_->ptyPath())});
        proxy_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proxy_.start();
        return proxy_.waitForStarted(5000) && proxy_.waitForReadyRead(5000)
               && proxy_.readLine().startsWith("LISTENING ");
    }
    void stopServer()
    {
        proxy_.terminate();
        QVERIFY(proxy_.waitForFinished(5000));
        QCOMPARE(proxy_.exitCode(), 0);
    }
    void click(const char* name)
    {
        auto* b = window_->findChild<QToolButton*>(QString::fromLatin1(name));
        QVERIFY2(b, name);
        b->click();
    }
    QString banner()
    {
        const auto* l = window_->findChild<QLabel*>("linkBanner");
        return l && l->isVisibleTo(window_.get()) ? l->text() : QString();
    }

private slots:
    void init()
    {
        home_ = std::make_unique<SettingsHome>();
        textTable = defaultTexts();
    }
    void cleanup()
    {
        if (window_)
            window_->close();
        window_.reset();
        thread_.reset();
        if (proxy_.state() != QProcess::NotRunning) {
            proxy_.kill();
            proxy_.waitForFinished(5000);
        }
        board_.reset();
        home_.reset();
    }

    void boardThroughANetworkSerialServer()
    {
        board_ = std::make_unique<testing::SimBoard>(QStringLiteral("UNDA"));
        QVERIFY(board_->start(9)); // COM10: out of the way of the window's own ports
        const int tcpPort = testing::freeTcpPort();
        QVERIFY(startServer(tcpPort));
        settings::write(settings::baudRate, 19200);
        settings::write(settings::delay, 10);
        thread_ = std::make_unique<SerialThread>();
        window_ = std::make_unique<Vestrel>(*thread_);
        prompts_.otherwise = true;
        window_->setPrompts(&prompts_);

        // The setup page: the server is the last entry of the port list; its fields show
        // once it is chosen, and the server is stored once a host is given.
        click("setupToolButton");
        auto* ports = window_->findChild<QComboBox*>("comComboBox");
        auto* host = window_->findChild<QLineEdit*>("serverHostEdit");
        auto* port = window_->findChild<QSpinBox*>("serverPortSpinBox");
        auto* fields = window_->findChild<QWidget*>("serverFields");
        QVERIFY(ports && host && port && fields);
        const int server = ports->findText(text(880));
        QCOMPARE(server, ports->count() - 1);
        QVERIFY(!fields->isVisibleTo(window_.get()));
        ports->setCurrentIndex(server);
        emit ports->textActivated(ports->itemText(server));
        QVERIFY(fields->isVisibleTo(window_.get()));
        QCOMPARE(port->value(), 2217);
        QCOMPARE(settings::readText(settings::comDevice, QString()), QString()); // no host yet
        host->setText(QStringLiteral("127.0.0.1"));
        port->setValue(tcpPort);
        emit host->editingFinished();
        const QString device = QStringLiteral("rfc2217://127.0.0.1:%1").arg(tcpPort);
        QCOMPARE(settings::readText(settings::comDevice, QString()), device);
        click("homeBSetup");

        // The board page: the line names the server.
        const QString through = QStringLiteral(" (through 127.0.0.1:%1)").arg(tcpPort);
        click("debugToolButton");
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("live, last answer ") && banner().endsWith(through),
            15000);
        QCOMPARE(window_->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), int(Vestrel::Debug));

        // The server goes and comes back: as a pulled adapter.
        stopServer();
        QTRY_COMPARE_WITH_TIMEOUT(banner(), QStringLiteral("disconnected, waiting for the board") + through,
            10000);
        QVERIFY(startServer(tcpPort));
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("live, last answer "), 20000);
        QCOMPARE(window_->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), int(Vestrel::Debug));

        // Back on the setup page the server stays chosen, its fields filled.
        click("homeBDebug");
        click("setupToolButton");
        QTRY_COMPARE(ports->currentIndex(), ports->count() - 1);
        QVERIFY(fields->isVisibleTo(window_.get()));
        QCOMPARE(host->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(port->value(), tcpPort);
    }
};

QTEST_MAIN(NetLineTest)
#include "e2e_netline.moc"
