// What a first-time user finds on the window's pages, against the simulated board: the
// identified board on the parameters page, Escape leaving a page as its ESC button does,
// and the password page taking Return and saying when a password is wrong, with the
// administrator panel on the identified board.
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"
#include "common/testsupport/simboard.h"

#include "board/serialthread.h"
#include "base/programstate.h"
#include "base/texts.h"
#include "shell/vestrel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace vestrel;

class FirstUseTest : public QObject {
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
    int page() { return child<QStackedWidget>("stackedWidget")->currentIndex(); }

private slots:
    void init()
    {
        home_ = std::make_unique<SettingsHome>();
        textTable = defaultTexts();
        modelType.store(NoModel);
        board_ = std::make_unique<testing::SimBoard>(QStringLiteral("SOLIS"),
            QStringList{"--fw-version", "02.05", "--revision", "240117"});
        QVERIFY(board_->start(0));
        thread_ = std::make_unique<SerialThread>();
        window_ = std::make_unique<Vestrel>(*thread_);
        prompts_.otherwise = true;
        window_->setPrompts(&prompts_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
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

    // The parameters page names the board it shows, as the test and status pages do;
    // Escape leaves it as its ESC button does.
    void parametersPageShowsTheIdentifiedBoard()
    {
        child<QToolButton>("parametersToolButton")->click();
        QCOMPARE(page(), int(Vestrel::Parameters));
        const struct {
            const char *label, *value, *caption, *shown;
        } rows[] = {{"modelLabelParameters", "modelValueParameters", "Model:", "SOLIS"},
            {"versionLabelParameters", "versionValueParameters", "FW Version:", " 2.05"},
            {"revisionLabelParameters", "revisionValueParameters", "Revision:", "24/01/17"}};
        for (const auto& r : rows) {
            QCOMPARE(child<QLabel>(r.label)->text(), QString::fromLatin1(r.caption));
            QCOMPARE(child<QLabel>(r.value)->text(), QString::fromLatin1(r.shown));
            QVERIFY(child<QLabel>(r.value)->isVisible());
        }
        QTest::keyClick(window_.get(), Qt::Key_Escape);
        QCOMPARE(page(), int(Vestrel::Home));
    }

    // Return in the password field checks it like the keypad's Enter: a wrong one says
    // so and stays, the right one opens the panel on the identified board's
    // configuration (nothing stored yet).
    void passwordTakesReturnAndSaysWhenWrong()
    {
        child<QToolButton>("testHWToolButton")->click(); // identifies the board
        QCOMPARE(modelType.load(), int(Solis));
        child<QToolButton>("homeBTest")->click();
        child<QToolButton>("configToolButton")->click();
        auto* field = child<QLineEdit>("pswdLineEdit");
        auto* wrong = child<QLabel>("pswdWrongLabel");
        const struct {
            const char* typed;
            int page;
            const char* said;
        } tries[] = {{"qa7350", Vestrel::Authentication, "Wrong password. Try again."},
            {"QA7351", Vestrel::Authentication, "Wrong password. Try again."},
            {"qa7351", Vestrel::BoardConfiguration, ""}};
        for (const auto& t : tries) {
            QTest::keyClicks(field, QString::fromLatin1(t.typed));
            QVERIFY(wrong->text().isEmpty()); // typing clears the last word
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(page(), t.page);
            QCOMPARE(wrong->text(), QString::fromLatin1(t.said));
            QVERIFY(field->text().isEmpty());
        }
        auto* models = child<QComboBox>("modelComboBox");
        QCOMPARE(models->currentData().toString(), QStringLiteral("Solis"));
        QVERIFY(child<QToolButton>("defaultButton")->isEnabled());
        QTest::keyClick(window_.get(), Qt::Key_Escape); // as homeBAdmin
        QCOMPARE(page(), int(Vestrel::Home));
    }
};

QTEST_MAIN(FirstUseTest)
#include "e2e_firstuse.moc"
