/*
 * Shows the board's status groups as live values, LEDs, dials and a chart, and greys whatever is
 * no longer current. build lays out the widgets for one model and must run before anything can be
 * shown; applyTexts then gives the captions their words, and prepare empties the page. Each
 * reading enters through debugSlot, which has the records decode it, fills the widgets and
 * remembers which of them the group fed. showFreshness uses those lists to mark widgets stale or
 * current and sets a timer for the next expiry. Failed requests and changes of polling mode alter
 * the records first and then go through showFreshness too.
 */
#include "monitor/statuspage.h"

#include "base/qttranslation.h"
#include "board/serialthread.h"
#include "common/leds.h"
#include "monitor/livechart.h"
#include "monitor/statusform.h"
#include "common/shell.h"
#include "parameters/parametertable.h"
#include "base/programstate.h"
#include "base/texts.h"

#include <QDateTime>
#include <QDial>
#include <QEvent>
#include <QSettings>
#include <QToolButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

using vestrel::StatusBox;

namespace {

// The value boxes every layout shares, in member order; SOLIS names them.
constexpr int sharedBoxCount = 15;
// Indexed by the numeric value of StatusBox, so the order has to follow the first fifteen roles of
// that enum.
const char* const solisBoxNames[sharedBoxCount] = {"tSmoke", "tAir", "potenz", "envFanSpeed", "smokeExtrFan",
    "cochlea", "", "stStove", "stoveStatus", "roundsLevel", "encoder", "fuelCorr", "currentPressureReading",
    "averagePressureReading", "alarmDisplaying"};

// Which shared box plays a role. UNDA and VENTO-DUCT put their own readings into the
// boxes SOLIS uses for the potentiometer, the fuel correction and the alarm.
int sharedIndex(StatusBox role)
{
    switch (role) {
    case StatusBox::WaterProbe:
    case StatusBox::ProbeChannel1: return int(StatusBox::Potentiometer);
    case StatusBox::WaterPressure:
    case StatusBox::Channel1: return int(StatusBox::FuelCorrection);
    case StatusBox::Channel2: return int(StatusBox::Alarm);
    // The first fifteen roles are their own index, so SetValue gives 9. The later ones (15 to 19)
    // need a case above, or shared_.at would be asked for a box past the end of the list.
    default: return int(role);
    }
}

// Returns a function rather than a text, so that applyTexts can look the caption up again after a
// change of language.
std::function<QString()> caption(int index)
{
    return [index] { return vestrel::text(index); };
}

// Only the pointer to the suffix is kept, so it has to outlive the caption; the string literals
// passed here do.
std::function<QString()> caption(int index, const char* suffix)
{
    return [index, suffix] { return vestrel::text(index) + QLatin1String(suffix); };
}

// Text 247 ("Huba Set") while the extractor runs in Huba mode, else text 130.
std::function<QString()> setCaption()
{
    // The mode is read at each call, so the caption follows a change of it the next time
    // applyTexts runs.
    return [] { return vestrel::text(vestrel::hubaMode == 1 ? 247 : 130); };
}

// One place of a model's layout.
struct Cell {
    enum Kind { Value, Wide, Dial, InputLed, OutputLed } kind;
    std::function<QString()> caption; // none for a wide box
    StatusBox role = StatusBox::SmokeTemperature;
    int minimum = 0, maximum = 0; // of a dial
};

// These helpers fill Cell in member order; moving a member of Cell means changing them too.
Cell value(std::function<QString()> text, StatusBox role) { return {Cell::Value, std::move(text), role}; }
Cell value(int text, StatusBox role) { return value(caption(text), role); }
Cell wide(StatusBox role) { return {Cell::Wide, {}, role}; }
Cell led(std::function<QString()> text, bool input = true)
{
    return {input ? Cell::InputLed : Cell::OutputLed, std::move(text)};
}

// The cells of a model's page in reading order.
QList<Cell> layout(int modelType)
{
    using B = StatusBox;
    // The position in this list is the position on the page. These six cells fill the first two
    // rows for every model.
    QList<Cell> cells{value(122, B::SmokeTemperature), value(123, B::AirTemperature), value(124, B::Power),
        value(125, B::EnvironmentFan), value(126, B::SmokeExtractor), value(127, B::Cochlea)};
    if (modelType == vestrel::Solis)
        return cells << Cell{Cell::Dial, caption(128), B::Potentiometer, 24, 100} << value(129, B::StateCode)
                     << wide(B::StateText) << Cell{Cell::Dial, caption(132), B::FuelCorrection, -1000, 1000}
                     << value(setCaption(), B::SetValue) << value(131, B::EncoderCurrent)
                     << value(248, B::InstantaneousPressure) << value(249, B::AveragePressure)
                     << wide(B::Alarm);
    // Whatever is neither SOLIS nor UNDA is laid out as VENTO-DUCT from here on; build lets no
    // other type through.
    const bool unda = modelType == vestrel::Unda;
    cells << value(129, B::StateCode) << wide(B::StateText);
    if (unda)
        cells << value(137, B::WaterProbe) << value(setCaption(), B::SetValue)
              << value(131, B::EncoderCurrent)
              << value([] { return QStringLiteral("KTR 500"); }, B::WaterPressure);
    else
        cells << value(39, B::ProbeChannel1) << value(37, B::Channel1) << value(38, B::Channel2)
              << value(setCaption(), B::SetValue) << value(131, B::EncoderCurrent);
    // The order of the LEDs matters: debugSlot pairs them with the decoded bits by index. UNDA and
    // VENTO-DUCT both end up with five input LEDs, and UNDA adds two output LEDs.
    cells << value(248, B::InstantaneousPressure) << value(249, B::AveragePressure)
          << led(caption(138, "\n(INP-G)")) << led(caption(139, "\n(INP-D)"));
    if (unda)
        return cells << led(caption(141)) << led(caption(140)) << led(caption(142, "\n(INP-T)"))
                     << led(caption(143), false) << led(caption(144), false);
    return cells << led([] { return vestrel::text(140) + u'\n' + vestrel::text(38).toLower(); })
                 << led(caption(140)) << led(caption(142, "\n(INP-T)"));
}

} // namespace

