// Factory marks, their filter and the one-row reset against the simulated board.
#include "pagesharness.h"

#include "common/testsupport/simboard.h"
#include "parameters/factorymarks.h"
#include "parameters/journal.h"
#include "parameters/parametertable.h"
#include "base/programstate.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace vestrel;
using paramtest::boardWrite;
using paramtest::collapse;
using paramtest::modelOf;
using paramtest::Window;
using vestrel::testing::SimBoard;
using vestrel::testing::TempHome;

namespace {

QList<JournalEntry> journalNow()
{
    QFile f(journalPath());
    return f.open(QIODevice::ReadOnly) ? parseJournal(f.readAll()) : QList<JournalEntry>{};
}

int boardValue(const SimBoard& sim, const ParameterDefinition& d)
{
    const QString key = QString("%1%2").arg(d.kind == 0 ? 'G' : 'T').arg(d.commandNumber, 2, 10, QChar('0'));
    return sim.state().value(key, "-1").toInt();
}

} // namespace

class FactoryBoardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> home; // working folder: the journal is its own
    std::unique_ptr<SimBoard> sim;
    std::unique_ptr<Window> w;

    void boardUp(const QString& model)
    {
        sim = std::make_unique<SimBoard>(model);
        QVERIFY(sim->start(0));
        modelType = modelOf(model);
        w = std::make_unique<Window>();
        QCOMPARE(w->openBoardPort(), 0);
        w->pages.build(modelType);
    }

    // Gives a row a board value other than its factory value, behind the page's back.
    void changeOnBoard(int position)
    {
        const ParameterDefinition& d = *parameterAt(modelType, position);
        const ParameterVariant& v = activeVariant(d);
        if (d.wholeValue) {
            const int raw = v.rawDefault < v.rawMax ? v.rawDefault + 1 : v.rawDefault - 1;
            QVERIFY(boardWrite(short(d.kind), short(d.commandNumber), short(raw)));
        } else {
            const int board = boardValue(*sim, d);
            QVERIFY(board >= 0);
            QVERIFY(boardWrite(short(d.kind), short(d.commandNumber),
                short(withBit(board, d.bitNumber, v.rawDefault == 0))));
        }
    }

