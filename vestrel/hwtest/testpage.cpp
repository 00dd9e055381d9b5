/*
 * Runs the hardware test page: it builds the controls for one board model, sends an output command
 * when one of them is used, shows the readings that come in and switches outputs off at their time
 * limit. A used control signals slotReceiver_, whose slots are matched by name; the page's own
 * handlers take the sender, find its Control in the maps and send the command with retries. Each
 * send is then noted in timers_, which tick_ checks while an output is on. build comes first, then
 * prepare on entering, and leave or abandon at the end; left_ blocks the sending handlers after
 * that.
 */
#include "hwtest/testpage.h"

#include "hwtest/automatictest.h"

#include "board/commands.h"
#include "board/schedules.h"
#include "common/leds.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "common/waitcursor.h"
#include "base/jobprogress.h"
#include "base/programstate.h"
#include "base/texts.h"

#include <QApplication>
#include <QDial>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using vestrel::text;
using vestrel::withAttempts;
using namespace vestrel::hwtest;
namespace schedules = vestrel::schedules;

namespace {

// The icon carries one picture for unchecked and one for checked, so a plain setChecked also
// changes what is shown and no handler has to swap pictures.
void setUpButton(QPushButton* b, const char* checkedPicture)
{
    b->setCheckable(true);
    b->setChecked(false);
    b->setStyleSheet(QStringLiteral("border:none; background-color: transparent;"));
    QIcon icon;
    icon.addPixmap(QPixmap(QStringLiteral(":/icons/Resources/ledoff.png")), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap(QString::fromLatin1(checkedPicture)), QIcon::Normal, QIcon::On);
    b->setIcon(icon);
    b->setIconSize(QSize(64, 64));
    b->setFixedSize(64, 64);
}

// The dark page draws no slider groove of its own: give the sliders, spin boxes and
// reading boxes a look that stands out on black (set on each widget, so the 8-point
// style given to the group boxes on small screens leaves it alone).
const char sliderLook[] =
    "QSlider::groove:horizontal { height: 6px; background: rgb(70, 70, 95); border-radius: 3px; }"
    "QSlider::sub-page:horizontal { background: rgb(0, 190, 0); border-radius: 3px; }"
    "QSlider::handle:horizontal { background: rgb(255, 179, 0); width: 14px; margin: -5px 0;"
    " border-radius: 7px; }";
const char spinLook[] = "QSpinBox { color: rgb(0, 255, 0); border: 1px solid rgb(80, 80, 110);"
                        " border-radius: 3px; padding: 1px 2px; }";
const char boxLook[] = "QLineEdit { color: rgb(0, 255, 0); border: 1px solid rgb(80, 80, 110);"
                       " border-radius: 3px; }";

// Runs before the slider is connected to anything, so the starting value reaches neither the spin
// box nor the board.
void setUpSlider(QSlider* s, int maximum)
{
    s->setStyleSheet(QString::fromLatin1(sliderLook));
    s->setMinimumWidth(120);
    s->setRange(0, maximum);
    s->setPageStep(10);
    s->setSingleStep(10);
    s->setValue(0);
    s->setTickPosition(QSlider::TicksBothSides);
    s->setTickInterval(10);
}

// The maximum has to be the one given to the slider beside it: the two copy each other's value,
// and a smaller range here would clamp the value and push the slider back.
void setUpSpinBox(QSpinBox* s, int maximum, const QString& suffix)
{
    s->setStyleSheet(QString::fromLatin1(spinLook));
    s->setMinimumWidth(70);
    s->setMaximumWidth(100);
    s->setRange(0, maximum);
    s->setSuffix(suffix);
    s->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    s->setValue(0);
}

QLineEdit* readingBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setReadOnly(true);
    box->setMaximumWidth(60);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(QString::fromLatin1(boxLook));
    return box;
}

} // namespace

// The page's controls are connected to slotReceiver rather than to this object, which is why the
// public handlers take the sender as an argument instead of asking Qt for it.
TestPage::TestPage(vestrel::Shell& shell, TestForm& form, QObject* slotReceiver, QObject* parent)
    : QObject(parent), shell_(shell), form_(form), slotReceiver_(slotReceiver)
{
    // Every time given to timers_ comes from this clock, so it runs from the start and is not
    // restarted; a restart would make the stored switch-on times lie in the future.
    clock_.start();
    // A few ticks a second: the countdown moves by whole seconds and an output is off
    // well within a second of its limit.
    tick_.setInterval(200);
    // Only connected here. showTimes starts the timer when an output goes on and stops it when
    // none is left on.
    connect(&tick_, &QTimer::timeout, this, &TestPage::checkLimits);
}