namespace {

// Look of a value in the live chart: the name and colour its column has in the graphs.
struct ChartLook {
    int text; // of the text table; 0 for the fixed "KTR 500"
    QColor colour;
    QString unit; // as the graphs show it: values of one unit share a scale
};

// The literal is split because the C would otherwise be read as a further hex digit of the escape.
const QString celsius = QString::fromLatin1("[\xB0"
                                            "C]");
const QString percent = QStringLiteral("[%]");

// Roles that stand in for one another in the same place, such as the potentiometer, the water
// probe and the first channel's probe, share a colour; no layout holds two of them.
std::optional<ChartLook> chartLook(StatusBox role)
{
    switch (role) {
    case StatusBox::SmokeTemperature: return ChartLook{122, Qt::red, celsius};
    case StatusBox::AirTemperature: return ChartLook{123, Qt::green, celsius};
    case StatusBox::Power: return ChartLook{124, Qt::cyan};
    case StatusBox::EnvironmentFan: return ChartLook{125, Qt::magenta, percent};
    case StatusBox::SmokeExtractor: return ChartLook{126, Qt::yellow};
    case StatusBox::Cochlea: return ChartLook{127, Qt::lightGray, QStringLiteral("[sec]")};
    case StatusBox::Potentiometer: return ChartLook{128, Qt::darkYellow};
    case StatusBox::StateCode: return ChartLook{129, QColor(255, 75, 3)};
    case StatusBox::SetValue: return ChartLook{130, QColor(80, 120, 255)};
    case StatusBox::EncoderCurrent: return ChartLook{131, QColor(203, 136, 53)};
    case StatusBox::FuelCorrection: return ChartLook{132, QColor(125, 184, 155)};
    case StatusBox::InstantaneousPressure: return ChartLook{248, Qt::darkGreen};
    case StatusBox::AveragePressure: return ChartLook{249, Qt::darkMagenta};
    case StatusBox::WaterProbe: return ChartLook{137, Qt::darkYellow, celsius};
    case StatusBox::WaterPressure: return ChartLook{0, QColor(255, 190, 25)};
    case StatusBox::ProbeChannel1: return ChartLook{39, Qt::darkYellow, celsius};
    case StatusBox::Channel1: return ChartLook{37, QColor(255, 190, 25), percent};
    case StatusBox::Channel2: return ChartLook{38, QColor(175, 0, 255), percent};
    // A role without a look is never entered in roles_, so its box takes no clicks and cannot be
    // charted.
    default: return std::nullopt; // texts: the state and the alarm
    }
}

} // namespace

