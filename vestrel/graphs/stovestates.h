// The stove states a recording's state column names, read back from its texts in
// whichever language the recorder wrote them, or from a state code where a cell
// holds one. The names are the status decoder's (one text per state), so a state
// is known by the index of its name in the text table: 110 is "Resistance Ignition".
#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vestrel::graphs {

// Cells that name no state: an empty cell, and a text or code no table knows.
constexpr int NoState = -1;
constexpr int UnknownState = -2;

// Every state with a name, by the index of its name, in the order of their codes.
QList<int> namedStates();

bool isRunningState(int state); // a "Stove On" state, of any kind
bool isIgnitionState(int state); // "Resistance Ignition"
// The steps from the ignition on towards a running stove: fuel load and flame
// stabilization (an ignition is still going on in them).
bool isLightingState(int state);
// The stove going off: power off (with or without cleaning), off, cooling.
bool isPowerOffState(int state);
bool isAlarmState(int state); // the check of the blackout alarm

// The colour a state is shown in (the state bands and their legend): akin states in
// akin colours, the running ones green, the ignition's steps orange to yellow.
QColor stateColour(int state);

class StateReader {
public:
    // The built-in texts only.
    StateReader();
    // The state names of each table (the texts of a language, by index); where two
    // tables give one text to different states, the first table wins.
    explicit StateReader(const QList<QStringList>& tables);
    // The built-in texts, the text table in use and every language file the program
    // finds (the shipped ones and a translator's own).
    static StateReader shipped();

    // The state a recorded cell names: its text in any of the tables (blanks around it
    // do not count), or a whole number read as the board's state code; NoState for
    // an empty cell, UnknownState for anything else.
    int read(const QString& cell) const;
    static int fromCode(qint64 code);

private:
    void add(const QStringList& table);

    QHash<QString, int> byText_;
};

} // namespace vestrel::graphs
