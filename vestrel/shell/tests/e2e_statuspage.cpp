// What the status page tells a first-time user, against the simulated board: an alarm
// shows as a banner over the values, with its name and the time it began, until it ends;
// the record button says what it does and the page names the file being written and,
// once stopped, where it was saved.
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"
#include "common/testsupport/simboard.h"

#include "board/serialthread.h"
#include "base/programstate.h"
#include "base/texts.h"
#include "shell/vestrel.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace vestrel;

class StatusPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsHome> home_;
    std::unique_ptr<testing::SimBoard> board_;
    std::unique_ptr<SerialThread> thread_;
    testing::ScriptedPrompts prompts_;
    std::unique_ptr<Vestrel> window_;

    template <typename T> T* child(const char* name)
    {
        auto* w = window_->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }

    void start(const QStringList& boardArgs)
    {
        board_ = std::make_unique<testing::SimBoard>(QStringLiteral("SOLIS"), boardArgs);
        QVERIFY(board_->start(0));
        thread_ = std::make_unique<SerialThread>();
        window_ = std::make_unique<Vestrel>(*thread_);
        prompts_.otherwise = true;
        window_->setPrompts(&prompts_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

private slots:
    void init()
    {
        home_ = std::make_unique<SettingsHome>();
        textTable = defaultTexts();
        modelType.store(NoModel);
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

    // The board raises its first alarm 3 s after its start and clears it 5 s later.
    void alarmBannerAppearsAndEnds()
    {
        start({"--alarm-at", "3000", "--alarm-ms", "5000"});
        child<QToolButton>("debugToolButton")->click();
        QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), int(Vestrel::Debug));
        auto* banner = child<QLabel>("alarmBanner");
        QTRY_VERIFY_WITH_TIMEOUT(!child<QLineEdit>("tSmoke")->text().isEmpty(), 10000); // the values arrive
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), 10000);
        const QRegularExpressionMatch m =
            QRegularExpression("^End fuel alarm - since (\\d\\d:\\d\\d:\\d\\d)$").match(banner->text());
        QVERIFY2(m.hasMatch(), qPrintable(banner->text()));
        const QTime began = QTime::fromString(m.captured(1), "HH:mm:ss");
        QVERIFY(began >= before.time().addSecs(-10) && began <= QTime::currentTime().addSecs(1));
        QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 15000);
        QVERIFY(banner->text().isEmpty());
        QCOMPARE(child<QLineEdit>("alarmDisplaying")->text(), QString()); // the board says none too
    }

    void recordingNamesItsFile()
    {
        start({});
        const QString path = QDir(home_->home->path()).absoluteFilePath("stove.csv");
        prompts_.saveName = path;
        child<QToolButton>("debugToolButton")->click();
        auto* record = child<QToolButton>("registrationToolButton");
        auto* file = child<QLabel>("recFileLabel");
        QCOMPARE(record->text(), QString("Record"));
        QVERIFY(file->text().isEmpty());
        const int widthBefore = window_->width();
        record->click();
        QCOMPARE(record->text(), QString("Stop"));
        QCOMPARE(file->text(), QString("Recording to stove.csv"));
        QCOMPARE(file->toolTip(), "Recording to " + QDir::toNativeSeparators(path));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, 5000);
        record->click();
        QCOMPARE(record->text(), QString("Record"));
        QCOMPARE(file->text(), "Recording saved in " + QDir::toNativeSeparators(path));
        QCOMPARE(window_->width(), widthBefore); // a long path never widens the window
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readLine().startsWith("MODEL=SOLIS"));
    }
};

QTEST_MAIN(StatusPageTest)
#include "e2e_statuspage.moc"
