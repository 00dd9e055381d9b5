// The main window without a board: settings on the setup page, texts, the
// administrator password and panel, keys, and the quit question.
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"

#include "board/serialthread.h"
#include "base/texts.h"
#include "shell/setuppage.h"
#include "shell/vestrel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace vestrel;

// Qt Test calls init() before and cleanup() after a test function and repeats the function for the
// rows its _data() partner lists. Tests prepare settings and language files first and then call
// start(), because the window reads them in its constructor. Widgets are reached by object name,
// so renaming one in the forms ends the run in child().
class WindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsHome> home_;
    // The window keeps a reference to this thread, so the thread is declared before window_:
    // members are destroyed in reverse order, and the window goes first.
    std::unique_ptr<SerialThread> thread_;
    testing::ScriptedPrompts prompts_; // questions answered with prompts_.otherwise
    std::unique_ptr<Vestrel> window_;

    // Kept apart from init() so that a test can write settings or language files before the window
    // is constructed. The scripted prompts go in after construction; from then on the window's
    // questions reach prompts_ instead of a real dialog that would wait for a click.
    void start()
    {
        thread_ = std::make_unique<SerialThread>();
        window_ = std::make_unique<Vestrel>(*thread_);
        window_->setPrompts(&prompts_);
    }

    // Ends the whole run when the name is unknown or the type does not match, so callers use the
    // result without a null check.
    template <class W> W* child(const char* name)
    {
        auto* w = window_->findChild<W*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }

    // The index can be compared with the Vestrel page values because the window adds its pages in
    // that same order.
    int page() { return child<QStackedWidget>("stackedWidget")->currentIndex(); }
    // Reads through a fresh QSettings object, so it sees what was stored and not what a widget
    // shows. A key that was not written gives an empty string.
    QString stored(const char* key) { return QSettings().value(key).toString(); }

    // The target is relative to the current directory. QFile::copy does not overwrite, so copying
    // the same language twice into one directory fails the check.
    void copyLanguage(const QString& name)
    {
        QDir().mkpath("lang");
        QVERIFY(QFile::copy(qEnvironmentVariable("VESTREL_SOURCE_DIR") + "/lang/" + name + ".lng",
            "lang/" + name + ".lng"));
    }

    // Goes the way a user does: the button opens the password page and empties the field, so a
    // second call in the same test does not append to the first password. A failed check returns
    // from this helper alone; the calling test carries on.
    void openAdminPanel()
    {
        child<QToolButton>("configToolButton")->click();
        QTest::keyClicks(child<QLineEdit>("pswdLineEdit"), "qa7351");
        child<QToolButton>("authConfirmToolButton")->click();
        QCOMPARE(page(), int(Vestrel::BoardConfiguration));
    }