StatusPage::StatusPage(vestrel::Shell& shell, StatusForm& form, QObject* parent)
    : QObject(parent), shell_(shell), form_(form)
{
    // One widget list for each group. Group numbers start at 1, so group g is found at index g -
    // 1.
    for (int g = 0; g < vestrel::GroupFreshness::groupCount; ++g) {
        groupWidgets_ << QList<QWidget*>();
    }
    // Single shot, because showFreshness works out the next expiry afresh each time and starts the
    // timer again itself.
    freshnessTimer_.setSingleShot(true);
    freshnessTimer_.setTimerType(Qt::PreciseTimer);
    connect(&freshnessTimer_, &QTimer::timeout, this, &StatusPage::showFreshness);
    // Queued like the readings, so that a failure and a reading arrive in the order the
    // thread had them.
    connect(&shell_.pollingThread(), &SerialThread::statusRequestFailed, this, &StatusPage::requestFailed,
        Qt::QueuedConnection);
}

QLabel* StatusPage::addCaption(int row, int column, std::function<QString()> text)
{
    auto* label = new QLabel(group_);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid_->addWidget(label, row, column, Qt::AlignRight);
    // The label stays empty here: applyTexts calls the stored function, so it has to run after
    // build.
    captions_.append({label, std::move(text)});
    return label;
}

void StatusPage::addBox(int row, int column, StatusBox role, int span)
{
    QLineEdit* box = shared_.at(sharedIndex(role));
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignCenter);
    // No length limit: the boxes are read-only, and a limit would cut values such as
    // a fuel correction of -1000 to "-100".
    const bool wide = role == StatusBox::StateText || role == StatusBox::Alarm;
    box->setFixedWidth(wide ? 225 : 60);
    // A thin frame keeps the boxes apart from the captions on the page's dark ground.
    QString style = QStringLiteral("border: 1px solid rgb(70, 70, 120); border-radius: 3px;");
    if (role == StatusBox::Alarm)
        style += QStringLiteral(" color: red;");
    box->setStyleSheet(style);
    // applyBoxStyle starts from this base style each time and searches it for the exact border
    // text and colour, so a change of that wording has to be made there as well.
    boxStyles_.insert(box, style);
    boxes_.insert(role, box);
    grid_->addWidget(box, row, column, 1, span, Qt::AlignRight);
}

void StatusPage::addLed(int row, int column, bool input)
{
    auto* led = new QLabel(group_);
    led->setFixedSize(32, 32);
    led->setScaledContents(true);
    led->setStyleSheet(QStringLiteral("border:none;"));
    vestrel::showLed(led, false, input);
    (input ? inputLeds_ : outputLeds_).append(led);
    grid_->addWidget(led, row, column, Qt::AlignRight);
}

QDial* StatusPage::addDial(int row, int column, StatusBox role, int minimum, int maximum)
{
    auto* dial = new QDial(group_);
    dial->setFixedSize(60, 60);
    dial->setNotchesVisible(true);
    dial->setRange(minimum, maximum);
    auto* stack = new QVBoxLayout;
    stack->addWidget(dial, 0, Qt::AlignHCenter);
    grid_->addLayout(stack, row, column, Qt::AlignRight | Qt::AlignBottom);
    // The box goes under the dial, in the same cell.
    QLineEdit* box = shared_.at(sharedIndex(role));
    // addBox styles and registers the box but also places it in the grid, so it is taken out again
    // before it joins the dial's own layout. removeWidget only ends the grid's hold on it; the box
    // remains a child of group_.
    addBox(row, column, role);
    grid_->removeWidget(box);
    stack->addWidget(box, 0, Qt::AlignHCenter);
    return dial;
}

