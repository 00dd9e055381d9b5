#include "monitor/statuspage.h"

#include "common/leds.h"
#include "common/shell.h"
#include "parameters/parametertable.h"
#include "shell/programstate.h"
#include "shell/texts.h"

#include <QDial>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using vestrel::StatusBox;

namespace {

// The value boxes every layout shares, in member order; SOLIS names them.
constexpr int sharedBoxCount = 15;
const char* const solisBoxNames[sharedBoxCount] = {
    "tSmoke", "tAir", "potenz", "envFanSpeed", "smokeExtrFan", "cochlea", "",
    "stStove", "stoveStatus", "roundsLevel", "encoder", "fuelCorr",
    "currentPressureReading", "averagePressureReading", "alarmDisplaying"};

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
    default: return int(role);
    }
}

std::function<QString()> caption(int index)
{
    return [index] { return vestrel::text(index); };
}

std::function<QString()> caption(int index, const char* suffix)
{
    return [index, suffix] { return vestrel::text(index) + QLatin1String(suffix); };
}

// Text 247 ("Huba Set") while the extractor runs in Huba mode, else text 130.
std::function<QString()> setCaption()
{
    return [] { return vestrel::text(vestrel::hubaMode == 1 ? 247 : 130); };
}

} // namespace

StatusPage::StatusPage(vestrel::Shell& shell, QWidget* debugPage, QObject* parent)
    : QObject(parent), shell_(shell), page_(debugPage)
{
    for (int g = 0; g < 6; ++g) {
        groupRecords_ << QString();
        arrivals_ << 0;
    }
}

QLabel* StatusPage::addCaption(int row, int column, std::function<QString()> text)
{
    auto* label = new QLabel(group_);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid_->addWidget(label, row, column, Qt::AlignRight);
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
    addBox(row, column, role);
    grid_->removeWidget(box);
    stack->addWidget(box, 0, Qt::AlignHCenter);
    return dial;
}