// Keeps the function that gives the text, not the text itself, so applyTexts can ask again after a
// change of language. The label is blank until applyTexts has run.
QLabel* TestPage::caption(QWidget* parent, std::function<QString()> textOf)
{
    auto* label = new QLabel(parent);
    captions_.append({label, std::move(textOf)});
    return label;
}

// Works once: model_ is NoModel only before the first successful call, and a second one would add
// a second set of controls. The range check relies on the board models being numbered from Solis
// to VentoDuct.
void TestPage::build(int modelType)
{
    if (modelType < vestrel::Solis || modelType > vestrel::VentoDuct || model_ != vestrel::NoModel)
        return;
    model_ = modelType;
    QGroupBox* inputs = form_.inputGroupBox;
    QGroupBox* outputs = form_.outputGroupBox;
    if (!inputs || !outputs)
        return;
    const bool solis = modelType == vestrel::Solis, unda = modelType == vestrel::Unda;
    // Has to be in place before applyTexts, which writes the limits into the tool tips.
    timers_ = OutputTimers(storedLimits(modelType));
    if (form_.allOffButton)
        connect(form_.allOffButton, &QPushButton::clicked, this, &TestPage::allOff);
    if (form_.page) {
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), form_.page);
        // Escape acts only while the keyboard focus is on the page or a widget inside it, so other
        // pages can use the key for themselves.
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, this, &TestPage::allOff);
    }

    // Inputs: caption in column 0, reading widget in column 1.
    auto* in = new QGridLayout;
    // The row is both the place in the grid and the key in boxes_. testhwinputSlot finds the box
    // by the row inputDisplay names, so moving an input to another row means changing both.
    auto addBox = [&](int row, std::function<QString()> captionText) {
        in->addWidget(caption(inputs, std::move(captionText)), row, 0);
        boxes_[row] = ::readingBox(inputs);
        in->addWidget(boxes_[row], row, 1);
    };
    // The dial and the box under it are filed under the same row, so that one reading can set
    // both.
    auto addDial = [&](int row, std::function<QString()> captionText, int min, int max) {
        in->addWidget(caption(inputs, std::move(captionText)), row, 0);
        auto* cell = new QVBoxLayout;
        auto* dial = new QDial(inputs);
        dial->setFixedSize(60, 60);
        dial->setNotchesVisible(true);
        dial->setRange(min, max);
        auto* box = ::readingBox(inputs);
        box->setFixedWidth(60);
        cell->addWidget(dial);
        cell->addWidget(box);
        in->addLayout(cell, row, 1);
        dials_[row] = dial;
        boxes_[row] = box;
    };
    auto addLed = [&](int row, std::function<QString()> captionText) {
        in->addWidget(caption(inputs, std::move(captionText)), row, 0);
        auto* led = new QLabel(inputs);
        led->setFixedSize(56, 56);
        led->setScaledContents(true);
        led->setStyleSheet(QStringLiteral("border:none;"));
        led->setPixmap(QPixmap(QStringLiteral(":/icons/Resources/digitalinputoff.png")));
        // The LEDs sit in rows 5 to 9 and are stored from 0: row 5 goes to leds_[0], row 9 to
        // leds_[4].
        leds_[row - 5] = led;
        in->addWidget(led, row, 1);
    };
    // The captions are the core's, read again at every text refresh.
    auto captionOf = [modelType](
                         int row) { return [modelType, row] { return inputCaption(modelType, row); }; };
    // The functions made by captionOf hold the model and the row by value because captions_ calls
    // them long after build has returned.
    addBox(0, captionOf(0));
    addBox(1, captionOf(1));
    // A Solis board has dials in rows 2 and 5 and no input LEDs; the others have plain boxes up to
    // row 4 and LEDs below them.
    if (solis) {
        addDial(2, captionOf(2), 24, 100);
        addBox(3, captionOf(3));
        addBox(4, captionOf(4));
        addDial(5, captionOf(5), -1000, 1000);
    } else {
        for (int row = 2; row <= 4; ++row)
            addBox(row, captionOf(row));
        for (int row = 5; row <= 9; ++row)
            addLed(row, captionOf(row));
    }
    for (int c = 0; c <= 2; ++c)
        in->setColumnStretch(c, 20);
    if (!solis)
        for (int r = 0; r <= (unda ? 8 : 7); ++r)
            in->setRowStretch(r, 20);
    inputs->setLayout(in);

    // Outputs: caption, control, spin box.
    auto* out = new QGridLayout;
    // The time an output has left, in column 3 of its row.
    auto addTimeLeft = [&](int row, Control c) {
        auto* label = new QLabel(outputs);
        label->setMinimumWidth(40);
        label->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 179, 0); }"));
        out->addWidget(label, row, 3);
        leftLabels_[c] = label;
    };
    // These are connected by name at run time because the receiver is known here only as a
    // QObject. A slot renamed in the receiver still compiles, but the connection then fails and
    // the control sends nothing.
    const char* digitalSlot = solis ? SLOT(digOutpSolis()) : SLOT(digOutpDisplay());
    const char* analogSlot = solis ? SLOT(anaOutpSolis()) : SLOT(anaOutpDisplay());
    auto addButton = [&](int row, Control c, std::function<QString()> captionText) {
        out->addWidget(caption(outputs, std::move(captionText)), row, 0);
        auto* b = new QPushButton(outputs);
        setUpButton(b, ":/icons/Resources/greenled.png");
        out->addWidget(b, row, 1);
        buttons_[c] = b;
        // toggled also fires when code changes the button, not only on a click. Code that must not
        // send has to block the button's signals, as allOff and switchOffAtLimit do.
        connect(b, SIGNAL(toggled(bool)), slotReceiver_, digitalSlot);
        addTimeLeft(row, c);
    };
    auto addSlider =
        [&](int row, Control c, int maximum, const QString& suffix, std::function<QString()> captionText) {
        out->addWidget(caption(outputs, std::move(captionText)), row, 0);
        auto* s = new QSlider(Qt::Horizontal, outputs);
        setUpSlider(s, maximum);
        auto* spin = new QSpinBox(outputs);
        setUpSpinBox(spin, maximum, suffix);
        out->addWidget(s, row, 1);
        out->addWidget(spin, row, 2);
        sliders_[c] = s;
        spins_[c] = spin;
        // Each follows the other. The loop ends by itself, since setting a value that is already
        // there emits no signal.
        connect(s, &QSlider::valueChanged, spin, &QSpinBox::setValue);
        connect(spin, &QSpinBox::valueChanged, s, &QSlider::setValue);
        // The board hears of a new speed when the slider is let go or the edit ends, not at each
        // step of a drag, so one movement gives one command.
        connect(s, SIGNAL(sliderReleased()), slotReceiver_, analogSlot);
        connect(spin, SIGNAL(editingFinished()), slotReceiver_, analogSlot);
        addTimeLeft(row, c);
    };
    const QString percent = QStringLiteral("%");
    addButton(0, Control::Resistance, [] { return controlName(Control::Resistance); });
    addSlider(1, Control::Extractor, 300, QString(), [] { return controlName(Control::Extractor); });
    addButton(2, Control::Cochlea, [] { return controlName(Control::Cochlea); });
    addSlider(3, Control::Fan, 100, percent, [] { return controlName(Control::Fan); });
    if (solis) {
        out->addWidget(caption(outputs, [] { return controlName(Control::Led); }), 4, 0);
        auto* cell = new QHBoxLayout;
        const char* pictures[3] = {":/icons/Resources/greenled.png", ":/icons/Resources/redled.png",
            ":/icons/Resources/yellowled.png"};
        for (int i = 0; i < 3; ++i) {
            ledButtons_[i] = new QPushButton(outputs);
            setUpButton(ledButtons_[i], pictures[i]);
            cell->addWidget(ledButtons_[i]);
            // clicked, unlike toggled, comes from the user alone. The code can therefore uncheck
            // LED buttons without a command going out, and triLed can clear the other two colours.
            connect(ledButtons_[i], SIGNAL(clicked(bool)), slotReceiver_, SLOT(triLed()));
        }
        out->addLayout(cell, 4, 1);
        addTimeLeft(4, Control::Led);
    } else if (unda) {
        addButton(4, Control::HeatingPump, [] { return controlName(Control::HeatingPump); });
        addButton(5, Control::SanitaryPump, [] { return controlName(Control::SanitaryPump); });
        addButton(6, Control::Free, [] { return controlName(Control::Free); });
    } else {
        addSlider(4, Control::Channel1, 100, percent, [] { return controlName(Control::Channel1); });
        addSlider(5, Control::Channel2, 100, percent, [] { return controlName(Control::Channel2); });
        addButton(6, Control::Free, [] { return controlName(Control::Free); });
    }
    if (!unda)
        for (int c = 0; c <= 2; ++c)
            out->setColumnStretch(c, 20);
    if (!solis)
        for (int r = 0; r <= 5; ++r)
            out->setRowStretch(r, 20);
    outputs->setLayout(out);
}

