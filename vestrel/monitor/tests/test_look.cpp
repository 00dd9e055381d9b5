// The status page of each model as a user sees it: filled with typical values, every
// caption and value readable in full. A picture of each page goes to
// $MONITOR_SHOT_DIR (or the temporary folder) for a look by eye.
#include "monitor/statuspage.h"
#include "parameters/parametertable.h"
#include "support/monitorrig.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

using vestrel::StatusBox;

class LookTest : public QObject {
    Q_OBJECT
private slots:
    void init() { vestrel::hubaMode = 0; }

    void readable_data()
    {
        QTest::addColumn<int>("model");
        QTest::newRow("SOLIS") << 1;
        QTest::newRow("UNDA") << 2;
        QTest::newRow("VENTO-DUCT") << 3;
    }

    void readable()
    {
        QFETCH(int, model);
        monitortest::Rig rig(model);
        // Wide values: long state texts, four-digit and negative numbers.
        rig.status.debugSlot(1, 185, -12, 5);
        rig.status.debugSlot(2, 45, 1350, 125);
        rig.status.debugSlot(3, 75, 13 + 64, model == 1 ? 0 : 0xBA);
        rig.status.debugSlot(4, 150, 140, 18);
        rig.status.debugSlot(5, 24, 1008, 1012);
        rig.status.debugSlot(6, 4, 0, 0);
        rig.setGapSeconds(10);
        rig.debug.page.resize(1000, 560);
        rig.debug.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.debug.page));

        for (int role = 0; role <= int(StatusBox::Channel2); ++role) {
            QLineEdit* box = rig.status.box(StatusBox(role));
            if (!box)
                continue;
            const int room = box->width() - 8; // frame and text margins
            QVERIFY2(box->fontMetrics().horizontalAdvance(box->text()) <= room,
                qPrintable(QString("%1 in %2 px").arg(box->text()).arg(box->width())));
        }
        for (const QLabel* label : rig.debug.group->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                QVERIFY2(label->width() >= label->sizeHint().width()
                             && label->height() >= label->sizeHint().height(),
                    qPrintable(label->text()));

        const QString folder = qEnvironmentVariableIsSet("MONITOR_SHOT_DIR")
                                   ? qEnvironmentVariable("MONITOR_SHOT_DIR")
                                   : QDir::tempPath();
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(rig.debug.page.grab().save(QDir(folder).filePath("status-" + tag + ".png")));
    }
};

QTEST_MAIN(LookTest)
#include "test_look.moc"