void StatusPage::build(int modelType)
{
    // The layout is built once: after the first success builtModel_ is set and later calls do
    // nothing, even for another model. Types outside the range from Solis to VentoDuct are
    // ignored.
    if (builtModel_ != vestrel::NoModel || modelType < vestrel::Solis || modelType > vestrel::VentoDuct)
        return;
    group_ = form_.debugGB ? static_cast<QWidget*>(form_.debugGB) : form_.page;
    if (!group_)
        return;
    // Set only after a parent widget was found, so a call that failed for want of one can be
    // repeated.
    builtModel_ = modelType;
    grid_ = new QGridLayout;

    for (int i = 0; i < sharedBoxCount; ++i) {
        auto* box = new QLineEdit(group_);
        if (modelType == vestrel::Solis)
            box->setObjectName(QLatin1String(solisBoxNames[i]));
        // All fifteen boxes are created for every model, so that each index from sharedIndex
        // exists; the ones left over are hidden below.
        shared_.append(box);
    }

    // The cells fill the grid three to a row: a caption and its widget, or a wide box
    // over both columns.
    const QList<Cell> cells = layout(modelType);
    for (int i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        // Each cell takes two grid columns. Cell 7 of SOLIS, the state code, goes to row 2 with
        // its caption in column 2 and its box in column 3.
        const int row = i / 3, column = (i % 3) * 2;
        // Wide boxes leave the loop before addCaption because they carry no caption function;
        // applyTexts would throw on calling an empty one.
        if (cell.kind == Cell::Wide) {
            addBox(row, column, cell.role, 2);
            continue;
        }
        addCaption(row, column, cell.caption);
        switch (cell.kind) {
        case Cell::Value: addBox(row, column + 1, cell.role); break;
        case Cell::InputLed:
        case Cell::OutputLed: addLed(row, column + 1, cell.kind == Cell::InputLed); break;
        // Only dials get here, as wide cells were dealt with above. A dial that is not the
        // potentiometer's is taken for the fuel correction's.
        default: {
            QDial* dial = addDial(row, column + 1, cell.role, cell.minimum, cell.maximum);
            if (cell.role == StatusBox::Potentiometer) {
                potentiometerDial_ = dial;
                dial->setObjectName(QStringLiteral("potentiometerDial"));
            } else {
                fuelCorrectionDial_ = dial;
                dial->setObjectName(QStringLiteral("fuelCorrectionDial"));
                // Notches every 50 of the -1000..1000 range, not a solid ring.
                dial->setSingleStep(50);
                dial->setPageStep(200);
            }
        }
        }
    }

    // Boxes the layout does not use stay out of sight.
    for (QLineEdit* box : std::as_const(shared_))
        if (!boxes_.values().contains(box))
            box->hide();
    // The caption columns share the spare width, while the columns of the boxes and LEDs stay
    // narrow.
    for (int column : {0, 2, 4})
        grid_->setColumnStretch(column, 30);
    // Has to follow the loop over the cells: the chart goes below the last row used and finds its
    // values in boxes_.
    buildChart();
    group_->setLayout(grid_);
}


QString StatusPage::chartSettingsKey(int modelType)
{
    // The choice of charted values is kept per model, since the models do not have the same roles:
    // type 1 uses "liveChart/model1".
    return QStringLiteral("liveChart/model%1").arg(modelType);
}

