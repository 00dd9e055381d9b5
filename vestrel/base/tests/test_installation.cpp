// An installed program: where it finds its language files and keeps its files, its
// command line, Qt's own texts in the chosen language, a port for one run.
#include "common/testsupport/settingshome.h"
#include "base/commandline.h"
#include "base/folders.h"
#include "base/qttranslation.h"
#include "base/settingskeys.h"
#include "base/texts.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace vestrel;

// Makes the enum known to Qt's meta-type system, which carries the values of the test-data columns
// between commandLine_data() and commandLine().
Q_DECLARE_METATYPE(CommandLine::Action)

class InstallationTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Makes the folder with its parents and returns its full path. The temporary folder is shared
    // by all tests of the class, so each test needs names of its own. A failure ends the run,
    // because QVERIFY's bare return does not fit a function that returns a string.
    QString folder(const QString& relative)
    {
        const QString path = dir_.filePath(relative);
        if (!QDir().mkpath(path))
            qFatal("cannot make %s", qPrintable(path));
        return path;
    }
    void write(const QString& path, const QByteArray& bytes)
    {
        // The file is closed when `f` goes out of scope, so its bytes are on disk once this
        // returns. A short write ends the run just as a failed open does.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    // Installed-program folders: the user's language folder, then the shipped one.
    Folders installed(const QString& user, const QString& system)
    {
        // The working folder passed here must never get a "lang" folder, or chooseFolders() would
        // take the program for one run from its own folder and ignore the other paths.
        return chooseFolders(folder(QStringLiteral("empty-working-folder")), user, system,
            dir_.filePath(QStringLiteral("home/Vestrel")));
    }

private slots:
    // Runs before every test and every data row. loadLanguage() replaces the program-wide
    // textTable, so without this a row would start with the texts of the row before.
    void init() { textTable = defaultTexts(); }
    // Runs after a failed test too, so the folders one test chose do not reach the next.
    void cleanup() { setFolders(Folders()); }

    // A "lang" folder in the working folder wins over everything else: the user's and the shipped
    // path are dropped, and the only folder left is the relative "lang".
    void workingFolderWithLangKeepsEverythingInIt()
    {
        const QString checkout = folder(QStringLiteral("checkout"));
        folder(QStringLiteral("checkout/lang"));
        const Folders f = chooseFolders(checkout, "/u", "/s", "/home/x/Vestrel");
        QVERIFY(f.workingFolder);
        QCOMPARE(f.languageFolders, QStringList{"lang"});
        QVERIFY(f.userFolder.isEmpty());
        // languageFileCandidates() takes no folders of its own; it works from those set here.
        setFolders(f);
        QCOMPARE(languageFileCandidates("Italiano"),
            QStringList{QStringLiteral("lang") + QDir::separator() + "Italiano.lng"});
    }

    void workingFolderWithoutLangIsAnInstalledProgram()
    {
        const QString started = folder(QStringLiteral("anywhere"));
        // A plain file with the right name must not count, so the check has to be for a folder and
        // not just for something that exists.
        write(started + "/lang", "a file, not a folder"); // no language folder either
        const Folders f = chooseFolders(started, "/u/lang", "/usr/share/vestrel/lang", "/h/Vestrel");
        QVERIFY(!f.workingFolder);
        QCOMPARE(f.languageFolders, (QStringList{"/u/lang", "/usr/share/vestrel/lang"}));
        QCOMPARE(f.userFolder, QStringLiteral("/h/Vestrel"));
        // No user data folder known: only the shipped one.
        QCOMPARE(chooseFolders(started, QString(), "/s", "/h/Vestrel").languageFolders, QStringList{"/s"});
    }

    // Text 0 is the probe: "0;mine" gives "mine", the part after the semicolon. The control bytes
    // of the broken file make its contents binary, so it is refused and the next folder is tried.
    // "Elapsed time" is the built-in text that init() put back.
    void translatorsOwnFileComesFirstThenTheShippedOne_data()
    {
        QTest::addColumn<QByteArray>("userFile"); // empty: no file in the user's folder
        QTest::addColumn<QByteArray>("shippedFile");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("text0");
        QTest::newRow("user's file wins")
            << QByteArray("0;mine\n") << QByteArray("0;shipped\n") << true << "mine";
        QTest::newRow("no user's file") << QByteArray() << QByteArray("0;shipped\n") << true << "shipped";
        QTest::newRow("broken user's file: the shipped one")
            << QByteArray("0;\x01\x02\x03") << QByteArray("0;shipped\n") << true << "shipped";
        QTest::newRow("neither: texts in use stay")
            << QByteArray() << QByteArray() << false << "Elapsed time";
    }
    void translatorsOwnFileComesFirstThenTheShippedOne()
    {
        QFETCH(QByteArray, userFile);
        QFETCH(QByteArray, shippedFile);
        QFETCH(bool, loaded);
        QFETCH(QString, text0);
        // A fresh folder for each row, since a file left by an earlier row would turn a "no file"
        // row into a different case.
        QTemporaryDir root;
        const QString user = root.filePath("user/lang"), shipped = root.filePath("usr/lang");
        QDir().mkpath(user);
        QDir().mkpath(shipped);
        // An empty column means no file at all, not an empty file; the folder itself exists in
        // either case.
        if (!userFile.isEmpty())
            write(user + "/Italiano.lng", userFile);
        if (!shippedFile.isEmpty())
            write(shipped + "/Italiano.lng", shippedFile);
        setFolders(installed(user, shipped));
        QCOMPARE(loadLanguage("Italiano"), loaded);
        QCOMPARE(text(0), text0);
    }

    // From shipped/lang the name "../secret" would lead to shipped/secret.lng, which exists and
    // holds a sound text. The load can therefore fail only because the name is refused, not
    // because nothing is there.
    void languageNameNeverLeavesTheLanguageFolders()
    {
        const QString shipped = folder("shipped/lang");
        write(dir_.filePath("shipped/secret.lng"), "0;outside\n");
        setFolders(installed(folder("user/lang"), shipped));
        QVERIFY(!loadLanguage("../secret"));
        QCOMPARE(text(0), QStringLiteral("Elapsed time"));
    }

    void languagesOfEveryFolderListedOnce()
    {
        const QString user = folder("list/user"), shipped = folder("list/shipped");
        write(user + "/Italiano.lng", "0;x\n");
        write(user + "/klingon.lng", "0;x\n");
        write(shipped + "/English.lng", "0;x\n");
        write(shipped + "/Italiano.lng", "0;x\n");
        write(shipped + "/notes.txt", "not a language");
        setFolders(installed(user, shipped));
        // Italiano lies in both folders but is listed once, notes.txt is left out for its
        // extension, and a name that is no real language is offered like the others.
        QCOMPARE(availableLanguages(), (QStringList{"English", "Italiano", "klingon"}));
        QVERIFY(languageFilesPresent({user, shipped}));
        // The shipped folder missing or empty: nothing to offer, and that is noticed.
        setFolders(installed(folder("list/none"), dir_.filePath("list/absent")));
        QCOMPARE(availableLanguages(), QStringList{});
        QVERIFY(!languageFilesPresent({folder("list/none"), dir_.filePath("list/absent")}));
    }

    void userFolderCreatedWithItsFolders()
    {
        const QString home = dir_.filePath("newhome/Vestrel");
        // An empty string means success; anything else is the text of the problem.
        QCOMPARE(createUserFolder(home), QString());
        for (const char* sub : {"par", "log", "fw", "reports"})
            QVERIFY2(QFileInfo(home + "/" + sub).isDir(), sub);
        QCOMPARE(createUserFolder(home), QString()); // the second start finds them
    }

    void userFolderThatCannotBeMadeIsExplained()
    {
        // A file where the home folder should be: even the superuser cannot make it.
        write(dir_.filePath("blocked"), "a file");
        const QString problem = createUserFolder(dir_.filePath("blocked/Vestrel"));
        // The message names the path that is in the way, "blocked", and not the folder asked for.
        // ENOTDIR is the system's error for a path that runs through a plain file.
        QCOMPARE(problem, dir_.filePath("blocked") + ": " + QString::fromLocal8Bit(strerror(ENOTDIR)));
        QVERIFY(!QFileInfo::exists(dir_.filePath("blocked/Vestrel")));
    }

    // The port column is zero-based as in the settings, so "COM3" is expected as 2, and -1 means
    // that none was given. Rows that end in a usage error expect no recording and no port.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("recording");
        QTest::addColumn<int>("port");
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList{} << A::Run << "" << -1;
        QTest::newRow("recording") << QStringList{"log/a b.csv"} << A::Run << "log/a b.csv" << -1;
        QTest::newRow("port") << QStringList{"--port", "COM3"} << A::Run << "" << 2;
        QTest::newRow("port= and recording")
            << QStringList{"--port=COM16", "x.csv"} << A::Run << "x.csv" << 15;
        // The command line is more lenient than portNumberFromName(), which knows upper-case names
        // only.
        QTest::newRow("lower-case port") << QStringList{"--port", "com2"} << A::Run << "" << 1;
        // "offscreen" and "fusion" are values of Qt's options. If they were not taken along with
        // them, they would count as recordings and the row would end as a usage error.
        QTest::newRow("Qt's own options pass")
            << QStringList{"-platform", "offscreen", "-style", "fusion", "-reverse", "r.csv"} << A::Run
            << "r.csv" << -1;
        QTest::newRow("file named like an option after --")
            << QStringList{"--", "--port.csv"} << A::Run << "--port.csv" << -1;
        QTest::newRow("help") << QStringList{"--help"} << A::Help << "" << -1;
        QTest::newRow("-h") << QStringList{"-h"} << A::Help << "" << -1;
        QTest::newRow("version") << QStringList{"--version"} << A::Version << "" << -1;
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << A::UsageError << "" << -1;
        QTest::newRow("unknown short option") << QStringList{"-x"} << A::UsageError << "" << -1;
        QTest::newRow("port without value") << QStringList{"--port"} << A::UsageError << "" << -1;
        QTest::newRow("port out of range") << QStringList{"--port", "COM17"} << A::UsageError << "" << -1;
        QTest::newRow("port not a port") << QStringList{"--port", "/dev/ttyS0"} << A::UsageError << "" << -1;
        // A repeated option is refused rather than letting the first or the last one win.
        QTest::newRow("port twice") << QStringList{"--port", "COM1", "--port", "COM2"} << A::UsageError << ""
                                    << -1;
        QTest::newRow("two recordings") << QStringList{"a.csv", "b.csv"} << A::UsageError << "" << -1;
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, recording);
        QFETCH(int, port);
        QCommandLineParser parser;
        // The program's name goes in front because a Qt argument list starts with it, and the
        // parser does not count that entry as an argument.
        const CommandLine line = parseCommandLine(parser, QStringList{"vestrel"} + arguments);
        QCOMPARE(line.action, action);
        QCOMPARE(line.recording, recording);
        QCOMPARE(line.port, port);
        // Holds in both directions: a usage error must come with a text, and any other action must
        // leave it empty.
        QCOMPARE(line.error.isEmpty(), action != CommandLine::Action::UsageError);
        if (action == CommandLine::Action::Help)
            QVERIFY(parser.helpText().contains("--port <port>"));
    }

    // The store holds 0 while the run uses 4. readInt() has to give 4, whereas a plain QSettings,
    // which knows nothing of the run's port, must still show 0. Writing 2 then ends the run's
    // port, and both ways of reading agree.
    void portForThisRunIsNotStored()
    {
        SettingsHome home;
        settings::write(settings::com, 0);
        settings::setPortForThisRun(4);
        QCOMPARE(settings::readInt(settings::com, settings::defaultCom), 4);
        QCOMPARE(QSettings().value("com").toInt(), 0);
        // The user picks a port: that one counts from then on, and is stored.
        settings::write(settings::com, 2);
        QCOMPARE(settings::readInt(settings::com, settings::defaultCom), 2);
        QCOMPARE(QSettings().value("com").toInt(), 2);
        settings::setPortForThisRun(-1);
    }

    // Names match in the language itself or in English, whatever the case. The accented letters
    // are written as escapes, so the rows do not depend on the encoding of the source.
    void languageOfName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("language"); // -1: none
        QTest::newRow("English") << "English" << int(QLocale::English);
        QTest::newRow("Italiano") << "Italiano" << int(QLocale::Italian);
        QTest::newRow("italiano") << "italiano" << int(QLocale::Italian);
        QTest::newRow("Italian") << "Italian" << int(QLocale::Italian);
        QTest::newRow("Deutsch") << "Deutsch" << int(QLocale::German);
        QTest::newRow("Français") << QStringLiteral("Fran\u00e7ais") << int(QLocale::French);
        QTest::newRow("Español") << QStringLiteral("Espa\u00f1ol") << int(QLocale::Spanish);
        QTest::newRow("a translator's own name") << "Klingon-test" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void languageOfName()
    {
        QFETCH(QString, name);
        QFETCH(int, language);
        // The qualifier is needed: inside the class the plain name finds this test slot, which
        // hides the function under test.
        const auto found = vestrel::languageOfName(name);
        QCOMPARE(found ? int(*found) : -1, language);
    }

    // The value has four digits before the decimal sign, so a thousands separator would show up as
    // a mismatch.
    void numbersFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown"); // 1234.5 with two places
        QTest::newRow("English") << "English"
                                 << "1234.50";
        QTest::newRow("Deutsch") << "Deutsch"
                                 << "1234,50";
        QTest::newRow("Français") << QStringLiteral("Fran\u00e7ais") << "1234,50";
        QTest::newRow("Español") << QStringLiteral("Espa\u00f1ol") << "1234,50";
        QTest::newRow("Italiano") << "Italiano"
                                  << "1234,50";
        QTest::newRow("a name of no language") << "Klingon-test"
                                               << "1234.50";
    }
    void numbersFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, shown);
        useNumberFormat(language);
        QCOMPARE(displayNumber(1234.5, 2), shown);
        QCOMPARE(displayNumber(-0.5, 1), shown.contains(QLatin1Char(',')) ? "-0,5" : "-0.5");
        // Values arrive with a point and get the language's sign: "12.5" is shown as "12,5" in
        // German and stays as it is in English.
        for (const char* decoded : {"-0.5", "12.5"})
            QCOMPARE(displayDecimals(decoded),
                shown.contains(QLatin1Char(',')) ? QString(decoded).replace('.', ',') : decoded);
        // None of these is a plain number with one point and digits on both sides, so they pass
        // unchanged in every language; "1.2.3" and "v1.5" must not gain a comma.
        for (const char* other : {"OFF", "45%", "12", "1.2.3", "v1.5"})
            QCOMPARE(displayDecimals(other), QString(other));
        // What a value box reads back: the language's own decimal sign, never a
        // thousands separator taken for one.
        bool ok = false;
        // A plain QLocale is a copy of the default that useNumberFormat() set, so this reads the
        // text by the same rules it was written with.
        QCOMPARE(QLocale().toDouble(shown, &ok), 1234.5);
        QVERIFY(ok);
        // Uses the sign that is not this language's decimal sign. Without the reject option German
        // would accept "1.234" as 1234, and a mistyped value would be a thousand times too large.
        QLocale().toDouble(shown.contains(',') ? "1.234" : "1,234", &ok);
        QVERIFY(!ok);
        // The default locale belongs to the whole process, so English is put back for the tests
        // that follow.
        useNumberFormat("English");
    }
    void numbersAreNeverGrouped()
    {
        // Before a language is chosen (a locale of the system that groups thousands).
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The default set above would write "-1,000". displayNumber() has to leave out the
        // separator itself, because useNumberFormat() has not been called for this locale.
        QCOMPARE(displayNumber(-1000, 0), QStringLiteral("-1000"));
        useNumberFormat("English");
    }

    void qtTextsFollowTheLanguage()
    {
        const QString yes = QStringLiteral("&Yes");
        // Looks the text up anew on each call, through whatever translators are installed at that
        // moment. With none installed the source text "&Yes" comes back.
        const auto qtYes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes"); };
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QFile::exists(folder + "/qtbase_it.qm"))
            QSKIP("Qt's Italian catalogue (qt6-translations-l10n) is not installed");
        QVERIFY(useQtTranslation("Italiano"));
        QCOMPARE(qtYes(), QStringLiteral("&S\u00ec"));
        // False says only that no catalogue was loaded. The Italian one must be gone all the same,
        // which the next check shows.
        QVERIFY(!useQtTranslation("English"));
        QCOMPARE(qtYes(), yes);
        // The other shipped languages, where their catalogues are installed.
        const QList<std::pair<QString, QString>> others{{"Deutsch", "&Ja"},
            {QStringLiteral("Fran\u00e7ais"), "&Oui"},
            {QStringLiteral("Espa\u00f1ol"), QStringLiteral("&S\u00ed")}};
        // No step back to English in between, so each call has to remove the catalogue of the
        // language before it.
        for (const auto& [name, translatedYes] : others) {
            QVERIFY2(useQtTranslation(name), qPrintable(name));
            QCOMPARE(qtYes(), translatedYes);
        }
        // Puts a catalogue in place first, so that the failed load from the missing folder has
        // something to remove.
        QVERIFY(useQtTranslation("Italiano"));
        // A language whose catalogue is missing: Qt speaks English again.
        QVERIFY(!useQtTranslation("Italiano", dir_.filePath("no-catalogues")));
        QCOMPARE(qtYes(), yes);
        QVERIFY(!useQtTranslation("Klingon-test"));
        QCOMPARE(qtYes(), yes);
    }
};

// Supplies main() with the application object that translators are installed on. The class is
// defined in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(InstallationTest)
#include "test_installation.moc"
