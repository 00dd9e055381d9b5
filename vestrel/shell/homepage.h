// The home page: the logo and the navigation buttons.
#pragma once

class QToolButton;
class QWidget;

struct HomeForm {
    QWidget* page = nullptr;
    QToolButton* testHWToolButton = nullptr;
    QToolButton* parametersToolButton = nullptr;
    QToolButton* debugToolButton = nullptr;
    QToolButton* graphicsToolButton = nullptr;
    QToolButton* setupToolButton = nullptr;
    QToolButton* configToolButton = nullptr;
    QToolButton* serviceToolButton = nullptr; // the guided service visit
    QToolButton* stovesToolButton = nullptr; // the stoves' history

    void build(QWidget* page);
    // The buttons' captions, upper case, in the language in use.
    void applyTexts();
};