void StatusPage::buildChart()
{
    chart_ = new LiveChart(group_);
    chart_->setToolTip(vestrel::text(373));
    pauseButton_ = new QToolButton(group_);
    pauseButton_->setObjectName(QStringLiteral("liveChartPause"));
    pauseButton_->setCheckable(true);
    pauseButton_->setText(vestrel::text(374));
    connect(pauseButton_, &QToolButton::toggled, this, [this](bool paused) {
        chart_->setPaused(paused);
        pauseButton_->setText(vestrel::text(paused ? 375 : 374));
    });
    // The first row below the cells. SOLIS has 15 cells in rows 0 to 4, so its chart goes to row 5
    // and the pause button to row 6.
    const int row = grid_->rowCount();
    grid_->addWidget(chart_, row, 0, 1, 6);
    grid_->addWidget(pauseButton_, row + 1, 5, Qt::AlignRight);
    grid_->setRowStretch(row, 1);

    for (auto it = boxes_.cbegin(); it != boxes_.cend(); ++it) {
        const auto look = chartLook(it.key());
        if (!look)
            continue;
        // The way back from a box to its role, for chartable roles only; clicks, frame colours and
        // stale marks all look here.
        roles_.insert(it.value(), it.key());
        it.value()->installEventFilter(this);
        it.value()->setToolTip(vestrel::text(373));
        // Every look is set before the saved choice is restored below, because marking a charted
        // box asks the chart for its colour.
        chart_->setLook(int(it.key()), look->text ? vestrel::text(look->text) : QStringLiteral("KTR 500"),
            look->colour, look->unit);
    }
    // The values charted last time for this model.
    const QStringList saved =
        QSettings().value(chartSettingsKey(builtModel_)).toString().split(u',', Qt::SkipEmptyParts);
    for (const QString& key : saved) {
        bool ok = false;
        const int role = key.toInt(&ok);
        // A saved entry counts only if it is a number, the layout has that role and the role can
        // be charted. "0,2" brings back the smoke temperature and the power; anything else is
        // passed over.
        if (ok && boxes_.contains(StatusBox(role)) && roles_.contains(boxes_.value(StatusBox(role)))) {
            chart_->data().pick(role, true);
            showCharted(StatusBox(role));
        }
    }
}

void StatusPage::showCharted(StatusBox role)
{
    if (QLineEdit* box = boxes_.value(role))
        applyBoxStyle(box);
}

void StatusPage::applyBoxStyle(QLineEdit* box)
{
    // The style is rebuilt from the base each time, so a mark disappears simply by not being added
    // again.
    QString style = boxStyles_.value(box);
    const auto role = roles_.constFind(box);
    // The frame of a charted value is replaced together with its colour. The grey replacement
    // below then finds nothing to change, so a stale charted box keeps its chart colour and only
    // becomes dashed.
    if (chart_ && role != roles_.cend() && chart_->data().picked(int(*role)))
        style.replace(QStringLiteral("border: 1px solid rgb(70, 70, 120)"),
            QStringLiteral("border: 2px solid %1").arg(chart_->colour(int(*role)).name()));
    // A value that is no longer current stays readable, in grey: it is the last one known.
    // The dashed frame and the slanted figures say so without colour.
    if (stale_.value(box)) {
        style.replace(QStringLiteral("rgb(70, 70, 120)"), QStringLiteral("rgb(150, 150, 170)"));
        // Appended last so that it wins over earlier declarations, such as the red text of the
        // alarm box and the solid frame.
        style += QStringLiteral(" color: rgb(105, 105, 120); border-style: dashed; font-style: italic;");
    }
    // Setting a style sheet makes Qt work out the widget's look again, so an unchanged one is not
    // set.
    if (box->styleSheet() != style)
        box->setStyleSheet(style);
}

void StatusPage::markStale(QWidget* w, bool stale)
{
    // Recorded first, because applyBoxStyle reads the mark from stale_.
    stale_.insert(w, stale);
    if (auto* box = qobject_cast<QLineEdit*>(w)) {
        applyBoxStyle(box);
        box->setAccessibleDescription(stale ? vestrel::text(820) : QString());
        const auto role = roles_.constFind(box);
        if (chart_ && role != roles_.cend())
            chart_->setCurrent(int(*role), !stale);
    } else if (auto* led = qobject_cast<QLabel*>(w)) {
        vestrel::showLedCurrent(led, !stale);
    } else {
        w->setEnabled(!stale); // a dial is drawn greyed; its value box below is marked
        w->setAccessibleDescription(stale ? vestrel::text(820) : QString());
    }
}