private slots:
    void initTestCase() { paramtest::setUpProgram(); }
    void init() { home = std::make_unique<TempHome>(); }
    void cleanup()
    {
        w.reset();
        sim.reset();
        home.reset();
    }

    void threeRowsChangedGiveThreeMarks_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("SOLIS") << "SOLIS";
        QTest::newRow("UNDA") << "UNDA";
        QTest::newRow("VENTO-DUCT") << "VENTO-DUCT";
    }

    // A fresh board holds its factory values: no mark. Three rows changed on the board
    // (a whole value, one with a decimal and a single bit) are the three marks after
    // View all, each with the factory value in its tool tip; the filter shows only them.
    void threeRowsChangedGiveThreeMarks()
    {
        QFETCH(QString, model);
        boardUp(model);
        const int m = modelType;
        w->pages.viewAll();
        QCOMPARE(w->pages.rowsOffFactory(), QList<int>());
        QCOMPARE(w->form.factoryFilter->text(), QString("Differs from factory: 0"));

        int tenths = -1, bit = -1;
        for (int i = parameterCount(m) - 1; i > 0; --i) {
            const ParameterDefinition& d = *parameterAt(m, i);
            if (activeVariant(d).decimals == 1)
                tenths = i;
            if (!d.wholeValue && d.safeToEnable)
                bit = i;
        }
        QVERIFY(tenths > 0 && bit > 0);
        changeOnBoard(0);
        changeOnBoard(tenths);
        changeOnBoard(bit);
        w->pages.viewAll();
        const QList<int> changed{0, tenths, bit};
        QCOMPARE(w->pages.rowsOffFactory(), changed);
        for (int i = 0; i < parameterCount(m); ++i) {
            QLabel* mark = w->pages.factoryMark(i);
            QCOMPARE(!mark->text().isEmpty(), changed.contains(i));
            if (changed.contains(i)) {
                QCOMPARE(mark->toolTip(), QString("Factory value: %1").arg(factoryText(m, i)));
                QVERIFY(w->pages.valueBox(i)->toolTip().contains(mark->toolTip()));
            }
        }
        QCOMPARE(w->pages.factoryMark(0)->toolTip(), QString("Factory value: 18 [min]"));
        QCOMPARE(w->form.factoryFilter->text(), QString("Differs from factory: 3"));
        const QString shots = qEnvironmentVariable("VESTREL_SHOT_DIR");
        if (!shots.isEmpty()) {
            w->resize(808, 494);
            w->show();
            w->pages.showRow(tenths);
            QTest::qWait(200);
            w->grab().save(QString("%1/factory-marks-%2.png").arg(shots, model));
        }

        w->form.factoryFilter->setChecked(true);
        if (!shots.isEmpty()) {
            w->pages.showRow(0);
            QTest::qWait(200);
            w->grab().save(QString("%1/factory-filter-%2.png").arg(shots, model));
        }
        for (int i = 0; i < parameterCount(m); ++i) {
            QCOMPARE(!w->pages.valueBox(i)->isHidden(), changed.contains(i));
            QCOMPARE(!w->pages.nameLabel(i)->isHidden(), changed.contains(i));
        }
        w->form.factoryFilter->setChecked(false);
        for (int i = 0; i < parameterCount(m); ++i)
            QVERIFY(!w->pages.setButton(i)->isHidden());
    }

    // The key puts the factory value of the focused row in its box as an edit; Set
    // writes it as ever (a single bit read first) and the journal names the reset.
    void oneRowResetOfAWholeValueAndABit()
    {
        boardUp("SOLIS");
        const int bit = 36; // PT5, bit 1 of T04, factory 1
        QVERIFY(boardWrite(0, 1, 30));
        QVERIFY(boardWrite(1, 4, 8)); // bit 1 clear, bit 3 set
        w->pages.viewAll();
        QCOMPARE(w->pages.rowsOffFactory(), (QList<int>{0, bit, 37}));

        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->pages.showRow(0);
        QTest::keyClick(w->pages.valueBox(0), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(w->pages.valueBox(0)->value(), 18.0);
        QVERIFY(w->pages.isMarked(0));
        QVERIFY(!w->pages.differsFromFactory(0));
        int from = sim->commands().size();
        w->pages.setButton(0)->click();
        QCOMPARE(collapse(sim->commands().mid(from)), (QList<QByteArray>{"WRGENP01018\r"}));

        w->pages.putFactoryValue(bit); // the row's menu
        QCOMPARE(w->pages.valueBox(bit)->value(), 1.0);
        from = sim->commands().size();
        w->pages.setButton(bit)->click();
        QCOMPARE(collapse(sim->commands().mid(from)), (QList<QByteArray>{"READTECP04\r", "WRTECP04010\r"}));
        QCOMPARE(w->pages.rowsOffFactory(), (QList<int>{37}));

        const QList<JournalEntry> j = journalNow();
        QCOMPARE(j.size(), 2);
        QCOMPARE(j[0].action, QString(journal::rowFactory));
        QCOMPARE(j[0].key, QString("PG1"));
        QCOMPARE(j[0].before, QString("30"));
        QCOMPARE(j[0].written, QString("18"));
        QCOMPARE(j[0].result, QString(journal::written));
        QCOMPARE(j[1].action, QString(journal::bitFactory));
        QCOMPARE(j[1].key, QString("PT5"));
        QCOMPARE(j[1].before, QString("0"));
        QCOMPARE(j[1].written, QString("1"));

        // A value typed after the reset is an ordinary Set.
        w->pages.putFactoryValue(bit);
        w->pages.valueBox(bit)->setValue(0);
        w->pages.setButton(bit)->click();
        QCOMPARE(journalNow().last().action, QString(journal::bit));
    }
};

QTEST_MAIN(FactoryBoardTest)
#include "test_factory_board.moc"
