// Language files: parsing, loading with fallback, the language list, the shipped files.
#include "base/languagefile.h"
#include "base/texts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vestrel;

// Qt Test calls each private slot as a test, and a slot whose name ends in _data fills the rows
// that the slot of the same base name then runs through. The parse tests work on bytes in memory,
// the load tests write files into dir_, and the tests of the shipped files read the lang folder
// below VESTREL_SOURCE_DIR. dir_ lives as long as the test object, so a file made in a _data slot
// is still there when its rows run. The folder is removed with the object.
class LanguageFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Puts the bytes in a file of the test's own folder and returns its path, ready to pass to
    // loadLanguageFile. The file is closed when f goes out of scope, so the loader sees the whole
    // content. A name used before is overwritten. A failure ends the run through qFatal, because
    // QVERIFY returns without a value and cannot stand in a function that returns a QString.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        // A short write counts as a failure too: half a file would make a later comparison fail
        // for the wrong reason.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // textTable is a global that most load tests replace. Qt Test calls init before each test
    // function and before each data row, so no row sees the texts an earlier one loaded.
    void init() { textTable = defaultTexts(); }

    // The rows fix how bytes become texts: a line's place gives the index, the part after its last
    // semicolon gives the text, and LF or CR LF ends it.
    void parse_data()
    {
        // The column names and types must match the QFETCH calls in parse().
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("texts");
        // The same text in the four encodings below: the letter U+00E0 is c3 a0 in UTF-8, e0 in a
        // one-byte encoding and e0 00 in little-endian UTF-16.
        const QString unita = QStringLiteral("Unit\u00e0");
        // The 12 does not place the text at index 12: as the first line of the file it becomes
        // text 0.
        QTest::newRow("number before ; is ignored")
            << QByteArray("12;Enable depressimeter\n") << QStringList{"Enable depressimeter"};
        // Because the cut is at the last semicolon, a text cannot hold one itself: "a;b;c" keeps
        // just "c".
        QTest::newRow("last ; wins") << QByteArray("a;b;c\n") << QStringList{"c"};
        QTest::newRow("line without ; taken whole")
            << QByteArray("no separator, here\n") << QStringList{"no separator, here"};
        // An empty line takes up an index, so "y" is text 2 here. Were it skipped, every later
        // text would move down by one. The last LF ends "y" and opens no fourth line.
        QTest::newRow("empty lines count") << QByteArray("x\n\ny\n") << QStringList{"x", "", "y"};
        // Blanks are not trimmed, since some texts end in one on purpose. A text of two blanks is
        // not empty either, so text() would show it and not the English one.
        QTest::newRow("trailing blanks kept") << QByteArray("13;Enable pellet thermostat \n1;  \n")
                                              << QStringList{"Enable pellet thermostat ", "  "};
        QTest::newRow("nothing after ;") << QByteArray("5;\n") << QStringList{""};
        QTest::newRow("last line without line end") << QByteArray("0;a\n1;b") << QStringList{"a", "b"};
        // The CR of a CR LF pair belongs to the line end. The middle line holds nothing else and
        // gives an empty text.
        QTest::newRow("CR LF line ends") << QByteArray("0;a\r\n\r\n2;c\r\n") << QStringList{"a", "", "c"};
        // A CR on its own ends no line: the texts after it keep their numbers.
        QTest::newRow("lone CR inside a line")
            << QByteArray("0;Set\rup\n1;Test\n2;Par\n") << QStringList{"Set\rup", "Test", "Par"};
        // One CR goes with the LF, the one before it stays in the text.
        QTest::newRow("lone CR before CR LF") << QByteArray("0;a\r\r\n1;b\r\n") << QStringList{"a\r", "b"};
        // With no LF after it, the last CR is part of the text, not a line end.
        QTest::newRow("lone CR at the end") << QByteArray("0;a\n1;b\r") << QStringList{"a", "b\r"};
        // The first line runs up to the LF and is "7;x\r8;y", of which the part after the last
        // semicolon is "y". Were the CR a line end, there would be three texts and "z" would be
        // number 2.
        QTest::newRow("lone CR before the last ;") << QByteArray("7;x\r8;y\n9;z\n") << QStringList{"y", "z"};
        // An empty file is accepted and gives no texts, while a single line end gives one empty
        // text.
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("only a line end") << QByteArray("\n") << QStringList{""};
        QTest::newRow("UTF-8") << QByteArray("42;Unit\xc3\xa0\n") << QStringList{unita};
        // The literal is in two pieces because a hex escape takes every hex digit that follows:
        // "\xbf42" would be read as one number.
        QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xef\xbb\xbf"
                                                                  "42;Unit\xc3\xa0\n")
                                                    << QStringList{unita};
        // The byte e0 followed by a line end is no valid UTF-8 sequence, so the text has to be
        // read as a one-byte encoding.
        QTest::newRow("one-byte encoding") << QByteArray("42;Unit\xe0\n") << QStringList{unita};
        // The bytes ff fe mark little-endian UTF-16: each character follows as its low byte and
        // then its high byte, which is zero for the ASCII part.
        QByteArray utf16("\xff\xfe");
        for (char c : QByteArray("x;Unit"))
            if (c)
                utf16 += QByteArray(1, c) + QByteArray(1, '\0');
        // These are the letter e0 00 and the line end 0a 00. The length 4 must be given, or the
        // literal would end at its first zero byte.
        utf16 += QByteArray("\xe0\x00\n\x00", 4);
        QTest::newRow("UTF-16 with byte-order mark") << utf16 << QStringList{unita};
        // A tab passes although it is a control code; refused_data() shows one that does not.
        QTest::newRow("tab kept") << QByteArray("1;a\tb\n") << QStringList{"a\tb"};
    }

    // Runs once for each row of parse_data().
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, texts);
        const auto parsed = parseLanguageFile(bytes);
        // QVERIFY leaves the function on failure, so the next line never dereferences an empty
        // result.
        QVERIFY(parsed.has_value());
        QCOMPARE(*parsed, texts);
    }

    // Input that is no text file has to give no result at all, which differs from the empty list
    // an empty file gives.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The length 13 counts 8 bytes of "0;Setup" with its line end, three zeros and two control
        // codes. Without it the literal would stop at the first zero and leave a valid one-line
        // file.
        QTest::newRow("zero bytes") << QByteArray("0;Setup\n\0\0\0\x01\x02", 13);
        QTest::newRow("control codes") << QByteArray("0;Set\x1bup\n");
        // There is no zero byte among these seven, so the row is refused for something other than
        // zeros. The literal is split because the E of ELF is a hex digit and would join the
        // escape before it.
        QTest::newRow("compiled program header") << QByteArray("\x7f"
                                                               "ELF\x02\x01\x01",
            7);
        // One byte above the limit, in letters that would otherwise make one plain line, so the
        // size alone is the reason to refuse it.
        QTest::newRow("larger than the limit") << QByteArray(int(maxLanguageFileBytes) + 1, 'a');
    }

    void refused()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!parseLanguageFile(bytes).has_value());
    }

    // Follows the three ways a lookup can end: the file's text, the built-in text, or an empty
    // string when neither table reaches the index.
    void shortFileFallsBackToBuiltInTexts()
    {
        // The second of the two final line ends makes an empty third line, so the table has three
        // entries. Index 2 then tests an empty entry and index 3 one past the file's end.
        QVERIFY(loadLanguageFile(writeFile("short.lng", "0;Tempo\n1;Impostazioni\n\n")));
        QCOMPARE(text(0), QStringLiteral("Tempo"));
        QCOMPARE(text(1), QStringLiteral("Impostazioni"));
        QCOMPARE(text(2), defaultTexts().at(2)); // the file's empty line: not written yet
        QCOMPARE(text(3), defaultTexts().at(3));
        // Written out as a literal, so that the test also notices when the built-in table itself
        // has shifted.
        QCOMPARE(text(257), QStringLiteral("Writing error counter"));
        QCOMPARE(text(300), defaultTexts().at(300)); // beyond the file: built in
        // The size is the first index outside the table, 1300.
        QCOMPARE(text(int(defaultTexts().size())), QString()); // beyond the table
        QCOMPARE(text(-1), QString());
    }

    void emptyLineKeepsNumbering()
    {
        QByteArray bytes;
        for (int i = 0; i < 300; ++i)
            bytes += i == 5 ? QByteArray("\n") : QByteArray::number(i) + ";t" + QByteArray::number(i) + "\n";
        QVERIFY(loadLanguageFile(writeFile("gap.lng", bytes)));
        QCOMPARE(textTable.size(), 300);
        // The table keeps the empty entry as loaded. The English text is put in at lookup by
        // text(), as the next line shows.
        QCOMPARE(textTable.at(5), QString());
        QCOMPARE(text(5), defaultTexts().at(5));
        QCOMPARE(text(6), QStringLiteral("t6"));
        QCOMPARE(text(299), QStringLiteral("t299"));
    }

    // The CR stands inside text 10, and the same line ends in a proper CR LF.
    void strayCarriageReturnKeepsNumbering()
    {
        // A translator's editor left a CR in text 10: the file still loads and every
        // later text keeps its number.
        QByteArray bytes;
        for (int i = 0; i < 300; ++i)
            bytes += QByteArray::number(i) + (i == 10 ? ";t\r10\r\n" : ";t" + QByteArray::number(i) + "\r\n");
        QVERIFY(loadLanguageFile(writeFile("stray.lng", bytes)));
        // Were the lone CR a line end, there would be 301 entries, text 11 would be "10" and "t11"
        // would move to 12.
        QCOMPARE(textTable.size(), 300);
        QCOMPARE(text(10), QStringLiteral("t\r10"));
        QCOMPARE(text(11), QStringLiteral("t11"));
        QCOMPARE(text(299), QStringLiteral("t299"));
    }

    // A translator's file gone wrong: the program still takes every text it can, and the
    // built-in English one for each text the file lacks.
    void badFileFallsBackPerText_data()
    {
        // Each row damages a file in one way and names two indexes: one that has to fall back and
        // one that has to survive. Together they show that the damage stays with its own text.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("broken"); // an index whose text must be the built-in one
        QTest::addColumn<int>("kept"); // an index whose text is the file's
        QTest::addColumn<QString>("keptText");
        auto lines = [](int from, int to, const QByteArray& at5 = "5;t5") {
            QByteArray b;
            for (int i = from; i < to; ++i)
                b += (i == 5 ? at5 : QByteArray::number(i) + ";t" + QByteArray::number(i)) + "\n";
            return b;
        };
        // The file ends at index 39, so 39 is the last text it can give and 300 lies beyond it.
        QTest::newRow("missing lines") << lines(0, 40) << 300 << 39 << "t39";
        // Lines past the built-in table's 1300 entries are loaded as well, and text(1300) gives
        // the file's text because there is no English one to prefer.
        QTest::newRow("extra lines") << lines(0, 1400, "5;") << 5 << 1300 << "t1300";
        QTest::newRow("only an index with ;") << lines(0, 10, "5;") << 5 << 6 << "t6";
        QTest::newRow("only an index") << lines(0, 10, "5") << 5 << 6 << "t6";
        // A text of 10240 characters is dropped in favour of the English one, while the line
        // before it is still used. The file as a whole is not refused.
        QTest::newRow("10 kB in one text") << lines(0, 10, "5;" + QByteArray(10240, 'x')) << 5 << 4 << "t4";
        QTest::newRow("Windows-1252") << QByteArray("0;\x84Zeit\x93 \x96 \x80\n1;Gr\xfc\xdf"
                                                    "e\n2;\n")
                                      << 2 << 0 << QStringLiteral("\u201eZeit\u201c \u2013 \u20ac");
        QByteArray utf16; // no byte-order mark
        // Each byte becomes one UTF-16 unit by adding a zero high byte. That works for fc and df
        // too, as the first 256 code points are those of Latin-1.
        for (char c : QByteArray("0;Gr\xfc\xdf\n1;\n"))
            if (c)
                utf16 += QByteArray(1, c) + QByteArray(1, '\0');
        // Zero bytes alone do not make a file binary: in this regular pattern they are read as
        // UTF-16, while the run of zeros in refused_data() is turned down.
        QTest::newRow("UTF-16 without byte-order mark")
            << utf16 << 1 << 0 << QStringLiteral("Gr\u00fc\u00df");
    }

    // Whatever is wrong in the file, the load itself has to succeed: a single bad text is no
    // reason to lose the others.
    void badFileFallsBackPerText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, broken);
        QFETCH(int, kept);
        QFETCH(QString, keptText);
        QVERIFY(loadLanguageFile(writeFile("bad.lng", bytes)));
        QCOMPARE(text(broken), defaultTexts().at(broken));
        // Guards the row itself: with an index whose built-in text is empty, such as 133, the
        // comparison above would prove nothing.
        QVERIFY(!text(broken).isEmpty());
        QCOMPARE(text(kept), keptText);
    }

    // Every shipped language file stands beside the built-in table line for line.
    void shippedFilesAreComplete()
    {
        // If the variable is not set the path becomes "/lang", and the check of the three names
        // below is what fails.
        const QDir lang(qEnvironmentVariable("VESTREL_SOURCE_DIR") + "/lang");
        const QStringList names = languageNames(lang.path());
        // Without this, an empty or wrong folder would give no names, and the loop would pass
        // having checked nothing.
        QVERIFY(names.contains("English") && names.contains("Italiano") && names.contains("Deutsch"));
        for (const QString& name : names) {
            QFile f(lang.filePath(name + ".lng"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The check gets the raw bytes, not the loaded table, so it can also see the number at
            // the start of each line, which parsing throws away.
            const QStringList faults = languageFileFaults(f.readAll(), defaultTexts());
            // At most 20 faults are printed, since one lost line can put all the later ones out of
            // step.
            QVERIFY2(faults.isEmpty(), qPrintable(name + ": " + faults.mid(0, 20).join("; ")));
        }
    }

    // The check finds each way a translation cuts or shifts a text.
    void faultsAreFound_data()
    {
        // Each row makes one edit to a file that passes the check and gives the start of the first
        // fault that must be reported.
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("replacement"); // "" drops the line, "+" adds one after it
        QTest::addColumn<QString>("fault");
        // 1299 is the last index of the table, so dropping that line shifts nothing and the end is
        // simply missing.
        QTest::newRow("missing line") << 1299 << ""
                                      << "line 1299 missing";
        // The lines after 500 each move up one place, so at place 500 stands a line with another
        // number.
        QTest::newRow("line lost in the middle") << 500 << ""
                                                 << "line 500 does not begin";
        // The added line carries the right number for its place, 1300, so its being too many is
        // all that is wrong with it.
        QTest::newRow("extra line") << 1299 << "+"
                                    << "line 1300 past the table's end";
        // The English text 667 is "Page %1 of %2". A translation without %2 would lose the number
        // of pages.
        QTest::newRow("lost %2") << 667 << "667;Seite %1"
                                 << "line 667: placeholders";
        // Parsing cuts at the last semicolon, so the user would see just " sicher?".
        QTest::newRow("a ; in a text") << 159 << "159;Beenden; sicher?"
                                       << "line 159: a \";\"";
        QTest::newRow("only the index") << 159 << "159;"
                                        << "line 159: text missing";
        // Text 133 is empty in English, so a text there hints at a shifted line.
        QTest::newRow("text where English has none") << 133 << "133;x"
                                                     << "line 133: a text where";
        // The English text 13 ends in a blank, and the replacement does not.
        QTest::newRow("trailing blank lost") << 13 << "13;Pelletthermostat"
                                             << "line 13: a trailing blank";
    }

    void faultsAreFound()
    {
        QFETCH(int, line);
        QFETCH(QString, replacement);
        QFETCH(QString, fault);
        // The edits are made to the shipped German file, so the check works on real texts and real
        // numbers.
        QFile f(qEnvironmentVariable("VESTREL_SOURCE_DIR") + "/lang/Deutsch.lng");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        // The file ends in a line end, so split leaves an empty last piece. It is dropped here and
        // the line end is added again after each join; otherwise the file would grow by an empty
        // line.
        lines.removeLast();
        // The unedited file must pass first, so that a fault found below can come from nothing but
        // the edit.
        QVERIFY(languageFileFaults(lines.join('\n').toUtf8() + '\n', defaultTexts()).isEmpty());
        // An empty replacement removes the line, "+" inserts one at line + 1, which is index 1300
        // for the row with 1299, and anything else takes the line's place.
        if (replacement.isEmpty())
            lines.removeAt(line);
        else if (replacement == "+")
            lines.insert(line + 1, "1300;x");
        else
            lines[line] = replacement;
        const QStringList faults = languageFileFaults(lines.join('\n').toUtf8() + '\n', defaultTexts());
        // The expected text is just the beginning of the message. Further faults may follow from
        // the same edit, so the first alone is compared.
        QVERIFY2(!faults.isEmpty() && faults.first().startsWith(fault), qPrintable(faults.join("; ")));
    }

    // The four paths fail for different reasons: no such file, a folder, content that is no text,
    // and a size above the limit.
    void failedLoadKeepsTexts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << dir_.filePath("Klingon.lng");
        QTest::newRow("folder") << dir_.path();
        // The length 11 keeps the leading zero byte, which would otherwise end the literal at once
        // and leave an empty, valid file.
        QTest::newRow("binary") << writeFile("binary.lng", QByteArray("\0\x01\x02\x03garbage", 11));
        QTest::newRow("huge") << writeFile("huge.lng", QByteArray(int(maxLanguageFileBytes) + 10, 'x'));
    }

    void failedLoadKeepsTexts()
    {
        QFETCH(QString, path);
        // A table of one known text is loaded first. It differs from the built-in one, so a failed
        // load that emptied the table or reset it to English would be noticed.
        QVERIFY(loadLanguageFile(writeFile("before.lng", "0;Prima\n")));
        QVERIFY(!loadLanguageFile(path));
        // Compares the table itself, because text() would fill gaps with English and hide a
        // change.
        QCOMPARE(textTable, QStringList{"Prima"});
    }

    void languageListSortedIgnoringCase()
    {
        // A folder of its own, as dir_ holds .lng files of other tests that would turn up in the
        // list.
        QTemporaryDir lang;
        for (const char* name :
            {"Italiano.lng", "English.lng", "deutsch.lng", "notes.txt", "Upper.LNG", "fr.lng.bak"})
            QFile(lang.filePath(name)).open(QIODevice::WriteOnly);
        // A folder whose name ends in .lng is no language file and must not be offered.
        QDir(lang.path()).mkdir(QStringLiteral("folder.lng"));
        // A plain comparison would put "deutsch" last, since small letters follow capitals.
        // "Upper.LNG" is left out because the ending counts in small letters only, and
        // "fr.lng.bak" because it has to stand at the end. The inner parentheses keep the commas
        // of the list from splitting the macro's arguments.
        QCOMPARE(languageNames(lang.path()), (QStringList{"deutsch", "English", "Italiano"}));
        // A folder that does not exist gives an empty list, just like a folder without languages.
        QCOMPARE(languageNames(lang.filePath("absent")), QStringList{});
    }

    // The path is relative, so it is resolved against the folder the program runs in.
    void languagePathIsInLangFolder()
    {
        QCOMPARE(languageFilePath(QStringLiteral("English")), QStringLiteral("lang/English.lng"));
    }

    // The file and the array in texts.cpp have to change together: a text altered in one and not
    // in the other fails here, down to a trailing blank.
    void shippedEnglishFileIsTheBuiltInTable()
    {
        const QString path = qEnvironmentVariable("VESTREL_SOURCE_DIR") + "/lang/English.lng";
        QVERIFY(loadLanguageFile(path));
        // Compares the table and not text(), which would replace a line left empty by the very
        // English text it should be compared with.
        QCOMPARE(textTable, defaultTexts());
    }

    // Compares the shape of the two tables, since a translation that slipped by one line shows
    // where empty texts and trailing blanks no longer coincide.
    void shippedItalianFileFollowsTheNumbering()
    {
        const QString path = qEnvironmentVariable("VESTREL_SOURCE_DIR") + "/lang/Italiano.lng";
        QVERIFY(loadLanguageFile(path));
        QCOMPARE(textTable.size(), defaultTexts().size());
        for (int i = 0; i < textTable.size(); ++i) {
            const QString en = defaultTexts().at(i), it = textTable.at(i);
            // Holds both ways: no text may be missing, and none may stand where English has none.
            // The message is the index.
            QVERIFY2(en.isEmpty() == it.isEmpty(), qPrintable(QString::number(i)));
            QVERIFY2(en.endsWith(' ') == it.endsWith(' '), qPrintable(QString::number(i)));
        }
        // One text is compared in full, because matching shapes alone do not show that the right
        // words stand at an index.
        QCOMPARE(text(159), QStringLiteral("Vuoi uscire?"));
    }

    // Spot checks at places where a slip would show: both sides of the empty stretch 133-136, the
    // start and end of 259-299, and texts whose trailing blanks count.
    void builtInTableHasItsExactTexts()
    {
        const QStringList& t = defaultTexts();
        QCOMPARE(t.size(), 1300);
        QCOMPARE(t.at(0), QStringLiteral("Elapsed time"));
        QCOMPARE(t.at(13), QStringLiteral("Enable pellet thermostat "));
        QCOMPARE(t.at(61), QStringLiteral("Enter a correct value for "));
        QCOMPARE(t.at(132), QStringLiteral("Fuel Correction"));
        QCOMPARE(t.at(133), QString());
        QCOMPARE(t.at(136), QString());
        QCOMPARE(t.at(137), QStringLiteral("Water probe"));
        // Two blanks at the end, not one.
        QCOMPARE(t.at(219), QStringLiteral("Cochlea ON time -3  "));
        QCOMPARE(t.at(232), QStringLiteral("Management extractor mode "));
        QCOMPARE(t.at(258), QStringLiteral("Unwritten bytes counter"));
        QCOMPARE(t.at(259), QString());
        QCOMPARE(t.at(299), QString());
    }
};

// Runs the tests with a QCoreApplication, so they need no display. The .moc file included below is
// needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(LanguageFileTest)
#include "test_languagefile.moc"
