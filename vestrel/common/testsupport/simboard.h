// Test support: a simulated board (tools/stove-sim) on a pseudo-terminal, started and
// stopped by process id, and an isolated settings home for each test.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vestrel::testing {

// Points XDG_CONFIG_HOME (so QSettings) and the working folder at a fresh temporary
// folder for the life of the object; restores both afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray oldConfigHome_;
    QString oldCwd_;
    bool hadConfigHome_ = false;
};

// One stove-sim process. start() waits until the simulator has printed its pty path,
// then sets FXCOMM_COM<port+1> to it, so the program's port `port` reaches the board.
class SimBoard {
public:
    explicit SimBoard(QString model = QStringLiteral("SOLIS"), QStringList extraArgs = {});
    ~SimBoard(); // stops the process (SIGTERM, then SIGKILL) and waits for it

    bool start(int port = 0, int timeoutMs = 5000);
    void stop();
    QString ptyPath() const { return pty_; }
    // Before start(): the port is pointed at a link to the terminal (in a folder of its
    // own) instead of the terminal itself, so that a program following the link finds
    // the board again after unplug(). Another SimBoard may then start at the same link.
    void followLink(const QString& linkPath = QString());
    QString linkPath() const { return link_; }
    // The board's power off for the simulator's --off-ms, then a fresh start (SIGUSR2).
    void powerCycle();
    // The adapter unplugged for --unplugged-ms, then plugged in again at the link
    // (SIGRTMIN).
    void unplug();

    // Every command the simulator received, in order, as raw bytes (with the final CR).
    QList<QByteArray> commands() const;
    // Waits until at least n commands were received; false after timeoutMs.
    bool waitForCommands(int n, int timeoutMs);
    // The simulator's state file as key=value pairs (parameters G01.., T01.., outputs,
    // mode): see stove-sim --help.
    QMap<QString, QString> state() const;
    // Fault injection while running: SIGUSR1 toggles silence. `--silent` among the
    // extra arguments starts the board silent.
    void setSilent(bool silent);
    QString logPath() const { return log_; }

private:
    QString model_;
    QStringList args_;
    QProcess proc_;
    QTemporaryDir dir_;
    QString pty_, log_, state_, link_;
    bool silent_ = false;
    int port_ = -1; // the FXCOMM_COM<n> variable set by start(), cleared by stop()
};

// The simulator log's escaped bytes (\r \n \t \0 \\ \xNN) back to raw bytes.
QByteArray unescapeLogBytes(const QByteArray& text);

// Folder of the built programs (stove-sim, fxproxy, vestrel): VESTREL_BIN_DIR.
QString binDir();

} // namespace vestrel::testing
