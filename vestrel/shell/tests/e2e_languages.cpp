// Each shipped language beyond English and Italian, chosen on the setup page as a user
// does, against the simulated board: identification, the status page, View all on the
// parameters page and the test page show the language's texts and no English one
// the language has translated, and numbers with its decimal sign.
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"

#include "base/languagefile.h"
#include "base/programstate.h"
#include "base/qttranslation.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/serialthread.h"
#include "parameters/parameterpages.h"
#include "shell/vestrel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace vestrel;

// Runs the real window against a simulated board, once per language file found in the source
// directory. The data function makes the rows, and init builds a fresh settings home, board,
// thread and window for each. The test then walks setup, status, parameters and test pages in one
// session, so each step relies on the page the last click left open. checkPage judges whichever
// page is current by comparing its texts with the default table and the active one. cleanup takes
// the objects down in reverse order and puts the shared language state back to English.
class LanguagesE2E : public QObject {
    Q_OBJECT

    const QString source_ = qEnvironmentVariable("VESTREL_SOURCE_DIR") + "/lang";
    std::unique_ptr<SettingsHome> home_;
    std::unique_ptr<testing::SimBoard> board_;
    std::unique_ptr<SerialThread> thread_;
    testing::ScriptedPrompts prompts_;
    std::unique_ptr<Vestrel> window_;

    void click(const char* name)
    {
        // Looked up by object name and checked before use, so a missing button fails the test with
        // its name instead of dereferencing null.
        auto* b = window_->findChild<QToolButton*>(QString::fromLatin1(name));
        QVERIFY2(b, name);
        b->click();
    }
    QWidget* shownPage() { return window_->findChild<QStackedWidget*>("stackedWidget")->currentWidget(); }
    // Reduces a text to a form that compares equal between table and widget: mnemonic marks go,
    // then outer spaces, then one final colon. The second trim catches a space before the colon,
    // so "&Model :" becomes "Model".
    static QString bare(QString t)
    {
        t.remove(QLatin1Char('&'));
        t = t.trimmed();
        if (t.endsWith(QLatin1Char(':')))
            t.chop(1);
        return t.trimmed();
    }
    // The texts the page shows (labels, buttons, box titles), as read on screen.
    static QStringList shownTexts(QWidget* page)
    {
        QStringList shown;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // init does not show the window, so isVisible() would be false for every widget;
            // isVisibleTo() asks only whether the widget would appear along with its page.
            if (!w->isVisibleTo(page))
                continue;
            if (auto* l = qobject_cast<QLabel*>(w))
                shown << bare(l->text());
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                shown << bare(b->text());
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                shown << bare(g->title());
        }
        return shown;
    }
    // Checks the page: at least `least` of its texts in the language, and none in
    // English where the language has its own text.
    void checkPage(int least)
    {
        QSet<QString> english, translated;
        for (int i = 0; i < defaultTexts().size(); ++i) {
            const QString en = bare(defaultTexts().at(i)), own = bare(textTable.value(i));
            // Entries that cannot tell the languages apart are skipped: empty or missing ones, and
            // words spelled the same in both apart from case.
            if (en.isEmpty() || own.isEmpty() || en.compare(own, Qt::CaseInsensitive) == 0)
                continue;
            // Upper case forms are added too, as some buttons show their text in capitals.
            english << en << en.toUpper();
            translated << own << own.toUpper();
        }
        QStringList left;
        int inLanguage = 0;
        for (const QString& t : shownTexts(shownPage())) {
            // A word can be English in one entry and the language's own in another; such a word is
            // not held against the page.
            if (english.contains(t) && !translated.contains(t))
                left << t;
            // Adds one for each widget showing a translated text, so a text shown twice counts
            // twice.
            inLanguage += translated.contains(t);
        }
        QVERIFY2(left.isEmpty(), qPrintable("English on the page: " + left.join(" | ")));
        QVERIFY2(inLanguage >= least, qPrintable(QString::number(inLanguage)));
    }