// Meant to be called again whenever the language or the limits change; all wording on the page is
// fetched anew. The form's widgets may be absent, so each is tested first.
void TestPage::applyTexts()
{
    if (form_.inputGroupBox)
        form_.inputGroupBox->setTitle(text(52));
    if (form_.outputGroupBox)
        form_.outputGroupBox->setTitle(text(53));
    if (form_.automaticTestButton)
        form_.automaticTestButton->setToolTip(text(121));
    for (const auto& [label, textOf] : captions_)
        label->setText(textOf());
    if (form_.testModeBanner)
        form_.testModeBanner->setText(text(860));
    if (form_.allOffButton) {
        form_.allOffButton->setText(text(861));
        form_.allOffButton->setToolTip(text(862));
    }
    // The limit in the tool tip is read from timers_, so after timers_ is replaced the tips are
    // stale until this runs again.
    for (auto it = leftLabels_.cbegin(); it != leftLabels_.cend(); ++it)
        it.value()->setToolTip(text(864).arg(timers_.limitSeconds(it.key())));
}

// Takes one reading from the board and lets inputDisplay decide where it goes. A negative row
// means that no box or dial is concerned, while the LEDs are handled apart from the row. Readings
// that arrive before the page is built or while no board is known are dropped.
void TestPage::testhwinputSlot(short input, short val)
{
    if (model_ == vestrel::NoModel || vestrel::modelType.load() == vestrel::NoModel)
        return;
    const InputDisplay shown = inputDisplay(model_, input, val);
    if (shown.row >= 0) {
        // value gives nullptr for a row without a box and, unlike the [] operator, adds no empty
        // entry to the map.
        if (QLineEdit* box = boxes_.value(shown.row))
            box->setText(shown.text);
        if (shown.setDial)
            if (QDial* dial = dials_.value(shown.row))
                dial->setValue(shown.dial);
    }
    if (shown.setLeds)
        for (size_t i = 0; i < leds_.size(); ++i)
            vestrel::showLed(leds_[i], shown.leds[i], true);
}

