/*
 * Puts a real status page and recorder on a hand-built page 4 and answers their dialogs from
 * preset fields. DebugPage creates the widgets and passes their pointers on in a StatusForm, which
 * the page and the recorder share. Rig then sets the global model type and builds the page for it.
 * That type is shared by the whole program, so two rigs alive at once would disturb each other.
 */
#include "monitorrig.h"

#include "base/boardnames.h"
#include "base/programstate.h"
#include "base/texts.h"

#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace monitortest {

QString FakeDialogs::saveFileName(QWidget*, const QString& caption_, const QString& proposed_,
    const QString& filter_)
{
    caption = caption_;
    proposed = proposed_;
    filter = filter_;
    return path;
}

void FakeDialogs::report(QWidget*, Kind, const QString&, const QString& text)
{
    failures << text;
    // The count goes up before the wait below, so a second report arriving during the first one's
    // event loop makes open 2, and mostOpen keeps that 2 after both have closed.
    mostOpen = std::max(mostOpen, ++open);
    if (holdMs > 0) {
        QEventLoop loop;
        QTimer::singleShot(holdMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    --open;
}

DebugPage::DebugPage()
{
    // The window's dark look, so that pictures of the page show what a user sees.
    page.setStyleSheet(
        QStringLiteral("QWidget { background-color: rgb(0, 0, 0); color: rgba(173, 173, 239, 255); }"
                       "QLabel, QToolButton { background-color: rgba(255, 255, 255, 0); }"
                       "QGroupBox { font: 10pt \"Arial\"; }"));
    page.setObjectName(QStringLiteral("debug"));
    auto* column = new QVBoxLayout(&page);

    auto* ident = new QHBoxLayout;
    model = new QLabel(&page);
    model->setObjectName(QStringLiteral("modelValueDebug"));
    ident->addWidget(model);
    ident->addStretch();
    column->addLayout(ident);

    group = new QGroupBox(&page);
    group->setObjectName(QStringLiteral("debugGB"));
    column->addWidget(group);

    auto* controls = new QHBoxLayout;
    record = new QToolButton(&page);
    record->setObjectName(QStringLiteral("registrationToolButton"));
    record->setCheckable(true);
    record->setText(QStringLiteral("REC"));
    recStatus = new QLabel(&page);
    recStatus->setObjectName(QStringLiteral("recStatusLabel"));
    recStatus->setStyleSheet(QStringLiteral("color: rgb(255, 33, 0);"));
    recStatus->setMinimumWidth(70);
    led = new QLabel(&page);
    led->setObjectName(QStringLiteral("ledRecordingLabel"));
    led->setFixedSize(24, 24);
    led->setScaledContents(true);
    elapsedLabel = new QLabel(vestrel::text(0), &page);
    elapsedLabel->setObjectName(QStringLiteral("elapsedTimeLabel"));
    counter = new QTimeEdit(&page);
    counter->setObjectName(QStringLiteral("recCounterTimeEdit"));
    counter->setReadOnly(true);
    counter->setButtonSymbols(QAbstractSpinBox::NoButtons);
    gapLabel = new QLabel(vestrel::text(36) + QStringLiteral(" [mm:ss]"), &page);
    gapLabel->setObjectName(QStringLiteral("gapLabel"));
    gap = new QTimeEdit(&page);
    gap->setObjectName(QStringLiteral("gapSecondsTimeEdit"));
    gap->setDisplayFormat(QStringLiteral("mm:ss"));
    gap->setMinimumTime(QTime(0, 0, 1));
    gap->setTime(QTime(0, 0, 10));
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(record), static_cast<QWidget*>(recStatus),
             static_cast<QWidget*>(led), static_cast<QWidget*>(elapsedLabel), static_cast<QWidget*>(counter),
             static_cast<QWidget*>(gapLabel), static_cast<QWidget*>(gap)})
        controls->addWidget(w);
    controls->addStretch();
    column->addLayout(controls);
    // The form only borrows these pointers: the widgets are children of page and go away with it.
    form.page = &page;
    form.debugGB = group;
    form.registrationToolButton = record;
    form.recStatusLabel = recStatus;
    form.ledRecordingLabel = led;
    form.gapLabel = gapLabel;
    form.gapSecondsTimeEdit = gap;
    form.elapsedTimeLabel = elapsedLabel;
    form.recCounterTimeEdit = counter;
}

Rig::Rig(int modelType)
{
    // The qualified name is the global, which the parameter hides here. Set it first, so that
    // everything below runs with the model in place.
    vestrel::modelType = modelType;
    recorder.setPrompts(dialogs);
    QObject::connect(debug.record, &QToolButton::clicked, &recorder, &Recorder::toggleRec);
    debug.model->setText(vestrel::modelTypeName(modelType, true).toUpper());
    status.build(modelType);
    status.applyTexts();
    status.prepare();
    recorder.resetRecordingWidgets();
}

// Resets the global so that the next test does not inherit this model. The members are destroyed
// after this body, so they already see 0.
Rig::~Rig() { vestrel::modelType = 0; }

// 90 becomes 00:01:30 and shows as 01:30; 0 is raised to the field's minimum of one second.
void Rig::setGapSeconds(int seconds) { debug.gap->setTime(QTime(0, 0).addSecs(seconds)); }

QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split(u'\n');
    // A closing line end leaves one empty piece: "a\nb\n" splits into "a", "b" and "". Only that
    // last piece is dropped, so a blank line before it still counts, and an empty file gives no
    // lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace monitortest
