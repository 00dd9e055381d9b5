// Language files: parsing, loading with fallback, the language list, the shipped files.
#include "base/languagefile.h"
#include "base/texts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vestrel;

class LanguageFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void init() { textTable = defaultTexts(); }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("texts");
        const QString unita = QStringLiteral("Unit\u00e0");
        QTest::newRow("number before ; is ignored")
            << QByteArray("12;Enable depressimeter\n") << QStringList{"Enable depressimeter"};
        QTest::newRow("last ; wins") << QByteArray("a;b;c\n") << QStringList{"c"};
        QTest::newRow("line without ; taken whole")
            << QByteArray("no separator, here\n") << QStringList{"no separator, here"};
        QTest::newRow("empty lines count") << QByteArray("x\n\ny\n") << QStringList{"x", "", "y"};
        QTest::newRow("trailing blanks kept") << QByteArray("13;Enable pellet thermostat \n1;  \n")
                                              << QStringList{"Enable pellet thermostat ", "  "};
        QTest::newRow("nothing after ;") << QByteArray("5;\n") << QStringList{""};
        QTest::newRow("last line without line end") << QByteArray("0;a\n1;b") << QStringList{"a", "b"};
        QTest::newRow("CR LF line ends") << QByteArray("0;a\r\n\r\n2;c\r\n") << QStringList{"a", "", "c"};
        // A CR on its own ends no line: the texts after it keep their numbers.
        QTest::newRow("lone CR inside a line")
            << QByteArray("0;Set\rup\n1;Test\n2;Par\n") << QStringList{"Set\rup", "Test", "Par"};
        QTest::newRow("lone CR before CR LF") << QByteArray("0;a\r\r\n1;b\r\n") << QStringList{"a\r", "b"};
        QTest::newRow("lone CR at the end") << QByteArray("0;a\n1;b\r") << QStringList{"a", "b\r"};
        QTest::newRow("lone CR before the last ;") << QByteArray("7;x\r8;y\n9;z\n") << QStringList{"y", "z"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("only a line end") << QByteArray("\n") << QStringList{""};
        QTest::newRow("UTF-8") << QByteArray("42;Unit\xc3\xa0\n") << QStringList{unita};
        QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xef\xbb\xbf"
                                                                  "42;Unit\xc3\xa0\n")
                                                    << QStringList{unita};
        QTest::newRow("one-byte encoding") << QByteArray("42;Unit\xe0\n") << QStringList{unita};
        QByteArray utf16("\xff\xfe");
        for (char c : QByteArray("x;Unit"))
            if (c)
                utf16 += QByteArray(1, c) + QByteArray(1, '\0');
        utf16 += QByteArray("\xe0\x00\n\x00", 4);
        QTest::newRow("UTF-16 with byte-order mark") << utf16 << QStringList{unita};
        QTest::newRow("tab kept") << QByteArray("1;a\tb\n") << QStringList{"a\tb"};
    }

    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, texts);
        const auto parsed = parseLanguageFile(bytes);
        QVERIFY(parsed.has_value());
        QCOMPARE(*parsed, texts);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zero bytes") << QByteArray("0;Setup\n\0\0\0\x01\x02", 13);
        QTest::newRow("control codes") << QByteArray("0;Set\x1bup\n");
        QTest::newRow("compiled program header") << QByteArray("\x7f"
                                                               "ELF\x02\x01\x01",
            7);
        QTest::newRow("larger than the limit") << QByteArray(int(maxLanguageFileBytes) + 1, 'a');
    }

    void refused()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!parseLanguageFile(bytes).has_value());
    }

    void shortFileFallsBackToBuiltInTexts()
    {
        QVERIFY(loadLanguageFile(writeFile("short.lng", "0;Tempo\n1;Impostazioni\n\n")));
        QCOMPARE(text(0), QStringLiteral("Tempo"));
        QCOMPARE(text(1), QStringLiteral("Impostazioni"));
        QCOMPARE(text(2), QString()); // the file's empty line
        QCOMPARE(text(3), defaultTexts().at(3));
        QCOMPARE(text(257), QStringLiteral("Writing error counter"));
        QCOMPARE(text(300), defaultTexts().at(300)); // beyond the file: built in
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
        QCOMPARE(text(5), QString());
        QCOMPARE(text(6), QStringLiteral("t6"));
        QCOMPARE(text(299), QStringLiteral("t299"));
    }

    void strayCarriageReturnKeepsNumbering()
    {
        // A translator's editor left a CR in text 10: the file still loads and every
        // later text keeps its number.
        QByteArray bytes;
        for (int i = 0; i < 300; ++i)
            bytes += QByteArray::number(i) + (i == 10 ? ";t\r10\r\n" : ";t" + QByteArray::number(i) + "\r\n");
        QVERIFY(loadLanguageFile(writeFile("stray.lng", bytes)));
        QCOMPARE(textTable.size(), 300);
        QCOMPARE(text(10), QStringLiteral("t\r10"));
        QCOMPARE(text(11), QStringLiteral("t11"));
        QCOMPARE(text(299), QStringLiteral("t299"));
    }

    void failedLoadKeepsTexts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << dir_.filePath("Klingon.lng");
        QTest::newRow("folder") << dir_.path();
        QTest::newRow("binary") << writeFile("binary.lng", QByteArray("\0\x01\x02\x03garbage", 11));
        QTest::newRow("huge") << writeFile("huge.lng", QByteArray(int(maxLanguageFileBytes) + 10, 'x'));
    }

    void failedLoadKeepsTexts()
    {
        QFETCH(QString, path);
        QVERIFY(loadLanguageFile(writeFile("before.lng", "0;Prima\n")));
        QVERIFY(!loadLanguageFile(path));
        QCOMPARE(textTable, QStringList{"Prima"});
    }

    void languageListSortedIgnoringCase()
    {
        QTemporaryDir lang;
        for (const char* name :
            {"Italiano.lng", "English.lng", "deutsch.lng", "notes.txt", "Upper.LNG", "fr.lng.bak"})
            QFile(lang.filePath(name)).open(QIODevice::WriteOnly);
        QDir(lang.path()).mkdir(QStringLiteral("folder.lng"));
        QCOMPARE(languageNames(lang.path()), (QStringList{"deutsch", "English", "Italiano"}));
        QCOMPARE(languageNames(lang.filePath("absent")), QStringList{});
    }

    void languagePathIsInLangFolder()
    {
        QCOMPARE(languageFilePath(QStringLiteral("English")), QStringLiteral("lang/English.lng"));
    }

    void shippedEnglishFileIsTheBuiltInTable()
    {
        const QString path = qEnvironmentVariable("VESTREL_SOURCE_DIR") + "/lang/English.lng";
        QVERIFY(loadLanguageFile(path));
        QCOMPARE(textTable, defaultTexts());
    }

    void shippedItalianFileFollowsTheNumbering()
    {
        const QString path = qEnvironmentVariable("VESTREL_SOURCE_DIR") + "/lang/Italiano.lng";
        QVERIFY(loadLanguageFile(path));
        QCOMPARE(textTable.size(), defaultTexts().size());
        for (int i = 0; i < textTable.size(); ++i) {
            const QString en = defaultTexts().at(i), it = textTable.at(i);
            QVERIFY2(en.isEmpty() == it.isEmpty(), qPrintable(QString::number(i)));
            QVERIFY2(en.endsWith(' ') == it.endsWith(' '), qPrintable(QString::number(i)));
        }
        QCOMPARE(text(159), QStringLiteral("Vuoi uscire?"));
    }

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
        QCOMPARE(t.at(219), QStringLiteral("Cochlea ON time -3  "));
        QCOMPARE(t.at(232), QStringLiteral("Management extractor mode "));
        QCOMPARE(t.at(258), QStringLiteral("Unwritten bytes counter"));
        QCOMPARE(t.at(259), QString());
        QCOMPARE(t.at(299), QString());
    }
};

QTEST_GUILESS_MAIN(LanguageFileTest)
#include "test_languagefile.moc"
