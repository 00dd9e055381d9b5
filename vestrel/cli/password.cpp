/*
 * Gets a password from a protected file, from standard input or from a person at the terminal, and
 * hands back either the text or a problem worded for the user. Each source collects raw bytes up
 * to one shared size limit and sends them through the same first-line trimming, so a line ending
 * never becomes part of the password.
 */
#include "cli/password.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vestrel::cli {

namespace {

constexpr qint64 largestPasswordFile = 4096;

QString firstLine(const QByteArray& bytes)
{
    // "abc\r\nxyz" is cut at the newline to "abc\r" and then chopped to "abc"; input without a
    // newline is taken whole.
    QByteArray line = bytes.left(bytes.indexOf('\n') < 0 ? bytes.size() : bytes.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

PasswordInput passwordFromFile(const QString& path)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, so the regular-file
    // check below gets its chance to refuse it.
    const QByteArray name = QFile::encodeName(path);
    // Opened first and looked at through the descriptor: what is checked is what is read.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {std::nullopt, QStringLiteral("password file %1 cannot be read").arg(path)};
    struct stat st;
    PasswordInput in;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        in.problem = QStringLiteral("password file %1 is not a regular file").arg(path);
    else if (st.st_mode & (S_IRGRP | S_IROTH))
        in.problem = QStringLiteral("password file %1 may be read by others: only its owner may read it "
                                    "(chmod 600 %1)")
                         .arg(path);
    else if (st.st_size > largestPasswordFile)
        in.problem = QStringLiteral("password file %1 is too large for a password file").arg(path);
    if (!in.problem.isEmpty()) {
        ::close(fd);
        return in;
    }
    QByteArray bytes(int(largestPasswordFile), '\0');
    qint64 got = 0;
    // One read may return less than asked, so reading goes on to the end of the file, an error or
    // 4096 bytes; n is added to got only when it is positive.
    for (;;) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(largestPasswordFile - got));
        if (n <= 0 || (got += n) >= largestPasswordFile)
            break;
    }
    ::close(fd);
    bytes.truncate(int(got));
    in.password = firstLine(bytes);
    return in;
}

PasswordInput passwordFromStandardInput()
{
    QByteArray line;
    int c;
    // c is an int so that EOF stays distinct from a 0xFF byte.
    while (line.size() < largestPasswordFile && (c = std::fgetc(stdin)) != EOF && c != '\n')
        line += char(c);
    // A bare newline is an empty password, not a missing one: only input that ends before its
    // first byte is a problem.
    if (line.isEmpty() && std::feof(stdin))
        return {std::nullopt, QStringLiteral("no password on standard input")};
    return {firstLine(line), QString()};
}

PasswordInput passwordFromTerminal()
{
    return askOnTerminal(QStringLiteral("Administrator password: "),
        QStringLiteral("the administrator password is needed: give --password-file or "
                       "--password-stdin (no terminal to ask on)"));
}

PasswordInput askOnTerminal(const QString& prompt, const QString& noTerminal)
{
    // Asked only of a person at a terminal: a script's command without a password is
    // refused, it never waits for one.
    if (::isatty(STDIN_FILENO) != 1)
        return {std::nullopt, noTerminal};
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {std::nullopt, noTerminal};
    const QByteArray promptBytes = prompt.toLocal8Bit();
    (void)!::write(fd, promptBytes.constData(), size_t(promptBytes.size()));
    termios saved{};
    const bool terminal = ::tcgetattr(fd, &saved) == 0;
    if (terminal) {
        // The flush drops keys typed before echo went off; ECHONL still shows the Enter, so later
        // output starts on a new line.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    char ch;
    while (line.size() < largestPasswordFile && ::read(fd, &ch, 1) == 1 && ch != '\n')
        line += ch;
    if (terminal)
        ::tcsetattr(fd, TCSAFLUSH, &saved);
    ::close(fd);
    return {firstLine(line), QString()};
}

} // namespace vestrel::cli
