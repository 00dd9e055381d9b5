// The alarm the board reports, followed over the status readings: which one is active,
// since when (the first reading that showed it), and when it ended. The status page's
// banner says it; no widgets.
#pragma once

#include <QDateTime>
#include <QString>

namespace vestrel {

class AlarmWatch {
public:
    // A reading of the board's alarm code (0: none) at `at`. Returns true when what the
    // banner says changed (an alarm began, another one took its place, or it ended).
    bool reading(short code, const QDateTime& at);
    // Forgets the alarm (a new visit of the page, another board).
    void reset();

    bool active() const { return code_ != 0; }
    short code() const { return code_; }
    QDateTime since() const { return since_; }
    // "Alarm: Ignition failure - since 14:03:22" (with the date when not today), empty
    // when no alarm is active. An unknown code is named by its number.
    QString bannerText(const QDate& today) const;

private:
    short code_ = 0;
    QDateTime since_;
};

} // namespace vestrel