void TestPage::digOutpSolis(QObject* sender) { digitalOutput(sender, "digOutpSolis"); }
void TestPage::digOutpDisplay(QObject* sender) { digitalOutput(sender, "digOutpDisplay"); }
void TestPage::anaOutpSolis(QObject* sender) { analogOutput(sender); }
void TestPage::anaOutpDisplay(QObject* sender) { analogOutput(sender); }

// Serves all on/off outputs: the sender is looked up in buttons_ to get its Control, the command
// goes out with retries, and the outcome is left in lastConfirmed_. slotName is used only in the
// message shown for an unknown sender.
void TestPage::digitalOutput(QObject* sender, const char* slotName)
{
    if (left_)
        return; // the board is out of its test mode
    vestrel::WaitCursor wait;
    auto* b = qobject_cast<QPushButton*>(sender);
    const Control* found = nullptr;
    Control c{};
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it)
        if (b && it.value() == b) {
            c = it.key();
            found = &c;
        }
    if (!found) {
        // The wait cursor is put back before the message opens, so the user does not face a dialog
        // under a busy pointer.
        wait.restore();
        vestrel::DialogPrompts().report(nullptr, vestrel::Prompts::Critical, text(2),
            QString::fromLatin1(slotName) + QStringLiteral(" unhandled exception"));
        return;
    }
    // The button's state is read anew at every attempt: it may change while we wait.
    short state = 0;
    const qint64 asked = clock_.elapsed(); // the on-time counts from the click
    lastConfirmed_ = withAttempts(schedules::testButton, [&](int pause) {
        state = b->isChecked() ? 1 : 0;
        return vestrel::hwtest::sendOutputCommand(outputCommand(model_, c, state), pause);
    });
    // An on state is counted even when the board did not confirm it: the output may be on although
    // the answer was lost, and its limit must still apply.
    outputSet(c, state, asked);
}

