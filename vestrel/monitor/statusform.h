// The widgets of the status page: identification, the recording controls, the buttons
// to the graphs and parameters and home, and the group of live values (filled when the
// board is known).
#pragma once

#include "common/formwidgets.h"

class QGroupBox;
class QLabel;
class QTimeEdit;
class QToolButton;
class QWidget;

struct StatusForm {
    QWidget* page = nullptr;
    vestrel::IdentificationLabels identification; // modelValueDebug, versionValueDebug, ...

    // Recording controls.
    QToolButton* registrationToolButton = nullptr; // checkable: recording or not
    QLabel* recStatusLabel = nullptr;
    QLabel* ledRecordingLabel = nullptr;
    QLabel* gapLabel = nullptr;
    QTimeEdit* gapSecondsTimeEdit = nullptr;
    QLabel* elapsedTimeLabel = nullptr;
    QTimeEdit* recCounterTimeEdit = nullptr;
    // The file being written while recording, where it was saved once stopped.
    QLabel* recFileLabel = nullptr;

    QToolButton* graphicsBDebug = nullptr;
    QToolButton* parBDebug = nullptr;
    QToolButton* homeBDebug = nullptr;
    QGroupBox* debugGB = nullptr;
    // Over the values while the board reports an alarm: its name and since when.
    QLabel* alarmBanner = nullptr;

    // Builds the widgets into page.
    void build(QWidget* page);
};
