/*
 * Leads a technician through a service visit step by step, from the customer's details and the
 * board's identity to the finished report. The visit object holds the results; handlers change it,
 * save it as a draft and refresh the form from it, so an interrupted visit can be taken up again.
 * busy_ bars a second board action during one, an active runTimer_ marks a run check under way,
 * and filling_ tells the form's own updates from the user's input. Work on the board first checks
 * that the visit's board still answers. Making the report ends the visit and removes its draft.
 */
#include "service/serviceflow.h"

#include "base/boardnames.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/serialthread.h"
#include "common/inputblock.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "common/waitcursor.h"
#include "hwtest/automatictest.h"
#include "monitor/livechart.h"
#include "monitor/livedata.h"
#include "monitor/recordformat.h"
#include "monitor/statusdecoder.h"
#include "parameters/journal.h"
#include "parameters/safetynet.h"
#include "service/draft.h"
#include "service/report.h"
#include "service/reportpdf.h"
#include "service/runsummary.h"
#include "service/snapshot.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

using namespace vestrel;
using namespace vestrel::service;

namespace {

// Journal files beyond this are not read whole for a report (years of writes are far
// less).
constexpr qint64 largestJournal = 64 * 1024 * 1024;
// Lines of a run check's recording: one every two seconds.
constexpr int runInterval = 2;
// The board counts as answering through a run check while a status group arrived at most
// this long before its end (a polling pass of a board that answers takes a few seconds).
constexpr int runSilenceSeconds = 15;

// simplified() closes the gaps that an empty firmware or revision would leave between the parts.
QString identityText(int model, const QString& firmware, const QString& revision)
{
    return QStringLiteral("%1 %2 %3")
        .arg(modelTypeName(model, false), firmware.trimmed(), revision)
        .simplified();
}

void fillTable(QTableWidget* table, const QList<QStringList>& rows)
{
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            // A row shorter than the table gives empty cells, since value() returns an empty
            // string past the end. The table owns the items and deletes those they replace.
            auto* item = new QTableWidgetItem(rows[r].value(c));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            table->setItem(r, c, item);
        }
    table->resizeRowsToContents();
}

QList<QStringList> shownRows(const QList<Shown>& shown)
{
    QList<QStringList> rows;
    for (const Shown& s : shown)
        rows << QStringList{s.caption, s.value};
    return rows;
}

// A journal that can't be opened gives the same empty list as one without entries, so callers need
// no error path.
QList<JournalEntry> readJournal()
{
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseJournal(file.read(largestJournal));
}

} // namespace

ServiceFlow::ServiceFlow(Shell& shell, ServiceForm& form, ServiceHost host, std::function<Prompts*()> prompts,
    QObject* parent)
    : QObject(parent), shell_(shell), form_(form), host_(std::move(host)), prompts_(std::move(prompts))
{
    // Each edit restarts this timer, so typing leads to one draft write 400 ms after the last
    // change instead of one per key.
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(400);
    connect(&saveTimer_, &QTimer::timeout, this, &ServiceFlow::saveDraftNow);
    runTimer_.setSingleShot(true);
    // Running out is the normal end of a run check, hence false; the stop button and leaving the
    // page pass true.
    connect(&runTimer_, &QTimer::timeout, this, [this] { finishRunCheck(false); });
    runTicker_.setInterval(1000);
    connect(&runTicker_, &QTimer::timeout, this, [this] {
        form_.runProgressLabel->setText(
            text(676).arg(runTimeText(visit_.runStart.secsTo(QDateTime::currentDateTime())),
                runTimeText(visit_.runLengthSeconds())));
    });

    // The list also signals when refreshList sets the row. filling_ keeps that from being taken as
    // a user's choice and calling showStep again.
    connect(form_.stepList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_ && row >= 0)
            showStep(row);
    });
    connect(form_.nextButton, &QPushButton::clicked, this, &ServiceFlow::next);
    connect(form_.backButton, &QPushButton::clicked, this, &ServiceFlow::back);
    connect(form_.skipButton, &QPushButton::clicked, this, &ServiceFlow::skip);
    connect(form_.skipReasonEdit, &QLineEdit::returnPressed, this, &ServiceFlow::skip);
    // Keys for the way on while the page is shown, wherever the focus is (also nowhere,
    // after a progress window has closed).
    auto* forward = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), form_.page);
    auto* backward = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), form_.page);
    for (QShortcut* key : {forward, backward})
        key->setContext(Qt::WindowShortcut);
    // The shortcut works in the whole window, so the page's visibility is checked here; otherwise
    // the keys would move the visit on while another page is shown.
    connect(forward, &QShortcut::activated, this, [this] {
        if (form_.page->isVisible())
            next();
    });
    connect(backward, &QShortcut::activated, this, [this] {
        if (form_.page->isVisible())
            back();
    });

    // textEdited comes from typing and not from setText, so filling the fields in refreshStep
    // neither changes the visit nor starts a save.
    for (QLineEdit* e : {form_.customerEdit, form_.serialEdit, form_.technicianEdit, form_.reasonEdit})
        connect(e, &QLineEdit::textEdited, this, [this] {
            takeDetails();
            saveTimer_.start();
        });
    // This signal, unlike textEdited, also comes from setPlainText, which is why the handler has
    // to look at filling_.
    connect(form_.remarksEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (filling_)
            return;
        visit_.remarks = form_.remarksEdit->toPlainText();
        saveTimer_.start();
    });
    connect(form_.runMinutesSpin, &QSpinBox::valueChanged, this, [this](int minutes) {
        if (filling_)
            return;
        visit_.runMinutes = minutes;
        // Choosing minutes by hand drops a length given through setRunSeconds.
        visit_.runSeconds = 0;
        saveTimer_.start();
    });
    connect(form_.identifyButton, &QPushButton::clicked, this, &ServiceFlow::identifyAndBackUp);
    connect(form_.readStatusButton, &QPushButton::clicked, this, &ServiceFlow::readStatus);
    connect(form_.automaticButton, &QPushButton::clicked, this, &ServiceFlow::runAutomaticTest);
    connect(form_.compareButton, &QPushButton::clicked, this, &ServiceFlow::compareWithFile);
    connect(form_.parametersPageButton, &QPushButton::clicked, this, &ServiceFlow::openParametersPage);
    connect(form_.runStartButton, &QPushButton::clicked, this, &ServiceFlow::startRunCheck);
    connect(form_.runStopButton, &QPushButton::clicked, this, &ServiceFlow::stopRunCheck);
    connect(form_.reportButton, &QPushButton::clicked, this, &ServiceFlow::makeReport);
    connect(form_.openReportButton, &QPushButton::clicked, this, &ServiceFlow::openReport);
    connect(form_.openFolderButton, &QPushButton::clicked, this, &ServiceFlow::openReportsFolder);
    connect(form_.newVisitButton, &QPushButton::clicked, this, &ServiceFlow::newVisit);
    // The queued connection runs statusRead in this object's thread, where it may touch the timers
    // and the chart, and not in the polling thread.
    connect(&shell_.pollingThread(), &SerialThread::debugRead, this, &ServiceFlow::statusRead,
        Qt::QueuedConnection);
    applyTexts();
}

