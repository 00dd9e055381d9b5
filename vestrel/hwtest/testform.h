// The widgets of the test page: identification, the automatic test and home buttons,
// and the input and output groups (filled when the board is known).
#pragma once

#include "common/formwidgets.h"

class QGroupBox;
class QToolButton;
class QWidget;

struct TestForm {
    QWidget* page = nullptr;
    vestrel::IdentificationLabels identification; // modelValue, versionValue, ...
    QToolButton* automaticTestButton = nullptr;
    QToolButton* homeBTest = nullptr;
    QGroupBox* inputGroupBox = nullptr;
    QGroupBox* outputGroupBox = nullptr;

    // Builds the widgets into page.
    void build(QWidget* page);
};
