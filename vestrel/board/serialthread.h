// The polling thread: reads the board's inputs (mode 1) or status groups (mode 2), or
// keeps the line clear (mode 3), and hands each value to the window by queued signal.
#pragma once

#include <QThread>
#include <atomic>

class SerialThread : public QThread {
    Q_OBJECT
public:
    SerialThread();
    ~SerialThread() override;

    // 0 idle, 1 input polling, 2 status polling, 3 keep-clear, 4 stop. Takes effect at the
    // end of the current pass (an idle thread sees it at once).
    void setMode(int mode);
    int mode() const { return mode_.load(); }

    // Ends the thread promptly, also in the middle of a pass, without leaving portMutex
    // held; returns once run() has returned. Used when the window closes.
    void stopAndWait();

signals:
    void testhwinputRead(short input, short val);
    void debugRead(short index, short tripletta1, short tripletta2, short tripletta3);

protected:
    void run() override;

private:
    std::atomic<int> mode_{0};
};
