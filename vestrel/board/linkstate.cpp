/*
 * Keeps the link's state, times and board identities behind one mutex shared by the exchanging
 * threads. Opening gives NoAnswer, and exchanges then move it between Live and NoAnswer. Gone is
 * left only through restored, otherBoard, opened or closed. Signals are emitted after the lock is
 * released, because a directly connected receiver may call a getter and the mutex is not
 * recursive.
 */
#include "board/linkstate.h"

#include <QMutexLocker>

namespace vestrel {

LinkState& LinkState::instance()
{
    // Never deleted, so no destructor runs at exit while another thread may still be using it.
    static LinkState* state = new LinkState; // lives as long as the program
    return *state;
}

LinkState::Snapshot LinkState::snapshot() const
{
    QMutexLocker l(&lock_);
    return snap_;
}

LinkState::State LinkState::state() const
{
    QMutexLocker l(&lock_);
    return snap_.state;
}

bool LinkState::lost() const
{
    const State s = state();
    return s == Gone || s == OtherBoard;
}

void LinkState::answered()
{
    bool change;
    qint64 silentMs = -1;
    {
        QMutexLocker l(&lock_);
        const QDateTime now = QDateTime::currentDateTime();
        // Answers during a reconnection (the state is Gone) change nothing here: the
        // reconnection says what came back.
        change = snap_.state == NoAnswer || snap_.state == Closed;
        // Must run before lastAnswer is overwritten below. An answer at 2 s and the next at 7 s,
        // with silence noted between, give 5000. If the port was reopened in between, lastAnswer
        // is older than opened, so silentMs stays -1 and answeringAgain is not emitted.
        if (snap_.state == NoAnswer && snap_.lastAnswer.isValid() && snap_.lastAnswer >= snap_.opened)
            silentMs = snap_.lastAnswer.msecsTo(now);
        snap_.lastAnswer = now;
        if (change) {
            snap_.state = Live;
            snap_.since = now;
        }
    }
    if (change)
        emit changed();
    if (silentMs >= 0)
        emit answeringAgain(silentMs);
}

void LinkState::silent()
{
    bool change;
    {
        QMutexLocker l(&lock_);
        // Only the first unanswered exchange counts; later ones leave since at the start of the
        // silence.
        change = snap_.state == Live;
        if (change) {
            snap_.state = NoAnswer;
            snap_.since = QDateTime::currentDateTime();
        }
    }
    if (change)
        emit changed();
}

void LinkState::gone()
{
    bool change;
    {
        QMutexLocker l(&lock_);
        // Repeated reports of one loss raise losses once, since the state is already Gone by the
        // second. reopenWanted_ is left alone, so the port may still be reopened.
        change = snap_.state == Live || snap_.state == NoAnswer;
        if (change) {
            snap_.state = Gone;
            snap_.since = QDateTime::currentDateTime();
            ++snap_.losses;
        }
    }
    if (change)
        emit changed();
}

void LinkState::opened()
{
    {
        QMutexLocker l(&lock_);
        reopenWanted_ = true;
        // Until the board answers, it has not answered: "no answer since" the opening.
        snap_.state = NoAnswer;
        snap_.since = snap_.opened = QDateTime::currentDateTime();
    }
    emit changed();
}

void LinkState::closed()
{
    bool change;
    {
        QMutexLocker l(&lock_);
        reopenWanted_ = false;
        change = snap_.state != Closed;
        snap_.state = Closed;
        snap_.since = QDateTime::currentDateTime();
    }
    if (change)
        emit changed();
}

void LinkState::identified(const BoardIdentity& id)
{
    QMutexLocker l(&lock_);
    identity_ = id;
    other_ = BoardIdentity();
}

BoardIdentity LinkState::identity() const
{
    QMutexLocker l(&lock_);
    return identity_;
}

void LinkState::restored()
{
    {
        QMutexLocker l(&lock_);
        // Set directly, because answered() does not leave Gone.
        snap_.state = Live;
        snap_.lastAnswer = snap_.since = QDateTime::currentDateTime();
    }
    emit changed();
    emit reconnected();
}

void LinkState::otherBoard(const BoardIdentity& found)
{
    {
        QMutexLocker l(&lock_);
        snap_.state = OtherBoard;
        snap_.lastAnswer = snap_.since = QDateTime::currentDateTime();
        other_ = found;
    }
    emit changed();
    emit anotherBoard();
}

BoardIdentity LinkState::otherIdentity() const
{
    QMutexLocker l(&lock_);
    return other_;
}

bool LinkState::reopenWanted() const
{
    QMutexLocker l(&lock_);
    return reopenWanted_;
}

bool sameBoard(const BoardIdentity& a, const BoardIdentity& b)
{
    // Without the valid checks, two failed identifications with equal default fields would pass as
    // the same board.
    return a.valid && b.valid && a.modelName == b.modelName && a.version == b.version
           && a.revision == b.revision;
}

} // namespace vestrel
