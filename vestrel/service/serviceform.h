// The widgets of the service visit page: the step list on the left, the step on the
// right, Back, Skip (with the reason asked for) and Next under it.
#pragma once

#include "common/formwidgets.h"

class LiveChart;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QWidget;

struct ServiceForm {
    QWidget* page = nullptr;
    QLabel* titleLabel = nullptr;
    QListWidget* stepList = nullptr; // one row per step: its name and state
    QStackedWidget* stepStack = nullptr; // one panel per step, in step order
    QLabel* messageLabel = nullptr; // what the step needs, or what went wrong
    QLineEdit* skipReasonEdit = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* skipButton = nullptr;
    QPushButton* nextButton = nullptr;
    QToolButton* homeBService = nullptr;

    // Visit details.
    QLabel* customerLabel = nullptr;
    QLineEdit* customerEdit = nullptr;
    QLabel* serialLabel = nullptr;
    QLineEdit* serialEdit = nullptr;
    QLabel* technicianLabel = nullptr;
    QLineEdit* technicianEdit = nullptr;
    QLabel* reasonLabel = nullptr;
    QLineEdit* reasonEdit = nullptr;
    QLabel* stoveHistoryLabel = nullptr; // what the stoves' history knows of the serial number

    // Board.
    QPushButton* identifyButton = nullptr;
    QTableWidget* boardTable = nullptr; // model, firmware, revision, backup

    // Status snapshot.
    QPushButton* readStatusButton = nullptr;
    QTableWidget* statusTable = nullptr; // caption, value
    QTableWidget* statusInputTable = nullptr;

    // Hardware check.
    QPushButton* automaticButton = nullptr;
    QLabel* testModeLabel = nullptr;
    QGridLayout* outputGrid = nullptr; // the outputs with their verdict boxes, filled by the flow
    QWidget* outputBox = nullptr;
    QTableWidget* hardwareInputTable = nullptr;

    // Parameters.
    QPushButton* compareButton = nullptr;
    QPushButton* parametersPageButton = nullptr;
    QLabel* writesLabel = nullptr;
    QTableWidget* writesTable = nullptr; // the journal's lines of the visit
    // The key parameters pinned for the model, as the board holds them (hidden when none
    // are pinned).
    QLabel* keySheetLabel = nullptr;
    QTableWidget* keySheetTable = nullptr;

    // Run check.
    QLabel* runLengthLabel = nullptr;
    QSpinBox* runMinutesSpin = nullptr;
    QPushButton* runStartButton = nullptr;
    QPushButton* runStopButton = nullptr;
    QLabel* runProgressLabel = nullptr;
    LiveChart* runChart = nullptr;

    // Finish.
    QLabel* remarksLabel = nullptr;
    QPlainTextEdit* remarksEdit = nullptr;
    QPushButton* reportButton = nullptr;
    QLabel* reportLabel = nullptr;
    QPushButton* openReportButton = nullptr;
    QPushButton* openFolderButton = nullptr;
    QPushButton* newVisitButton = nullptr;

    void build(QWidget* page);
};