ServiceFlow::~ServiceFlow() = default;

// The prompts are fetched anew on each call, not kept, so the function given to the constructor
// must return a valid pointer whenever a message is due.
Prompts& ServiceFlow::prompts() const { return *prompts_(); }

void ServiceFlow::applyTexts()
{
    form_.titleLabel->setText(text(600));
    form_.customerLabel->setText(text(619));
    form_.serialLabel->setText(text(620));
    form_.technicianLabel->setText(text(621));
    form_.reasonLabel->setText(text(622));
    form_.identifyButton->setText(text(629));
    form_.readStatusButton->setText(text(631));
    form_.automaticButton->setText(text(633));
    form_.testModeLabel->setText(text(687));
    form_.compareButton->setText(text(637));
    form_.parametersPageButton->setText(text(638));
    form_.writesLabel->setText(text(639));
    form_.writesTable->setHorizontalHeaderLabels(
        {text(660), text(661), text(662), text(663), text(664), text(635)});
    form_.runLengthLabel->setText(text(640));
    form_.runStartButton->setText(text(641));
    form_.runStopButton->setText(text(34));
    form_.remarksLabel->setText(text(642));
    form_.reportButton->setText(text(643));
    form_.openReportButton->setText(text(644));
    form_.openFolderButton->setText(text(645));
    form_.newVisitButton->setText(text(694));
    form_.backButton->setText(text(614));
    form_.skipButton->setText(text(616));
    form_.nextButton->setText(text(615));
    form_.skipReasonEdit->setPlaceholderText(text(617));
    form_.backButton->setToolTip(QStringLiteral("Alt+\u2190"));
    form_.nextButton->setToolTip(QStringLiteral("Alt+\u2192"));
    for (QTableWidget* t : {form_.statusTable, form_.statusInputTable, form_.hardwareInputTable})
        t->setHorizontalHeaderLabels({text(661), text(659)});
    // The step widgets are refilled when there is a visit to show: one under way, or a finished
    // one whose report is still on the page.
    if (active_ || !visit_.reportPdf.isEmpty()) {
        refreshList();
        refreshStep();
    }
}

// The visit

void ServiceFlow::open()
{
    // Coming back to the page with a visit under way shows its step again and leaves the draft
    // file unread.
    if (active_) {
        showStep(visit_.current);
        return;
    }
    const QString path = draftPath();
    DraftLoad load = loadDraft(path);
    if (load.present && !load.visit) {
        // A draft that is there but can't be understood is moved aside first, because the new
        // visit started below saves to the same path.
        const QString aside = setDraftAside(path);
        prompts().report(shell_.mainWindow(), Prompts::Warning, text(650),
            text(648).arg(load.problem, aside));
    } else if (load.visit) {
        if (prompts().ask(shell_.mainWindow(),
                text(646).arg(load.visit->started.toString(QStringLiteral("dd/MM/yyyy hh:mm"))), true)) {
            begin(*load.visit);
            return;
        }
        // Not continued: kept beside, never overwritten by the new visit.
        setDraftAside(path);
    }
    newVisit();
}

