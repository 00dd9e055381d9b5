// The graph page: opens a recorded CSV file and shows it in a graph window.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <functional>

namespace vestrel { class Shell; }
class GraphicsDisplayer;

class GraphPage : public QObject {
    Q_OBJECT
public:
    explicit GraphPage(vestrel::Shell& shell, QObject* parent = nullptr);

    // Asks for a recording and shows it in a new graph window.
    void showGraphicsSlot();
    void closeAll(); // closes every graph window (the main window is closing)

    // Shows the recording at path in a new graph window and returns it, or reports why
    // it cannot and returns nullptr. Used by showGraphicsSlot once a file is chosen.
    GraphicsDisplayer* openRecording(const QString& path);

    // The graph windows still open, oldest first.
    QList<GraphicsDisplayer*> windows() const;

    // How messages reach the user: a message box by default.
    using Reporter = std::function<void(QMessageBox::Icon, const QString& title,
                                        const QString& text)>;
    void setReporter(Reporter reporter) { report_ = std::move(reporter); }

    // Most values one window takes from a file (all columns together); beyond it the
    // first part is shown and the user is told.
    void setSampleLimit(qint64 samples) { sampleLimit_ = samples; }

private:
    vestrel::Shell& shell_;
    QList<QPointer<GraphicsDisplayer>> windows_;
    Reporter report_;
    qint64 sampleLimit_;
};