// Compares the age of every group with the clock, updates the widgets whose state changed and sets
// the timer for the earliest coming expiry. It can be called at any time and as often as needed.
void StatusPage::showFreshness()
{
    const vestrel::GroupFreshness& freshness = records_.freshness();
    const qint64 now = vestrel::monotonicMs();
    qint64 next = std::numeric_limits<qint64>::max();
    for (int g = 1; g <= vestrel::GroupFreshness::groupCount; ++g) {
        // Groups never received since the page was entered show nothing anyway.
        const qint64 until = freshness.currentUntil(g, now);
        const bool stale = until < 0 && freshness.passesMissed(g, now) >= 0;
        // Only groups that are still current have an expiry to wait for; the earliest of them
        // decides when to look again.
        if (until >= 0)
            next = std::min(next, until);
        // Only widgets whose mark differs are touched. One without an entry in stale_ counts as
        // current.
        for (QWidget* w : std::as_const(groupWidgets_[g - 1]))
            if (stale_.value(w) != stale)
                markStale(w, stale);
    }
    // With no current group left nothing can expire, so the timer rests until a reading or another
    // event calls this again. Otherwise the wait is kept from 1 ms to a minute: an expiry 2500 ms
    // ahead waits 2500, one 90000 ms ahead waits 60000 and is then worked out anew.
    if (next == std::numeric_limits<qint64>::max())
        freshnessTimer_.stop();
    else
        freshnessTimer_.start(int(std::clamp<qint64>(next - now, 1, 60000)));
}

void StatusPage::requestFailed(short group)
{
    // The records have to know of the failure before the widgets are compared with them.
    records_.requestFailed(group);
    showFreshness();
}

void StatusPage::passStarted(int mode)
{
    // Any mode other than status polling and reconnecting counts as the end of polling. The
    // widgets are compared in all three cases, without waiting for the timer.
    if (mode == SerialThread::StatusPolling)
        records_.passStarted();
    else if (mode == SerialThread::Reconnecting)
        records_.linkLost(); // the device is gone: the values are old now, not a pass later
    else
        records_.pollingStopped();
    showFreshness();
}

void StatusPage::toggleCharted(StatusBox role)
{
    // Ignores clicks before the chart exists, roles this layout lacks (their box is null, which
    // roles_ never holds) and roles without a look.
    if (!chart_ || !roles_.contains(boxes_.value(role)))
        return;
    chart_->data().pick(int(role), !chart_->data().picked(int(role)));
    showCharted(role);
    chart_->update();
    // The whole list of charted roles is written at each click, in the comma-separated form
    // buildChart reads back.
    QStringList keys;
    for (int key : chart_->data().pickedKeys())
        keys << QString::number(key);
    QSettings().setValue(chartSettingsKey(builtModel_), keys.join(u','));
}

