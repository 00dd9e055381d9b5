// The service visit as the window runs it, against the simulated board: a whole visit of
// each model ending in its PDF and JSON, the report's text read back with pdftotext; a
// visit killed half way continued from its draft, also on another board; a board that
// stops answering and a reports folder that cannot be written.
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"

#include "base/boardnames.h"
#include "base/languagefile.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/linkstate.h"
#include "board/serialthread.h"
#include "hwtest/testplan.h"
#include "parameters/comparedialog.h"
#include "parameters/boardvalues.h"
#include "parameters/changereason.h"
#include "parameters/journal.h"
#include "parameters/keysheet.h"
#include "parameters/parameterpages.h"
#include "parameters/parametertable.h"
#include "parameters/parametertools.h"
#include "parameters/tests/recordingprompts.h"
#include "service/draft.h"
#include "service/serviceflow.h"
#include "shell/vestrel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace vestrel;
using namespace vestrel::service;

// Catches what the visit asks the desktop to open.
class Opened : public QObject {
    Q_OBJECT
public:
    // Grows over the whole run, as cleanup() does not empty it; checks look at its last entries.
    QStringList urls;
public slots:
    void open(const QUrl& url) { urls << url.toLocalFile(); }
};

class ServiceE2E : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsHome> home_;
    std::unique_ptr<testing::SimBoard> board_;
    std::unique_ptr<SerialThread> thread_;
    std::unique_ptr<Vestrel> window_;
    testing::ScriptedPrompts boxes_; // the window's and the visit's questions
    paramtest::Scripted params_; // the parameters page's
    Opened opened_;

    // With newHome false the settings home of the previous window stays, so the new window finds
    // the draft and files left there, as after a restart of the program.
    void up(const QString& model, bool newHome = true)
    {
        if (newHome || !home_)
            home_ = std::make_unique<SettingsHome>();
        textTable = defaultTexts();
        settings::write(settings::baudRate, 19200);
        board_ = std::make_unique<testing::SimBoard>(model);
        QVERIFY(board_->start(0));
        thread_ = std::make_unique<SerialThread>();
        window_ = std::make_unique<Vestrel>(*thread_);
        window_->show(); // the keys of the page act in the active window
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // The answer to questions that a test does not script; draftSurvivesAKill relies on it to
        // accept the offer to continue.
        boxes_.otherwise = true;
        window_->setPrompts(&boxes_);
        window_->findChild<ParameterPages*>()->setPrompts(&params_);
    }
    ServiceFlow* flow() { return window_->findChild<ServiceFlow*>(); }
    template <class W> W* w(const char* name) { return window_->findChild<W*>(name); }
    int page() { return w<QStackedWidget>("stackedWidget")->currentIndex(); }
    void click(const char* name) { w<QPushButton>(name)->click(); }
    QString messageShown() { return w<QLabel>("serviceMessageLabel")->text(); }

    void openService()
    {
        w<QToolButton>("serviceToolButton")->click();
        QCOMPARE(page(), int(Shell::Service));
    }
    void fillDetails()
    {
        QTest::keyClicks(w<QLineEdit>("customerEdit"), "Rossi Hotel");
        QTest::keyClicks(w<QLineEdit>("serialEdit"), "SN 42");
        QTest::keyClicks(w<QLineEdit>("technicianEdit"), "Marco");
        QTest::keyClicks(w<QLineEdit>("reasonEdit"), "Yearly service");
    }
    // The board step: identification and backup.
    void board()
    {
        // The visit must already stand at the board step. A check that fails in a helper returns
        // from the helper only: the calling test is marked failed but runs on.
        QCOMPARE(flow()->visit().current, int(Step::Board));
        click("identifyButton");
        QVERIFY2(!flow()->visit().backupPath.isEmpty(), qPrintable(messageShown()));
        QVERIFY(QFile::exists(flow()->visit().backupPath));
        click("nextButton");
    }
    void skipWith(const QString& reason)
    {
        w<QLineEdit>("skipReasonEdit")->setText(reason);
        click("skipButton");
    }
    // A reference file that differs from the board in one general row: its value plus one.
    QString referenceFile()
    {
        // Needs the backup made by board(). An empty result means that a file could not be opened.
        QFile backup(flow()->visit().backupPath);
        if (!backup.open(QIODevice::ReadOnly))
            return QString();
        QStringList lines = QString::fromLatin1(backup.readAll()).split('\n');
        for (QString& line : lines)
            if (line.startsWith("PG1=")) {
                // mid(4) drops "PG1=", so a line PG1=20 becomes PG1=21. The loop stops there,
                // which keeps the comparison at exactly one difference.
                line = QString("PG1=%1").arg(line.mid(4).toInt() + 1);
                break;
            }
        // QFile creates no folders, so par must already exist in the current folder.
        const QString path = QDir::current().filePath("par/reference.prm");
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        out.write(lines.join('\n').toLatin1());
        return path;
    }
    QString pdfText(const QString& pdf)
    {
        QProcess p;
        // The "-" sends the text to standard output. simplified() then turns every run of spaces
        // and line breaks into one space, so neighbouring table cells can be matched as "before
        // written".
        p.start(QStandardPaths::findExecutable("pdftotext"), {"-layout", pdf, "-"});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
    QList<JournalEntry> journal()
    {
        QFile f(journalPath());
        return f.open(QIODevice::ReadOnly) ? parseJournal(f.readAll()) : QList<JournalEntry>();
    }

private slots:
    void initTestCase()
    {
        // File links go to opened_ instead of a desktop program. The handler is removed in
        // cleanupTestCase(), while opened_ still exists.
        QDesktopServices::setUrlHandler("file", &opened_, "open");
        QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(),
            "poppler-utils: scripts/install-deps.sh");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }
    void cleanup()
    {
        // The window holds a reference to the thread, so it goes first; the board goes after the
        // thread that talks to it. The fresh prompts start the next test with empty lists, which
        // its counts of questions depend on, and the text table is put back after an Italian row.
        if (window_)
            window_->close();
        window_.reset();
        thread_.reset();
        board_.reset();
        home_.reset();
        boxes_ = testing::ScriptedPrompts();
        params_ = paramtest::Scripted();
        textTable = defaultTexts();
    }

    void wholeVisit_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("italian");
        QTest::addColumn<bool>("runCheck");
        QTest::addColumn<bool>("longJournal"); // years of writes before the visit
        QTest::newRow("SOLIS, with a run check") << "SOLIS" << false << true << false;
        QTest::newRow("UNDA, run check left out, long journal") << "UNDA" << false << false << true;
        QTest::newRow("VENTO-DUCT in Italian") << "VENTO-DUCT" << true << false << false;
    }
    void wholeVisit()
    {
        QFETCH(QString, model);
        QFETCH(bool, italian);
        QFETCH(bool, runCheck);
        QFETCH(bool, longJournal);
        QElapsedTimer clock;
        clock.start();
        up(model);
        if (longJournal) {
            // 70 MB before the visit's lines, as a hole in the file: cheap to make.
            QVERIFY(QDir().mkpath(QFileInfo(journalPath()).path()));
            QFile f(journalPath());
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(70 * 1024 * 1024) && f.seek(f.size()));
            f.write("\n");
        }
        if (italian) {
            settings::write(settings::language, QStringLiteral("Italiano"));
            QVERIFY(loadLanguageFile(QString(qgetenv("VESTREL_SOURCE_DIR")) + "/lang/Italiano.lng"));
            window_->applyTexts();
        }
        // Key parameters pinned for UNDA (in the order pinned), none for the others.
        const int modelType = modelTypeFromName(model);
        QList<int> pinned;
        if (model == "UNDA") {
            for (const char* key : {"PT5", "PG1"})
                for (int i = 0; i < parameterCount(modelType); ++i)
                    if (parameterKey(*parameterAt(modelType, i)) == QLatin1String(key))
                        pinned << i;
            storeKeySheet(modelType, KeySheet{pinned, {}});
        }
        openService();
        fillDetails();
        // The keyboard moves on as the button does.
        w<QLineEdit>("reasonEdit")->setFocus();
        QTest::keyClick(window_->windowHandle(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(flow()->visit().state(Step::Details), StepState::Done);
        QCOMPARE(settings::readText(settings::serviceTechnician, QString()), QString("Marco"));
        board();

        click("readStatusButton");
        QVERIFY2(flow()->visit().problem(Step::Status).isEmpty(), qPrintable(messageShown()));
        click("nextButton");
        QCOMPARE(flow()->visit().state(Step::Status), StepState::Done);

        click("serviceAutomaticButton");
        QVERIFY(flow()->visit().automaticComplete);
        QVERIFY(flow()->inTestMode());
        flow()->verdictBox(0)->setCurrentIndex(1); // works
        flow()->verdictBox(1)->setCurrentIndex(2); // does not work
        const int heard = int(board_->commands().size());
        click("nextButton");
        QVERIFY(!flow()->inTestMode());
        QVERIFY(board_->commands().mid(heard).contains("TESTOFF\r")); // left as the test page leaves
        QCOMPARE(flow()->visit().outputs[1].verdict, Verdict::DoesNotWork);

        // Parameters: the pinned rows as the board holds them; without any, the step as
        // before.
        auto* sheet = w<QTableWidget>("keySheetTable");
        QCOMPARE(sheet->isVisibleTo(window_.get()), !pinned.isEmpty());
        QCOMPARE(sheet->rowCount(), pinned.isEmpty() ? 0 : int(pinned.size()));
        const QMap<QString, QString> state = board_->state();
        for (int r = 0; r < pinned.size(); ++r) {
            const ParameterDefinition& d = *parameterAt(modelType, pinned[r]);
            const QString boardKey = QLatin1String(d.kind == 0 ? "G" : "T")
                                     + QString::number(d.commandNumber).rightJustified(2, u'0');
            QCOMPARE(sheet->item(r, 0)->text(), parameterKey(d));
            QCOMPARE(sheet->item(r, 2)->text(),
                shownText(modelType, pinned[r],
                    boxValueFromBoard(d, d.variants[0], state.value(boardKey).toInt())));
        }

        // One write, through the comparison (SOLIS) or on the parameters page; the visit
        // finds it in the journal.
        if (runCheck) {
            params_.openName = referenceFile();
            click("serviceCompareButton");
            auto* compare = window_->findChild<vestrel::ParameterTools*>()->compareDialog();
            QVERIFY(compare);
            QCOMPARE(compare->differences(), 1);
            compare->writeButton()->click();
            QTRY_VERIFY(!window_->findChild<vestrel::ParameterTools*>()->compareDialog());
        } else {
            click("parametersPageButton");
            QCOMPARE(page(), int(Shell::Parameters));
            auto* pages = window_->findChild<ParameterPages*>();
            QDoubleSpinBox* box = pages->valueBox(0);
            const double old = box->value();
            box->setValue(old + 1 <= box->maximum() ? old + 1 : old - 1);
            pages->setButton(0)->click();
            w<QToolButton>("homeBPar")->click();
            openService(); // the visit under way, at its step
            QCOMPARE(flow()->visit().current, int(Step::Parameters));
            if (!pinned.isEmpty()) // back at the step: read again, row 0 as written
                QCOMPARE(sheet->item(1, 2)->text(), shownText(modelType, 0, box->value()));
        }
        auto* writes = w<QTableWidget>("writesTable");
        QCOMPARE(writes->rowCount(), 1);
        QCOMPARE(writes->item(0, 5)->text(), text(450)); // the result in the language in use
        click("nextButton");

        if (runCheck) {
            flow()->setRunSeconds(8);
            click("runStartButton");
            QVERIFY(flow()->runningCheck());
            // Closing the window asks first, as leaving the page does; the check goes on.
            boxes_.answers = {false};
            QVERIFY(!window_->close());
            QVERIFY(boxes_.questions.last().contains(text(252)));
            QVERIFY(flow()->runningCheck());
            QTRY_VERIFY_WITH_TIMEOUT(!flow()->runningCheck(), 30000);
            QVERIFY2(flow()->visit().runComplete, qPrintable(messageShown()));
            click("nextButton");
        } else {
            skipWith("Stove cold, no pellets");
        }
        QCOMPARE(flow()->visit().current, int(Step::Finish));
        QTest::keyClicks(w<QPlainTextEdit>("remarksEdit"), "Gasket replaced.");
        click("reportButton");
        const Visit v = flow()->visit();
        QVERIFY2(QFile::exists(v.reportPdf), qPrintable(messageShown()));
        QVERIFY(QFile::exists(v.reportJson));
        QVERIFY(v.reportPdf.startsWith("reports/" + v.started.toString("yyyyMMdd-")));
        QVERIFY(
            v.reportPdf.endsWith(QString("-%1-SN_42.pdf").arg(modelName(v.modelType).toUpper().remove(' '))));
        QVERIFY(!QFile::exists(draftPath())); // finished: no draft to continue

        const QString pdf = pdfText(v.reportPdf);
        const QList<JournalEntry> written = journal();
        QCOMPARE(written.size(), 1);
        // Recorded with the visit's reason, which names the visit; finished, it is no more.
        QCOMPARE(written[0].reason, "visit " + v.started.toString("yyyy-MM-dd hh:mm:ss") + ": " + v.reason);
        QVERIFY(!sessionReason().visiting());
        for (const QString& expected : {modelName(v.modelType), v.firmware.trimmed(), v.revision,
                 v.backupPath, written[0].name, written[0].key, written[0].before + " " + written[0].written,
                 QString("Rossi Hotel"), hwtest::controlName(v.outputs[0].control) + " " + text(611),
                 hwtest::controlName(v.outputs[1].control) + " " + text(612), QString("Gasket replaced.")})
            QVERIFY2(pdf.contains(expected), qPrintable(expected + " missing in: " + pdf));
        QVERIFY(pdf.contains(text(650))); // the title in the language in use
        if (italian)
            QVERIFY(pdf.contains("Rapporto di intervento") && pdf.contains("Funziona")
                    && pdf.contains("scritto"));
        if (runCheck) {
            QVERIFY(pdf.contains(text(665)) && pdf.contains(text(122)));
            QCOMPARE(v.referenceFile, QDir::fromNativeSeparators(params_.openName));
            QVERIFY(pdf.contains("par/reference.prm"));
        } else {
            QVERIFY(pdf.contains(text(693)));
            QVERIFY(pdf.contains("Stove cold, no pellets"));
        }
        QFile json(v.reportJson);
        QVERIFY(json.open(QIODevice::ReadOnly));
        const QJsonObject o = QJsonDocument::fromJson(json.readAll()).object();
        QCOMPARE(o["board"].toObject()["backup"].toString(), v.backupPath);
        QCOMPARE(o["parameters"].toObject()["writes"].toArray().size(), 1);
        const QJsonObject write = o["parameters"].toObject()["writes"].toArray()[0].toObject();
        QCOMPARE(write["after"].toString(), written[0].written);
        QCOMPARE(write["resultText"].toString(), text(450));
        QCOMPARE(o["parameters"].toObject()["reference"].toString(), v.referenceFile);
        QCOMPARE(o["skipped"].toArray().size(), runCheck ? 0 : 1);

        click("openReportButton");
        click("openFolderButton");
        QCOMPARE(opened_.urls.mid(opened_.urls.size() - 2),
            QStringList({QFileInfo(v.reportPdf).absoluteFilePath(), QFileInfo(v.reportPdf).absolutePath()}));
        qInfo("whole visit of %s: %lld ms", qPrintable(model), clock.elapsed());
    }

    // A report that cannot be written loses nothing; a board that stops answering in
    // a step leaves it to do; steps to do are named before a report is made.
    void badFolderAndSilentBoard()
    {
        up("SOLIS");
        openService();
        fillDetails();
        click("nextButton");
        board();
        board_->setSilent(true);
        click("readStatusButton");
        QVERIFY(!flow()->visit().problem(Step::Status).isEmpty());
        click("nextButton");
        QCOMPARE(flow()->visit().state(Step::Status), StepState::ToDo);
        QCOMPARE(flow()->visit().current, int(Step::Status));
        board_->setSilent(false);
        click("readStatusButton");
        click("nextButton");
        QCOMPARE(flow()->visit().state(Step::Status), StepState::Done);
        flow()->showStep(int(Step::Finish));
        click("reportButton"); // hardware, parameters and run check still to do
        QVERIFY(messageShown().contains(stepName(Step::Hardware)));
        QVERIFY(flow()->visit().reportPdf.isEmpty());
        // The board falls silent during a run check, well within its last 15 seconds: the
        // link shows no answer at its end, so the check is not done.
        flow()->showStep(int(Step::RunCheck));
        flow()->setRunSeconds(8);
        click("runStartButton");
        QVERIFY(flow()->runningCheck());
        auto measured = [&] { // a line of the recording with the smoke temperature
            QFile f(flow()->visit().runRecording);
            const QStringList lines = f.open(QIODevice::ReadOnly) ? QString(f.readAll()).split('\n')
                                                                  : QStringList();
            return lines.size() > 2 && !lines[2].section(';', 1, 1).isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(measured(), 10000);
        QCOMPARE(LinkState::instance().state(), LinkState::Live);
        board_->setSilent(true);
        QTRY_VERIFY_WITH_TIMEOUT(!flow()->runningCheck(), 30000);
        QVERIFY(!flow()->visit().runComplete);
        QCOMPARE(flow()->visit().problem(Step::RunCheck), text(682));
        board_->setSilent(false);
        for (Step s : {Step::Hardware, Step::Parameters, Step::RunCheck}) {
            flow()->showStep(int(s));
            skipWith("not today");
        }
        QFile blocker("reports"); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const int reports = int(boxes_.reports.size());
        click("reportButton");
        QVERIFY(flow()->active());
        QVERIFY(flow()->visit().reportPdf.isEmpty());
        QCOMPARE(boxes_.reports.size(), reports + 1);
        QVERIFY(boxes_.reports.last().text.contains(text(649)));
        QVERIFY(parseDraft([] {
            QFile f(draftPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }())
                    .has_value()); // the draft holds the visit
        QVERIFY(QFile::remove("reports"));
        click("reportButton");
        QVERIFY(QFile::exists(flow()->visit().reportPdf));
        const QString pdf = pdfText(flow()->visit().reportPdf);
        QVERIFY(pdf.contains("not today"));
    }

    // The program is killed in the middle of a visit; the next start offers to go on
    // with everything entered. With another board on the line the visit says so and
    // does not take that board's readings as its own.
    void draftSurvivesAKill()
    {
        // up() is not used here, because the first window runs in the child process. The board
        // stays in this process and the child talks to it.
        home_ = std::make_unique<SettingsHome>();
        board_ = std::make_unique<testing::SimBoard>("SOLIS");
        QVERIFY(board_->start(0));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // main() sees this variable and runs childVisit() instead of the tests, so one executable
        // plays both parts.
        env.insert("SERVICE_E2E_CHILD", "1");
        child.setProcessEnvironment(env);
        // The child works in the same folder, so the files it leaves there are found by the window
        // opened later.
        child.setWorkingDirectory(QDir::currentPath());
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        // Output may arrive in pieces, so each try appends to what was read before. The wait also
        // ends when the child exits early, and the next check then prints its error output.
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("board step done")
                                     || child.state() == QProcess::NotRunning,
            120000);
        QVERIFY2(said.contains("board step done"), child.readAllStandardError().constData());
        // kill() gives the child no chance to save on the way out, so whatever is restored below
        // was on disk already.
        child.kill(); // as a crash would end it
        QVERIFY(child.waitForFinished());
        board_.reset();

        up("SOLIS", false);
        openService();
        QCOMPARE(boxes_.questions.size(), 1); // continue the visit?
        QVERIFY(boxes_.questions[0].contains(QDate::currentDate().toString("dd/MM/yyyy")));
        const Visit v = flow()->visit();
        // An accented letter, Chinese characters and an emoji that takes two UTF-16 units must all
        // come through the draft unchanged.
        QCOMPARE(v.customer, QString("Caf\u00e9 \u4e2d\u6587 \U0001F525"));
        QCOMPARE(v.state(Step::Board), StepState::Done);
        QVERIFY(QFile::exists(v.backupPath));
        QCOMPARE(v.current, int(Step::Status));
        QCOMPARE(w<QLineEdit>("customerEdit")->text(), v.customer);

        // Another board answers now.
        window_->close();
        window_.reset();
        thread_.reset();
        board_.reset();
        // The home is kept, so the SOLIS visit is continued while the line now has an UNDA board.
        up("UNDA", false);
        openService();
        click("readStatusButton");
        // The reading is refused as a whole, and the message names both models. The visit keeps
        // its own model and backup, and its status step stays to do.
        QVERIFY(flow()->visit().groups.isEmpty());
        QVERIFY(boxes_.reports.last().text.contains("UNDA"));
        QVERIFY(boxes_.reports.last().text.contains("SOLIS"));
        click("nextButton");
        QCOMPARE(flow()->visit().state(Step::Status), StepState::ToDo);
        QCOMPARE(flow()->visit().modelType, int(Solis));
        QCOMPARE(flow()->visit().backupPath, v.backupPath);
    }
};

// The child of draftSurvivesAKill: a visit up to its board step, then it waits to be
// killed.
static int childVisit(int argc, char** argv)
{
    QApplication app(argc, argv);
    settings::setApplicationIdentity();
    textTable = defaultTexts();
    settings::write(settings::baudRate, 19200);
    SerialThread thread;
    Vestrel window(thread);
    testing::ScriptedPrompts boxes;
    boxes.otherwise = true;
    window.setPrompts(&boxes);
    window.findChild<QToolButton*>("serviceToolButton")->click();
    auto* flow = window.findChild<ServiceFlow*>();
    // Typed: the test's key clicks know only ASCII.
    auto* customer = window.findChild<QLineEdit*>("customerEdit");
    customer->setText(QString("Caf\u00e9 \u4e2d\u6587 \U0001F525"));
    // setText() does not emit textEdited, which a user's typing would, so the signal is sent by
    // hand for the visit to take up the name.
    emit customer->textEdited(customer->text());
    window.findChild<QPushButton*>("nextButton")->click();
    window.findChild<QPushButton*>("identifyButton")->click();
    window.findChild<QPushButton*>("nextButton")->click();
    // Leaving here ends the child, which also ends the parent's wait without using up its two
    // minutes.
    if (flow->visit().state(Step::Board) != StepState::Done)
        return 1;
    // endl flushes the stream. Without that the line could stay in the buffer, as the child goes
    // on running, and the parent would wait in vain.
    QTextStream(stdout) << "board step done" << Qt::endl;
    // Keeps the process alive with the visit open until the parent kills it.
    return app.exec();
}

int main(int argc, char** argv)
{
    // Tested before anything else is created, as childVisit() makes its own QApplication and a
    // process may have only one.
    if (qEnvironmentVariableIsSet("SERVICE_E2E_CHILD"))
        return childVisit(argc, argv);
    QApplication app(argc, argv);
    ServiceE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "e2e_service.moc"
