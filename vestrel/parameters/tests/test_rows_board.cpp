// What the parameter page tells a first-time user, against the simulated board: a number
// outside a row's limits is refused with the limits named (never cut to what the box
// takes), and View all says how far it is and how it ended.
#include "pagesharness.h"

#include "common/testsupport/simboard.h"
#include "parameters/parametertable.h"
#include "base/programstate.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vestrel;
using paramtest::modelOf;
using paramtest::Window;
using vestrel::testing::SimBoard;
using vestrel::testing::TempHome;

namespace {

QList<QByteArray> writesSince(const SimBoard& sim, int from)
{
    QList<QByteArray> out;
    for (const QByteArray& c : sim.commands().mid(from))
        if (c.startsWith("WRGENP") || c.startsWith("WRTECP"))
            out << c;
    return out;
}

} // namespace

class RowsBoardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> home;
    std::unique_ptr<SimBoard> sim;
    std::unique_ptr<Window> w;

private slots:
    void initTestCase() { paramtest::setUpProgram(); }
    void init()
    {
        home = std::make_unique<TempHome>();
        sim = std::make_unique<SimBoard>(QStringLiteral("SOLIS"));
        QVERIFY(sim->start(0));
        modelType = modelOf(QStringLiteral("SOLIS"));
        w = std::make_unique<Window>();
        QCOMPARE(w->openBoardPort(), 0);
        w->pages.build(modelType);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    void cleanup()
    {
        w.reset();
        sim.reset();
        home.reset();
    }

    // A number beyond the limits, typed into a row that shows its board value, ended by
    // Set, Return or leaving the box: nothing is written, the box shows the board value
    // again and the message names the limits. (A plain box took "500" as 50 and Set
    // wrote 50.)
    void outOfRangeEntryIsRefusedWithItsLimits_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("limits");
        QTest::newRow("PG1 500, Set") << 0 << "500"
                                      << "set"
                                      << "0 to 99 [min]";
        QTest::newRow("PG46 -1005, Return") << 31 << "-1005"
                                            << "return"
                                            << "-1000 to 0 [RPM]";
        QTest::newRow("PG24 123, leaving") << 14 << "123"
                                           << "leave"
                                           << "0.0 to 99.9 [sec]";
    }
    void outOfRangeEntryIsRefusedWithItsLimits()
    {
        QFETCH(int, position);
        QFETCH(QString, typed);
        QFETCH(QString, ending);
        QFETCH(QString, limits);
        QDoubleSpinBox* box = w->pages.valueBox(position);
        w->pages.showButton(position)->click();
        const QString boardValue = box->text();
        QVERIFY(!boardValue.isEmpty());
        QVERIFY(box->toolTip().startsWith("Accepts " + limits + "\nFactory value: "));

        w->pages.showRow(position);
        QTRY_VERIFY(box->hasFocus());
        box->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), typed); // kept as typed, not cut
        const int before = sim->commands().size();
        if (ending == "set")
            w->pages.setButton(position)->click();
        else if (ending == "return")
            QTest::keyClick(box, Qt::Key_Return);
        else
            w->pages.valueBox(position + 1)->setFocus();
        QTRY_COMPARE(w->prompts.reports.size(), 1);
        QVERIFY2(w->prompts.reports[0].text.contains(
                     QString(": %1 is outside the limits %2. The entry was refused.").arg(typed, limits)),
            qPrintable(w->prompts.reports[0].text));
        QCOMPARE(box->text(), boardValue);
        QCOMPARE(writesSince(*sim, before), QList<QByteArray>());
    }

    // View all says "n of N" while it reads and ends with one line: rows read and failed.
    void viewAllCountsAndEndsWithItsResult()
    {
        const int n = parameterCount(modelType);
        QStringList seen;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto* p = w->findChild<QProgressDialog*>("parameterProgress"); p && p->isVisible())
                if (seen.isEmpty() || seen.last() != p->labelText())
                    seen << p->labelText();
        });
        watch.start(5);
        w->pages.viewAll();
        watch.stop();
        QVERIFY(!seen.isEmpty());
        QVERIFY2(seen.first().startsWith("Executing parameters read"), qPrintable(seen.first()));
        QRegularExpression counted(QString("\n(\\d+) of %1(, about \\d+:\\d\\d left)?$").arg(n));
        int last = -1;
        for (const QString& label : seen) {
            const QRegularExpressionMatch m = counted.match(label);
            QVERIFY2(m.hasMatch(), qPrintable(label));
            QVERIFY(m.captured(1).toInt() >= last);
            last = m.captured(1).toInt();
        }
        QVERIFY(seen.size() >= 3); // it moved on while reading
        QVERIFY(std::any_of(seen.begin(), seen.end(), [](const QString& l) { return l.contains(" left"); }));
        QCOMPARE(w->form.resultLine->text(), QString("View all: %1 of %1 rows read, 0 failed").arg(n));
        QVERIFY(w->prompts.reports.isEmpty()); // a line on the page, no window to close
    }
};

QTEST_MAIN(RowsBoardTest)
#include "test_rows_board.moc"