bool StatusPage::eventFilter(QObject* watched, QEvent* event)
{
    // A press of any mouse button on a chartable box switches its charting. Returning true keeps
    // the press from the box itself, so it neither moves the cursor nor starts a selection.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (box && roles_.contains(box)) {
            toggleCharted(roles_.value(box));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void StatusPage::applyTexts()
{
    showAlarm(); // in the language now in use
    for (const auto& [label, text] : std::as_const(captions_))
        label->setText(text());
    // Works on a copy because markStale inserts into stale_, which must not change while it is
    // being walked through.
    const QHash<QWidget*, bool> stale = stale_;
    for (auto it = stale.cbegin(); it != stale.cend(); ++it)
        if (it.value())
            markStale(it.key(), true); // "not current" in the new language
    if (chart_) {
        chart_->setToolTip(vestrel::text(373));
        pauseButton_->setText(vestrel::text(pauseButton_->isChecked() ? 375 : 374));
        for (auto it = roles_.cbegin(); it != roles_.cend(); ++it) {
            it.key()->setToolTip(vestrel::text(373));
            // Has a value for each entry of roles_, since buildChart enters only roles with a
            // look.
            const auto look = chartLook(it.value());
            chart_->setLook(int(it.value()),
                look->text ? vestrel::text(look->text) : QStringLiteral("KTR 500"), look->colour, look->unit);
        }
    }
}

void StatusPage::prepare()
{
    records_.forgetArrivals();
    for (QList<QWidget*>& widgets : groupWidgets_)
        widgets.clear();
    // Moves the marks out before walking through them, as markStale writes to stale_ again.
    // Undoing each mark restores the frames, LEDs and dials.
    const QHash<QWidget*, bool> wasStale = std::exchange(stale_, {});
    for (auto it = wasStale.cbegin(); it != wasStale.cend(); ++it)
        if (it.value())
            markStale(it.key(), false);
    // Drops the entries markStale has just put back as false, so the page starts with no marks at
    // all.
    stale_.clear();
    freshnessTimer_.stop();
    for (QLineEdit* box : std::as_const(boxes_))
        box->clear();
    // The alarm is forgotten before showAlarm runs, which reads the banner's text and visibility
    // from it.
    alarm_.reset();
    showAlarm();
    for (QLabel* led : std::as_const(inputLeds_))
        vestrel::showLed(led, false, true);
    for (QLabel* led : std::as_const(outputLeds_))
        vestrel::showLed(led, false, false);
}

void StatusPage::showAlarm()
{
    if (!form_.alarmBanner)
        return;
    // The text is set even when no alarm is active; the next line decides whether it is seen.
    form_.alarmBanner->setText(alarm_.bannerText(QDate::currentDate()));
    form_.alarmBanner->setVisible(alarm_.active());
}

void StatusPage::debugSlot(short index, short tripletta1, short tripletta2, short tripletta3)
{
    // A group that was not current joins no line of the chart to its new readings: the
    // chart shows a gap where the values were unknown.
    const bool joined = isCurrent(index);
    // The group is handed over only after isCurrent was asked, so that joined describes the time
    // before this reading.
    const vestrel::StatusUpdate update = records_.receive(vestrel::modelType.load(), index, tripletta1,
        tripletta2, tripletta3, vestrel::hubaMode);
    // A refused group leaves the widgets and their list as they were. The index used below relies
    // on this test, as an accepted group number is one the model has.
    if (!update.accepted)
        return;
    QList<QWidget*>& widgets = groupWidgets_[index - 1];
    // The list is filled again with each reading, so showFreshness marks exactly the widgets this
    // group last fed.
    widgets.clear();
    // A layout built for another model lacks some roles: those values are not shown.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const auto& [role, text] : update.boxes) {
        if (role == vestrel::StatusBox::Alarm && alarm_.reading(tripletta1, QDateTime::currentDateTime()))
            showAlarm(); // the alarm's code is the group's first value
        // The alarm was looked at before this test, so the banner works even where the layout has
        // no box for the role.
        if (QLineEdit* target = box(role)) {
            target->setText(vestrel::displayDecimals(text));
            widgets << target;
        }
        // The live chart takes the reading as delivered: no reading of its own.
        bool isNumber = false;
        const double value = vestrel::chartValue(text, &isNumber);
        // Texts that are not numbers are left out, and so are values not picked: a value picked
        // later gets its line only from the readings that follow.
        if (chart_ && isNumber && chart_->data().picked(int(role)))
            chart_->add(int(role), now, value, joined);
    }
    // Both sizes bound the loop, so a layout without LEDs, such as that of SOLIS, simply skips it.
    if (update.inputLeds)
        for (int i = 0; i < inputLeds_.size() && i < int(update.inputLeds->size()); ++i) {
            vestrel::showLed(inputLeds_.at(i), update.inputLeds->at(i), true);
            widgets << inputLeds_.at(i);
        }
    if (update.outputLeds)
        for (int i = 0; i < outputLeds_.size() && i < int(update.outputLeds->size()); ++i) {
            vestrel::showLed(outputLeds_.at(i), update.outputLeds->at(i), false);
            widgets << outputLeds_.at(i);
        }
    if (update.potentiometerDial && potentiometerDial_) {
        // QDial keeps the value within its range: a reading of 10 leaves the dial at its minimum
        // of 24, while the box shows the decoded text.
        potentiometerDial_->setValue(*update.potentiometerDial);
        widgets << potentiometerDial_;
    }
    if (update.fuelCorrectionDial && fuelCorrectionDial_) {
        fuelCorrectionDial_->setValue(*update.fuelCorrectionDial);
        widgets << fuelCorrectionDial_;
    }
    // Comes last, when the list of widgets is complete: it lifts the stale marks of this group and
    // sets the timer for its new expiry.
    showFreshness();
}
