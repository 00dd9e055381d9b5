// The parameter pages without a board: layout of each model, edit marks, page
// navigation, the checks before writing and saving, and loading parameter files; the
// reset and a data bank on a scripted line whose device goes away in the middle.
#include "pagesharness.h"

#include "parameters/pagelayout.h"
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/link.h"
#include "parameters/journal.h"
#include "common/fonts.h"
#include "common/testsupport/simboard.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

using namespace vestrel;
using paramtest::Window;
using vestrel::testing::TempHome;

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Builds the pages of a model with no port open.
std::unique_ptr<Window> pagesOf(int model)
{
    modelType = model;
    auto w = std::make_unique<Window>();
    w->pages.build(model);
    return w;
}

void type(QDoubleSpinBox* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

class ParameterPagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        paramtest::setUpProgram();
        useMetricCompatibleArial();
    }

    void layout_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("rowsPerPage");
        QTest::addColumn<int>("banks");
        QTest::newRow("SOLIS") << 1
                               << QStringList{"General Parameters 1/2", "General Parameters 2/2",
                                      "Technical Parameters 1/1"}
                               << QList<int>{18, 15, 5} << 0;
        QTest::newRow("UNDA") << 2
                              << QStringList{"General Parameters 1/4", "General Parameters 2/4",
                                     "General Parameters 3/4", "General Parameters 4/4",
                                     "Technical Parameters 1/1"}
                              << QList<int>{18, 18, 18, 12, 14} << 4;
        QTest::newRow("VENTO-DUCT") << 3
                                    << QStringList{"General Parameters 1/4", "General Parameters 2/4",
                                           "General Parameters 3/4", "General Parameters 4/4",
                                           "Technical Parameters 1/1"}
                                    << QList<int>{16, 16, 16, 15, 12} << 4;
    }

    void layout()
    {
        QFETCH(int, model);
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, rowsPerPage);
        QFETCH(int, banks);
        auto w = pagesOf(model);
        QCOMPARE(hubaMode, 0);
        const QList<QWidget*> pages = w->pages.pages();
        QCOMPARE(pages.size(), titles.size());
        for (int p = 0; p < pages.size(); ++p) {
            QCOMPARE(static_cast<QGroupBox*>(pages[p])->title(), titles[p]);
            QCOMPARE(pages[p]->findChildren<QDoubleSpinBox*>().size(), rowsPerPage[p]);
        }
        // Every row: texts, empty box, limits of its definition, unmarked.
        for (int i = 0; i < parameterCount(model); ++i) {
            const ParameterDefinition& d = *parameterAt(model, i);
            const RowPresentation r = presentRow(d, activeVariant(d));
            QDoubleSpinBox* box = w->pages.valueBox(i);
            QVERIFY(box);
            QCOMPARE(box->parentWidget(), pages[pageOfPosition(model, i)]);
            QVERIFY(box->text().isEmpty());
            QCOMPARE(box->minimum(), r.low);
            QCOMPARE(box->maximum(), r.high);
            QCOMPARE(box->decimals(), r.decimals);
            QCOMPARE(w->pages.nameLabel(i)->toolTip(), r.nameTip);
            QCOMPARE(w->pages.unitLabel(i)->toolTip(), r.unitTip);
            QCOMPARE(w->pages.showButton(i)->text(), QString("Show"));
            QCOMPARE(w->pages.setButton(i)->text(), QString("Set"));
            QVERIFY(!w->pages.isMarked(i));
        }
        QCOMPARE(w->pages.valueBox(parameterCount(model)), nullptr);

        // Bank buttons right after the store button, Bank 1/2 above Bank 3/4.
        const QList<QRadioButton*> bankButtons = w->pages.bankButtons();
        QCOMPARE(bankButtons.size(), banks);
        if (banks) {
            QBoxLayout* bar = w->form.buttonBar;
            QWidget* memo = w->form.memoButton;
            auto* grid = qobject_cast<QGridLayout*>(bar->itemAt(bar->indexOf(memo) + 1)->layout());
            QVERIFY(grid);
            const int cells[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
            for (int b = 0; b < 4; ++b) {
                QCOMPARE(bankButtons[b]->text(), QString("Bank %1").arg(b + 1));
                QVERIFY(!bankButtons[b]->isChecked());
                int row, column, rs, cs;
                grid->getItemPosition(grid->indexOf(bankButtons[b]), &row, &column, &rs, &cs);
                QCOMPARE(row, cells[b][0]);
                QCOMPARE(column, cells[b][1]);
            }
        }
    }

    void navigation()
    {
        auto w = pagesOf(2);
        QToolButton* down = w->form.downParB;
        QToolButton* up = w->form.upParB;
        QVERIFY(!down->isEnabled());
        QVERIFY(up->isEnabled());
        const int expected[] = {1, 2, 3, 4, 4};
        for (int e : expected) {
            up->click();
            QCOMPARE(w->pages.currentPage(), e);
        }
        QVERIFY(!up->isEnabled());
        QVERIFY(down->isEnabled());
        down->click();
        QCOMPARE(w->pages.currentPage(), 3);
        QVERIFY(up->isEnabled());
    }

    // A page that comes into view has no focused box, whichever page held the focus:
    // the stack would otherwise hand it on to the new page's first box.
    void aShownPageHasNoFocusedBox()
    {
        auto w = pagesOf(2);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const QList<QWidget*> pages = w->pages.pages();
        w->pages.showRow(0);
        QCOMPARE(QApplication::focusWidget(), w->pages.valueBox(0));
        for (QToolButton* b : {w->form.upParB, w->form.upParB, w->form.downParB}) {
            b->click();
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(!focus || !pages[w->pages.currentPage()]->isAncestorOf(focus));
        }
    }

    void typingMarksTheSetButtonOnce()
    {
        auto w = pagesOf(1);
        w->show();
        QDoubleSpinBox* box = w->pages.valueBox(0);
        type(box, "12");
        QVERIFY(w->pages.isMarked(0));
        const QString marked = w->pages.setButton(0)->styleSheet();
        QVERIFY(marked.endsWith("\nbackground-color: rgb(237, 46, 41);"));
        type(box, "13");
        QCOMPARE(w->pages.setButton(0)->styleSheet(), marked);
        QVERIFY(!w->pages.isMarked(1));
        // Typing the minimum after a failed read shows the number, not "ERR".
        box->setSpecialValueText("ERR");
        type(box, "0");
        QCOMPARE(box->text(), QString("0"));
        QVERIFY(w->pages.hasValue(0));
    }

    void setRefusesAnEmptyBoxAndAnUnconfirmedEnable()
    {
        auto w = pagesOf(2);
        // Empty box: nothing to write, the row is named.
        w->pages.setParameter(w->pages.setButton(3));
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].text, QString("Duration of burner cleaning wrong"));

        // "Enable SMS Modem" at 1, answered No: box back to 0, no mark, nothing written.
        w->prompts.reports.clear();
        QDoubleSpinBox* sms = w->pages.valueBox(75);
        sms->setValue(1);
        QVERIFY(w->pages.isMarked(75));
        w->pages.setParameter(w->pages.setButton(75));
        QCOMPARE(w->prompts.questions.size(), 1);
        QVERIFY(w->prompts.questions[0].contains('\n'));
        QCOMPARE(sms->value(), 0.0);
        QVERIFY(!w->pages.isMarked(75));
        QVERIFY(w->prompts.reports.isEmpty());
    }

    void setAllChecksEveryRowFirst()
    {
        auto w = pagesOf(2);
        for (int i = 0; i < parameterCount(2); ++i)
            if (i != 40)
                w->pages.valueBox(i)->setValue(w->pages.valueBox(i)->minimum());
        w->pages.setAll();
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].text, QString("Speed fan environment (power 1) wrong"));
        QCOMPARE(w->pages.currentPage(), pageOfPosition(2, 40));

        // With SMS Modem at 1 and No: the check pass ends, nothing is written or reported.
        w->prompts.reports.clear();
        w->pages.valueBox(40)->setValue(50);
        w->pages.valueBox(75)->setValue(1);
        w->pages.setAll();
        QCOMPARE(w->prompts.questions.size(), 1);
        QVERIFY(w->prompts.questions[0].startsWith("Enable SMS Modem = 1.\n"));
        QVERIFY(w->prompts.reports.isEmpty());
        QCOMPARE(w->pages.valueBox(75)->value(), 0.0);
    }

    void saveNeedsEveryRowAndWritesTheFile()
    {
        TempHome home;
        auto w = pagesOf(1);
        for (int i = 0; i < parameterCount(1); ++i)
            if (i != 20)
                w->pages.valueBox(i)->setValue(w->pages.valueBox(i)->maximum());
        w->pages.saveToFile();
        QVERIFY(w->prompts.fileDialogs.isEmpty());
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].kind, Prompts::Warning);
        QCOMPARE(w->prompts.reports[0].text,
            QString("\"Cochlea ON time (work power 3)\" wrong: impossible to write to file"));
        QCOMPARE(w->pages.currentPage(), 1);

        w->prompts.reports.clear();
        w->pages.valueBox(20)->setValue(1.5);
        const QString path = home.path() + "/solis.prm";
        writeFile(path, QByteArray(4096, 'x')); // replaced as a whole
        w->prompts.saveName = path;
        w->pages.saveToFile();
        QCOMPARE(w->prompts.fileDialogs.value(0), QString("Save as|par/default (solis).prm"));
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].text, QString("File writing solis.prm successed"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.size(), 3 + 38 + 1);
        QCOMPARE(lines[0], QByteArray("MODEL=SOLIS"));
        QCOMPARE(lines[1], QByteArray("FIRMWARE=1.23"));
        QCOMPARE(lines[3 + 20], QByteArray("PG30=1.5"));
        QCOMPARE(lines[3 + 31], QByteArray("PG46=0"));

        // A folder that does not exist: error box, nothing created.
        w->prompts.reports.clear();
        w->prompts.saveName = home.path() + "/missing/solis.prm";
        w->pages.saveToFile();
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].kind, Prompts::Critical);
        QVERIFY(w->prompts.reports[0].text.endsWith("/missing/solis.prm"));
        QVERIFY(!QFile::exists(w->prompts.saveName));
    }

    void loadFillsBoxesWithinLimits_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shown");
        QTest::newRow("comma gives 0") << 1 << QByteArray("MODEL=SOLIS\nPG24=4,5\n") << 14 << "0.0";
        QTest::newRow("rounded to one decimal") << 1 << QByteArray("PG24=12.34\r\n") << 14 << "12.3";
        QTest::newRow("pulled to the limit") << 1 << QByteArray("PG1=500\n") << 0 << "99";
        QTest::newRow("negated row") << 2 << QByteArray("PG52=-250\n") << 45 << "-250";
        QTest::newRow("lower-case key ignored") << 1 << QByteArray("pg1=5\n") << 0 << "";
        QTest::newRow("unknown key ignored") << 1 << QByteArray("PG999=5\nPG7=3\n") << 0 << "";
        QTest::newRow("model name any case") << 2 << QByteArray("MODEL=unda\nPG1=7\n") << 0 << "7";
        QTest::newRow("model= is no model line") << 3 << QByteArray("model=UNDA\nPG1=7\n") << 0 << "7";
        QTest::newRow("single bit") << 2 << QByteArray("PT10=1\n") << 75 << "1";
        QTest::newRow("garbage around") << 1 << QByteArray("\x01\xff\xfe junk\n\nPG1=8\nPG1=x\n") << 0 << "8";
    }

    void loadFillsBoxesWithinLimits()
    {
        QFETCH(int, model);
        QFETCH(QByteArray, file);
        QFETCH(int, position);
        QFETCH(QString, shown);
        TempHome home;
        auto w = pagesOf(model);
        const QString path = home.path() + "/in.prm";
        writeFile(path, file);
        w->prompts.openName = path;
        w->pages.loadFromFile();
        // A value pulled to a limit is said, never silent.
        if (QByteArray(QTest::currentDataTag()) == "pulled to the limit") {
            QCOMPARE(w->prompts.reports.size(), 1);
            QVERIFY(w->prompts.reports[0].text.endsWith(":\nPG1: 500 -> 99 (limits 0 to 99 [min])"));
        } else {
            QVERIFY(w->prompts.reports.isEmpty());
        }
        QCOMPARE(w->pages.valueBox(position)->text(), shown);
        for (int i = 0; i < parameterCount(model); ++i)
            QVERIFY(!w->pages.isMarked(i)); // loaded values are not edits
        QCOMPARE(QSettings().value(settings::paramsFileName).toString(), home.path());
    }

    // A loaded file and typed values (also offline, no port) get the factory marks;
    // a value equal to the factory value none.
    void loadedAndTypedValuesGetFactoryMarks()
    {
        TempHome home;
        auto w = pagesOf(1);
        const QString path = home.path() + "/in.prm";
        writeFile(path, "PG1=5\nPG2=4\nPT5=0\n");
        w->prompts.openName = path;
        w->pages.loadFromFile();
        QCOMPARE(w->pages.rowsOffFactory(), (QList<int>{0, 36}));
        QCOMPARE(w->form.factoryFilter->text(), QString("Differs from factory: 2"));
        type(w->pages.valueBox(1), "7");
        QCOMPARE(w->pages.rowsOffFactory(), (QList<int>{0, 1, 36}));
        QCOMPARE(w->pages.factoryMark(1)->toolTip(), QString("Factory value: 4 [min]"));
        type(w->pages.valueBox(0), "18");
        QCOMPARE(w->pages.rowsOffFactory(), (QList<int>{1, 36}));
        QVERIFY(w->pages.factoryMark(0)->text().isEmpty());
    }

    // Pinned rows are kept per model across runs and open first, alone on their
    // pages; a stored key of another model is kept and named, not lost.
    void keySheetKeptAcrossRuns()
    {
        TempHome home;
        QSettings().setValue("keySheet/SOLIS", "PG7");
        {
            auto w = pagesOf(1);
            QVERIFY(!w->form.keySheetFilter->isChecked());
            w->pages.pinRow(36, true);
            w->pages.pinRow(1, true);
        }
        QCOMPARE(QSettings().value("keySheet/SOLIS").toString(), QString("PT5,PG2,PG7"));
        auto w = pagesOf(1);
        QCOMPARE(w->pages.keySheetRows(), (QList<int>{36, 1}));
        QVERIFY(w->form.keySheetFilter->isChecked());
        QCOMPARE(w->pages.currentPage(), 2); // the first pinned row's page
        for (int i = 0; i < parameterCount(1); ++i)
            QCOMPARE(!w->pages.valueBox(i)->isHidden(), i == 36 || i == 1);
        QVERIFY(w->form.keySheetFilter->toolTip().endsWith("Kept but not rows of this model: PG7"));
        w->form.keySheetFilter->setChecked(false);
        QVERIFY(!w->pages.valueBox(0)->isHidden());
        w->pages.pinRow(36, false);
        QCOMPARE(QSettings().value("keySheet/SOLIS").toString(), QString("PG2,PG7"));
        QVERIFY(pagesOf(2)->pages.keySheetRows().isEmpty()); // another model's sheet
    }

    void loadRefusesAnotherModelBeforeAnyChange()
    {
        TempHome home;
        auto w = pagesOf(3);
        w->pages.valueBox(0)->setValue(10);
        const QString path = home.path() + "/unda.prm";
        // The values come before the model line: still nothing may change.
        writeFile(path, "PG1=50\nPG2=60\nMODEL=UNDA\nPG3=70\n");
        w->prompts.openName = path;
        w->pages.loadFromFile();
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].kind, Prompts::Critical);
        QCOMPARE(w->prompts.reports[0].text,
            QString("The selected file is not compatible with the board connected"));
        QCOMPARE(w->pages.valueBox(0)->value(), 10.0);
        QVERIFY(w->pages.valueBox(1)->text().isEmpty());
        QCOMPARE(w->textRefreshes, 0);

        w->prompts.reports.clear();
        w->prompts.openName = home.path() + "/none.prm";
        w->pages.loadFromFile();
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].title, QString("Vestrel"));
        QVERIFY(w->prompts.reports[0].text.endsWith("/none.prm"));
    }

    void loadRefusesWhatIsNoParameterFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("device") << "device";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("over 1 MiB") << "huge";
    }

    // Only regular files up to 1 MiB are read: anything else gets the load-failure box
    // and changes nothing (a device or a pipe would block the window or fill the memory).
    void loadRefusesWhatIsNoParameterFile()
    {
        QFETCH(QString, kind);
        TempHome home;
        auto w = pagesOf(1);
        QString path = home.path() + "/in.prm";
        // A valid file that grows one byte past the limit with lines the reader skips.
        const QByteArray valid("MODEL=SOLIS\nPG1=7\n");
        QByteArray huge = valid;
        while (huge.size() <= maxParameterFileBytes)
            huge += "# filler line of a file that is far too large\n";
        if (kind == "folder") {
            QVERIFY(QDir(home.path()).mkdir("in.prm"));
        } else if (kind == "device") {
            path = "/dev/zero";
        } else if (kind == "pipe") {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else {
            writeFile(path, huge);
        }
        w->prompts.openName = path;
        w->pages.loadFromFile();
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].title, QString("Vestrel"));
        QCOMPARE(w->prompts.reports[0].text, "Impossible to read file " + path);
        QVERIFY(w->pages.valueBox(0)->text().isEmpty());
        QCOMPARE(w->textRefreshes, 0);

        // The same text cut to the limit is an ordinary file.
        if (kind == "huge") {
            w->prompts.reports.clear();
            writeFile(path, huge.left(maxParameterFileBytes));
            w->pages.loadFromFile();
            QVERIFY(w->prompts.reports.isEmpty());
            QCOMPARE(w->pages.valueBox(0)->text(), QString("7"));
        }
    }

    // At the window's size, with the small font the window gives the sub-pages on small
    // screens, every row is whole and the rows line up.
    void pagesFitTheWindow_data()
    {
        QTest::addColumn<int>("model");
        QTest::newRow("SOLIS") << 1;
        QTest::newRow("UNDA") << 2;
        QTest::newRow("VENTO-DUCT") << 3;
    }

    void pagesFitTheWindow()
    {
        QFETCH(int, model);
        auto w = pagesOf(model);
        for (QWidget* page : w->pages.pages())
            page->setStyleSheet("font: 8pt Arial;");
        w->resize(808, 494);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->size(), QSize(808, 494)); // nothing forces the window to grow
        const QList<QWidget*> pages = w->pages.pages();
        for (int p = 0; p < pages.size(); ++p) {
            while (w->pages.currentPage() < p)
                w->form.upParB->click();
            QCoreApplication::processEvents();
            const QRect area = pages[p]->contentsRect();
            QMap<int, int> boxCentre; // column group -> centre x of its value boxes
            for (int i = 0; i < parameterCount(model); ++i) {
                if (pageOfPosition(model, i) != p)
                    continue;
                const QList<QWidget*> row = {w->pages.nameLabel(i), w->pages.valueBox(i),
                    w->pages.unitLabel(i), w->pages.showButton(i), w->pages.setButton(i)};
                for (QWidget* cell : row) {
                    const QRect r(cell->mapTo(pages[p], QPoint(0, 0)), cell->size());
                    QVERIFY2(cell->isVisible() && area.contains(r),
                        qPrintable(QString("row %1 outside its page").arg(i)));
                    QVERIFY2(cell->width() >= cell->minimumSizeHint().width()
                                 && cell->height() >= cell->minimumSizeHint().height(),
                        qPrintable(QString("row %1 clipped").arg(i)));
                    QCOMPARE(cell->geometry().center().y(), row[1]->geometry().center().y());
                }
                const int centre = w->pages.valueBox(i)->geometry().center().x();
                const int column = centre > pages[p]->width() / 2 ? 1 : 0;
                if (!boxCentre.contains(column))
                    boxCentre[column] = centre;
                QVERIFY(qAbs(centre - boxCentre[column]) <= 2);
            }
            const QString shots = qEnvironmentVariable("VESTREL_SHOT_DIR");
            if (!shots.isEmpty())
                w->grab().save(QString("%1/parameters-%2-%3.png").arg(shots).arg(model).arg(p + 1));
        }
    }

    // The device goes away in the middle of the reset or of a data bank: nothing more is
    // sent (no retry, no store), the journal says whether the write got through, and the
    // report says the link was lost, never that the operation succeeded.
    void lostLinkEndsTheResetAndTheBank_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("writeAnswered");
        QTest::addColumn<QByteArray>("write");
        for (const bool reset : {true, false})
            for (const bool answered : {false, true})
                QTest::addRow("%s, %s", reset ? "reset" : "bank",
                    answered ? "gone after the write" : "gone under the write")
                    << reset << answered << QByteArray(reset ? "WRTECP09255\r" : "WRBANP03333\r");
    }

    void lostLinkEndsTheResetAndTheBank()
    {
        QFETCH(bool, reset);
        QFETCH(bool, writeAnswered);
        QFETCH(QByteArray, write);
        TempHome home;
        auto w = pagesOf(Unda);
        paramtest::PulledLine pulled(writeAnswered);
        QCOMPARE(w->openBoardPort(), 0);
        if (reset)
            w->pages.parDef(w->parDefResult, w->imageFile);
        else
            w->pages.bankButtons().at(2)->click();
        const bool lost = linkLost();
        w->closeBoardPort();

        QCOMPARE(lost, !reset); // the reset closes the port whatever happened
        QCOMPARE(pulled.heard, QList<QByteArray>{write});
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].text, QString(text(484)));
        QVERIFY(w->prompts.reports[0].kind != Prompts::Information);
        QCOMPARE(w->shownPage, Shell::Parameters);
        QFile f(journalPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<JournalEntry> journal = parseJournal(f.readAll());
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal[0].action, QString(reset ? journal::reset : journal::bank));
        QCOMPARE(journal[0].result, QString(writeAnswered ? journal::written : journal::failed));
    }

    // Writing the extractor management mode selects the ordinary variant and relabels the
    // pages (test and status captions included) before the write; a write that fails
    // leaves the box empty.
    void extractorModeRefreshesBeforeWriting()
    {
        auto w = pagesOf(3);
        hubaMode = 1;
        w->pages.valueBox(10)->setValue(2);
        w->pages.setParameter(w->pages.setButton(10));
        QCOMPARE(hubaMode, 0);
        QCOMPARE(w->textRefreshes, 1);
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].kind, Prompts::Critical); // no board
        QVERIFY(w->pages.valueBox(10)->text().isEmpty());
        QVERIFY(!w->pages.isMarked(10));
    }

    // A refresh that finds a value outside its row's new limits pulls it to the nearest
    // limit and marks it "----" at the minimum, so it is not taken for a value.
    void refreshFlagsValuesOutsideTheLimits()
    {
        hubaMode = 1; // pages presented in the variant in force before a build
        auto w = pagesOf(2);
        hubaMode = 1;
        w->pages.applyTexts(1);
        QDoubleSpinBox* rpm = w->pages.valueBox(32); // 100..1000 in this variant
        rpm->setValue(100);
        hubaMode = 0; // 550..3000
        w->pages.applyTexts(1);
        QCOMPARE(rpm->value(), 550.0);
        QCOMPARE(rpm->text(), QString("----"));
        QVERIFY(!w->pages.hasValue(32));
    }

    void refreshKeepsTypedValuesAndRelabels()
    {
        auto w = pagesOf(1);
        w->pages.valueBox(0)->setValue(42);
        textTable[160] = "Tempo massimo accensione";
        w->pages.applyTexts(1);
        QCOMPARE(w->pages.nameLabel(0)->text(), QString("Tempo massimo accensione"));
        QCOMPARE(w->pages.valueBox(0)->text(), QString("42"));
        QVERIFY(w->pages.valueBox(1)->text().isEmpty());
        textTable = defaultTexts();
    }
};

QTEST_MAIN(ParameterPagesTest)
#include "test_parameterpages.moc"
