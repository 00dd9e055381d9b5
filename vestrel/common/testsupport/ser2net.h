// Test support: ser2net serving a device (a simulated board's terminal) as an RFC 2217
// line on a free loopback port, from a configuration of its own in a temporary folder;
// stopped by process id when the object goes.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vestrel::testing {

// A TCP port on the loopback that nobody listens on just now (0 when none was found).
int freeTcpPort();

class Ser2netLine {
public:
    // `options`: lines of the connection's options ("chardelay: false"). A newcomer
    // takes the line over from the client before it ("kickolduser: true") unless they
    // say otherwise.
    explicit Ser2netLine(const QString& device, const QStringList& options = {});
    ~Ser2netLine(); // SIGTERM, then SIGKILL, and waits
    Ser2netLine(const Ser2netLine&) = delete;
    Ser2netLine& operator=(const Ser2netLine&) = delete;

    // false when ser2net is not installed or did not start listening.
    bool ready() const { return port_ > 0; }
    // rfc2217://127.0.0.1:<port>
    QString url() const;
    int port() const { return port_; }
    QString log() const;

private:
    QTemporaryDir dir_;
    QProcess proc_;
    int port_ = 0;
};

} // namespace vestrel::testing
