// The built program started as a user starts it, looked at from the inside by the probe
// plugin (installprobe/probe.cpp): in a working folder with "lang" (as scripts/run.sh
// starts it) everything stays in that folder; from anywhere else it reads the user's
// language folder and keeps its files in ~/Vestrel; the command line.
#include "common/testsupport/simboard.h"
#include "base/texts.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QSettings>
#include <QStringConverter>
#include <QTemporaryDir>
#include <QtTest>

// Starts the built executable as a child process in throw-away folders and judges it by its exit
// code, its output, the files it leaves and a report of key=value lines from the probe. Most tests
// lay out a working folder and a home folder, call start() and compare the returned Run with texts
// read from the language files themselves, so a changed translation needs no change here. The
// command-line answers are checked through a plain process instead, without probe or display.
// Tests share nothing but the two folders taken from the environment, and initTestCase() must pass
// before any of them runs.
class StartupE2E : public QObject {
    Q_OBJECT

    QString bin_ = qEnvironmentVariable("VESTREL_BIN_DIR");
    QString source_ = qEnvironmentVariable("VESTREL_SOURCE_DIR");

    // An exitCode of -1 stands for a run that did not end normally. After a time-out the other
    // members stay empty as well.
    struct Run {
        int exitCode = -1;
        QByteArray out, err;
        QMap<QString, QString> report;
    };