void StatusPage::build(int modelType)
{
    if (builtModel_ != 0 || modelType < 1 || modelType > 3 || !page_)
        return;
    group_ = page_->findChild<QWidget*>(QStringLiteral("debugGB"));
    if (!group_)
        group_ = page_;
    builtModel_ = modelType;
    grid_ = new QGridLayout;

    for (int i = 0; i < sharedBoxCount; ++i) {
        auto* box = new QLineEdit(group_);
        if (modelType == 1)
            box->setObjectName(QLatin1String(solisBoxNames[i]));
        shared_.append(box);
    }

    // Rows 0 and 1 are the same for every model.
    addCaption(0, 0, caption(122));
    addBox(0, 1, StatusBox::SmokeTemperature);
    addCaption(0, 2, caption(123));
    addBox(0, 3, StatusBox::AirTemperature);
    addCaption(0, 4, caption(124));
    addBox(0, 5, StatusBox::Power);
    addCaption(1, 0, caption(125));
    addBox(1, 1, StatusBox::EnvironmentFan);
    addCaption(1, 2, caption(126));
    addBox(1, 3, StatusBox::SmokeExtractor);
    addCaption(1, 4, caption(127));
    addBox(1, 5, StatusBox::Cochlea);

    if (modelType == 1) {
        addCaption(2, 0, caption(128));
        potentiometerDial_ = addDial(2, 1, StatusBox::Potentiometer, 24, 100);
        potentiometerDial_->setObjectName(QStringLiteral("potentiometerDial"));
        addCaption(2, 2, caption(129));
        addBox(2, 3, StatusBox::StateCode);
        addBox(2, 4, StatusBox::StateText, 2);
        addCaption(3, 0, caption(132));
        fuelCorrectionDial_ = addDial(3, 1, StatusBox::FuelCorrection, -1000, 1000);
        fuelCorrectionDial_->setObjectName(QStringLiteral("fuelCorrectionDial"));
        // Notches every 50 of the -1000..1000 range, not a solid ring.
        fuelCorrectionDial_->setSingleStep(50);
        fuelCorrectionDial_->setPageStep(200);
        addCaption(3, 2, setCaption());
        addBox(3, 3, StatusBox::SetValue);
        addCaption(3, 4, caption(131));
        addBox(3, 5, StatusBox::EncoderCurrent);
        addCaption(4, 0, caption(248));
        addBox(4, 1, StatusBox::InstantaneousPressure);
        addCaption(4, 2, caption(249));
        addBox(4, 3, StatusBox::AveragePressure);
        addBox(4, 4, StatusBox::Alarm, 2);
    } else if (modelType == 2) {
        addCaption(2, 0, caption(129));
        addBox(2, 1, StatusBox::StateCode);
        addBox(2, 2, StatusBox::StateText, 2);
        addCaption(2, 4, caption(137));
        addBox(2, 5, StatusBox::WaterProbe);
        addCaption(3, 0, setCaption());
        addBox(3, 1, StatusBox::SetValue);
        addCaption(3, 2, caption(131));
        addBox(3, 3, StatusBox::EncoderCurrent);
        addCaption(3, 4, [] { return QStringLiteral("KTR 500"); });
        addBox(3, 5, StatusBox::WaterPressure);
        addCaption(4, 0, caption(248));
        addBox(4, 1, StatusBox::InstantaneousPressure);
        addCaption(4, 2, caption(249));
        addBox(4, 3, StatusBox::AveragePressure);
        addCaption(4, 4, caption(138, "\n(INP-G)"));
        addLed(4, 5, true);
        addCaption(5, 0, caption(139, "\n(INP-D)"));
        addLed(5, 1, true);
        addCaption(5, 2, caption(141));
        addLed(5, 3, true);
        addCaption(5, 4, caption(140));
        addLed(5, 5, true);
        addCaption(6, 0, caption(142, "\n(INP-T)"));
        addLed(6, 1, true);
        addCaption(6, 2, caption(143));
        addLed(6, 3, false);
        addCaption(6, 4, caption(144));
        addLed(6, 5, false);
    } else {
        addCaption(2, 0, caption(129));
        addBox(2, 1, StatusBox::StateCode);
        addBox(2, 2, StatusBox::StateText, 2);
        addCaption(2, 4, caption(39));
        addBox(2, 5, StatusBox::ProbeChannel1);
        addCaption(3, 0, caption(37));
        addBox(3, 1, StatusBox::Channel1);
        addCaption(3, 2, caption(38));
        addBox(3, 3, StatusBox::Channel2);
        addCaption(3, 4, setCaption());
        addBox(3, 5, StatusBox::SetValue);
        addCaption(4, 0, caption(131));
        addBox(4, 1, StatusBox::EncoderCurrent);
        addCaption(4, 2, caption(248));
        addBox(4, 3, StatusBox::InstantaneousPressure);
        addCaption(4, 4, caption(249));
        addBox(4, 5, StatusBox::AveragePressure);
        addCaption(5, 0, caption(138, "\n(INP-G)"));
        addLed(5, 1, true);
        addCaption(5, 2, caption(139, "\n(INP-D)"));
        addLed(5, 3, true);
        addCaption(5, 4, [] { return vestrel::text(140) + u'\n' + vestrel::text(38).toLower(); });
        addLed(5, 5, true);
        addCaption(6, 0, caption(140));
        addLed(6, 1, true);
        addCaption(6, 2, caption(142, "\n(INP-T)"));
        addLed(6, 3, true);
    }

    // Boxes the layout does not use stay out of sight.
    for (QLineEdit* box : std::as_const(shared_))
        if (!boxes_.values().contains(box))
            box->hide();
    for (int column : {0, 2, 4})
        grid_->setColumnStretch(column, 30);
    group_->setLayout(grid_);
}

void StatusPage::applyTexts()
{
    for (const auto& [label, text] : std::as_const(captions_))
        label->setText(text());
}

void StatusPage::prepare()
{
    for (QLineEdit* box : std::as_const(boxes_))
        box->clear();
    for (QLabel* led : std::as_const(inputLeds_))
        vestrel::showLed(led, false, true);
    for (QLabel* led : std::as_const(outputLeds_))
        vestrel::showLed(led, false, false);
}

void StatusPage::debugSlot(short index, short tripletta1, short tripletta2, short tripletta3)
{
    const vestrel::StatusUpdate update = vestrel::decodeStatusGroup(
        vestrel::modelType.load(), index, tripletta1, tripletta2, tripletta3, vestrel::hubaMode);
    if (!update.accepted)
        return;
    // A layout built for another model lacks some roles: those values are not shown.
    for (const auto& [role, text] : update.boxes)
        if (QLineEdit* target = box(role))
            target->setText(text);
    if (update.inputLeds)
        for (int i = 0; i < inputLeds_.size() && i < int(update.inputLeds->size()); ++i)
            vestrel::showLed(inputLeds_.at(i), update.inputLeds->at(i), true);
    if (update.outputLeds)
        for (int i = 0; i < outputLeds_.size() && i < int(update.outputLeds->size()); ++i)
            vestrel::showLed(outputLeds_.at(i), update.outputLeds->at(i), false);
    if (update.potentiometerDial && potentiometerDial_)
        potentiometerDial_->setValue(*update.potentiometerDial);
    if (update.fuelCorrectionDial && fuelCorrectionDial_)
        fuelCorrectionDial_->setValue(*update.fuelCorrectionDial);
    groupRecords_[index - 1] = update.fragment;
    ++arrivals_[index - 1];
}
