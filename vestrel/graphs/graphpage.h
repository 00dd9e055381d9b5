// The graph page: opens a recorded CSV file and shows it in a graph window.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

namespace vestrel {
class Shell;
class Prompts;
} // namespace vestrel
class GraphicsDisplayer;

class GraphPage : public QObject {
    Q_OBJECT
public:
    explicit GraphPage(vestrel::Shell& shell, QObject* parent = nullptr);
    ~GraphPage() override;

    // Asks for a recording and shows it in a new graph window.
    void showGraphicsSlot();
    void closeAll(); // closes every graph window (the main window is closing)

    // Shows the recording at path in a new graph window and returns it, or reports why
    // it cannot and returns nullptr. Used by showGraphicsSlot once a file is chosen.
    GraphicsDisplayer* openRecording(const QString& path);

    // The graph windows still open, oldest first.
    QList<GraphicsDisplayer*> windows() const;

    // Where the file is asked for and messages reach the user, here and in the graph
    // windows opened from now on: the real dialogs unless replaced (null brings them
    // back). Not owned.
    void setPrompts(vestrel::Prompts* prompts);

    // Most values one window takes from a file (all columns together); beyond it the
    // first part is shown and the user is told.
    void setSampleLimit(qint64 samples) { sampleLimit_ = samples; }

    // Whether windows opened from now on work out the recording's findings (on unless
    // turned off; off, a window shows the graphs alone).
    void setFindings(bool on) { findings_ = on; }

    // How long the last openRecording took at each of its steps, in ms (for the
    // benchmark, so a slower opening shows where the time went).
    struct OpenStages {
        double readMs = 0; // the file read into columns
        double seriesMs = 0; // the series made of them
        double timingMs = 0; // the start and interval read
        double windowMs = 0; // the window built, the lines placed
        double findingsMs = 0; // the recording handed to the window
        double showMs = 0; // the window shown
    };
    const OpenStages& lastOpenStages() const { return stages_; }

private:
    vestrel::Shell& shell_;
    QList<QPointer<GraphicsDisplayer>> windows_;
    std::unique_ptr<vestrel::Prompts> dialogs_;
    vestrel::Prompts* prompts_;
    qint64 sampleLimit_;
    bool findings_ = true;
    OpenStages stages_;
};
