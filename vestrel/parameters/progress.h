// The progress window of the parameter operations that go row by row over the board.
#pragma once

#include "base/jobprogress.h"
#include "base/texts.h"

#include <QElapsedTimer>
#include <QProgressDialog>

namespace vestrel {

// A window-modal progress window without frame and with a Stop button, shown at once.
// Under its label it says how far the job is ("12 of 80, about 0:35 left").
class ParameterProgress : public QProgressDialog {
public:
    ParameterProgress(QWidget* parent, const QString& label, int maximum)
        : QProgressDialog(label, text(34), 0, maximum, parent, Qt::FramelessWindowHint | Qt::WindowTitleHint),
          label_(label)
    {
        clock_.start();
        setObjectName(QStringLiteral("parameterProgress"));
        setWindowModality(Qt::WindowModal);
        setMinimumDuration(0);
        setAutoClose(false);
        setAutoReset(false);
        step(0);
        show();
    }

    // The progress after done steps, in the bar and in words.
    void step(int done)
    {
        setLabelText(label_ + QLatin1Char('\n') + progressText(done, maximum(), clock_.elapsed()));
        setValue(done);
    }

private:
    QString label_;
    QElapsedTimer clock_;
};

} // namespace vestrel