// Works for the slider as well as the spin box of an output, whichever sent the signal. The value
// is read once, before the first attempt, so the retries repeat the same speed; digitalOutput
// instead reads its button again each time.
void TestPage::analogOutput(QObject* sender)
{
    if (left_)
        return; // the board is out of its test mode
    vestrel::WaitCursor wait;
    Control c{};
    int value = 0;
    bool found = false;
    if (auto* s = qobject_cast<QSlider*>(sender)) {
        for (auto it = sliders_.cbegin(); it != sliders_.cend(); ++it)
            if (it.value() == s) {
                c = it.key();
                value = s->value();
                found = true;
            }
    } else if (auto* spin = qobject_cast<QSpinBox*>(sender)) {
        for (auto it = spins_.cbegin(); it != spins_.cend(); ++it)
            if (it.value() == spin) {
                c = it.key();
                value = spin->value();
                found = true;
            }
    }
    // A sender that is neither a known slider nor a known spin box is ignored without a message.
    if (!found)
        return;
    const OutputCommand command = outputCommand(model_, c, static_cast<short>(value));
    const qint64 asked = clock_.elapsed();
    lastConfirmed_ = withAttempts(schedules::testAnalog,
        [&](int pause) { return vestrel::hwtest::sendOutputCommand(command, pause); });
    outputSet(c, value, asked);
}

// Makes the three colour buttons exclusive and turns them into one value. With the first colour
// lit, a click on the third unchecks the first and sends 3; another click on the third has already
// unchecked it when this runs, so 0 is sent.
void TestPage::triLed(QObject* sender)
{
    if (left_)
        return; // the board is out of its test mode
    vestrel::WaitCursor wait;
    int clicked = -1;
    for (int i = 0; i < 3; ++i)
        if (ledButtons_[i] && ledButtons_[i] == sender)
            clicked = i;
    if (clicked < 0)
        return;
    for (int i = 0; i < 3; ++i)
        if (i != clicked && ledButtons_[i]->isChecked())
            ledButtons_[i]->setChecked(false);
    const short state = ledButtons_[clicked]->isChecked() ? static_cast<short>(clicked + 1) : 0;
    sendLed(state);
}

// The three colours are one Control with the values 0 to 3. Changing from colour 1 to colour 3 is
// therefore not a new switch-on, and the time goes on running from the first one.
bool TestPage::sendLed(short state)
{
    const OutputCommand command = outputCommand(model_, Control::Led, state);
    const qint64 asked = clock_.elapsed();
    lastConfirmed_ = withAttempts(schedules::testButton,
        [&](int pause) { return vestrel::hwtest::sendOutputCommand(command, pause); });
    outputSet(Control::Led, state, asked);
    return lastConfirmed_;
}

// asked is the time before the first attempt, so the seconds spent on retries count towards the
// limit.
void TestPage::outputSet(Control c, int value, qint64 asked)
{
    timers_.set(c, value, asked);
    showTimes();
}

// Rewrites each output's remaining time and keeps tick_ running exactly while an output is on.
// Call it after each change to timers_, or a newly switched-on output may have no timer watching
// its limit.
void TestPage::showTimes()
{
    const qint64 now = clock_.elapsed();
    bool anyRunning = false;
    for (auto it = leftLabels_.cbegin(); it != leftLabels_.cend(); ++it) {
        const qint64 left = timers_.left(it.key(), now);
        // A negative time means that the output is not running, which leaves its label blank; 0
        // still counts as running.
        it.value()->setText(left < 0 ? QString() : leftText(left));
        anyRunning = anyRunning || left >= 0;
    }
    // The timer is not started again while it is active, since that would begin its 200 ms anew
    // and frequent calls could hold back the check.
    if (anyRunning && !tick_.isActive())
        tick_.start();
    else if (!anyRunning)
        tick_.stop();
}

