/*
 * Runs a simulator process for a test and follows it through the files it writes in a temporary
 * folder. A start launches the process, waits for its first output line and publishes the
 * terminal's path in an environment variable, which a stop removes again. Commands and state are
 * parsed afresh from the log and state files at each call, while power, unplugging and silence are
 * driven by signals. A second class swaps the process-wide settings path and working folder and
 * puts them back, so nested objects must be destroyed in reverse order of creation.
 */
#include "common/testsupport/simboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace vestrel::testing {

namespace {

// Lets queued events (message-box timers, queued signals) run while a test waits.
void pauseBriefly(int ms)
{
    // Only the application's own thread runs the event loop here; elsewhere, or without an
    // application, a plain sleep is enough.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QTest::qWait(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// The simulator writes received bytes with C-style escapes: \r \n \t \\ and \xNN.
QByteArray unescapeLogBytes(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash as the very last byte has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char e = text[++i];
        switch (e) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        // Takes one character only, not an octal number: \012 gives a zero byte followed by the
        // text 12.
        case '0': out += '\0'; break;
        case '\\': out += '\\'; break;
        case 'x':
            // Both digits must exist and be valid, so \x4F gives the single byte 0x4F. Otherwise
            // \x is kept literally and the loop copies what follows as ordinary text.
            if (i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
                out += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
                i += 2;
            } else {
                out += "\\x";
            }
            break;
        default:
            out += '\\';
            out += e;
            break;
        }
    }
    return out;
}

QString binDir()
{
    const QByteArray dir = qgetenv("VESTREL_BIN_DIR");
    if (!dir.isEmpty())
        return QString::fromLocal8Bit(dir);
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

TempHome::TempHome() : oldConfigHome_(qgetenv("XDG_CONFIG_HOME")), oldCwd_(QDir::currentPath())
{
    // An unset variable and an empty one both read as empty bytes; this flag lets the destructor
    // tell them apart.
    hadConfigHome_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QString config = dir_.path() + QStringLiteral("/config");
    QDir(dir_.path()).mkpath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    // QSettings keeps the folder it found first for the rest of the process: point it
    // at this home too, so that every test of one program starts from empty settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    QDir::setCurrent(dir_.path());
}

TempHome::~TempHome()
{
    // Leave the temporary folder first: dir_ removes it when the members are destroyed, after this
    // body.
    QDir::setCurrent(oldCwd_);
    if (hadConfigHome_)
        qputenv("XDG_CONFIG_HOME", oldConfigHome_);
    else
        qunsetenv("XDG_CONFIG_HOME");
    // QSettings cannot report its earlier path, so it is worked out again from the saved variable,
    // or from the ~/.config default when there was none.
    const QString config = hadConfigHome_ ? QFile::decodeName(oldConfigHome_)
                                          : QDir::homePath() + QStringLiteral("/.config");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
}

SimBoard::SimBoard(QString model, QStringList extraArgs)
    : model_(std::move(model)), args_(std::move(extraArgs))
{
    log_ = dir_.filePath(QStringLiteral("stove-sim.log"));
    state_ = dir_.filePath(QStringLiteral("stove-sim.state"));
}

SimBoard::~SimBoard() { stop(); }

bool SimBoard::start(int port, int timeoutMs)
{
    // Makes a second start a restart: the old process ends and its port variable is cleared before
    // a new one is set.
    stop();
    QStringList args{QStringLiteral("--model"), model_, QStringLiteral("--log"), log_,
        QStringLiteral("--state"), state_};
    if (!link_.isEmpty())
        args << QStringLiteral("--link") << link_;
    args += args_;
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_.start(binDir() + QStringLiteral("/stove-sim"), args);
    if (!proc_.waitForStarted(timeoutMs))
        return false;
    // This clock starts after waitForStarted, which has its own timeoutMs, so a failing start can
    // take about twice that time.
    QElapsedTimer clock;
    clock.start();
    QByteArray firstLine;
    // The line may arrive in pieces, so output is collected until a line feed is seen. A process
    // that ends early is noticed here instead of using up the whole time.
    while (!firstLine.contains('\n')) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0 || proc_.state() != QProcess::Running) {
            stop();
            return false;
        }
        if (proc_.waitForReadyRead(qMin(left, 100)))
            firstLine += proc_.readAllStandardOutput();
    }
    firstLine = firstLine.left(firstLine.indexOf('\n')).trimmed();
    if (!firstLine.startsWith("PTY ")) {
        stop();
        return false;
    }
    pty_ = QString::fromLocal8Bit(firstLine.mid(4).trimmed());
    port_ = port;
    // Ports count from 0 and the variables from 1: port 0 sets FXCOMM_COM1. It is set only after
    // the handshake, so a failed start leaves no variable behind.
    qputenv(QByteArray("FXCOMM_COM") + QByteArray::number(port + 1),
        QFile::encodeName(link_.isEmpty() ? pty_ : link_));
    // Signals can only toggle silence, so the starting state must be known for setSilent() to
    // decide whether to send one.
    silent_ = args_.contains(QStringLiteral("--silent"));
    return true;
}

void SimBoard::stop()
{
    if (proc_.state() != QProcess::NotRunning) {
        const qint64 pid = proc_.processId();
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }
    // Done even when the process had already ended by itself; port_ at -1 makes a repeated stop()
    // harmless.
    if (port_ >= 0) {
        qunsetenv(QByteArray("FXCOMM_COM") + QByteArray::number(port_ + 1));
        port_ = -1;
    }
}

QList<QByteArray> SimBoard::commands() const
{
    QList<QByteArray> out;
    QFile file(log_);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QByteArray marker(" RX ");
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Whatever stands before the marker is ignored, and lines without it are not commands.
        const qsizetype at = line.indexOf(marker);
        if (at < 0)
            continue;
        out += unescapeLogBytes(line.mid(at + marker.size()));
    }
    return out;
}

bool SimBoard::waitForCommands(int n, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Counts every command in the log, not just those since this call: to wait for two more after
    // five, pass 7.
    while (commands().size() < n) {
        if (clock.elapsed() > timeoutMs)
            return false;
        pauseBriefly(10);
    }
    return true;
}

QMap<QString, QString> SimBoard::state() const
{
    QMap<QString, QString> out;
    QFile file(state_);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        // Lines without '=' or with an empty key are skipped. The split is at the first '=', so a
        // value may contain more of them, and a repeated key keeps its last value.
        if (eq <= 0)
            continue;
        out.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return out;
}

void SimBoard::followLink(const QString& linkPath)
{
    if (!linkPath.isEmpty()) {
        link_ = linkPath;
        return;
    }
    // A folder of its own: the log and state files change all the time, the line's
    // folder only when the line comes or goes.
    QDir(dir_.path()).mkpath(QStringLiteral("line"));
    link_ = dir_.filePath(QStringLiteral("line/tty"));
}

void SimBoard::powerCycle()
{
    // The check matters: without a process the id is 0, and kill() with 0 signals the caller's
    // whole process group.
    if (proc_.state() == QProcess::Running)
        ::kill(pid_t(proc_.processId()), SIGUSR2);
}

void SimBoard::unplug()
{
    if (proc_.state() == QProcess::Running)
        ::kill(pid_t(proc_.processId()), SIGRTMIN);
}

void SimBoard::setSilent(bool silent)
{
    // The signal flips the state, so sending it when the board is already as asked would do the
    // opposite.
    if (silent == silent_ || proc_.state() != QProcess::Running)
        return;
    ::kill(pid_t(proc_.processId()), SIGUSR1);
    silent_ = silent;
}

} // namespace vestrel::testing
