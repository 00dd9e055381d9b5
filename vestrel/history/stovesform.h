// The widgets of the STOVES page: the search and the stoves found on the left; on the
// right the chosen stove's timeline with its actions, and under it the parameter
// differences between the points chosen in it.
#pragma once

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QTableWidget;
class QToolButton;
class QWidget;

struct StovesForm {
    QWidget* page = nullptr;
    QLabel* titleLabel = nullptr;
    QLineEdit* searchEdit = nullptr; // serial number (its start), customer or model
    QPushButton* searchButton = nullptr;
    QPushButton* unassignedButton = nullptr; // the records on no stove
    QLabel* messageLabel = nullptr; // what went wrong, or what the store is like
    QTableWidget* resultsTable = nullptr; // serial, model, customer, records, last record
    QToolButton* homeBStoves = nullptr;

    QLabel* stoveLabel = nullptr; // the stove shown, how many records
    QTableView* timelineView = nullptr;
    QLabel* detailsLabel = nullptr; // the chosen record: both times, its file
    QPushButton* openButton = nullptr;
    QPushButton* writeButton = nullptr; // a parameter backup to the board
    QPushButton* saveButton = nullptr; // the file kept with the record
    // Assigning the chosen records on no stove.
    QWidget* assignBox = nullptr;
    QLabel* assignLabel = nullptr;
    QLineEdit* assignSerialEdit = nullptr;
    QComboBox* assignModelCombo = nullptr;
    QPushButton* assignButton = nullptr;

    QLabel* differencesLabel = nullptr;
    QTableWidget* differencesTable = nullptr; // key, name, before, after
    QSplitter* splitter = nullptr;

    void build(QWidget* page);
};
