// The widgets of the test page: identification, the automatic test and home buttons,
// and the input and output groups (filled when the board is known).
#pragma once

#include "common/formwidgets.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

struct TestForm {
    QWidget* page = nullptr;
    vestrel::IdentificationLabels identification; // modelValue, versionValue, ...
    QToolButton* automaticTestButton = nullptr;
    QLabel* automaticProgressLabel = nullptr; // "12 of 40, about 0:20 left", then the result
    QToolButton* homeBTest = nullptr;
    QGroupBox* inputGroupBox = nullptr;
    QGroupBox* outputGroupBox = nullptr;
    // Shown over the groups while the board is in test mode: the banner, the last
    // output switched off by the page itself and the button that switches all off.
    QWidget* testModeBar = nullptr;
    QLabel* testModeBanner = nullptr;
    QLabel* limitNotice = nullptr;
    QPushButton* allOffButton = nullptr;

    // Builds the widgets into page.
    void build(QWidget* page);
};
