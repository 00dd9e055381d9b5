#include "shell/setuppage.h"

#include "base/settingskeys.h"
#include "common/formwidgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vestrel;

void SetupForm::build(QWidget* p)
{
    page = p;
    auto* v = new QVBoxLayout(page);
    v->addWidget(logoView(page, "logoView", QSize(320, 80)), 0, Qt::AlignHCenter);
    v->addStretch(1);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(20);
    form->setVerticalSpacing(14);
    comComboBox = named<QComboBox>(page, "comComboBox");
    baudRateComboBox = named<QComboBox>(page, "baudRateComboBox");
    baudRateComboBox->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")});
    delaySpinBox = named<QSpinBox>(page, "delaySpinBox");
    delaySpinBox->setRange(settings::minimumDelay, settings::maximumDelay);
    delaySpinBox->setSingleStep(10);
    delaySpinBox->setValue(20);
    delaySpinBox->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0);"));
    languageComboBox = named<QComboBox>(page, "languageComboBox");
    for (QWidget* w : {static_cast<QWidget*>(comComboBox), static_cast<QWidget*>(baudRateComboBox),
                       static_cast<QWidget*>(delaySpinBox), static_cast<QWidget*>(languageComboBox)})
        w->setMinimumWidth(180);
    for (QComboBox* box : {comComboBox, baudRateComboBox, languageComboBox})
        box->setStyleSheet(comboStyle());
    languageLabel = named<QLabel>(page, "languageLabel");
    languageLabel->setPixmap(
        resourcePixmap("language.png").scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    comLabel = named<QLabel>(page, "comLabel");
    form->addRow(comLabel, comComboBox);
    baudRateLabel = named<QLabel>(page, "baudRateLabel");
    form->addRow(baudRateLabel, baudRateComboBox);
    delayLabel = named<QLabel>(page, "delayLabel");
    form->addRow(delayLabel, delaySpinBox);
    form->addRow(languageLabel, languageComboBox);
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addLayout(form);
    centre->addStretch(1);
    v->addLayout(centre);
    v->addStretch(2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    homeBSetup = toolButton(page, "homeBSetup", "esc.png", barIconSize, Qt::ToolButtonTextUnderIcon);
    bottom->addWidget(homeBSetup);
    v->addLayout(bottom);
}
