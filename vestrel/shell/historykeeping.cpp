/*
 * Connects the board pages and the service visit to the history keeper, and shows the state of the
 * store and the team server in the status bar. A serial arrives from the stove field or from the
 * visit, goes to keeper_, and is compared with the identified board's model. Syncs start from a
 * timer, from the menu or after a password is given. Their reports come back through syncFinished,
 * which updates problem_, unshared_ and lastSync_, and the status text is built from those three.
 */
#include "shell/historykeeping.h"

#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "common/waitcursor.h"
#include "history/import.h"
#include "parameters/parametertable.h"
#include "service/serviceflow.h"

#include <QDir>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

using namespace vestrel;

namespace {

// How often the window shares with the team server by itself.
constexpr int syncMinutes = 5;

// Read from the settings at each call, so a changed server counts from the next sync or status
// text. Trimming makes a value of blanks only mean no server.
QString serverSetting() { return settings::readText(settings::historyServer, QString()).trimmed(); }

} // namespace

HistoryKeeping::HistoryKeeping(QWidget* window, std::function<Prompts*()> prompts, QObject* parent)
    : QObject(parent), window_(window), prompts_(std::move(prompts)),
      keeper_(history::Author{settings::readText(settings::serviceTechnician, QString()), QString()},
          [this](const QString& why) { say(text(951).arg(why)); }),
      sync_(history::storePath())
{
    keeper_.listen();
    keeper_.setKept([this] { showState(); });

    status_ = new QWidget(window);
    status_->setObjectName(QStringLiteral("historyStatus"));
    auto* row = new QHBoxLayout(status_);
    row->setContentsMargins(0, 0, 0, 0);
    stateLabel_ = new QLabel(status_);
    stateLabel_->setObjectName(QStringLiteral("historyStateLabel"));
    // The whole text is in its tooltip when the bar is too narrow for it.
    stateLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    menuButton_ = new QToolButton(status_);
    menuButton_->setObjectName(QStringLiteral("historyMenuButton"));
    menuButton_->setText(text(945));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menuButton_);
    connect(menu->addAction(text(946)), &QAction::triggered, this, [this] {
        passwordAsked_ = passwordRefused_ ? false : passwordAsked_; // a person asks: ask again
        syncNow();
    });
    connect(menu->addAction(text(947)), &QAction::triggered, this, &HistoryKeeping::importFolders);
    menuButton_->setMenu(menu);
    row->addWidget(stateLabel_, 1);
    row->addWidget(menuButton_);
    // The status bar lies outside the pages: the window's light texts on black, here too.
    const QString look = QStringLiteral(
        "QLabel, QMenu { color: rgba(173, 173, 239, 255); }\n"
        "QMenu::item:selected { background-color: rgb(60, 60, 110); }\n"
        "QToolButton { border: 1px solid rgb(90, 90, 140); border-radius: 6px;"
        " padding: 1px 8px; }\n");
    status_->setStyleSheet(look);

    stoveBox_ = new QWidget(window);
    stoveBox_->setObjectName(QStringLiteral("stoveBox"));
    auto* line = new QHBoxLayout(stoveBox_);
    line->setContentsMargins(0, 0, 0, 0);
    stoveLabel_ = new QLabel(text(940), stoveBox_);
    stoveEdit_ = new QLineEdit(stoveBox_);
    stoveEdit_->setObjectName(QStringLiteral("stoveEdit"));
    stoveEdit_->setPlaceholderText(text(966));
    stoveEdit_->setToolTip(text(941));
    stoveEdit_->setAccessibleName(text(940));
    stoveEdit_->setMaxLength(200);
    stoveEdit_->setMinimumWidth(180);
    stoveLabel_->setBuddy(stoveEdit_);
    line->addWidget(stoveLabel_);
    line->addWidget(stoveEdit_, 1);
    stoveBox_->setStyleSheet(look);
    stoveBox_->hide();
    // editingFinished also comes when the field merely loses focus, so unchanged text must not
    // name the stove again. Emptying the field counts as a change and names an empty serial.
    connect(stoveEdit_, &QLineEdit::editingFinished, this, [this] {
        if (stoveEdit_->text().trimmed() != keeper_.serial()) {
            refusedFor_.clear(); // typed anew: asked again
            nameStove(stoveEdit_->text(), QString());
        }
    });

    // The default question, which setPasswordQuestion can replace. Cancelling and confirming an
    // empty password both give nullopt, so callers have a single "no password" case.
    askPassword_ = [this]() -> std::optional<QString> {
        bool ok = false;
        const QString p = QInputDialog::getText(window_, text(945), text(954), QLineEdit::Password, QString(),
            &ok);
        return ok && !p.isEmpty() ? std::optional<QString>(p) : std::nullopt;
    };
    connect(&sync_, &history::BackgroundSync::finished, this, &HistoryKeeping::syncFinished);
    timer_.setInterval(syncMinutes * 60 * 1000);
    connect(&timer_, &QTimer::timeout, this, &HistoryKeeping::syncNow);
    // Without a server the timer stays stopped, and syncNow starts it once a server has been set.
    // With one, the first sync comes after 10 seconds rather than after the first full interval of
    // 5 * 60 * 1000 = 300000 ms.
    if (!serverSetting().isEmpty()) {
        timer_.start();
        QTimer::singleShot(10 * 1000, this, &HistoryKeeping::syncNow);
    }
    showState();
}

