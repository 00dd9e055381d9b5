/*
 * Lays the status page out as one column: the identification bar with the three page buttons, the
 * alarm banner, the recording row and the group box. The code creates, names and styles the
 * widgets but connects no signals, and most labels get no text here. The group box is left empty,
 * because StatusPage::build fills it with its own grid once the model is known.
 */
#include "monitor/statusform.h"

#include <QGridLayout>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vestrel;

void StatusForm::build(QWidget* p)
{
    page = p;
    auto* v = new QVBoxLayout(page);
    // The place on the page follows the calls on v further down, not the order of creation: this
    // bar goes in only after its buttons have been added.
    QHBoxLayout* top = identificationBar(page, "logoViewDebug", "Debug", identification);

    auto* rec = new QGridLayout;
    recStatusLabel = named<QLabel>(page, "recStatusLabel");
    recStatusLabel->setStyleSheet(QStringLiteral("color: rgb(255, 33, 0);"));
    recStatusLabel->setMinimumWidth(70);
    ledRecordingLabel = named<QLabel>(page, "ledRecordingLabel");
    ledRecordingLabel->setFixedSize(24, 24);
    ledRecordingLabel->setScaledContents(true);
    registrationToolButton = toolButton(page, "registrationToolButton", "rec.png", 40);
    registrationToolButton->setCheckable(true);
    registrationToolButton->setStyleSheet(QStringLiteral("border-radius: 8pt"));
    // A caption under the icon: what a click does ("Record", "Stop").
    registrationToolButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    recFileLabel = named<QLabel>(page, "recFileLabel");
    recFileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Never wider than the page gives it: a long folder is cut, the tool tip has it all.
    recFileLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    elapsedTimeLabel = named<QLabel>(page, "elapsedTimeLabel");
    recCounterTimeEdit = named<QTimeEdit>(page, "recCounterTimeEdit");
    recCounterTimeEdit->setReadOnly(true);
    recCounterTimeEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The elapsed time and its caption start hidden, and a hidden widget takes no room in the grid
    // row.
    elapsedTimeLabel->hide();
    recCounterTimeEdit->hide();
    gapLabel = named<QLabel>(page, "gapLabel");
    gapSecondsTimeEdit = named<QTimeEdit>(page, "gapSecondsTimeEdit");
    gapSecondsTimeEdit->setDisplayFormat(QStringLiteral("mm:ss"));
    // The minimum keeps an interval of zero from being chosen; the edit starts at ten seconds.
    gapSecondsTimeEdit->setMinimumTime(QTime(0, 0, 1));
    gapSecondsTimeEdit->setTime(QTime(0, 0, 10));
    rec->addWidget(registrationToolButton, 0, 0);
    rec->addWidget(recStatusLabel, 0, 1);
    rec->addWidget(ledRecordingLabel, 0, 2);
    rec->addWidget(gapLabel, 0, 3);
    rec->addWidget(gapSecondsTimeEdit, 0, 4);
    rec->addWidget(elapsedTimeLabel, 0, 5);
    rec->addWidget(recCounterTimeEdit, 0, 6);
    rec->addWidget(recFileLabel, 0, 7);
    rec->setColumnStretch(7, 1); // the rest of the row
    rec->setHorizontalSpacing(12);
    graphicsBDebug = toolButton(page, "graphicsBDebug", "viewgraphics.png", 40, Qt::ToolButtonTextUnderIcon);
    graphicsBDebug->setText(QStringLiteral("GRAFICI"));
    top->addWidget(graphicsBDebug);
    parBDebug = toolButton(page, "parBDebug", "doublegear.png", 40, Qt::ToolButtonTextUnderIcon);
    top->addWidget(parBDebug);
    homeBDebug = toolButton(page, "homeBDebug", "esc.png", 40);
    top->addWidget(homeBDebug);
    v->addLayout(top);
    alarmBanner = named<QLabel>(page, "alarmBanner");
    alarmBanner->setStyleSheet(QStringLiteral(
        "QLabel { background-color: rgb(200, 0, 0); color: rgb(255, 255, 255); font: bold 14pt Arial; padding: 6px; }"));
    alarmBanner->setAlignment(Qt::AlignCenter);
    // StatusPage::showAlarm makes the banner visible while an alarm is active; until then the
    // recording row moves up.
    alarmBanner->hide();
    v->addWidget(alarmBanner);
    v->addLayout(rec);
    debugGB = named<QGroupBox>(page, "debugGB");
    // The stretch of 1 gives the group box the spare height of the page.
    v->addWidget(debugGB, 1);
}