private slots:
    void init()
    {
        home_ = std::make_unique<SettingsHome>();
        // The text table is global and outlives the window, so a language loaded by one test would
        // otherwise show up in the next.
        textTable = defaultTexts();
        prompts_ = testing::ScriptedPrompts();
        prompts_.otherwise = true;
    }

    void cleanup()
    {
        // There is no window when a test did not call start(). The answer is set to yes again
        // because closing asks the quit question, and quitQuestion() leaves its own answers
        // behind.
        if (window_) {
            prompts_.otherwise = true;
            window_->close();
        }
        // The window refers to the thread and goes first; the settings home goes last, so it is
        // still there while the other two shut down.
        window_.reset();
        thread_.reset();
        home_.reset();
    }

    // Nothing is stored beforehand, so the values checked here are the built-in defaults.
    void firstRun()
    {
        start();
        QCOMPARE(window_->windowTitle(), QStringLiteral("Vestrel 1.5.7 Kirav 11-03-2013"));
        QCOMPARE(page(), int(Vestrel::Home));
        QCOMPARE(child<QComboBox>("baudRateComboBox")->currentText(), QStringLiteral("9600"));
        QCOMPARE(child<QSpinBox>("delaySpinBox")->value(), 20);
        QCOMPARE(child<QComboBox>("languageComboBox")->currentIndex(), -1); // no "lang" folder
        // The constructor stores a password hash even when no password was set, so the settings
        // hold no plain text after a first start.
        QVERIFY(settings::isPasswordHash(stored(settings::password)));
        auto* model = child<QComboBox>("modelComboBox");
        QCOMPARE(model->currentText(), QStringLiteral("Select a board model"));
        QVERIFY(!child<QToolButton>("defaultButton")->isEnabled());
        QVERIFY(!child<QToolButton>("firmwareUpdateButton")->isEnabled());
        QVERIFY(!child<QToolButton>("downParB")->isEnabled());
        // The ampersand marks the keyboard mnemonic and is not part of the caption, so it is
        // dropped before comparing.
        QCOMPARE(child<QToolButton>("setupToolButton")->text().remove('&'), QStringLiteral("SETUP"));
        QCOMPARE(child<QLabel>("gapLabel")->text(), QStringLiteral("Gap [mm:ss]"));
        QCOMPARE(child<QGroupBox>("inputGroupBox")->title(), QStringLiteral("Inputs"));
        QCOMPARE(child<QToolButton>("viewAllButton")->toolTip(), QStringLiteral("View all"));
    }

    // Everything is written before start(), because the stored choices are selected once, in the
    // constructor.
    void storedSettingsAreSelected()
    {
        copyLanguage("English");
        copyLanguage("Italiano");
        settings::write(settings::baudRate, 19200);
        settings::write(settings::delay, 300);
        settings::write(settings::language, "Italiano");
        settings::write(settings::updateFwLastBoard, "Touch Screen Unda/Vento");
        start();
        QCOMPARE(child<QComboBox>("languageComboBox")->currentText(), QStringLiteral("Italiano"));
        // The stored language moves the selection and not the list: English stays first while
        // Italiano is current.
        QCOMPARE(child<QComboBox>("languageComboBox")->itemText(0), QStringLiteral("English"));
        QCOMPARE(child<QComboBox>("baudRateComboBox")->currentText(), QStringLiteral("19200"));
        QCOMPARE(child<QSpinBox>("delaySpinBox")->value(), 300);
        // The item's data is what matches the stored setting; the visible text may be translated.
        QCOMPARE(child<QComboBox>("modelComboBox")->currentData().toString(),
            QStringLiteral("Touch Screen Unda/Vento"));
        QVERIFY(child<QToolButton>("firmwareUpdateButton")->isEnabled());
        QVERIFY(!child<QToolButton>("defaultButton")->isEnabled());
    }

    // Unusable values in the settings must leave the window usable: lists show no selection, and
    // nothing is enabled on the strength of an unknown board.
    void garbageSettingsStillStart()
    {
        copyLanguage("English");
        for (const char* key : {settings::com, settings::baudRate, settings::delay})
            settings::write(key, "garbage");
        settings::write(settings::language, "../../nowhere");
        settings::write(settings::updateFwLastBoard, "Select a board model");
        // A password stored as plain text is replaced by its hash at the start, and the same
        // password must still open the panel at the end of this test.
        settings::write(settings::password, "qa7351");
        start();
        QCOMPARE(child<QComboBox>("baudRateComboBox")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>("languageComboBox")->currentIndex(), -1);
        // Only the copied English file is listed; the unknown stored name is not added as a second
        // entry.
        QCOMPARE(child<QComboBox>("languageComboBox")->count(), 1);
        QCOMPARE(stored(settings::delay), QStringLiteral("garbage")); // not rewritten at start
        // An unknown stored board offers the prompt and enables no action.
        QCOMPARE(child<QComboBox>("modelComboBox")->currentData().toString(), QString());
        QVERIFY(!child<QToolButton>("firmwareUpdateButton")->isEnabled());
        QVERIFY(settings::isPasswordHash(stored(settings::password)));
        openAdminPanel();
    }

    // The stored value is the port number minus one: COM1 gives 0, COM12 gives 11 and COM16 gives
    // 15. A name that is not exactly COM1 to COM16 gives -1, so case, blanks and leading zeros
    // count.
    void portChoiceIsStored_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<int>("stored");
        QTest::newRow("COM1") << "COM1" << 0;
        QTest::newRow("COM12") << "COM12" << 11;
        QTest::newRow("COM16") << "COM16" << 15;
        QTest::newRow("COM17") << "COM17" << -1;
        QTest::newRow("COM0") << "COM0" << -1;
        QTest::newRow("lower case") << "com12" << -1;
        QTest::newRow("trailing blank") << "COM1 " << -1;
        QTest::newRow("leading zero") << "COM01" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void portChoiceIsStored()
    {
        QFETCH(QString, picked);
        QFETCH(int, stored);
        start();
        // The signal is emitted by hand because the list need not contain the name under test. The
        // slot still finds the combo box as its sender.
        emit child<QComboBox>("comComboBox")->textActivated(picked);
        // The fallback of 99 tells a stored -1 from a setting that was not written at all.
        QCOMPARE(settings::readInt(settings::com, 99), stored);
    }

    void speedAndDelayAreStoredAtOnce()
    {
        start();
        emit child<QComboBox>("baudRateComboBox")->textActivated(QStringLiteral("38400"));
        QCOMPARE(settings::readInt(settings::baudRate, 0), 38400);
        // Setting the value is enough here: the spin box reports a text change for it, and that
        // signal is connected to the storing slot.
        child<QSpinBox>("delaySpinBox")->setValue(30);
        QCOMPARE(settings::readInt(settings::delay, 0), 30);
        // A signal of another widget with the same argument writes nothing.
        QMetaObject::invokeMethod(window_.get(), "writeProgramSettings", Q_ARG(QString, "57600"));
        // Called directly, the slot has no sender and returns at once, so 38400 stays although the
        // argument was 57600.
        QCOMPARE(settings::readInt(settings::baudRate, 0), 38400);
    }

    // The link takes a read time-out of at most 32767 ms: the box offers no more, so the
    // value stored is the value the port is opened with.
    void delayBoxOffersWhatTheLinkTakes()
    {
        start();
        auto* box = child<QSpinBox>("delaySpinBox");
        QCOMPARE(box->maximum(), 32767);
        // The spin box cuts the number down to its maximum before it signals, so 32767 is what
        // gets stored, and not 900000000.
        box->setValue(900000000);
        QCOMPARE(settings::readInt(settings::delay, 0), 32767);
        QCOMPARE(settings::readDelay(), 32767);
        box->setValue(500);
        QCOMPARE(settings::readInt(settings::delay, 0), 500);
        QCOMPARE(settings::readDelay(), 500);
    }

    // The usable range is 10 to 32767. Larger values become 32767, smaller ones and text that is
    // no number become 10, and 300 passes unchanged.
    void delayOutsideTheLimitsIsUsedAsShown_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("used");
        QTest::newRow("an older version's maximum") << "900000000" << 32767;
        QTest::newRow("just above") << "32768" << 32767;
        QTest::newRow("below the minimum") << "5" << 10;
        QTest::newRow("negative") << "-3" << 10;
        QTest::newRow("not a number") << "garbage" << 10;
        QTest::newRow("within") << "300" << 300;
    }

    void delayOutsideTheLimitsIsUsedAsShown()
    {
        QFETCH(QString, stored);
        QFETCH(int, used);
        settings::write(settings::delay, stored);
        start();
        QCOMPARE(child<QSpinBox>("delaySpinBox")->value(), used);
        // The box and the value read for the link must agree, or the user would see a delay other
        // than the one in use.
        QCOMPARE(settings::readDelay(), used);
    }

    // The ports this user may not open are named under the port list, in the list's
    // form; once they can all be opened the note goes away.
    void portNoteNamesThePortsThatCannotBeOpened()
    {
        // The setup form is built on a bare widget, without a window or a thread. The widget is
        // declared first, so it outlives the form and the page object that work on its children.
        QWidget page;
        SetupForm form;
        form.build(&page);
        SetupPage setup(form);
        const QStringList problems{"COM2: no access to /dev/ttyS1", "COM3: no access to /dev/ttyUSB0"};
        setup.showPortProblems(problems);
        auto* note = page.findChild<QLabel*>("portAccessLabel");
        QVERIFY(note);
        // The page itself is not shown, so isVisible() would be false throughout; isVisibleTo()
        // asks whether the label would appear if the page did.
        QVERIFY(note->isVisibleTo(&page));
        QCOMPARE(note->text(), problems.join('\n'));
        QVERIFY(form.fields->indexOf(note) >= 0);
        setup.showPortProblems({});
        QVERIFY(!note->isVisibleTo(&page));
        setup.showPortProblems(problems.mid(1));
        // Showing problems again after hiding the note must reuse the same label. A second one
        // would make this list longer.
        QCOMPARE(page.findChildren<QLabel*>("portAccessLabel"), QList<QLabel*>{note}); // one note
        QVERIFY(note->isVisibleTo(&page));
        QCOMPARE(note->text(), problems[1]);
    }

    // Switches the language while the window is open and checks captions, form labels and the
    // prompt at the top of the model list.
    void languageChangeRewritesTexts()
    {
        copyLanguage("English");
        copyLanguage("Italiano");
        start();
        auto* languages = child<QComboBox>("languageComboBox");
        QCOMPARE(languages->currentText(), QStringLiteral("English"));
        emit languages->textActivated(QStringLiteral("Italiano"));
        QCOMPARE(stored(settings::language), QStringLiteral("Italiano"));
        QCOMPARE(child<QToolButton>("setupToolButton")->text().remove('&'), QStringLiteral("IMPOSTAZIONI"));
        QCOMPARE(child<QLabel>("modelLabel")->text(), QStringLiteral("Modello:"));
        QCOMPARE(child<QLabel>("revisionLabelDebug")->text(), QStringLiteral("Revisione:"));
        QCOMPARE(child<QComboBox>("modelComboBox")->itemText(0),
            QStringLiteral("Selezionare un modello di scheda"));

        // A language whose file cannot be read keeps the texts, with one colon.
        emit languages->textActivated(QStringLiteral("Missing"));
        QCOMPARE(child<QLabel>("modelLabel")->text(), QStringLiteral("Modello:"));
        QCOMPARE(child<QLabel>("versionLabel")->text(), QStringLiteral("Versione FW:"));
        // The table holds the bare word; the colon is added when the label is set. A colon written
        // back into the table would double on the next change.
        QCOMPARE(text(96), QStringLiteral("Modello"));
    }

    void shortLanguageFileShowsBuiltInTextsBeyondItsEnd()
    {
        QDir().mkpath("lang");
        QFile f("lang/Corto.lng");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Lines are a text number, a semicolon and the text. Only 0 and 1 are given, so number 96,
        // the model label, has to come from the built-in table.
        f.write("0;Tempo\n1;Impostazioni\n");
        f.close();
        start();
        emit child<QComboBox>("languageComboBox")->textActivated(QStringLiteral("Corto"));
        // The button shows text 1 in capitals, so the file's "Impostazioni" appears as
        // IMPOSTAZIONI.
        QCOMPARE(child<QToolButton>("setupToolButton")->text().remove('&'), QStringLiteral("IMPOSTAZIONI"));
        QCOMPARE(child<QLabel>("modelLabel")->text(), QStringLiteral("Model:"));
        QCOMPARE(child<QLabel>("writeErrorLabel")->text(), QStringLiteral("Writing error counter"));
    }

    // One accepted password, then near misses and awkward input: another case, nothing, one
    // character more, quotes with percent signs, and 5000 characters. The rejected ones must stay
    // on the password page.
    void password_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("page");
        QTest::newRow("right") << "qa7351" << int(Vestrel::BoardConfiguration);
        QTest::newRow("wrong case") << "QA7351" << int(Vestrel::Authentication);
        QTest::newRow("empty") << "" << int(Vestrel::Authentication);
        QTest::newRow("extra character") << "qa73511" << int(Vestrel::Authentication);
        QTest::newRow("symbols") << "'; DROP \"\\%s%n" << int(Vestrel::Authentication);
        QTest::newRow("long") << QString(5000, 'x') << int(Vestrel::Authentication);
    }

    void password()
    {
        QFETCH(QString, typed);
        // This local variable hides the page() method, which is why the checks below write
        // this->page().
        QFETCH(int, page);
        start();
        child<QToolButton>("configToolButton")->click();
        QCOMPARE(this->page(), int(Vestrel::Authentication));
        auto* field = child<QLineEdit>("pswdLineEdit");
        QVERIFY(field->text().isEmpty());
        field->setText(typed);
        // The line edit does not consume the keypad's Enter, so it travels up to the window's key
        // handler, which checks the password.
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(this->page(), page);
        // The field is emptied whether the password was right or wrong.
        QVERIFY(field->text().isEmpty());
    }

    void authenticationKeys()
    {
        start();
        auto* field = child<QLineEdit>("pswdLineEdit");
        child<QToolButton>("configToolButton")->click();
        QTest::keyClicks(field, "qa7351"); // Return checks too: e2e_firstuse
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(page(), int(Vestrel::Home));
        QCOMPARE(field->text(), QStringLiteral("qa7351")); // Escape checks nothing

        // Escape and Enter mean nothing on other pages.
        QTest::keyClick(window_.get(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(page(), int(Vestrel::Home));
        child<QToolButton>("configToolButton")->click();
        // Escape left the typed password in the field; opening the page again is what clears it.
        QVERIFY(field->text().isEmpty());
        child<QToolButton>("authCancelToolButton")->click();
        QCOMPARE(page(), int(Vestrel::Home));
    }

    // Follows the model list through its states: the prompt, models with and without a defaults
    // procedure, and a second visit with a stored board.
    void boardConfigurationChoice()
    {
        start();
        openAdminPanel();
        auto* model = child<QComboBox>("modelComboBox");
        auto* defaults = child<QToolButton>("defaultButton");
        auto* firmware = child<QToolButton>("firmwareUpdateButton");
        QCOMPARE(model->currentIndex(), 0);
        QVERIFY(!defaults->isEnabled() && !firmware->isEnabled());

        const struct {
            const char* text;
            bool defaults, firmware;
        } choices[] = {{"Solis", true, true}, {"Touch Screen Unda/Vento", false, true},
            {"Display 2x16 Unda/Vento", false, true}, {"Select a board model", false, false}};
        for (const auto& c : choices) {
            const int i = model->findText(c.text);
            QVERIFY(i >= 0);
            // Changing the index from code does not emit the activated signals, so both are sent
            // by hand: the text one stores the choice, the index one updates the buttons.
            model->setCurrentIndex(i);
            emit model->textActivated(model->itemText(i));
            emit model->activated(i);
            QCOMPARE(defaults->isEnabled(), c.defaults);
            QCOMPARE(firmware->isEnabled(), c.firmware);
        }
        QCOMPARE(stored(settings::updateFwLastBoard), QString()); // the prompt stores no board

        // The loop ended on the prompt, so a real board is chosen and stored again for the second
        // visit below.
        model->setCurrentIndex(model->findText("Solis"));
        emit model->textActivated(QStringLiteral("Solis"));
        emit model->activated(model->currentIndex());
        child<QCheckBox>("eepromCheckBox")->setChecked(true);
        child<QLineEdit>("motFileLineEdit")->setText("fw/x.mot");
        // Leaving the panel resets its file name and check box but keeps the stored board.
        child<QToolButton>("homeBAdmin")->click();
        QCOMPARE(page(), int(Vestrel::Home));
        QVERIFY(child<QLineEdit>("motFileLineEdit")->text().isEmpty());

        // Opening the panel again: the stored board is selected, without the prompt.
        openAdminPanel();
        QCOMPARE(model->currentText(), QStringLiteral("Solis"));
        // With a board stored the prompt is gone from the list, so it cannot be picked by mistake.
        QCOMPARE(model->findText("Select a board model"), -1);
        QVERIFY(defaults->isEnabled() && firmware->isEnabled());
        QVERIFY(!child<QCheckBox>("eepromCheckBox")->isChecked());
    }

    // Before a key is pressed the colour is the one F1 sets. F11 and A have no colour and must
    // leave the current one alone.
    void functionKeysSetTheHighlightColour()
    {
        start();
        QCOMPARE(window_->editHighlightColour(), QColor(237, 46, 41));
        QTest::keyClick(window_.get(), Qt::Key_F3);
        QCOMPARE(window_->editHighlightColour(), QColor(250, 8, 1));
        QTest::keyClick(window_.get(), Qt::Key_F11);
        QTest::keyClick(window_.get(), Qt::Key_A);
        QCOMPARE(window_->editHighlightColour(), QColor(250, 8, 1));
        child<QToolButton>("configToolButton")->click(); // any page
        // Sent to the line edit on purpose: a function key it does not use has to reach the
        // window.
        QTest::keyClick(child<QLineEdit>("pswdLineEdit"), Qt::Key_F10);
        QCOMPARE(window_->editHighlightColour(), QColor(255, 0, 0));
        QTest::keyClick(window_.get(), Qt::Key_F1);
        QCOMPARE(window_->editHighlightColour(), QColor(237, 46, 41));
    }

    void quitQuestion()
    {
        start();
        // The window must be shown first, or the visibility checks below would hold for the wrong
        // reason.
        window_->show();
        prompts_.otherwise = false;
        QVERIFY(!window_->close());
        QVERIFY(window_->isVisible());
        // The full list is compared, so a second question during one close would fail as well.
        QCOMPARE(prompts_.questions, QStringList{"Do you want to quit?"});
        prompts_.otherwise = true;
        QVERIFY(window_->close());
        QVERIFY(!window_->isVisible());
        // An accepted close also ends the polling thread and closes the port.
        QVERIFY(!thread_->isRunning());
        QVERIFY(!window_->isConnected());
    }

    // Every icon button of the window names its job, in a tool tip and to assistive
    // technology, in each language; the restore of a backup does not wear the update's
    // icon.
    void iconButtonsNameTheirJob()
    {
        copyLanguage("English");
        copyLanguage("Italiano");
        start();
        for (const char* language : {"English", "Italiano"}) {
            emit child<QComboBox>("languageComboBox")->textActivated(QString(language));
            int named = 0;
            for (QToolButton* b : window_->findChildren<QToolButton*>()) {
                if (b->icon().isNull() || qobject_cast<QLineEdit*>(b->parent())
                    || b->objectName().startsWith(QLatin1String("qt_")))
                    continue; // a line edit's clear button and the menu bar's overflow are Qt's
                QVERIFY2(!b->toolTip().isEmpty() || !b->text().isEmpty(),
                    qPrintable(b->objectName() + " " + language));
                QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
                ++named;
            }
            // Without a lower limit the loop would also pass if its filter skipped every button.
            QVERIFY(named >= 20);
            QCOMPARE(child<QToolButton>("upParB")->toolTip(),
                QString(language) == "English" ? QString("Next page") : QString("Pagina successiva"));
            QCOMPARE(child<QToolButton>("homeBPar")->accessibleName(),
                child<QToolButton>("homeBPar")->toolTip());
        }
        // Icons cannot be compared directly, so both are drawn at the same size and compared as
        // images.
        const auto picture = [&](const char* name) {
            return child<QToolButton>(name)->icon().pixmap(32).toImage();
        };
        QVERIFY(picture("restoreBackupButton") != picture("firmwareUpdateButton"));
    }
};

// Supplies main() with a QApplication. The moc output is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(WindowTest)
#include "test_window.moc"
