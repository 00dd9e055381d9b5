// The widgets of the parameters page: the group that holds the sub-pages (filled when
// the board is known) and the button bar.
#pragma once

#include "common/formwidgets.h"

class QCheckBox;
class QLabel;
class QGroupBox;
class QHBoxLayout;
class QToolButton;
class QWidget;

struct ParametersForm {
    QWidget* page = nullptr;
    QGroupBox* parametersGB = nullptr;
    QHBoxLayout* buttonBar = nullptr; // tools added later go before its stretch
    QToolButton* downParB = nullptr;
    QToolButton* upParB = nullptr;
    QToolButton* memoButton = nullptr;
    QToolButton* viewAllButton = nullptr;
    QToolButton* setAllButton = nullptr;
    QToolButton* writeToFile = nullptr;
    QToolButton* readFromFile = nullptr;
    QToolButton* homeBPar = nullptr;
    // Checked: only the rows whose value differs from the factory value are shown.
    QCheckBox* factoryFilter = nullptr;
    // Checked: only the rows pinned to the key parameters sheet are shown.
    QCheckBox* keySheetFilter = nullptr;
    // The identified board in one line over the rows (captions and values named
    // <what>LabelParameters, <what>ValueParameters), and beside it the closing line of
    // the last View all or Set all.
    vestrel::IdentificationLabels identification;
    QLabel* resultLine = nullptr;

    // Builds the widgets into page.
    void build(QWidget* page);
    // Tab in reading order: the rows (made after the bar, once the board is known), then
    // the bar's controls from left to right.
    void tabBarAfterRows();
};