void ServiceFlow::newVisit()
{
    // A board action or a run check still writes its results into visit_, so the visit can't be
    // exchanged under it.
    if (busy_ || runTimer_.isActive())
        return;
    // This has to come before begin(), which clears testMode_ and replaces the visit whose model
    // is needed to leave the test mode.
    endTestMode();
    Visit v;
    const QDateTime now = QDateTime::currentDateTime();
    // Times of the visit are cut to whole seconds: 10:15:30.750 becomes 10:15:30.000.
    v.started = now.addMSecs(-now.time().msec());
    v.technician = settings::readText(settings::serviceTechnician, QString());
    begin(v);
}

// Common start for a new visit and a continued draft. active_ must be set before changed(), or the
// first save would be skipped.
void ServiceFlow::begin(const Visit& visit)
{
    visit_ = visit;
    active_ = true;
    testMode_ = false;
    verdicts_.clear();
    changed();
    showStep(visit_.current);
}

// To be called after a result has been stored in visit_. It saves at once, so a pending delayed
// save is no longer needed and is cancelled.
void ServiceFlow::changed()
{
    saveTimer_.stop();
    saveDraftNow();
    refreshList();
}

void ServiceFlow::saveDraftNow()
{
    // Without this check a late timer or closing() would write a draft again for a visit whose
    // report is already made.
    if (!active_)
        return;
    QString error;
    if (saveDraft(draftPath(), visit_, &error)) {
        draftFailing_ = false;
        return;
    }
    // The flag falls back on the next successful save, so a lasting failure is reported once and a
    // later new one is reported again.
    if (draftFailing_)
        return; // told already; the visit goes on in memory
    draftFailing_ = true;
    prompts().report(shell_.mainWindow(), Prompts::Warning, text(650),
        QStringLiteral("%1\n%2").arg(text(647), error));
}

void ServiceFlow::takeDetails()
{
    if (filling_)
        return;
    // The texts are kept as typed; trimming is left to the places that use them.
    visit_.customer = form_.customerEdit->text();
    visit_.serial = form_.serialEdit->text();
    visit_.technician = form_.technicianEdit->text();
    visit_.reason = form_.reasonEdit->text();
}

void ServiceFlow::message(const QString& t) { form_.messageLabel->setText(t); }

// The steps

void ServiceFlow::showStep(int step)
{
    if (step < 0 || step >= stepCount)
        return;
    // Other code relies on visit_.current staying put during board work and a run check, as
    // checkBoard files its problems under that step.
    if (busy_ || runTimer_.isActive()) {
        refreshList(); // the list's choice goes back to the step under way
        return;
    }
    // Test mode belongs to the hardware step. It is ended while current still names that step, and
    // staying on the step leaves it on.
    if (visit_.current == int(Step::Hardware) && step != int(Step::Hardware))
        endTestMode();
    visit_.current = step;
    form_.skipReasonEdit->clear();
    // Shows the problem stored for the step being entered, so it is seen again after moving away
    // and back, or after a draft is continued.
    message(visit_.problem(Step(step)));
    refreshList();
    refreshStep();
    saveDraftNow();
}

void ServiceFlow::next()
{
    if (busy_ || runTimer_.isActive() || !active_)
        return;
    const Step s = Step(visit_.current);
    if (s == Step::Details) {
        takeDetails();
        // The technician's name is remembered in the settings and fills in the next new visit.
        settings::write(settings::serviceTechnician, visit_.technician.trimmed());
    }
    // The Next button is disabled on the last step, but Alt+Right still gets here and makes the
    // report.
    if (s == Step::Finish) {
        makeReport();
        return;
    }
    // The visit itself decides whether a step may count as done. When it refuses, nothing changes
    // and the message gives the reason with the hint text.
    if (!visit_.markDone(s)) {
        message(whyNotDone(visit_, s) + QLatin1Char(' ') + text(618));
        return;
    }
    visit_.setProblem(s, QString());
    changed();
    // Finish returned above, so current + 1 is a valid step.
    showStep(visit_.current + 1);
}

// No check for work under way is needed here, because showStep refuses the change itself.
void ServiceFlow::back()
{
    if (visit_.current > 0)
        showStep(visit_.current - 1);
}

void ServiceFlow::skip()
{
    if (busy_ || runTimer_.isActive() || !active_)
        return;
    const Step s = Step(visit_.current);
    if (s == Step::Finish)
        return;
    // When the reason is not accepted, the step stays as it is and the cursor goes to the field to
    // be filled in.
    if (!visit_.markSkipped(s, form_.skipReasonEdit->text())) {
        message(text(618));
        form_.skipReasonEdit->setFocus();
        return;
    }
    changed();
    showStep(visit_.current + 1);
}

void ServiceFlow::refreshList()
{
    // Setting the current row below would otherwise call showStep through the list's signal.
    filling_ = true;
    QListWidget* list = form_.stepList;
    // The items are made once and then rewritten in place; clearing the list at each refresh would
    // lose its current row and scroll position.
    if (list->count() != stepCount) {
        list->clear();
        for (int i = 0; i < stepCount; ++i)
            list->addItem(QString());
    }
    for (int i = 0; i < stepCount; ++i) {
        const StepState state = visit_.state(Step(i));
        QListWidgetItem* item = list->item(i);
        item->setText(QStringLiteral("%1. %2\n    %3").arg(i + 1).arg(stepName(Step(i)), stateName(state)));
        item->setIcon(state == StepState::Done      ? resourceIcon("confirmed.png")
                      : state == StepState::Skipped ? resourceIcon("caution.png")
                                                    : QIcon());
    }
    // Puts the selection on the visit's own step, which also undoes a click that showStep has
    // refused.
    list->setCurrentRow(visit_.current);
    filling_ = false;
}