    // Starts bin/vestrel in `work` with HOME at `home`, the probe loaded.
    Run start(const QString& work, const QString& home, const QStringList& arguments,
        const QMap<QString, QString>& extra = {})
    {
        // Built up from nothing instead of copied from the test's own environment, so the display,
        // locale and Qt variables of whoever runs the test do not reach the program.
        QProcessEnvironment env;
        // The extras go in first: insert() replaces an earlier value, so the fixed entries below
        // win if a name occurs twice.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            env.insert(it.key(), it.value());
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("HOME", home);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Qt looks for the plugin named in the next line in the "generic" folder below this path,
        // the folder initTestCase() checks.
        env.insert("QT_PLUGIN_PATH", QDir(bin_).filePath("../plugins"));
        env.insert("QT_QPA_GENERIC_PLUGINS", "vestrelprobe");
        env.insert("VESTREL_PROBE_REPORT", home + "/probe-report");
        env.insert("XDG_RUNTIME_DIR", home);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work);
        p.start(bin_ + "/vestrel", arguments);
        Run r;
        // A program that never starts also ends up here. Killing and then waiting keeps the
        // QProcess from being destroyed with its child still running; the default Run returned
        // makes the caller's exit code check fail.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        // exitCode() means nothing after a crash, so a crash is turned into -1 and cannot pass for
        // a clean 0.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        QFile report(home + "/probe-report");
        // Only the first '=' separates: "a=b=c" is stored as key "a" with value "b=c". Lines
        // without '=' are skipped, and a key that was not reported later reads as an empty string.
        if (report.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromUtf8(report.readAll()).split('\n'))
                if (line.contains('='))
                    r.report.insert(line.section('=', 0, 0), line.section('=', 1));
        return r;
    }
    // Every shipped language file, and their names as the setup page lists them.
    static QStringList shippedFiles(const QString& from)
    {
        // The order matters, because shippedNames() joins the names into one string that is
        // compared whole with the reported list.
        return QDir(from).entryList({"*.lng"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    }
    QString shippedNames() const
    {
        return shippedFiles(source_ + "/lang").replaceInStrings(".lng", "").join(',');
    }
    // Creates the target with all its parents, so callers need not make the folder above it.
    // QFile::copy() does not overwrite, so the target must not hold these files yet. A failed
    // QVERIFY leaves only this helper; the calling test carries on, already marked as failed.
    static void copyLanguages(const QString& from, const QString& to)
    {
        QDir().mkpath(to);
        for (const QString& name : shippedFiles(from))
            QVERIFY(QFile::copy(from + "/" + name, to + "/" + name));
    }
    // Here n counts the lines of the file from 0 and is not looked up in the index before the ';'.
    // The text is what follows the last ';', so "1;Setup" gives "Setup". A missing file or line
    // gives an empty string.
    static QString line(const QString& file, int n)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString l = QString::fromUtf8(f.readAll()).split('\n').value(n);
        return l.mid(l.lastIndexOf(';') + 1);
    }
    bool italianQtCatalogue() const
    {
        // Qt's own translations are an optional part of an installation; without them the standard
        // buttons cannot be expected in Italian.
        return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_it.qm");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(bin_ + "/vestrel"));
        // The wildcards leave room for the prefix and suffix of a library's file name.
        QVERIFY(!QDir(QDir(bin_).filePath("../plugins/generic")).entryList({"*vestrelprobe*"}).isEmpty());
    }

    void workingFolderWithLangKeepsEverythingThere()
    {
        QTemporaryDir root;
        const QString work = root.filePath("checkout"), home = root.filePath("home");
        QDir().mkpath(home);
        copyLanguages(source_ + "/lang", work + "/lang");
        for (const char* sub : {"par", "log", "fw"}) // as scripts/run.sh makes them
            QDir().mkpath(work + "/" + sub);
        const Run r = start(work, home, {});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!r.report.contains("error"), qPrintable(r.report.value("error")));
        // The temporary folder may be reached through a symbolic link, so the expected path is
        // resolved before comparing.
        QCOMPARE(r.report.value("cwd"), QFileInfo(work).canonicalFilePath());
        QCOMPARE(r.report.value("startup.message"), QString());
        QCOMPARE(r.report.value("languages"), shippedNames());
        QCOMPARE(r.report.value("dialog.before.dir"), QFileInfo(work).canonicalFilePath() + "/log");
        QCOMPARE(r.report.value("setup.after"), line(work + "/lang/Italiano.lng", 1).toUpper());
        QCOMPARE(r.report.value("quit.text"), line(work + "/lang/Italiano.lng", 159));
        QVERIFY(!QFileInfo::exists(home + "/Vestrel")); // no per-user folder
        const QStringList expected{"fw", "lang", "log", "par"}; // nothing new
        // entryList() sorts by name unless told otherwise, hence the alphabetical expected list.
        // "reports" would show up here as an extra entry.
        QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), expected);
        if (italianQtCatalogue())
            QCOMPARE(r.report.value("quit.buttons"), QStringLiteral("&S\u00ec|&No"));
    }

    void elsewhereTheUsersFoldersAreUsed()
    {
        QTemporaryDir root;
        const QString work = root.filePath("empty"), home = root.filePath("home");
        QDir().mkpath(work);
        copyLanguages(source_ + "/lang", home + "/.local/share/vestrel/lang");
        const Run r = start(work, home, {});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!r.report.contains("error"), qPrintable(r.report.value("error")));
        QCOMPARE(r.report.value("cwd"), home + "/Vestrel");
        // The test made none of these folders, so finding them shows that the program did.
        for (const char* sub : {"par", "log", "fw", "reports"})
            QVERIFY2(QFileInfo(home + "/Vestrel/" + sub).isDir(), sub);
        QCOMPARE(r.report.value("dialog.before.dir"), home + "/Vestrel/log");
        QCOMPARE(r.report.value("languages"), shippedNames());
        // No language is stored for this run, so the caption is English before the switch and
        // Italian after it.
        QCOMPARE(r.report.value("setup.before"),
            line(home + "/.local/share/vestrel/lang/English.lng", 1).toUpper());
        QCOMPARE(r.report.value("setup.after"),
            line(home + "/.local/share/vestrel/lang/Italiano.lng", 1).toUpper());
        QVERIFY(QDir(work).isEmpty());
    }

    // The stored language's file gone wrong: the program starts, with the file's texts
    // where it has them and the English ones where it lacks them.
    void brokenLanguageFileStartsWithEnglishWhereItLacks_data()
    {
        QTest::addColumn<QByteArray>("line1"); // the file's line for text 1 ("Setup")
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("setup");
        QTest::newRow("only the index and ;") << QByteArray("1;") << "UTF-8"
                                              << "SETUP";
        QTest::newRow("only the index") << QByteArray("1") << "UTF-8"
                                        << "SETUP";
        // A text of this length counts as lacking, so the English one is expected.
        QTest::newRow("10 kB in one text") << "1;" + QByteArray(10240, 'x') << "UTF-8"
                                           << "SETUP";
        QTest::newRow("Windows-1252") << QByteArray("1;Ger\xe4temen\xfc \x96 Setup") << "Windows-1252"
                                      << QStringLiteral("GER\u00c4TEMEN\u00dc \u2013 SETUP");
        QTest::newRow("UTF-16 without byte-order mark") << QByteArray("1;Einstellungen") << "UTF-16LE"
                                                        << "EINSTELLUNGEN";
    }
    void brokenLanguageFileStartsWithEnglishWhereItLacks()
    {
        QFETCH(QByteArray, line1);
        QFETCH(QString, encoding);
        QFETCH(QString, setup);
        QTemporaryDir root;
        const QString work = root.filePath("checkout"), home = root.filePath("home");
        copyLanguages(source_ + "/lang", work + "/lang");
        // 40 lines only, the second as the row says, in the row's encoding.
        QByteArray bytes = "0;Verstrichene Zeit\n" + line1 + "\n";
        for (int i = 2; i < 40; ++i)
            bytes += QByteArray::number(i) + ";t" + QByteArray::number(i) + "\n";
        if (encoding == "UTF-16LE") { // (the Windows-1252 row's bytes are written as they are)
            QStringEncoder utf16(QStringConverter::Utf16LE); // no byte-order mark
            // Latin-1 maps each byte to one character, and this row is plain ASCII, so "1;"
            // becomes the four bytes 31 00 3B 00.
            bytes = utf16(QString::fromLatin1(bytes));
        }
        QFile f(work + "/lang/Deutsch.lng");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        {
            // The inner block matters: QSettings writes its file at the latest when destroyed,
            // which has to happen before the program starts and reads it.
            QSettings stored(home + "/.config/Torvell s.r.l./Vestrel.conf", QSettings::NativeFormat);
            stored.setValue("language", "Deutsch");
        }
        const Run r = start(work, home, {});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!r.report.contains("error"), qPrintable(r.report.value("error")));
        QCOMPARE(r.report.value("setup.before"), setup);
    }

    void missingRecordingIsSaidAndTheProgramStarts()
    {
        QTemporaryDir root;
        const QString work = root.filePath("checkout"), home = root.filePath("home");
        QDir().mkpath(home);
        copyLanguages(source_ + "/lang", work + "/lang");
        const Run r = start(work, home, {"absent.csv"});
        QCOMPARE(r.exitCode, 0);
        // The argument was relative, yet the message has to name the full path below the starting
        // folder.
        const QString said = vestrel::defaultTexts().at(332).arg(work + "/absent.csv");
        QCOMPARE(r.report.value("startup.message"), said);
        QVERIFY(r.err.contains(said.toUtf8()));
        QCOMPARE(r.report.value("setup.before"), QString("SETUP"));
    }

    void recordingGivenOnTheCommandLineOpensInTheGraphViewer()
    {
        QTemporaryDir root;
        const QString home = root.filePath("home"), work = root.filePath("empty");
        QDir().mkpath(work);
        copyLanguages(source_ + "/lang", home + "/.local/share/vestrel/lang");
        QFile csv(root.filePath("day.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // A model line, a header of 15 columns and two rows ten seconds apart. Each row leaves the
        // alarms empty and ends with one more separator.
        csv.write("MODEL=SOLIS\n"
                  "Date;Smoke Temperature;Air Temperature;Power;Environment Fan Speed;Smoke "
                  "Extractor Speed;Cochlea ON time;Potenziometer;Stove Automa Status;Fuel "
                  "Correction;Encoder Set;Encoder Current;Instantaneous pressure;Average "
                  "pressure;Alarms\n"
                  "14/12/2026@17:45:10;180;22;3;45;1200;2.5;50;Stove On;0;1500;1400;10;12;;\n"
                  "14/12/2026@17:45:20;185;22;3;45;1200;2.5;50;Stove On;0;1500;1400;10;12;;\n");
        csv.close();
        // Given relative to where the program is started, which it then leaves.
        const Run r = start(root.path(), home, {"day.csv"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.report.value("startup.message"), QString());
        // The full path in the title shows that "day.csv" was resolved against the starting folder
        // and not against the folder the program moves to.
        QVERIFY2(r.report.value("windows").startsWith(root.filePath("day.csv") + " - "),
            qPrintable(r.report.value("windows")));
    }

    void portGivenOnTheCommandLineIsUsedNotStored()
    {
        QTemporaryDir root;
        const QString work = root.filePath("checkout"), home = root.filePath("home");
        QDir().mkpath(home);
        copyLanguages(source_ + "/lang", work + "/lang");
        vestrel::testing::SimBoard board(QStringLiteral("UNDA"));
        QVERIFY(board.start(2)); // COM3
        // Both runs below get this same environment, which leaves the --port option as their only
        // difference.
        const QMap<QString, QString> env{{"FXCOMM_COM3", board.ptyPath()}, {"VESTREL_PROBE_BOARD", "1"}};
        // The stored port (none yet: COM1) has no board; COM3 for this run has.
        const Run r = start(work, home, {"--port", "COM3"}, env);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.report.value("board.message"), QString());
        QCOMPARE(r.report.value("board.model"), QString("UNDA"));
        QSettings stored(home + "/.config/Torvell s.r.l./Vestrel.conf", QSettings::NativeFormat);
        // Read between the two runs, so it shows what the run with --port left behind.
        QVERIFY2(!stored.contains("com"), qPrintable(stored.value("com").toString()));
        // The next run without --port uses the stored port again: no board there.
        const Run next = start(work, home, {}, env);
        QCOMPARE(next.report.value("board.model"), QString());
        // An empty model alone could also come from a missing report; the message shows that the
        // connection was tried and failed.
        QVERIFY(!next.report.value("board.message").isEmpty());
    }

    void commandLineAnswers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("version") << QStringList{"--version"} << 0
                                 << QByteArray("Vestrel 1.5.7 Kirav 11-03-2013\n") << QByteArray();
        QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("--port <port>") << QByteArray();
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << 2 << QByteArray() << QByteArray("Unknown option 'bogus'");
        QTest::newRow("wrong port") << QStringList{"--port", "COM0"} << 2 << QByteArray()
                                    << QByteArray("COM0");
    }
    void commandLineAnswers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QTemporaryDir root;
        // No display at all: these answer before any window exists.
        QProcess p;
        // start() would not do here: it names a display platform and puts the probe's report into
        // the home folder, which must stay empty.
        QProcessEnvironment env;
        env.insert("HOME", root.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(root.path());
        p.start(bin_ + "/vestrel", arguments);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), exitCode);
        // The expected bytes need only occur somewhere in the output. An empty expectation matches
        // anything, so rows that leave a column empty make no demand on that stream.
        QVERIFY2(p.readAllStandardOutput().contains(out), "standard output");
        QVERIFY2(p.readAllStandardError().contains(err), "standard error");
        QVERIFY(QDir(root.path()).isEmpty()); // nothing written
    }
};

// The windows belong to the child process, so the test itself needs only a core application and no
// display.
QTEST_GUILESS_MAIN(StartupE2E)
#include "e2e_startup.moc"
