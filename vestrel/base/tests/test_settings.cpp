// Settings: integer keys, the administrator password kept only as a hash.
#include "common/testsupport/settingshome.h"

#include <QtTest>

using namespace vestrel;

// Runs each test function, and each data row, between its own init() and cleanup(), so a row
// counts on finding no key left by another. The integer rows write a raw QVariant and read it back
// through readInt(). The password tests put a value under settings::password, run
// ensurePasswordHashed(), and then check both the raw stored string and the answer of
// matchesStoredPassword().
class SettingsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsHome> home_;

    // Reads through QSettings directly, so the password checks see the raw stored text and not an
    // answer of the settings functions.
    static QString stored(const char* key) { return QSettings().value(key).toString(); }

private slots:
    // QtTest calls this before each data row as well, which is why a row with an absent key can
    // follow rows that wrote it.
    void init() { home_ = std::make_unique<SettingsHome>(); }
    void cleanup() { home_.reset(); }

    void integerKeys_data()
    {
        QTest::addColumn<QVariant>("value"); // invalid: key absent
        QTest::addColumn<int>("expected");
        QTest::newRow("absent gives the default") << QVariant() << 9600;
        QTest::newRow("number") << QVariant(19200) << 19200;
        QTest::newRow("number as text") << QVariant("38400") << 38400;
        QTest::newRow("blanks around") << QVariant(" 57600 ") << 57600;
        QTest::newRow("not a number") << QVariant("fast") << 0;
        QTest::newRow("empty text") << QVariant("") << 0;
        QTest::newRow("number with junk") << QVariant("96x00") << 0;
        QTest::newRow("negative") << QVariant(-1) << -1;
        // 99999999999 is above 2147483647, the largest 32-bit int. Like the unreadable texts it
        // must give 0; the default is kept for an absent key.
        QTest::newRow("too large for an int") << QVariant("99999999999") << 0;
    }

    void integerKeys()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        // An invalid QVariant stands for "write nothing", so readInt() has to fall back to its
        // second argument.
        if (value.isValid())
            settings::write(settings::baudRate, value);
        QCOMPARE(settings::readInt(settings::baudRate, settings::defaultBaudRate), expected);
    }

    void firstRunStoresHashOfDefaultPassword()
    {
        QVERIFY(stored(settings::password).isEmpty());
        settings::ensurePasswordHashed();
        const QString hash = stored(settings::password);
        QVERIFY(hash.startsWith("$argon2id$"));
        QVERIFY(!hash.contains("qa7351"));
        QVERIFY(settings::matchesStoredPassword("qa7351"));
    }

    void clearTextPasswordIsReplaced_data()
    {
        QTest::addColumn<QString>("old");
        QTest::newRow("default in clear") << "qa7351";
        QTest::newRow("other clear text") << "letmein";
        QTest::newRow("empty") << "";
        // The right prefix alone must not pass for a hash, or a password that nobody can match
        // would stay stored.
        QTest::newRow("hash prefix only") << "$argon2id$";
        QTest::newRow("damaged hash") << "$argon2id$v=19$m=65536,t=2,p=1$xx";
        QTest::newRow("other algorithm") << "$2y$10$abcdefghijklmnopqrstuuJ4C1vYyPLv1O9mH7p4Z0jq2R6nQ0S2";
    }

    void clearTextPasswordIsReplaced()
    {
        QFETCH(QString, old);
        settings::write(settings::password, old);
        settings::ensurePasswordHashed();
        QVERIFY(settings::isPasswordHash(stored(settings::password)));
        QVERIFY(settings::matchesStoredPassword("qa7351"));
        // The first row's old text is the default itself, which must match after the replacement,
        // so the negative check leaves it out.
        if (old != "qa7351")
            QVERIFY(!settings::matchesStoredPassword(old));
    }

    void storedHashSurvivesRestarts()
    {
        const QString hash = settings::hashPassword("Another-Pass");
        settings::write(settings::password, hash);
        settings::ensurePasswordHashed();
        // The second call stands for another start: a hash must not be hashed again.
        settings::ensurePasswordHashed();
        QCOMPARE(stored(settings::password), hash);
        QVERIFY(settings::matchesStoredPassword("Another-Pass"));
        QVERIFY(!settings::matchesStoredPassword("qa7351"));
    }

    void passwordComparison_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("right");
        QTest::newRow("right") << "qa7351" << true;
        QTest::newRow("other case") << "QA7351" << false;
        QTest::newRow("trailing blank") << "qa7351 " << false;
        QTest::newRow("prefix") << "qa735" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("non-Latin text") << QString::fromUtf8("q\u00e47351\U0001F525") << false;
        QTest::newRow("very long") << QString(100000, 'q') << false;
    }

    void passwordComparison()
    {
        QFETCH(QString, entered);
        QFETCH(bool, right);
        settings::ensurePasswordHashed();
        QCOMPARE(settings::matchesStoredPassword(entered), right);
    }

    void twoHashesOfOnePasswordDiffer()
    {
        // A random salt: the stored value tells nothing about equal passwords.
        const QString a = settings::hashPassword("qa7351"), b = settings::hashPassword("qa7351");
        QVERIFY(a != b);
        // Both must verify although they differ, so the salt has to be recoverable from each
        // stored string.
        QVERIFY(settings::verifyPassword("qa7351", a) && settings::verifyPassword("qa7351", b));
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