void ServiceFlow::refreshStep()
{
    // setValue and setPlainText below signal like user input. With filling_ set, a run length in
    // seconds is not reset by the spin box, and no save is started.
    filling_ = true;
    const Step s = Step(visit_.current);
    form_.titleLabel->setText(
        QStringLiteral("%1  \u00b7  %2")
            .arg(text(600), visit_.started.toString(QStringLiteral("dd/MM/yyyy hh:mm"))));
    form_.stepStack->setCurrentIndex(int(s));
    form_.backButton->setEnabled(visit_.current > 0);
    form_.skipButton->setEnabled(active_ && s != Step::Finish);
    form_.skipReasonEdit->setEnabled(active_ && s != Step::Finish);
    form_.nextButton->setEnabled(active_ && s != Step::Finish);
    form_.customerEdit->setText(visit_.customer);
    form_.serialEdit->setText(visit_.serial);
    form_.technicianEdit->setText(visit_.technician);
    form_.reasonEdit->setText(visit_.reason);
    form_.runMinutesSpin->setValue(visit_.runMinutes);
    // Setting the text again would move the cursor to the start and clear the undo history, so
    // equal text is left alone.
    if (form_.remarksEdit->toPlainText() != visit_.remarks)
        form_.remarksEdit->setPlainText(visit_.remarks);
    // Must be cleared before the calls below: refreshHardware sets and clears the same flag itself
    // and doesn't restore an earlier value.
    filling_ = false;
    refreshBoard();
    refreshStatus();
    refreshHardware();
    refreshWrites();
    refreshFinish();
    form_.testModeLabel->setVisible(testMode_);
}

void ServiceFlow::refreshBoard()
{
    // A model type of 0 means that no board is identified yet, and its row stays blank.
    fillTable(form_.boardTable,
        {{text(96), visit_.modelType ? modelTypeName(visit_.modelType, false) : QString()},
            {text(658), visit_.firmware.trimmed()}, {text(98), visit_.revision},
            {text(630), visit_.backupPath}});
}

void ServiceFlow::refreshStatus()
{
    const QString notRead = text(632);
    fillTable(form_.statusTable,
        shownRows(statusShown(visit_.modelType, visit_.groups, hubaMode, notRead, text(673), text(674))));
    fillTable(form_.statusInputTable,
        shownRows(inputsShown(visit_.modelType, visit_.statusInputs, notRead, text(673), text(674))));
}

