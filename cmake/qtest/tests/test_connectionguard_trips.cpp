// Connects, by name, to a slot that does not exist and otherwise passes: run through
// ctest it must fail (WILL_FAIL) and name the broken connection.
#include <QObject>
#include <QtTest>

class ConnectionGuardTrips : public QObject {
    Q_OBJECT

private slots:
    void missingSlot()
    {
        QObject sender;
        QObject receiver;
        connect(&sender, SIGNAL(destroyed()), &receiver, SLOT(noSuchSlot()));
    }
};

QTEST_GUILESS_MAIN(ConnectionGuardTrips)
#include "test_connectionguard_trips.moc"
