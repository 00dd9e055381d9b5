// The setup page: port, speed, delay and language.
#pragma once

class QComboBox;
class QLabel;
class QSpinBox;
class QToolButton;
class QWidget;

struct SetupForm {
    QWidget* page = nullptr;
    QLabel* comLabel = nullptr;
    QComboBox* comComboBox = nullptr;
    QLabel* baudRateLabel = nullptr;
    QComboBox* baudRateComboBox = nullptr;
    QLabel* delayLabel = nullptr;
    QSpinBox* delaySpinBox = nullptr;
    QLabel* languageLabel = nullptr;
    QComboBox* languageComboBox = nullptr;
    QToolButton* homeBSetup = nullptr;

    void build(QWidget* page);
};