void ServiceFlow::refreshHardware()
{
    fillTable(form_.hardwareInputTable,
        shownRows(inputsShown(visit_.modelType, visit_.hardwareInputs, text(632), text(673), text(674))));
    // The outputs with their verdict boxes, rebuilt when the outputs change.
    if (verdicts_.size() != visit_.outputs.size()) {
        // takeAt hands over the layout item, not the widget in it, so both have to be deleted.
        while (QLayoutItem* item = form_.outputGrid->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        verdicts_.clear();
        for (int i = 0; i < visit_.outputs.size(); ++i) {
            auto* name = new QLabel(form_.outputBox);
            auto* box = new QComboBox(form_.outputBox);
            box->setObjectName(QStringLiteral("verdictBox%1").arg(i));
            auto* confirmed = new QLabel(form_.outputBox);
            name->setBuddy(box);
            form_.outputGrid->addWidget(name, i, 0);
            form_.outputGrid->addWidget(box, i, 1);
            form_.outputGrid->addWidget(confirmed, i, 2);
            // The box is tied to its output by index, so verdicts_ and visit_.outputs must keep
            // the same order. The range check covers a box that outlives a shorter list.
            connect(box, &QComboBox::currentIndexChanged, this, [this, i, box](int index) {
                if (filling_ || i >= visit_.outputs.size() || index < 0)
                    return;
                visit_.outputs[i].verdict = Verdict(box->itemData(index).toInt());
                changed();
            });
            verdicts_ << box;
        }
    }
    // The first addItem after clear() selects index 0. Unguarded, the handler would store
    // NotChecked over the verdict before it is shown.
    filling_ = true;
    for (int i = 0; i < visit_.outputs.size(); ++i) {
        const OutputCheck& c = visit_.outputs[i];
        QComboBox* box = verdicts_[i];
        box->clear();
        for (Verdict v : {Verdict::NotChecked, Verdict::Works, Verdict::DoesNotWork})
            box->addItem(verdictName(v), int(v));
        // Looked up by the stored value, not by position, so the order in which the verdicts are
        // listed can change freely.
        box->setCurrentIndex(box->findData(int(c.verdict)));
        // Columns 0 and 2 hold the labels placed when the grid was built; a different widget there
        // would make these casts null.
        auto* name = qobject_cast<QLabel*>(form_.outputGrid->itemAtPosition(i, 0)->widget());
        auto* confirmed = qobject_cast<QLabel*>(form_.outputGrid->itemAtPosition(i, 2)->widget());
        name->setText(hwtest::controlName(c.control));
        confirmed->setText(QStringLiteral("%1: %2/%3").arg(text(636)).arg(c.confirmed).arg(c.sent));
    }
    filling_ = false;
}

void ServiceFlow::refreshWrites()
{
    QList<QStringList> rows;
    // The journal is read again at each refresh, so writes made from other pages show up. No end
    // time is given here, while the report passes the time it is made.
    for (const JournalEntry& e : visitJournalLines(readJournal(), visit_, QDateTime()))
        rows << QStringList{e.time.toString(QStringLiteral("hh:mm:ss")), e.name, e.key, e.before, e.written,
            e.result};
    fillTable(form_.writesTable, rows);
}

void ServiceFlow::refreshFinish()
{
    // The report's path decides, not active_, so the buttons for opening it keep working once the
    // visit has ended.
    const bool made = !visit_.reportPdf.isEmpty();
    form_.openReportButton->setEnabled(made);
    form_.openFolderButton->setEnabled(made);
    form_.reportButton->setEnabled(active_);
    form_.remarksEdit->setReadOnly(!active_);
    form_.reportLabel->setText(
        made ? QStringLiteral("%1\n%2\n%3").arg(text(672), visit_.reportPdf, visit_.reportJson) : text(695));
}

// Board

bool ServiceFlow::boardAnswers(Step s)
{
    // A visit without an identified board has nothing to compare with, so the user is told so
    // before the board is contacted.
    if (visit_.modelType == NoModel) {
        message(text(688));
        return false;
    }
    if (checkBoard())
        return true;
    changed();
    // checkBoard stores its problem under visit_.current and this reads it under s, so s must be
    // the step being shown.
    message(visit_.problem(s));
    return false;
}

void ServiceFlow::showOutcome(Step s)
{
    changed();
    refreshStep();
    message(visit_.problem(s));
}

// Identifies the connected board again and compares it with the visit's. On a mismatch or no
// answer the problem goes into the visit, but saving it is left to the caller.
bool ServiceFlow::checkBoard()
{
    if (!host_.identify || !host_.identify()) {
        visit_.setProblem(Step(visit_.current), text(669) + QLatin1Char(' ') + text(623));
        return false;
    }
    const int model = modelType.load();
    const QString firmware = shell_.firmwareVersion(), revision = shell_.firmwareRevision();
    // Returns without storing a problem. Callers look for NoModel beforehand, so they can tell
    // this case apart.
    if (visit_.modelType == NoModel)
        return false; // the Board step takes it
    // Model, firmware and revision must all agree. Blanks around the firmware text don't count as
    // a difference.
    if (model != visit_.modelType || firmware.trimmed() != visit_.firmware.trimmed()
        || revision != visit_.revision) {
        const QString why = text(668).arg(identityText(model, firmware, revision),
            identityText(visit_.modelType, visit_.firmware, visit_.revision));
        visit_.setProblem(Step(visit_.current), why);
        prompts().report(shell_.mainWindow(), Prompts::Warning, text(650), why);
        return false;
    }
    return true;
}

void ServiceFlow::identifyAndBackUp()
{
    if (busy_ || !active_)
        return;
    // These three end with the function on each return path, so busy_ can't stay set after a
    // failure.
    const QScopedValueRollback<bool> busy(busy_, true);
    const UserInputBlock block;
    const SerialThread::IdleScope idle(shell_.pollingThread());
    if (!host_.identify || !host_.identify()) {
        visit_.setProblem(Step::Board, text(669) + QLatin1Char(' ') + text(623));
        changed();
        refreshStep();
        message(visit_.problem(Step::Board));
        return;
    }
    const int model = modelType.load();
    const QString firmware = shell_.firmwareVersion(), revision = shell_.firmwareRevision();
    // The visit is bound to a board once a backup of it exists. If the backup failed, a different
    // board may still be taken on the next try.
    const bool known = visit_.modelType != NoModel && !visit_.backupPath.isEmpty();
    if (known
        && (model != visit_.modelType || firmware.trimmed() != visit_.firmware.trimmed()
            || revision != visit_.revision)) {
        // The backup belongs to the visit's board: another board does not replace it.
        const QString why = text(668).arg(identityText(model, firmware, revision),
            identityText(visit_.modelType, visit_.firmware, visit_.revision));
        visit_.setProblem(Step::Board, why);
        prompts().report(shell_.mainWindow(), Prompts::Warning, text(650), why);
        changed();
        message(why);
        return;
    }
    visit_.modelType = model;
    visit_.firmware = firmware;
    visit_.revision = revision;
    visit_.identifiedAt = QDateTime::currentDateTime();
    // Identifying again keeps the existing list, and with it the verdicts already given.
    if (visit_.outputs.isEmpty())
        visit_.outputs = plannedOutputs(model);
    changed(); // the identity is kept even when the backup fails
    refreshBoard();
    const BackupResult backup = backUpBoard(shell_, false, model);
    // An empty path is how backUpBoard reports failure. The identity saved above stays, and the
    // step shows the backup's problem.
    if (backup.path.isEmpty()) {
        visit_.setProblem(Step::Board, backup.problem);
    } else {
        visit_.backupPath = QDir::fromNativeSeparators(backup.path);
        visit_.setProblem(Step::Board, QString());
    }
    showOutcome(Step::Board);
}

// Status snapshot

void ServiceFlow::readStatus()
{
    if (busy_ || !active_)
        return;
    const QScopedValueRollback<bool> busy(busy_, true);
    const UserInputBlock block;
    const SerialThread::IdleScope idle(shell_.pollingThread());
    if (!boardAnswers(Step::Status))
        return;
    WaitCursor cursor;
    // The readings replace the earlier ones even when some are missing; the groups and inputs that
    // gave no answer are marked in their own entries.
    visit_.groups = readStatusGroups(visit_.modelType);
    visit_.statusInputs = readInputs(visit_.modelType);
    visit_.statusAt = QDateTime::currentDateTime();
    QStringList groups, inputs;
    for (const GroupReading& g : visit_.groups)
        if (!g.answered)
            groups << QString::number(g.group);
    for (const InputReading& i : visit_.statusInputs)
        if (!i.answered)
            inputs << QString::number(i.input);
    // Groups and inputs are reported as separate parts: with groups 3 and 5 and input 2 silent,
    // the first part gets "3, 5", the second "2", and "; " joins them.
    QStringList problem;
    if (!groups.isEmpty())
        problem << text(684).arg(groups.join(QStringLiteral(", ")));
    if (!inputs.isEmpty())
        problem << text(685).arg(inputs.join(QStringLiteral(", ")));
    // An empty text clears the problem of an earlier reading, so a complete second try leaves no
    // trace of the first.
    visit_.setProblem(Step::Status,
        problem.isEmpty() ? QString() : text(669) + QLatin1Char(' ') + problem.join(QStringLiteral("; ")));
    cursor.restore();
    showOutcome(Step::Status);
}

// Hardware check

void ServiceFlow::runAutomaticTest()
{
    if (busy_ || !active_)
        return;
    const QScopedValueRollback<bool> busy(busy_, true);
    const UserInputBlock block;
    const SerialThread::IdleScope idle(shell_.pollingThread());
    if (!boardAnswers(Step::Hardware))
        return;
    WaitCursor cursor;
    const int model = visit_.modelType;
    hwtest::enterTestMode();
    // Stays set after the test so that the outputs can be judged by hand. Leaving the step or the
    // page, a new visit and closing all go through endTestMode.
    testMode_ = true;
    form_.testModeLabel->setVisible(true);
    // Counting starts from zero in a fresh list, while visit_.outputs keeps the old results until
    // the test is over.
    QList<OutputCheck> fresh = plannedOutputs(model);
    int sent = 0, confirmed = 0;
    const bool ended = hwtest::runAutomaticTest(model, [&](const hwtest::PlanStep& step, short, bool ok) {
        // An output can take several values in the plan, and they add up in its entry. Three sent
        // and two confirmed show as 2/3, and the step's problem counts one missing.
        for (OutputCheck& c : fresh)
            if (c.control == step.control) {
                ++c.sent;
                c.confirmed += ok ? 1 : 0;
            }
        ++sent;
        confirmed += ok ? 1 : 0;
        // Events handled here can reach the buttons' handlers, and busy_ makes those return at
        // once.
        QCoreApplication::processEvents(); // the page repaints between values
        return true;
    });
    // Runs whether or not the test came to its end, so an early end leads here too.
    hwtest::switchAllOff(model);
    // The new counts are joined with the verdicts from the old list, so repeating the test doesn't
    // ask for them again.
    visit_.outputs = keepVerdicts(fresh, visit_.outputs);
    visit_.hardwareInputs = readInputs(model);
    visit_.hardwareAt = QDateTime::currentDateTime();
    // sent > 0 matters for a plan without steps, where 0 == 0 would otherwise pass as a complete
    // test.
    visit_.automaticComplete = ended && sent > 0 && confirmed == sent;
    visit_.setProblem(Step::Hardware,
        visit_.automaticComplete ? QString() : text(686).arg(sent - confirmed).arg(sent));
    cursor.restore();
    showOutcome(Step::Hardware);
}

void ServiceFlow::endTestMode()
{
    // Callers needn't know whether test mode is on; without it nothing is sent to the board.
    if (!testMode_)
        return;
    testMode_ = false;
    WaitCursor cursor;
    const SerialThread::IdleScope idle(shell_.pollingThread());
    // Takes the model from the visit, so visit_ must still be the one the test was run for.
    hwtest::leaveTestMode(visit_.modelType);
    form_.testModeLabel->setVisible(false);
}

// Parameters

void ServiceFlow::compareWithFile()
{
    if (busy_ || !active_ || !host_.compareWithFile)
        return;
    {
        // The scope ends before the comparison opens, so busy_ doesn't block the flow for as long
        // as its window stays open.
        const QScopedValueRollback<bool> busy(busy_, true);
        const SerialThread::IdleScope idle(shell_.pollingThread());
        // Before a board is identified the comparison opens without this check.
        if (visit_.modelType != NoModel && !checkBoard()) {
            changed();
            message(visit_.problem(Step::Parameters));
            return;
        }
    }
    // The window may stay open and write to the board after this returns, so the table is read
    // again when it is destroyed. Naming this as context drops the connection if the flow goes
    // first.
    if (QObject* dialog = host_.compareWithFile())
        connect(dialog, &QObject::destroyed, this, [this] { refreshWrites(); });
    refreshWrites();
}

void ServiceFlow::openParametersPage()
{
    if (busy_ || !active_ || !host_.openParametersPage)
        return;
    saveDraftNow();
    host_.openParametersPage();
}

// Run check

void ServiceFlow::setRunSeconds(int seconds)
{
    // A negative length becomes 0. The value holds until the minutes are changed by hand.
    visit_.runSeconds = qMax(0, seconds);
    saveDraftNow();
}

QString ServiceFlow::runTimeText(qint64 seconds) const
{
    // Minutes are not turned into hours: 125 seconds give 2:05, and 3600 give 60:00.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void ServiceFlow::startRunCheck()
{
    if (busy_ || !active_ || runTimer_.isActive() || !host_.startRecording)
        return;
    {
        // The block ends before the recording starts, because the run check depends on the status
        // groups that the polling thread delivers.
        const QScopedValueRollback<bool> busy(busy_, true);
        const UserInputBlock block;
        const SerialThread::IdleScope idle(shell_.pollingThread());
        if (!boardAnswers(Step::RunCheck))
            return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = defaultRecordFileName(visit_.modelType, now);
    // The visit's run fields are written after this succeeds, so a failed start leaves the data of
    // an earlier run in place.
    if (!host_.startRecording(path, runInterval)) {
        visit_.setProblem(Step::RunCheck, text(692));
        changed();
        message(visit_.problem(Step::RunCheck));
        return;
    }
    visit_.runRecording = QDir::fromNativeSeparators(path);
    // Cut to the whole second because the recording is later searched by whole seconds, both ends
    // included.
    visit_.runStart = now.addMSecs(-now.time().msec());
    visit_.runEnd = QDateTime();
    visit_.runComplete = false;
    visit_.setProblem(Step::RunCheck, QString());
    // An arrival from before this run must not count as a sign that the board answered during it.
    lastArrival_ = QDateTime();
    // The live chart: the main temperatures and the power.
    LiveChart* chart = form_.runChart;
    LiveData& data = chart->data();
    // Picks left from an earlier run or another model are removed before this model's columns are
    // added.
    for (int key : data.pickedKeys())
        data.pick(key, false);
    const RunColumns columns = runColumns(visit_.modelType);
    const QList<RecordColumn> titles = recordColumns(visit_.modelType);
    static const QColor colours[] = {QColor(255, 80, 80), QColor(80, 160, 255), QColor(80, 220, 120),
        QColor(230, 200, 60)};
    int k = 0;
    // Three temperatures and the power use up the four colours; a further column would start again
    // with the first.
    for (int column : columns.temperatures + QList<int>{columns.power}) {
        data.pick(column, true);
        chart->setLook(column, titles.value(column).title, colours[k++ % 4]);
    }
    chart->update();
    // From here on isActive() means a run check is under way, and the other handlers refuse work
    // because of it.
    runTimer_.start(visit_.runLengthSeconds() * 1000);
    runTicker_.start();
    form_.runStartButton->setEnabled(false);
    form_.runStopButton->setEnabled(true);
    // The ticker fires for the first time after a second, so the starting text is set here.
    form_.runProgressLabel->setText(text(676).arg(runTimeText(0), runTimeText(visit_.runLengthSeconds())));
    message(QString());
    changed();
}

// A click that arrives after the run has ended by itself finds the timer inactive and changes
// nothing.
void ServiceFlow::stopRunCheck()
{
    if (runTimer_.isActive())
        finishRunCheck(true);
}

void ServiceFlow::finishRunCheck(bool stopped)
{
    // Stopped first, so that the run no longer counts as under way and later status groups are
    // ignored.
    runTimer_.stop();
    runTicker_.stop();
    if (host_.stopRecording)
        host_.stopRecording();
    const QDateTime now = QDateTime::currentDateTime();
    visit_.runEnd = now.addMSecs(-now.time().msec());
    // A last group 12 seconds before the end still counts as answering, one 16 seconds before does
    // not, and neither does a run without a single group.
    const bool answered = lastArrival_.isValid() && lastArrival_.secsTo(now) <= runSilenceSeconds;
    visit_.runComplete = !stopped && answered;
    // A stop by the user takes precedence: its text is stored even when the board had gone silent
    // as well.
    visit_.setProblem(Step::RunCheck, stopped ? text(691) : answered ? QString() : text(682));
    form_.runStartButton->setEnabled(true);
    form_.runStopButton->setEnabled(false);
    form_.runProgressLabel->setText(QString());
    changed();
    message(visit_.problem(Step::RunCheck));
}

void ServiceFlow::statusRead(short group, short first, short second, short third)
{
    if (!runTimer_.isActive())
        return;
    // Noted before decoding, because a group the decoder doesn't accept still shows that the board
    // answers.
    lastArrival_ = QDateTime::currentDateTime();
    const StatusUpdate update = decodeStatusGroup(visit_.modelType, group, first, second, third, hubaMode);
    if (!update.accepted)
        return;
    const RunColumns columns = runColumns(visit_.modelType);
    // The chart's keys are the recording's columns: the boxes of the group in column order.
    auto columnOf = [&](StatusBox role) {
        // These numbers must agree with runColumns, whose columns were picked as the chart's keys.
        // Both probe boxes map to 6, as a model records one or the other there.
        switch (role) {
        case StatusBox::SmokeTemperature: return 0;
        case StatusBox::AirTemperature: return 1;
        case StatusBox::Power: return 2;
        case StatusBox::WaterProbe:
        case StatusBox::ProbeChannel1: return 6;
        default: return -1;
        }
    };
    // One time for the whole group, so its values stand at the same place on the chart.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    for (const auto& [role, shown] : update.boxes) {
        const int column = columnOf(role);
        bool ok = false;
        const double value = chartValue(shown, &ok);
        // Boxes outside the model's columns are dropped, as are texts that don't give a number,
        // such as a probe reading on a model without column 6.
        if (column >= 0 && ok && (columns.temperatures.contains(column) || column == columns.power))
            form_.runChart->add(column, ms, value);
    }
}

// Finish

void ServiceFlow::makeReport()
{
    if (busy_ || !active_ || runTimer_.isActive())
        return;
    QStringList open;
    // The last step is left out because making the report is what completes it. Skipped steps
    // don't hold the report up, those still to do are.
    for (int i = 0; i < stepCount - 1; ++i)
        if (visit_.state(Step(i)) == StepState::ToDo)
            open << stepName(Step(i));
    if (!open.isEmpty()) {
        message(text(671).arg(open.join(QStringLiteral(", "))));
        return;
    }
    const QScopedValueRollback<bool> busy(busy_, true);
    WaitCursor cursor;
    const QDateTime now = QDateTime::currentDateTime();
    ReportInputs in;
    in.made = now.addMSecs(-now.time().msec());
    in.writes = visitJournalLines(readJournal(), visit_, in.made);
    // A run without a recorded end is read up to the time of the report.
    if (!visit_.runRecording.isEmpty() && visit_.runStart.isValid())
        in.run = summarizeRun(visit_.runRecording, visit_.modelType, visit_.runStart,
            visit_.runEnd.isValid() ? visit_.runEnd : in.made);
    in.hubaMode = hubaMode;
    in.language = settings::readText(settings::language, QString::fromLatin1(settings::defaultLanguage));
    QString base = reportBaseName(in.made, visit_.modelType, visit_.serial);
    // The PDF and the JSON share one base name, so a number is taken when neither file exists. If
    // the plain name is in use, -2 is tried, then -3.
    for (int n = 2; QFileInfo::exists(base + QStringLiteral(".pdf"))
                    || QFileInfo::exists(base + QStringLiteral(".json"));
         ++n)
        base = reportBaseName(in.made, visit_.modelType, visit_.serial) + QStringLiteral("-%1").arg(n);
    // The report is built from a copy that already carries its paths and end time, so a failed
    // write leaves visit_ without them.
    Visit finished = visit_;
    finished.reportPdf = base + QStringLiteral(".pdf");
    finished.reportJson = base + QStringLiteral(".json");
    finished.finished = in.made;
    QString error;
    // The JSON is written after the PDF has succeeded. If the JSON fails, the PDF is removed
    // below, so no half of the pair remains.
    const bool written = writeReportPdf(buildReport(finished, in), finished.reportPdf, &error) > 0
                         && writeWhole(finished.reportJson, reportJson(finished, in), &error);
    cursor.restore();
    if (!written) {
        // Nothing is lost: the visit and its draft stay as they were, and the report can
        // be made again once the folder can be written.
        QFile::remove(finished.reportPdf);
        const QString why = QStringLiteral("%1\n%2").arg(text(649), error);
        visit_.setProblem(Step::Finish, why);
        changed();
        message(why);
        prompts().report(shell_.mainWindow(), Prompts::Critical, text(650), why);
        return;
    }
    visit_ = finished;
    visit_.markDone(Step::Finish);
    visit_.setProblem(Step::Finish, QString());
    // Cleared before the draft is removed, since saveDraftNow writes nothing for an inactive visit
    // and so can't bring the file back.
    active_ = false;
    removeDraft(draftPath());
    refreshList();
    // With active_ off this disables the step buttons and makes the remarks read-only, while the
    // finished visit stays on view.
    refreshStep();
    message(QString());
    form_.openReportButton->setFocus();
}

void ServiceFlow::openReport()
{
    // The stored path may be relative to the working folder, and a file URL needs an absolute one.
    if (!visit_.reportPdf.isEmpty() && host_.openUrl)
        host_.openUrl(QUrl::fromLocalFile(QFileInfo(visit_.reportPdf).absoluteFilePath()));
}

void ServiceFlow::openReportsFolder()
{
    if (!visit_.reportPdf.isEmpty() && host_.openUrl)
        host_.openUrl(QUrl::fromLocalFile(QFileInfo(visit_.reportPdf).absolutePath()));
}

// Leaving

bool ServiceFlow::leave()
{
    // Asked before the page is left. False means that the user wants the run check to go on, and
    // the caller must then stay on the page.
    if (runTimer_.isActive()) {
        if (!prompts().ask(shell_.mainWindow(), text(252) + QStringLiteral("\n") + text(253), false))
            return false;
        finishRunCheck(true);
    }
    // Follows the run check's end and comes before the save, so the board is out of test mode by
    // the time the page goes.
    endTestMode();
    takeDetails();
    saveDraftNow();
    return true;
}

// Unlike leave(), this asks nothing and can't be refused: a run check under way is ended as
// stopped, and the draft keeps that result.
void ServiceFlow::closing()
{
    if (runTimer_.isActive())
        finishRunCheck(true);
    endTestMode();
    saveDraftNow();
}
