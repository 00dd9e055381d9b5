/*
 * Results go to standard output and messages and progress to standard error, through one writing
 * function that flushes and turns a closed pipe into an interrupt. The bar's text is kept between
 * calls: a text line or JSON object erases the bar, is written, and has it drawn again below. A
 * worker draws no bar but sends marked records, which can be read back into label and counts and
 * merged into one bar for several boards.
 */
#include "cli/output.h"

#include "cli/jobs.h"

#include <QJsonDocument>

#include <cerrno>
#include <unistd.h>

namespace vestrel::cli {

namespace {

// A reader that has gone (`| head -n 2`) is the user's interrupt: the job ends as after
// Ctrl-C, its clean-up on the board included (SIGPIPE is ignored, the write only fails).
void put(FILE* stream, const QByteArray& bytes)
{
    // An EPIPE left over from an earlier call would otherwise be taken for a failure of this
    // write.
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // The flush belongs to the test: a buffered write to a closed pipe can succeed and fail only
    // when flushed.
    if ((std::fflush(stream) != 0 || written != size_t(bytes.size())) && errno == EPIPE)
        requestInterrupt();
    std::clearerr(stream);
}

QString bar(int done, int total)
{
    constexpr int width = 30;
    // 7 of 20 fills 30 * 7 / 20 = 10 places and leaves 20 dots. The bound keeps both counts from
    // going negative.
    const int filled = total > 0 ? int(qint64(width) * qBound(0, done, total) / total) : 0;
    return QStringLiteral("[%1%2]").arg(QString(filled, QLatin1Char('#')),
        QString(width - filled, QLatin1Char('.')));
}

} // namespace

Output::Output(bool json, bool quiet, Mode mode)
    : json_(json), quiet_(quiet), mode_(mode), terminal_(::isatty(STDERR_FILENO) == 1)
{
}

Output::~Output() { clearBar(); }

void Output::line(const QString& text)
{
    clearBar();
    put(stdout, (text + QLatin1Char('\n')).toLocal8Bit());
    drawBar();
}

void Output::object(const QJsonObject& object)
{
    clearBar();
    put(stdout, QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    drawBar();
}

void Output::raw(const QByteArray& bytes) { put(stdout, bytes); }

void Output::writeErr(const QString& text)
{
    clearBar();
    const QString prefix = mode_ == Mode::Worker ? QString() : QStringLiteral("vestrel-cli: ");
    put(stderr, (prefix + text + QLatin1Char('\n')).toLocal8Bit());
    drawBar();
}

void Output::note(const QString& text)
{
    if (!quiet_)
        writeErr(text);
}

void Output::error(const QString& text) { writeErr(text); }

void Output::progress(const QString& label, int done, int total)
{
    if (quiet_)
        return;
    if (mode_ == Mode::Worker) {
        put(stderr, QByteArray(1, progressMarker) + QByteArray::number(done) + ' ' + QByteArray::number(total)
                        + ' ' + label.toUtf8() + '\n');
        return;
    }
    if (!terminal_)
        return;
    barText_ = QStringLiteral("%1 %2 %3/%4").arg(bar(done, total), label).arg(done).arg(total);
    drawBar();
}

void Output::progressEnded()
{
    if (mode_ == Mode::Worker) {
        // The total of 0 is what makes boardProgress drop a board; the trailing space gives
        // parseProgress its third part, an empty label.
        if (!quiet_)
            put(stderr, QByteArray(1, progressMarker) + "0 0 \n");
        return;
    }
    clearBar();
    barText_.clear();
}

bool Output::parseProgress(const QByteArray& line, QString* label, int* done, int* total)
{
    if (!line.startsWith(progressMarker))
        return false;
    // The label may hold spaces, so it is cut from the line by length: after the marker, "3 40
    // reading rows" has its label at byte 6.
    const QList<QByteArray> parts = line.mid(1).split(' ');
    if (parts.size() < 3)
        return false;
    *done = parts[0].toInt();
    *total = parts[1].toInt();
    *label = QString::fromUtf8(line.mid(1 + parts[0].size() + 1 + parts[1].size() + 1)).trimmed();
    return true;
}

void Output::boardProgress(const QString& port, const QString& label, int done, int total)
{
    if (quiet_ || !terminal_)
        return;
    if (total <= 0)
        boards_.remove(port);
    else
        boards_[port] = Board{label, done, total};
    // Boards at 10/40 and 30/40 make 40/80, a half-filled bar.
    int sumDone = 0, sumTotal = 0;
    QStringList each;
    for (auto it = boards_.cbegin(); it != boards_.cend(); ++it) {
        sumDone += it->done;
        sumTotal += it->total;
        each << QStringLiteral("%1 %2/%3").arg(it.key()).arg(it->done).arg(it->total);
    }
    barText_ = boards_.isEmpty()
                   ? QString()
                   : bar(sumDone, sumTotal) + QLatin1Char(' ') + each.join(QStringLiteral(", "));
    // drawBar returns at once on an empty text and would leave the last bar standing.
    if (barText_.isEmpty())
        clearBar();
    else
        drawBar();
}

void Output::boardMessage(const QString& text) { writeErr(text); }

void Output::clearBar()
{
    // barShown_ is set only past drawBar's terminal check, so no escape codes reach a redirected
    // stream.
    if (barShown_) {
        put(stderr, "\r\033[K");
        barShown_ = false;
    }
}

void Output::drawBar()
{
    if (barText_.isEmpty() || !terminal_ || quiet_ || mode_ == Mode::Worker)
        return;
    put(stderr, "\r\033[K" + barText_.toLocal8Bit());
    barShown_ = true;
}

} // namespace vestrel::cli
