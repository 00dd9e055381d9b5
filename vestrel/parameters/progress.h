// The progress window of the parameter operations that go row by row over the board.
#pragma once

#include "base/texts.h"

#include <QProgressDialog>

namespace vestrel {

// A window-modal progress window without frame and with a Stop button, shown at once.
class ParameterProgress : public QProgressDialog {
public:
    ParameterProgress(QWidget* parent, const QString& label, int maximum)
        : QProgressDialog(label, text(34), 0, maximum, parent, Qt::FramelessWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(QStringLiteral("parameterProgress"));
        setWindowModality(Qt::WindowModal);
        setMinimumDuration(0);
        setAutoClose(false);
        setAutoReset(false);
        setValue(0);
        show();
    }
};

} // namespace vestrel
