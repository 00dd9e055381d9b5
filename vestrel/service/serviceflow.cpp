/*
 * Moves a technician through the service visit step by step, keeping one visit object, its draft
 * file and the page in agreement. User input changes the visit first; the draft is then saved, at
 * once or shortly after typing stops, and the page is refilled from the visit. While a procedure
 * or a run check is under way, moving between steps is refused. Filling the page raises the same
 * widget signals as a user does, so a flag marks that time and the handlers sensitive to it ignore
 * them.
 */
#include "service/serviceflow.h"

#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/serialthread.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "monitor/livechart.h"
#include "parameters/changereason.h"
#include "service/draft.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>

using namespace vestrel;
using namespace vestrel::service;

ServiceFlow::ServiceFlow(Shell& shell, ServiceForm& form, ServiceHost host, std::function<Prompts*()> prompts,
    QObject* parent)
    : QObject(parent), shell_(shell), form_(form), host_(std::move(host)), prompts_(std::move(prompts))
{
    saveTimer_.setSingleShot(true);
    // Each edit restarts this timer, so a burst of typing leads to one save 400 ms after the last
    // key instead of one per character.
    saveTimer_.setInterval(400);
    connect(&saveTimer_, &QTimer::timeout, this, &ServiceFlow::saveDraftNow);
    runTimer_.setSingleShot(true);
    // The run check that reaches its full length ends with false; leaving the page or closing the
    // window during one passes true for stopped.
    connect(&runTimer_, &QTimer::timeout, this, [this] { finishRunCheck(false); });
    runTicker_.setInterval(1000);
    connect(&runTicker_, &QTimer::timeout, this, [this] {
        form_.runProgressLabel->setText(
            text(676).arg(runTimeText(visit_.runStart.secsTo(QDateTime::currentDateTime())),
                runTimeText(visit_.runLengthSeconds())));
    });

    // refreshList also sets the current row. Without the flag, that would come back here and call
    // showStep again from inside the refresh.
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
    // The window context makes the keys work wherever the focus is, but also while another page is
    // shown, hence the visibility test in both handlers.
    for (QShortcut* key : {forward, backward})
        key->setContext(Qt::WindowShortcut);
    connect(forward, &QShortcut::activated, this, [this] {
        if (form_.page->isVisible())
            next();
    });
    connect(backward, &QShortcut::activated, this, [this] {
        if (form_.page->isVisible())
            back();
    });

    // textEdited fires only for the user's typing and not for setText, so this handler needs no
    // test of filling_. The remarks and minutes below use signals that fire for both.
    for (QLineEdit* e : {form_.customerEdit, form_.serialEdit, form_.technicianEdit, form_.reasonEdit})
        connect(e, &QLineEdit::textEdited, this, [this] {
            takeDetails();
            saveTimer_.start();
        });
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
        // Choosing minutes clears a length given in seconds, so the two cannot both apply.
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
    // The signal comes from the polling thread; queued, statusRead runs in this object's own
    // thread, where the widgets may be touched.
    connect(&shell_.pollingThread(), &SerialThread::debugRead, this, &ServiceFlow::statusRead,
        Qt::QueuedConnection);
    applyTexts();
}

ServiceFlow::~ServiceFlow() = default;

// Asked for anew on each call rather than kept, so the function given to the constructor must
// return a valid pointer whenever a question or warning is due.
Prompts& ServiceFlow::prompts() const { return *prompts_(); }

void ServiceFlow::applyTexts()
{
    form_.titleLabel->setText(text(600));
    // What a screen reader calls the lists, which have no caption of their own.
    form_.stepList->setAccessibleName(text(1039));
    form_.boardTable->setAccessibleName(stepName(Step::Board));
    form_.statusTable->setAccessibleName(stepName(Step::Status));
    form_.statusInputTable->setAccessibleName(text(52));
    form_.hardwareInputTable->setAccessibleName(text(52));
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
    form_.keySheetLabel->setText(text(1010));
    form_.keySheetTable->setHorizontalHeaderLabels({text(662), text(661), text(1011), text(1012)});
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
    // The list and the step hold translated texts too, so they are rebuilt when a visit is open or
    // when one has ended with its report still on the page. Before the first visit there is
    // nothing to refill.
    if (active_ || !visit_.reportPdf.isEmpty()) {
        refreshList();
        refreshStep();
    }
}

// The visit

