// The graph page: opens a recorded CSV file and shows it in a graph window.
#pragma once

#include <QObject>

namespace vestrel { class Shell; }

class GraphPage : public QObject {
    Q_OBJECT
public:
    explicit GraphPage(vestrel::Shell& shell, QObject* parent = nullptr);

    void showGraphicsSlot();
    void closeAll(); // closes every graph window (the main window is closing)

private:
    vestrel::Shell& shell_;
};
