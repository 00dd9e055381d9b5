// Where the tool's words go: results on standard output (text lines, or one JSON object
// per board), progress and messages on standard error. Progress is a bar on a terminal,
// nothing otherwise; a worker (one board of several) sends it to its parent as records
// instead, and its messages without the program's name (the parent adds it and the
// board's port).
#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <cstdio>

namespace vestrel::cli {

class Output {
public:
    enum class Mode { Alone, Worker, Parent };
    Output(bool json, bool quiet, Mode mode);
    ~Output();

    bool json() const { return json_; }

    // One result line (text mode).
    void line(const QString& text);
    // One JSON object, on one line.
    void object(const QJsonObject& object);
    // Bytes exactly as they are (a file on standard output).
    void raw(const QByteArray& bytes);

    // A note (left out with --quiet) and an error (always).
    void note(const QString& text);
    void error(const QString& text);

    // Progress of one stretch of work: `done` of `total` steps of `label`.
    void progress(const QString& label, int done, int total);
    void progressEnded();

    // The parent's side: progress of several boards at once, and a worker's message
    // (already prefixed with its port).
    void boardProgress(const QString& port, const QString& label, int done, int total);
    void boardMessage(const QString& text);

    // A worker's progress record as it travels to the parent: the marker starts the line.
    static constexpr char progressMarker = '\x1e';
    // Reads a progress record; false for any other line.
    static bool parseProgress(const QByteArray& line, QString* label, int* done, int* total);

private:
    void clearBar();
    void drawBar();
    void writeErr(const QString& text);

    bool json_;
    bool quiet_;
    Mode mode_;
    bool terminal_; // standard error is a terminal: progress as a bar
    bool barShown_ = false;
    QString barText_;
    struct Board {
        QString label;
        int done = 0;
        int total = 0;
    };
    QMap<QString, Board> boards_;
};

} // namespace vestrel::cli
