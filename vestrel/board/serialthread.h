// The polling thread: reads the board's inputs or status groups, or keeps the line clear,
// and hands each value to the window by queued signal.
#pragma once

#include "board/devicewatch.h"
#include "board/pause.h"

#include <QList>
#include <QThread>
#include <atomic>

// What one polling pass sends for a model type (ModelType; any other: nothing), in order.
QList<short> polledInputs(int modelType);
QList<short> polledStatusGroups(int modelType);

// The thread's wait between passes: returns when the mode differs from `passMode`, the
// mode read at the start of the pass, when `stop` is requested, or after ms milliseconds
// (ms < 0: no limit). Measured against the pass's mode, a change made at any moment
// after the pass began ends the wait at once.
void waitForNewMode(vestrel::StopSignal& stop, const std::atomic<int>& mode, int passMode, int ms);

class SerialThread : public QThread {
    Q_OBJECT
public:
    SerialThread();
    ~SerialThread() override;

    // What the thread does. The numbers are the thread's interface (tests and the window
    // compare them), so they stay.
    enum Mode : int { Idle = 0, InputPolling = 1, StatusPolling = 2, KeepClear = 3, Stopped = 4 };
    // Not a mode one sets: what passStarted() reports while the thread waits for the
    // board to come back (or, after another board came back, for the window to decide).
    static constexpr int Reconnecting = 5;

    // Takes effect at the end of the current pass (an idle thread sees it at once).
    void setMode(int mode);
    int mode() const { return mode_.load(); }

    // Ends the thread promptly, also in the middle of a pass, without leaving portMutex
    // held; returns once run() has returned. Used when the window closes.
    void stopAndWait();

    // Puts the thread in idle for the life of the object and gives it back its mode
    // afterwards: a board procedure that opens the port itself (firmware update,
    // parameter reset) must not share the line with polling or keep-clear drains, each
    // of which would hold the port for a read time-out between the procedure's calls.
    // Nor does the thread reconnect meanwhile: the procedure owns the port.
    class IdleScope {
    public:
        explicit IdleScope(SerialThread& thread);
        ~IdleScope();
        IdleScope(const IdleScope&) = delete;
        IdleScope& operator=(const IdleScope&) = delete;

    private:
        SerialThread& thread_;
        int mode_;
    };

signals:
    void testhwinputRead(short input, short val);
    void debugRead(short index, short tripletta1, short tripletta2, short tripletta3);
    // The request for status group `group` got no answer in this pass (its whole retry
    // schedule failed, or the link was lost meanwhile). Not sent when the thread was told
    // to stop: that is no news of the board.
    void statusRequestFailed(short group);
    // A pass of `mode` begins: before every pass of a polling mode, and once when the
    // thread turns to another mode (Reconnecting while the link is lost). Delivered in
    // order with the readings, so a reader can tell how many passes a value has missed.
    void passStarted(int mode);

protected:
    void run() override;

private:
    void runPasses();
    bool pollInputs(const QList<short>& inputs); // false when nothing was read
    bool pollStatus(const QList<short>& groups);
    bool keepClear();
    // An interruptible pause that also ends once the mode differs from the pass's mode.
    bool rest(int passMode, int ms);
    // As rest, also ending when the link's state changes.
    void restUntilLinkChanges(int passMode, int ms);
    // The device has gone: closes the port, waits for the device and the board, and
    // tells the link's state what came back. Returns when that is settled, or the mode
    // changes, or the thread is stopped or held.
    void reconnect(int passMode);
    void announce(int mode);
    void wakeAll();

    std::atomic<int> mode_{0};
    std::atomic<bool> ended_{false};
    std::atomic<bool> held_{false}; // an IdleScope owns the port
    std::atomic<unsigned> linkChanges_{0};
    int announced_ = -1; // the kind of the last pass announced (thread only)
    vestrel::Wakeup wakeup_; // ends a wait for the device
    vestrel::StopSignal stop_;
};