HistoryKeeping::~HistoryKeeping() = default;

void HistoryKeeping::serve(ServiceHost& host)
{
    // The host's own function is copied before it is replaced, because the wrapper would otherwise
    // call itself. An empty one counts as a failed identification.
    auto identify = host.identify;
    host.identify = [this, identify] {
        const bool ok = identify && identify();
        if (ok)
            boardIdentified();
        return ok;
    };
    host.stoveNamed = [this](const QString& serial, const QString& customer, const QString& technician) {
        if (!technician.trimmed().isEmpty())
            keeper_.setTechnician(technician);
        // The visit names its stove once it has a serial number; an empty visit leaves
        // the one named on the board pages, and a serial refused for this board's model
        // is not named again until it is typed anew.
        const int type = modelType.load();
        if (type != NoModel && serial.trimmed() + u'\n' + modelName(type) == refusedFor_)
            return digestLine(serial.trimmed());
        // A different serial goes through nameStove, which forgets the last check and compares the
        // models again. The same serial only refreshes the customer in the keeper, so repeated
        // calls from the visit do not repeat the model question.
        if (!serial.trimmed().isEmpty() && serial.trimmed() != keeper_.serial())
            nameStove(serial, customer);
        else if (!serial.trimmed().isEmpty())
            keeper_.setStove(serial, customer);
        return digestLine(serial.trimmed());
    };
    host.reportMade = [this](const QString& json, const QString& pdf) { keeper_.visitReport(json, pdf); };
}

void HistoryKeeping::pageShown(int page)
{
    // Each board page shown passes the model on again. checkedModelFor_ keeps that from asking the
    // same question at every page change.
    const bool board = page == Shell::TestHw || page == Shell::Parameters || page == Shell::Debug;
    stoveBox_->setVisible(board && modelType.load() != NoModel);
    if (board)
        boardIdentified();
}

// The keeper is set first because the field is then aligned with keeper_.serial(). setText does
// not emit editingFinished, so this does not call itself. Clearing checkedModelFor_ makes the
// check run even for a pair already checked.
void HistoryKeeping::nameStove(const QString& serial, const QString& customer)
{
    keeper_.setStove(serial, customer);
    if (stoveEdit_->text().trimmed() != keeper_.serial())
        stoveEdit_->setText(keeper_.serial());
    checkedModelFor_.clear();
    checkModel();
}

// checkModel runs before the firmware and revision are passed on, because a "no" there takes the
// stove out of the keeper first. An identity list without exactly two entries is ignored.
void HistoryKeeping::boardIdentified()
{
    keeper_.setBoardModel(modelType.load());
    checkModel();
    if (identity_) {
        const QStringList id = identity_(); // firmware, revision
        if (id.size() == 2)
            keeper_.boardIdentified(id[0], id[1]);
    }
}

// Asks whether this is the same stove when the store knows the serial only with other models. A
// serial the store has no model for passes without a question, as does one already seen with this
// model.
void HistoryKeeping::checkModel()
{
    const QString serial = keeper_.serial();
    const int type = modelType.load();
    if (serial.isEmpty() || type == NoModel)
        return;
    const QString model = modelName(type);
    const QString key = serial + u'\n' + model;
    if (key == checkedModelFor_)
        return;
    // Remembered before the lookup and the question, so a "yes" holds for this pair: serial "123"
    // with model "A" gives "123\nA" and is not asked about again until nameStove clears it or the
    // pair changes.
    checkedModelFor_ = key;
    history::Store* store = keeper_.store();
    if (!store)
        return;
    const QStringList models = store->modelsOf(serial);
    if (models.isEmpty() || models.contains(model))
        return;
    Prompts& p = *prompts_();
    if (p.ask(window_, text(957).arg(serial, models.join(QStringLiteral(", ")), model), false))
        return;
    // After a "no" the keeper and the field are both emptied, so later records are not put under
    // this serial. refusedFor_ keeps the pair, which stops the visit's stoveNamed from naming it
    // again at its next call.
    keeper_.setStove(QString());
    stoveEdit_->clear();
    checkedModelFor_.clear();
    refusedFor_ = key;
    p.report(window_, Prompts::Information, text(945), text(958));
}

