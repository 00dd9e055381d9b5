// The window without a mouse and without eyes: every control a user can reach has a
// name for a screen reader (through the accessibility interface), Tab reaches every
// enabled button, the home page's pages open on Alt and a letter, and the text size and
// the look are applied at once, kept, and read back sanely whatever the settings hold.
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"

#include "base/languagefile.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/serialthread.h"
#include "common/keyboard.h"
#include "common/leds.h"
#include "common/looks.h"
#include "shell/tests/pagewalk.h"
#include "shell/vestrel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace vestrel;

namespace {

QString accessibleName(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// Whether a screen reader reads `w` with a caption: its own name, or a label it is the
// buddy of (on Linux a box's name is its value, and its caption comes by that relation).
bool captioned(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a)
        return false;
    if (!w->accessibleName().trimmed().isEmpty() || !a->relations(QAccessible::Label).isEmpty())
        return true;
    const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)
                       || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w);
    return !field && !a->text(QAccessible::Name).trimmed().isEmpty();
}

QString describe(const QWidget* w, const QString& page)
{
    QString name;
    for (const QObject* o = w; o && name.isEmpty(); o = o->parent())
        if (!o->objectName().startsWith(QLatin1String("qt_")))
            name = o->objectName();
    return QStringLiteral("%1 | %2 %3").arg(page, QString::fromLatin1(w->metaObject()->className()), name);
}

// The widgets Tab goes through, in its order, from `from` round the window once.
QList<QWidget*> tabChain(QWidget* from)
{
    QList<QWidget*> chain;
    QWidget* w = from;
    do {
        w = w->nextInFocusChain();
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy())
            chain << w;
    } while (w != from && chain.size() < 5000);
    return chain;
}

} // namespace

class AccessTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsHome> home_;
    std::unique_ptr<SerialThread> thread_;
    testing::ScriptedPrompts prompts_;
    std::unique_ptr<Vestrel> window_;

    void start()
    {
        thread_ = std::make_unique<SerialThread>();
        window_ = std::make_unique<Vestrel>(*thread_);
        window_->setPrompts(&prompts_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    QWidget* currentPage() { return window_->findChild<QStackedWidget*>()->currentWidget(); }

    // The shown control a screen reader calls `name`.
    template <class W> W* named(const QString& name)
    {
        for (W* w : window_->findChildren<W*>())
            if (w->isVisible() && (accessibleName(w) == name || w->accessibleName() == name))
                return w;
        return nullptr;
    }

private slots:
    void init()
    {
        home_ = std::make_unique<SettingsHome>();
        textTable = defaultTexts();
        prompts_ = testing::ScriptedPrompts();
        prompts_.otherwise = true;
    }

    void cleanup()
    {
        if (window_) {
            prompts_.otherwise = true;
            window_->close();
        }
        window_.reset();
        thread_.reset();
        home_.reset();
        applyLooks(Look::Dark, 100);
        modelType.store(NoModel);
    }

    // Every page of every model: each control Tab can reach has a name for a screen
    // reader, and Tab reaches every enabled button shown.
    void everyControlIsNamedAndEveryButtonOnTheTabChain_data()
    {
        QTest::addColumn<int>("model");
        QTest::newRow("SOLIS") << int(Solis);
        QTest::newRow("UNDA") << int(Unda);
        QTest::newRow("VENTO-DUCT") << int(VentoDuct);
    }

    void everyControlIsNamedAndEveryButtonOnTheTabChain()
    {
        QFETCH(int, model);
        start();
        modelType.store(model);
        window_->buildModelPages();
        window_->applyParameterTexts(1);
        QStringList faults;
        QWidget* central = window_->centralWidget();
        testing::walkPages(central, QString(), [&](QWidget* w, const QString& page) {
            if (qobject_cast<QScrollArea*>(w) || !w->isEnabled())
                return;
            const bool focusable = (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
            if (focusable && !captioned(w))
                faults << describe(w, page) + QStringLiteral(" | no accessible name");
            auto* button = qobject_cast<QAbstractButton*>(w);
            if (!button)
                return;
            if (!focusable) {
                faults << describe(w, page) + QStringLiteral(" | not reached by Tab");
                return;
            }
            if (!tabChain(window_.get()).contains(w))
                faults << describe(w, page) + QStringLiteral(" | off the Tab chain");
        });
        // Tab goes through each page's buttons in reading order: row by row (a row is
        // what lies within half a button's height), left to right; a column to the right
        // of the one before starts at its top again.
        for (int p = 0; p < 8; ++p) {
            window_->showPage(Shell::Page(p));
            QCoreApplication::processEvents();
            QList<QWidget*> buttons;
            for (QWidget* w : tabChain(window_.get()))
                if (qobject_cast<QAbstractButton*>(w) && currentPage()->isAncestorOf(w))
                    buttons << w;
            for (int i = 1; i < buttons.size(); ++i) {
                const QRect a(buttons[i - 1]->mapTo(window_.get(), QPoint()), buttons[i - 1]->size());
                const QRect b(buttons[i]->mapTo(window_.get(), QPoint()), buttons[i]->size());
                const bool sameRow = qAbs(a.center().y() - b.center().y())
                                     <= std::min(a.height(), b.height()) / 2;
                const bool nextColumn = b.left() > a.right();
                if (sameRow ? b.center().x() < a.center().x()
                            : b.center().y() < a.center().y() && !nextColumn)
                    faults << describe(buttons[i], currentPage()->objectName())
                                  + QStringLiteral(" | after %1 in the Tab order")
                                        .arg(describe(buttons[i - 1], QString()));
            }
        }
        faults.removeDuplicates();
        if (!faults.isEmpty())
            qWarning().noquote() << QStringLiteral("\n") + faults.join(QLatin1Char('\n'));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 controls").arg(faults.size())));
    }

    // The home page's pages on Alt and the letter their caption underlines, in every
    // language the texts give; Esc goes back from the password page.
    void homePagesOnAltLetters()
    {
        start();
        const QStringList captions = {text(1).toUpper(), text(228).toUpper()};
        const char* pages[] = {"setup", "authentication"};
        for (int i = 0; i < captions.size(); ++i) {
            QToolButton* button = named<QToolButton>(captions[i]);
            QVERIFY2(button, qPrintable(captions[i]));
            const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
            QVERIFY2(!mnemonic.isEmpty(), qPrintable(button->text()));
            QTest::keySequence(window_.get(), mnemonic);
            QTRY_COMPARE(currentPage()->objectName(), QString::fromLatin1(pages[i]));
            if (i == 0) {
                // Tab to the page's way back, Space presses it.
                QToolButton* back = nullptr; // the page's way home, its caption before its job
                for (QToolButton* b : currentPage()->findChildren<QToolButton*>())
                    if (b->isVisible() && b->accessibleName().endsWith(text(1115)))
                        back = b;
                QVERIFY(back);
                for (int tabs = 0; tabs < 40 && QApplication::focusWidget() != back; ++tabs)
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.get(),
                        Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), back);
                QTest::keyClick(back, Qt::Key_Space);
            } else {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
            QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("home"));
        }
        // Eight letters, one for each page, in every language shipped.
        const QDir lang(qEnvironmentVariable("VESTREL_SOURCE_DIR") + QStringLiteral("/lang"));
        for (const QString& file : lang.entryList({QStringLiteral("*.lng")}, QDir::Files)) {
            QVERIFY(loadLanguageFile(lang.filePath(file)));
            window_->applyTexts();
            QSet<QString> letters;
            for (QToolButton* b : currentPage()->findChildren<QToolButton*>())
                letters.insert(QKeySequence::mnemonic(b->text()).toString());
            letters.remove(QString());
            QVERIFY2(letters.size() == 8, qPrintable(file));
        }
    }

    void mnemonics_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("first free letter")
            << QStringList{"SETUP", "SERVICE", "STOP"} << QStringList{"&SETUP", "S&ERVICE", "S&TOP"};
        QTest::newRow("case does not matter") << QStringList{"Test", "tEST"} << QStringList{"&Test", "t&EST"};
        QTest::newRow("one given stays, its letter taken")
            << QStringList{"Sa&ve", "Verify"} << QStringList{"Sa&ve", "V&erify"};
        QTest::newRow("no letter left") << QStringList{"ab", "ba", "a b"} << QStringList{"&ab", "&ba", "a b"};
        QTest::newRow("a literal ampersand, accents")
            << QStringList{"&&A", "Élan"} << QStringList{"&&&A", "&Élan"};
    }

    void mnemonics()
    {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, marked);
        QCOMPARE(withMnemonics(captions), marked);
    }

    void helpMenuListsTheKeys()
    {
        start();
        QMenuBar* bar = window_->menuBar();
        QCOMPARE(bar->actions().size(), 1);
        QMenu* help = bar->actions().front()->menu();
        QCOMPARE(QKeySequence::mnemonic(help->title()), QKeySequence(Qt::ALT | Qt::Key_H));
        help->actions().front()->trigger();
        QCOMPARE(prompts_.reports.size(), 1);
        QVERIFY(prompts_.reports.front().text.contains(QStringLiteral("Alt+Left, Alt+Right")));
    }

    // Chosen on the setup page with the keyboard, the text size and look change the
    // open window at once and are kept for the next start.
    void textSizeAndLookAppliedAtOnce()
    {
        start();
        named<QToolButton>(text(1).toUpper())->click();
        QCOMPARE(currentPage()->objectName(), QStringLiteral("setup"));
        auto* size = named<QComboBox>(QStringLiteral("Text size"));
        auto* look = named<QComboBox>(QStringLiteral("Look"));
        QVERIFY(size && look);
        auto* caption = qobject_cast<QLabel*>(currentPage()->findChildren<QLabel*>().front());
        const double before = size->fontInfo().pointSizeF();
        const QColor groundBefore = window_->grab().toImage().pixelColor(3, window_->height() - 3);
        QVERIFY(groundBefore.lightness() < 60);
        size->setFocus();
        QTest::keyClick(size, Qt::Key_End); // 200 %
        look->setFocus();
        QTest::keyClick(look, Qt::Key_End); // light
        QTRY_COMPARE(size->fontInfo().pointSizeF(), before * 2);
        QVERIFY(caption);
        const QColor ground = window_->grab().toImage().pixelColor(3, window_->height() - 3);
        QVERIFY2(ground.lightness() > 200, qPrintable(ground.name()));
        QCOMPARE(QSettings().value(settings::textSize).toInt(), 200);
        QCOMPARE(QSettings().value(settings::look).toString(), QStringLiteral("light"));
        // Back to the dark look at 100 %, at once too.
        QTest::keyClick(size, Qt::Key_Home);
        QTest::keyClick(look, Qt::Key_Home);
        QTRY_COMPARE(size->fontInfo().pointSizeF(), before);
        QVERIFY(window_->grab().toImage().pixelColor(3, window_->height() - 3).lightness() < 60);
    }

    void storedLooksAreReadSanely_data()
    {
        QTest::addColumn<QString>("textSize");
        QTest::addColumn<QString>("look");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("light");
        QTest::newRow("as stored") << "150"
                                   << "light" << 150 << true;
        QTest::newRow("too large") << "1000"
                                   << "LIGHT" << 200 << true;
        QTest::newRow("too small") << "-5"
                                   << "neon" << 100 << false;
        QTest::newRow("between two") << "130"
                                     << "" << 125 << false;
        QTest::newRow("halfway") << "137.5"
                                 << "dark" << 125 << false;
        QTest::newRow("no number") << "huge"
                                   << " light " << 100 << true;
        QTest::newRow("not a finite number") << "inf"
                                             << "1" << 100 << false;
    }

    void storedLooksAreReadSanely()
    {
        QFETCH(QString, textSize);
        QFETCH(QString, look);
        QFETCH(int, percent);
        QFETCH(bool, light);
        settings::write(settings::textSize, textSize);
        settings::write(settings::look, look);
        start();
        QCOMPARE(currentTextPercent(), percent);
        QCOMPARE(currentLook() == Look::Light, light);
        named<QToolButton>(text(1).toUpper())->click();
        QCOMPARE(named<QComboBox>(QStringLiteral("Text size"))->currentData().toInt(), percent);
    }

    // An LED says its state in words to a screen reader and in its tool tip, and a
    // value that is not current says so too.
    void ledStateInWords()
    {
        QLabel led;
        for (const bool on : {true, false, true}) {
            showLed(&led, on, false);
            QCOMPARE(accessibleName(&led), on ? QStringLiteral("on") : QStringLiteral("off"));
            QCOMPARE(led.toolTip(), accessibleName(&led));
        }
        showLedCurrent(&led, false);
        QCOMPARE(QAccessible::queryAccessibleInterface(&led)->text(QAccessible::Description),
            QStringLiteral("not current"));
    }

    // The light look: grounds light, texts dark in their own hue, sizes scaled.
    void lookSheets()
    {
        const QString sheet = QStringLiteral("* { background-color: rgb(0, 0, 0); }\n"
                                             "QLabel { color: rgb(0, 255, 0); font: 10pt \"Arial\"; }");
        QCOMPARE(lookSheet(sheet, Look::Dark, 100), sheet);
        const QString light = lookSheet(sheet, Look::Light, 150);
        QVERIFY2(light.contains(QStringLiteral("background-color: rgb(255, 255, 255)")), qPrintable(light));
        QVERIFY2(light.contains(QStringLiteral("15pt")), qPrintable(light));
        // Text colours keep their hue and become dark enough to read on white.
        for (const QColor c :
            {QColor(0, 255, 0), QColor(173, 173, 239), QColor(255, 179, 0), QColor(255, 0, 0)}) {
            const QColor m = lookColour(c, Look::Light);
            QVERIFY2(m.lightnessF() <= 0.31, qPrintable(m.name()));
            QCOMPARE(m.hslHue(), c.hslHue());
        }
    }
};

QTEST_MAIN(AccessTest)
#include "test_access.moc"