// Called by tick_. Once the page has been left it only forgets the running times, which makes
// showTimes stop the timer.
void TestPage::checkLimits()
{
    if (left_) {
        timers_.clear();
        showTimes();
        return;
    }
    // due returns a list of its own, so the loop is not disturbed when switchOffAtLimit takes
    // entries out of timers_.
    for (Control c : timers_.due(clock_.elapsed()))
        switchOffAtLimit(c);
    showTimes();
}

void TestPage::switchOffAtLimit(Control c)
{
    // The control shown at rest (a button without its slot sending); the output goes off
    // as its control would switch it off by hand, and a board that did not confirm that
    // gets the all-off command as well: the test-mode core's rule, the command-line
    // tool's too. Either way the page no longer counts the output as on.
    if (QPushButton* b = buttons_.value(c)) {
        const QSignalBlocker quiet(b);
        b->setChecked(false);
    } else if (QSlider* s = sliders_.value(c)) {
        s->setValue(0); // and its spin box; only a release or an edit sends
    } else if (c == Control::Led) {
        for (QPushButton* led : ledButtons_)
            if (led)
                led->setChecked(false);
    }
    {
        vestrel::WaitCursor wait;
        // The full name is needed: the plain one would find this class's own function, which takes
        // one argument.
        lastConfirmed_ = vestrel::hwtest::switchOffAtLimit(model_, c);
    }
    // Takes the output off the running ones. If it stayed there, due would name it at every tick
    // and the command would go out again each time.
    timers_.set(c, 0, clock_.elapsed());
    if (form_.limitNotice)
        form_.limitNotice->setText(text(863).arg(controlName(c)).arg(timers_.limitSeconds(c)));
}

// Puts all controls to rest on the page without letting them send, then sends the single off
// command for the whole board. Reached from the button in the test-mode bar and from Escape; it
// does nothing before build or after the page has been left.
void TestPage::allOff()
{
    if (left_ || model_ == vestrel::NoModel)
        return;
    // Stops the automatic walk too, if one is running: this function can be called from inside it
    // through processEvents, and the next value would switch an output on again.
    automaticStop_ = automaticRunning_;
    for (QPushButton* led : ledButtons_)
        if (led)
            led->setChecked(false);
    for (QPushButton* b : std::as_const(buttons_)) {
        const QSignalBlocker quiet(b); // one command for all, not one per button
        b->setChecked(false);
    }
    for (QSlider* s : std::as_const(sliders_))
        s->setValue(0);
    // Cleared before the command goes out, so the countdowns disappear at once and do not wait for
    // the board's answer.
    timers_.clear();
    showTimes();
    {
        vestrel::WaitCursor wait;
        vestrel::hwtest::switchAllOff(model_);
    }
    if (form_.limitNotice)
        form_.limitNotice->setText(text(865));
}

// The notice is cleared both on showing and on hiding, so that the message of an earlier visit
// does not greet the next one.
void TestPage::showTestMode(bool on)
{
    if (form_.testModeBar)
        form_.testModeBar->setVisible(on);
    if (form_.limitNotice)
        form_.limitNotice->clear();
}

// Called on entering the page. Test mode is asked for before any output command, then the
// readings, the controls and the times are brought back to rest.
void TestPage::prepare()
{
    // Has to be false before the buttons are unchecked below, because digitalOutput sends nothing
    // while it is true.
    left_ = false;
    enterTestMode();
    if (model_ == vestrel::NoModel)
        return;
    timers_ = OutputTimers(storedLimits(model_)); // the settings may have changed
    showTestMode(true);
    const int lastClearedRow = model_ == vestrel::VentoDuct ? 3 : (model_ == vestrel::Unda ? 4 : 5);
    for (int row = 0; row <= lastClearedRow; ++row)
        if (QLineEdit* box = boxes_.value(row))
            box->clear();
    // Unchecking a button fires its off command through the on/off slot; the LED
    // buttons react to clicks only, and setting a slider sends nothing.
    for (QPushButton* led : ledButtons_)
        if (led)
            led->setChecked(false);
    for (QPushButton* b : std::as_const(buttons_))
        b->setChecked(false);
    for (QSlider* s : std::as_const(sliders_))
        s->setValue(0);
    // Also covers the LED and the speed outputs, whose controls were set to rest above without
    // sending anything.
    vestrel::hwtest::switchAllOff(model_);
    timers_.clear();
    showTimes();
    applyTexts(); // the limits in the tool tips
}