void ServiceFlow::open()
{
    // The visit in memory comes before the draft on disk: coming back to the page resumes it at
    // its step without reading the file or asking.
    if (active_) {
        showStep(visit_.current);
        return;
    }
    const QString path = draftPath();
    DraftLoad load = loadDraft(path);
    // A draft that is there but cannot be read is moved away before newVisit runs, because begin
    // saves at once to the same path and would overwrite it.
    if (load.present && !load.visit) {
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
    if (busy_ || runTimer_.isActive())
        return;
    endTestMode();
    Visit v;
    const QDateTime now = QDateTime::currentDateTime();
    // Drops the fraction so the visit starts on a whole second: 10:15:30.734 less 734 ms is
    // 10:15:30.000.
    v.started = now.addMSecs(-now.time().msec());
    // The name last confirmed in the details step is offered again; next() stores it there.
    v.technician = settings::readText(settings::serviceTechnician, QString());
    begin(v);
}

void ServiceFlow::begin(const Visit& visit)
{
    visit_ = visit;
    // Must be set before changed(), since saveDraftNow does nothing while no visit is active and
    // the new visit would have no draft yet.
    active_ = true;
    testMode_ = false;
    verdicts_.clear();
    changed();
    showStep(visit_.current);
}

void ServiceFlow::changed()
{
    // The save follows right away, so a delayed one still pending from typing would only write the
    // same visit again.
    saveTimer_.stop();
    saveDraftNow();
    refreshList();
}

void ServiceFlow::saveDraftNow()
{
    if (!active_)
        return;
    // Until it is finished, what is written to the board is recorded with the visit's
    // reason, naming the visit.
    sessionReason().startVisit(visitReason(visit_.started, visit_.reason));
    QString error;
    if (saveDraft(draftPath(), visit_, &error)) {
        draftFailing_ = false;
        return;
    }
    // One warning per series of failures: the flag stays up until a save succeeds, and only then
    // can a later failure be reported again. It is raised before the prompt, so a save that fails
    // while the warning is open stays quiet.
    if (draftFailing_)
        return; // told already; the visit goes on in memory
    draftFailing_ = true;
    prompts().report(shell_.mainWindow(), Prompts::Warning, text(650),
        QStringLiteral("%1\n%2").arg(text(647), error));
}

void ServiceFlow::message(const QString& t) { form_.messageLabel->setText(t); }

// The steps

void ServiceFlow::showStep(int step)
{
    if (step < 0 || step >= stepCount)
        return;
    if (busy_ || runTimer_.isActive()) {
        refreshList(); // the list's choice goes back to the step under way
        return;
    }
    // The test mode belongs to the hardware step, so it is ended while that step is still the
    // current one. Showing the hardware step again leaves it running.
    if (visit_.current == int(Step::Hardware) && step != int(Step::Hardware))
        endTestMode();
    visit_.current = step;
    form_.skipReasonEdit->clear();
    message(visit_.problem(Step(step)));
    refreshList();
    refreshStep();
    if (Step(step) == Step::Parameters)
        readKeySheet(); // once on entering: the board is asked, not at every refresh
    saveDraftNow();
}

void ServiceFlow::next()
{
    if (busy_ || runTimer_.isActive() || !active_)
        return;
    const Step s = Step(visit_.current);
    if (s == Step::Details) {
        // The fields are taken over before markDone judges the step, so it sees what is typed now.
        takeDetails();
        settings::write(settings::serviceTechnician, visit_.technician.trimmed());
    }
    // The Next button is disabled on this step, but Alt+Right still gets here and makes the
    // report.
    if (s == Step::Finish) {
        makeReport();
        return;
    }
    // A refused step stays current and nothing is saved; the message gives the reason, followed by
    // the general hint also shown when a skip is refused.
    if (!visit_.markDone(s)) {
        message(whyNotDone(visit_, s) + QLatin1Char(' ') + text(618));
        return;
    }
    visit_.setProblem(s, QString());
    changed();
    showStep(visit_.current + 1);
}

// No test for a running procedure is needed here, as showStep makes it and leaves the step
// unchanged.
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
    // A refusal puts the cursor in the reason field, so the technician can type there and press
    // Enter, which calls skip again.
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
    filling_ = true;
    QListWidget* list = form_.stepList;
    // The rows are created once and afterwards only get new texts and icons; clearing them on each
    // refresh would also lose the current row.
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
    list->setCurrentRow(visit_.current);
    filling_ = false;
}

void ServiceFlow::refreshStep()
{
    // The flag is a plain bool, not a counter: refreshList clears it at its end, so calling that
    // between here and the reset below would let the remaining fills pass for user input.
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
    showStoveHistory();
    form_.runMinutesSpin->setValue(visit_.runMinutes);
    // setPlainText moves the cursor to the start and drops the undo history, so the box is left
    // alone when it already holds the visit's text.
    if (form_.remarksEdit->toPlainText() != visit_.remarks)
        form_.remarksEdit->setPlainText(visit_.remarks);
    filling_ = false;
    refreshBoard();
    refreshStatus();
    refreshHardware();
    if (s == Step::Parameters)
        refreshWrites(); // the journal is read only for the step that shows it
    refreshFinish();
    form_.testModeLabel->setVisible(testMode_);
}

// Saves first, so the draft holds the procedure's result even before the page shows it. The
// message comes last and replaces whatever text was there, with an empty one when the step has no
// problem.
void ServiceFlow::showOutcome(Step s)
{
    changed();
    refreshStep();
    message(visit_.problem(s));
}

// Leaving

bool ServiceFlow::leave()
{
    if (runTimer_.isActive()) {
        // The question comes before anything is ended, so answering no leaves the run check and
        // the test mode untouched.
        if (!prompts().ask(shell_.mainWindow(), text(252) + QStringLiteral("\n") + text(253), false))
            return false;
        finishRunCheck(true);
    }
    endTestMode();
    takeDetails();
    saveDraftNow();
    return true;
}

// Unlike leave(), this asks nothing and cannot be refused; a run check still active is recorded as
// stopped. The save comes after both endings, so the draft holds what they changed in the visit.
void ServiceFlow::closing()
{
    if (runTimer_.isActive())
        finishRunCheck(true);
    endTestMode();
    saveDraftNow();
}
