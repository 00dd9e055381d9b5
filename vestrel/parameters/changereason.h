// The reason recorded with the window's changes: the one the technician typed, kept for
// the session, or while a service visit runs the visit's own. A visit's reason names the
// visit, so that the history can find every change of it again.
#pragma once

#include <QDateTime>
#include <QString>

namespace vestrel {

class SessionReason {
public:
    // What the technician typed (blanks around it dropped).
    void setTyped(const QString& reason) { typed_ = reason.trimmed(); }
    const QString& typed() const { return typed_; }
    // A service visit runs: its reason (visitReason) replaces the typed one until it ends.
    void startVisit(const QString& reason)
    {
        visit_ = reason;
        visiting_ = true;
    }
    void endVisit()
    {
        visit_.clear();
        visiting_ = false;
    }
    bool visiting() const { return visiting_; }
    // The reason a change made now is recorded with.
    QString current() const { return visiting_ ? visit_ : typed_; }

private:
    QString typed_;
    QString visit_;
    bool visiting_ = false;
};

// The one of the running program (GUI thread only).
SessionReason& sessionReason();

// The reason a service visit records: "visit yyyy-MM-dd hh:mm:ss", then ": " and the
// visit's reason when it has one.
QString visitReason(const QDateTime& started, const QString& reason);

// The visit a journal reason names ("visit yyyy-MM-dd hh:mm:ss"); empty when it names
// none.
QString visitOfReason(const QString& reason);

// The longest reason the fields take; a longer one is cut there.
inline constexpr int reasonMaxLength = 200;

} // namespace vestrel
