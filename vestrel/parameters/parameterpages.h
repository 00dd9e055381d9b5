// The parameter pages: rows of the model's general and technical parameters, single
// show/set, View all / Set all, parameter files, data banks and the parameter reset.
#pragma once

#include <QList>
#include <QObject>

class QWidget;
namespace vestrel { class Shell; }

class ParameterPages : public QObject {
    Q_OBJECT
public:
    // parametersPage is page 3 of the window's stack ("parameters"); its fixed widgets
    // (parametersGB, upParB, downParB, ...) are found by object name. slotReceiver is the
    // main window, whose slots the per-row widgets are connected to.
    ParameterPages(vestrel::Shell& shell, QWidget* parametersPage, QObject* slotReceiver,
                   QObject* parent = nullptr);

    void build(int modelType);     // parameter part of the page builder
    void applyTexts(int mode);     // parameter part of applyParameterTexts
    QList<QWidget*> pages() const; // the sub-pages of the model (for the 8-point style)

    void memo();
    void viewParameter(QObject* sender);
    void setParameter(QObject* sender);
    void userInsertText(QObject* sender);
    void scrollPage(QObject* sender);
    void viewAll();
    void setAll();
    void saveToFile();
    void loadFromFile();
    void assignDataBank(QObject* sender);
    void parDef(QWidget* boardConfigurationPage);

private:
    vestrel::Shell& shell_;
    QWidget* page_;
    QObject* slotReceiver_;
};
