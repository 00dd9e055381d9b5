// What the program knows of its link to the board: whether the board answers, since
// when it has not, whether the device has gone away, and whether the board that came
// back is the one that went. Kept by the one exchange every board command goes through
// (board/commands.cpp), by the opening and closing of the port (board/port.h) and by the
// polling thread's reconnection; read by the link banner of every board page and by the
// long procedures, which end at once when the link is lost.
//
// Thread-safe: both threads exchange with the board. changed() is emitted on the thread
// that caused the change; receivers on the GUI thread get it queued.
#pragma once

#include "base/boardnames.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>

namespace vestrel {

class LinkState : public QObject {
    Q_OBJECT
public:
    enum State {
        Closed, // the program does not hold the port
        Live, // the board answered the last exchange
        NoAnswer, // the last exchange got nothing back
        Gone, // the device has gone away; the port is closed until it is back
        OtherBoard, // the device came back with another board behind it: nothing is sent
    };
    struct Snapshot {
        State state = Closed;
        QDateTime lastAnswer; // the last answer of the board (invalid before one)
        QDateTime since; // when the state began
        QDateTime opened; // when the port was last opened
        quint64 losses = 0; // times the device went away, since the start
    };

    // The program's one link.
    static LinkState& instance();

    Snapshot snapshot() const;
    State state() const;
    // The device went away (or another board answers): every exchange fails at once,
    // and a procedure under way ends.
    bool lost() const;

    // Exchanges: the board sent bytes back / an attempt got nothing back / the link
    // library says the device is gone.
    void answered();
    void silent();
    void gone();

    // The port was opened or closed by the program (see board/port.h).
    void opened();
    void closed();

    // Identification: the board the pages work with. After a reconnection the board
    // found is compared with it.
    void identified(const BoardIdentity& id);
    BoardIdentity identity() const;
    // The reconnection found the same board again / another one (which is remembered
    // until the next identification).
    void restored();
    void otherBoard(const BoardIdentity& found);
    BoardIdentity otherIdentity() const;

    // Whether the reconnection may open the port again: from the moment the program
    // opens the port until it closes it itself.
    bool reopenWanted() const;

signals:
    void changed();
    // The reconnection found the board again: what a page was doing may resume.
    void reconnected();
    // The reconnection found another board: the program leaves it alone.
    void anotherBoard();
    // The board answers again after `silentMs` without an answer (it may have been
    // switched off and on meanwhile: a board starts again out of its test mode).
    void answeringAgain(qint64 silentMs);

private:
    LinkState() = default;

    mutable QMutex lock_;
    Snapshot snap_;
    bool reopenWanted_ = false;
    BoardIdentity identity_, other_;
};

// Whether two identifications name the same board: model, firmware version and
// revision alike.
bool sameBoard(const BoardIdentity& a, const BoardIdentity& b);

} // namespace vestrel