// Picks one sentence by how much the store knows, from no model at all, through other models only,
// to a full summary. The result is empty without a serial or a store.
QString HistoryKeeping::digestLine(const QString& serial)
{
    history::Store* store = serial.isEmpty() ? nullptr : keeper_.store();
    if (!store)
        return QString();
    const int type = modelType.load();
    const history::StoveDigest d = history::stoveDigest(*store, serial, type ? modelName(type) : QString());
    if (d.models.isEmpty())
        return text(962);
    if (d.model.isEmpty() || !d.models.contains(d.model))
        return text(963).arg(d.models.join(QStringLiteral(", ")));
    const QString when = d.lastVisit.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
    const QString who = d.lastTechnician.isEmpty() ? QStringLiteral("-") : d.lastTechnician;
    // A negative changedSinceFactory means there is no count to show, while 0 is shown as a
    // number. The three strings fill the lowest place markers in one pass and the count then takes
    // the next one.
    if (d.lastVisit.isValid())
        return d.changedSinceFactory >= 0 ? text(959).arg(d.model, when, who).arg(d.changedSinceFactory)
                                          : text(960).arg(d.model, when, who);
    return d.changedSinceFactory >= 0 ? text(968).arg(d.model).arg(d.changedSinceFactory)
                                      : text(961).arg(d.model).arg(d.records);
}

// Called by the timer, the menu and syncFinished. A call during a running sync is dropped, not
// queued. The "in progress" text goes straight to the label, and showState replaces it when the
// report arrives.
void HistoryKeeping::syncNow()
{
    const QString server = serverSetting();
    if (server.isEmpty() || sync_.running())
        return;
    if (!timer_.isActive())
        timer_.start();
    if (sync_.start(server, password_, settings::readText(settings::serviceTechnician, QString())))
        stateLabel_->setText(statusText() + QStringLiteral("  \u00b7  ") + text(956));
}

void HistoryKeeping::syncFinished(const history::SyncReport& report)
{
    const history::SyncResult& r = report.result;
    if (r.needsPassword) {
        // passwordAsked_ keeps the timer's syncs from opening the password dialog every five
        // minutes.
        if (!passwordAsked_) {
            passwordAsked_ = true;
            if (const std::optional<QString> p = askPassword_ ? askPassword_() : std::nullopt) {
                password_ = *p;
                // The retry's own report decides what is shown, hence the return before any state
                // changes. syncNow does nothing while running() is true, so that must already be
                // false when finished is delivered.
                syncNow();
                return;
            }
        }
        // Must be worked out before password_ is cleared: a password that was sent gives text 953,
        // an empty one gives 965.
        passwordRefused_ = !password_.isEmpty();
        problem_ = text(passwordRefused_ ? 953 : 965);
        password_.clear();
    } else if (!report.storeError.isEmpty()) {
        problem_ = text(951).arg(report.storeError);
    } else if (!r.error.isEmpty()) {
        bool unreachable = false;
        const QString why = history::syncFailure(r, &unreachable);
        problem_ = unreachable ? text(952) : text(955).arg(why);
    } else {
        problem_ = r.serverNewer || r.serverOlder ? text(964) : QString();
        passwordRefused_ = false;
    }
    // A negative count means the report has none, so the earlier number stays.
    if (report.unshared >= 0)
        unshared_ = report.unshared;
    if (report.lastSync.isValid())
        lastSync_ = report.lastSync;
    showState();
}

// The keeper's error callback ends here. The problem stays in the status text until another one or
// a sync's outcome replaces it.
void HistoryKeeping::say(const QString& problem)
{
    problem_ = problem;
    showState();
}

QString HistoryKeeping::statusText() const
{
    QStringList parts;
    if (!serverSetting().isEmpty()) {
        if (unshared_ >= 0)
            parts << text(942).arg(unshared_);
        parts << (lastSync_.isValid()
                      ? text(943).arg(lastSync_.toLocalTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")))
                      : text(944));
    }
    if (!problem_.isEmpty())
        parts << problem_;
    return parts.join(QStringLiteral("  \u00b7  "));
}

// The store is consulted only when a server is set, since the counts are shown only then. Its last
// sync time just fills in until a valid one is known.
void HistoryKeeping::showState()
{
    if (history::Store* store = serverSetting().isEmpty() ? nullptr : keeper_.store()) {
        unshared_ = store->unshared();
        if (!lastSync_.isValid())
            lastSync_ = store->lastSync();
    }
    stateLabel_->setText(statusText());
    stateLabel_->setToolTip(statusText());
}

void HistoryKeeping::importFolders()
{
    Prompts& p = *prompts_();
    if (!p.ask(window_, text(948), true))
        return;
    history::Store* store = keeper_.store();
    if (!store)
        return;
    WaitCursor cursor;
    const history::ImportResult r = history::importFolders(*store, QDir::currentPath());
    // Restored before the report below, which would otherwise open under the wait cursor.
    cursor.restore();
    QString message = text(949).arg(r.added).arg(r.alreadyThere).arg(r.skipped);
    if (!r.skippedFiles.isEmpty()) {
        // At most 20 names are listed: with 25 skipped files the message shows 20 and "...".
        QStringList shown = r.skippedFiles.mid(0, 20);
        if (r.skippedFiles.size() > 20)
            shown << QStringLiteral("...");
        message += QStringLiteral("\n") + text(950).arg(shown.join(QStringLiteral(", ")));
    }
    if (!r.error.isEmpty())
        message += QStringLiteral("\n") + text(951).arg(r.error);
    p.report(window_, r.error.isEmpty() ? Prompts::Information : Prompts::Warning, text(945), message);
    // Imported records can change the number not yet shared, so it is read again.
    showState();
}