private slots:
    void init()
    {
        home_ = std::make_unique<SettingsHome>();
        textTable = defaultTexts();
        QDir().mkpath("lang");
        // QFile::copy does not overwrite, so this fails if the working directory still holds
        // language files from an earlier row.
        for (const QString& f : QDir(source_).entryList({"*.lng"}, QDir::Files))
            QVERIFY(QFile::copy(source_ + "/" + f, "lang/" + f));
        settings::write(settings::baudRate, 19200); // the simulated board's speed
        settings::write(settings::delay, 10); // it answers at once
        board_ = std::make_unique<testing::SimBoard>(QStringLiteral("SOLIS"));
        QVERIFY(board_->start(0));
        thread_ = std::make_unique<SerialThread>();
        window_ = std::make_unique<Vestrel>(*thread_);
        prompts_.otherwise = true;
        window_->setPrompts(&prompts_);
    }

    void cleanup()
    {
        // The check covers an init that stopped before the window was made.
        if (window_)
            window_->close();
        window_.reset();
        thread_.reset();
        board_.reset();
        home_.reset();
        // The translation, number format and text table outlive the window, so without this reset
        // the next row would start in the previous language.
        useQtTranslation("English");
        useNumberFormat("English");
        textTable = defaultTexts();
    }

    void boardPagesInTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        // Rows come from the files themselves, so a newly added language is tested without a
        // change here.
        for (const QString& name : languageNames(source_))
            if (name != "English" && name != "Italiano")
                QTest::newRow(qPrintable(name)) << name;
    }

    void boardPagesInTheLanguage()
    {
        QFETCH(QString, language);
        click("setupToolButton");
        auto* languages = window_->findChild<QComboBox*>("languageComboBox");
        QVERIFY(languages->findText(language) >= 0);
        languages->setCurrentIndex(languages->findText(language));
        // setCurrentIndex() does not emit textActivated, which Qt sends only for a user's choice,
        // so the signal is emitted by hand.
        emit languages->textActivated(language);
        // Shows that the table really changed before any page is judged by it.
        QVERIFY(text(1) != defaultTexts().at(1));
        QCOMPARE(bare(window_->findChild<QToolButton*>("setupToolButton")->text()), text(1).toUpper());
        checkPage(2);
        click("homeBSetup");

        // The status page: the board identified, its values coming in.
        click("debugToolButton");
        QCOMPARE(window_->findChild<QLabel*>("modelValueDebug")->text(), QStringLiteral("SOLIS"));
        // Counts the status requests the board has received so far; the list is fetched anew at
        // each call, so the wait below sees it grow.
        const auto polled = [this] {
            const QList<QByteArray> sent = board_->commands();
            return std::count_if(sent.begin(), sent.end(),
                [](const QByteArray& c) { return c.startsWith("DEBUG"); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(polled() >= 6, 10000);
        checkPage(10);
        QCOMPARE(window_->findChild<QToolButton*>("graphicsBDebug")->text(), text(49).toUpper());
        // Matches a whole text that is a number with a point, such as "-0.75"; "12", "12,5" and a
        // number followed by a unit pass.
        const QRegularExpression pointNumber("^-?[0-9]+\\.[0-9]+$");
        for (auto* box : shownPage()->findChildren<QLineEdit*>())
            QVERIFY2(!pointNumber.match(box->text()).hasMatch(), qPrintable(box->text()));
        click("homeBDebug");

        // View all: every box filled, decimals with the language's sign.
        click("parametersToolButton");
        // Separate prompts for this page, so that the reports read below come from it alone. They
        // are read right after the click, without waiting.
        testing::ScriptedPrompts pagePrompts;
        window_->findChild<ParameterPages*>()->setPrompts(&pagePrompts);
        click("viewAllButton");
        for (const auto& r : std::as_const(pagePrompts.reports))
            QFAIL(qPrintable("View all said: " + r.text));
        const QChar sign = QLocale().decimalPoint().at(0);
        // Every language tested here must use a decimal comma; one with another sign would fail at
        // this line.
        QCOMPARE(sign, QLatin1Char(','));
        int withDecimals = 0;
        for (auto* box : shownPage()->findChildren<QDoubleSpinBox*>(QRegularExpression("^parameterValue"))) {
            QVERIFY2(!box->cleanText().isEmpty(), qPrintable(box->objectName()));
            // A box with no decimals shows no sign to check. One with two must read like "1,50",
            // and a point anywhere in its text fails, even as a thousands mark.
            if (box->decimals() > 0) {
                QVERIFY2(box->text().contains(sign) && !box->text().contains('.'), qPrintable(box->text()));
                ++withDecimals;
            }
        }
        checkPage(10);
        click("homeBPar");

        // The test page.
        click("testHWToolButton");
        // The board may enter test mode some time after the click, hence the wait. Leaving is
        // checked without one, so the board must be back in service mode by the time the click
        // returns.
        QTRY_VERIFY_WITH_TIMEOUT(board_->state().value("mode") == QStringLiteral("test"), 10000);
        checkPage(8);
        click("homeBTest");
        QCOMPARE(board_->state().value("mode"), QStringLiteral("service"));
        qInfo("%s: %d value boxes with decimals", qPrintable(language), withDecimals);
    }
};

QTEST_MAIN(LanguagesE2E)
#include "e2e_languages.moc"