void TestPage::leave()
{
    // Nothing may switch an output once "TESTOFF\r" has gone out. The automatic test
    // (whose event processing is what runs this) stops before its next value; a spin
    // box being edited would report the end of its editing when the page hides, so its
    // edit ends here, while the board is still in test mode.
    automaticStop_ = automaticRunning_;
    if (QWidget* focus = QApplication::focusWidget(); focus && form_.page && form_.page->isAncestorOf(focus))
        focus->clearFocus();
    // Set after the focus is cleared, so an edit ended that way is still handled, and before
    // leaveTestMode, so that no handler sends from here on.
    left_ = true;
    timers_.clear();
    showTimes();
    showTestMode(false);
    // This sends the all-off command first, so outputs still on are switched off before the test
    // mode ends.
    leaveTestMode(model_);
}

// Ends the visit as leave does but sends the board nothing. An edit that ends later finds left_
// set in analogOutput and is ignored, so the focus needs no care here.
void TestPage::abandon()
{
    automaticStop_ = automaticRunning_;
    left_ = true;
    timers_.clear();
    showTimes();
    showTestMode(false);
}

// Shows on the page a value that the automatic walk has just sent.
void TestPage::setControl(Control c, short value)
{
    if (c == Control::Led) {
        for (int i = 0; i < 3; ++i)
            if (ledButtons_[i])
                ledButtons_[i]->setChecked(value == i + 1);
        return;
    }
    if (QPushButton* b = buttons_.value(c)) {
        b->setChecked(value != 0); // fires the on/off slot, which sends once more
        return;
    }
    if (QSlider* s = sliders_.value(c)) {
        // The spin box follows, and nothing is sent, since the board is only told on a release or
        // a finished edit.
        s->setValue(value);
        if (model_ != vestrel::Solis)
            s->setToolTip(QString::number(value) + QLatin1Char('%'));
    }
}

// Runs the whole plan inside this one call, while processEvents in the callback keeps the page
// alive. The walk sends each value; the callback then shows it, updates the counts and says
// whether to go on.
void TestPage::automaticTestHW()
{
    QWidget* button = form_.automaticTestButton;
    // Kept disabled for the whole walk: clicks are handled during processEvents, and one on this
    // button would start a second walk inside the first.
    if (button)
        button->setEnabled(false);
    vestrel::WaitCursor wait;
    automaticRunning_ = true;
    automaticStop_ = false;
    int total = 0, sent = 0, confirmed = 0;
    // Counts values, not steps, because the callback comes once per value: a step with three
    // values adds 3.
    for (const PlanStep& step : automaticTestPlan(model_))
        total += int(step.values.size());
    QElapsedTimer clock;
    clock.start();
    QLabel* progress = form_.automaticProgressLabel;
    const auto say = [&](const QString& line) {
        if (progress)
            progress->setText(line);
    };
    say(text(1127).arg(vestrel::progressText(0, total, 0)));
    runAutomaticTest(model_, [&](const PlanStep& step, short value, bool ok) {
        setControl(step.control, value);
        ++sent;
        confirmed += ok ? 1 : 0;
        say(text(1127).arg(vestrel::progressText(sent, total, clock.elapsed())));
        // Lets the window repaint and handles clicks that came in during the send. allOff, leave
        // or abandon may run right here and set automaticStop_, so the flag has to be read after
        // this call.
        QApplication::processEvents();
        return !automaticStop_; // the page was left meanwhile: the board is out of test mode
    });
    // After a walk stopped early the figures still add up: 12 values sent of 40 with 11 confirmed
    // gives 12, 40, 11 and 1.
    say(text(1128).arg(sent).arg(total).arg(confirmed).arg(sent - confirmed));
    // While this is true, allOff and leave ask for a stop; with it false again they no longer have
    // a walk to end.
    automaticRunning_ = false;
    automaticStop_ = false;
    wait.restore();
    if (button)
        button->setEnabled(true);
}
