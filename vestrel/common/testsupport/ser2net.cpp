/*
 * Offers a serial device over TCP by running ser2net as a child process. The constructor does all
 * the work: it picks a port, writes a configuration, starts the process and polls the port until
 * it accepts a connection, in at most three rounds. port_ is set only after that, so it stays 0 on
 * every other way out and callers test ready() before using url(). The configuration, log and pid
 * file live in dir_, which is declared before proc_ and so outlives it.
 */
#include "common/testsupport/ser2net.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vestrel::testing {

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(quint16(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
}

bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = loopback(port);
    // The kernel completes the handshake as soon as the port is listening, so this succeeds even
    // before ser2net handles the connection. To ser2net the probe is still a client.
    const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return up;
}

} // namespace

int freeTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = loopback(0);
    socklen_t len = sizeof sa;
    int port = 0;
    // Binding to port 0 makes the kernel choose a port, and getsockname reads the choice back.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        port = ntohs(sa.sin_port);
    ::close(fd);
    return port;
}

Ser2netLine::Ser2netLine(const QString& device, const QStringList& options)
{
    QString program;
    // There is no break, so /usr/bin wins when both are executable.
    for (const char* p : {"/usr/sbin/ser2net", "/usr/bin/ser2net"})
        if (QFileInfo(QString::fromLatin1(p)).isExecutable())
            program = QString::fromLatin1(p);
    if (program.isEmpty() || !dir_.isValid())
        return;
    // A port found free may be taken before ser2net binds it: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int port = freeTcpPort();
        const QString config = dir_.filePath(QStringLiteral("ser2net.yaml"));
        QFile out(config);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        QByteArray yaml = "connection: &stove\n"
                          "  accepter: telnet(rfc2217),tcp,127.0.0.1,"
                          + QByteArray::number(port) + "\n  connector: serialdev," + QFile::encodeName(device)
                          + ",9600n81,local\n  options:\n";
        // The readiness probe's connection may still be closing when the client arrives:
        // the client takes over, unless the options say otherwise.
        if (options.filter(QRegularExpression(QStringLiteral("^kickolduser:"))).isEmpty())
            yaml += "    kickolduser: true\n";
        for (const QString& option : options)
            yaml += "    " + option.toUtf8() + "\n";
        out.write(yaml);
        out.close();
        // Append keeps the output of earlier rounds in the log.
        proc_.setStandardOutputFile(dir_.filePath(QStringLiteral("ser2net.log")), QIODevice::Append);
        proc_.setProcessChannelMode(QProcess::MergedChannels);
        // -n keeps ser2net in the foreground, so that proc_ goes on tracking the process that
        // serves the port.
        proc_.start(program, {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), config,
                                 QStringLiteral("-P"), dir_.filePath(QStringLiteral("ser2net.pid"))});
        if (!proc_.waitForStarted(5000))
            return;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000 && proc_.state() == QProcess::Running) {
            if (accepts(port)) {
                port_ = port;
                return;
            }
            QThread::msleep(20);
        }
        proc_.kill();
        // The process must be gone before the next round, because QProcess refuses to start while
        // one is running.
        proc_.waitForFinished(3000);
    }
}

Ser2netLine::~Ser2netLine()
{
    if (proc_.state() == QProcess::NotRunning)
        return;
    // The test for a positive pid matters: kill() with 0 would signal the whole process group of
    // the caller.
    if (const qint64 pid = proc_.processId(); pid > 0)
        ::kill(pid_t(pid), SIGTERM);
    if (!proc_.waitForFinished(3000)) {
        proc_.kill();
        proc_.waitForFinished(3000);
    }
}

QString Ser2netLine::url() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port_); }

QString Ser2netLine::log() const
{
    QFile f(dir_.filePath(QStringLiteral("ser2net.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

} // namespace vestrel::testing
