/*
 * Translates between what a recording's state cell holds and a state number, which is the index of
 * the state's name in the text tables. namedStates() finds the valid numbers by asking the status
 * decoder; StateReader uses them to map every known name back to its state, and read() falls back
 * to a numeric code when no name matches. The predicates and colours work on these same numbers,
 * not on the board's codes.
 */
#include "graphs/stovestates.h"

#include <QFile>

#include "base/folders.h"
#include "base/languagefile.h"
#include "base/texts.h"
#include "monitor/statusdecoder.h"

namespace vestrel::graphs {

QList<int> namedStates()
{
    QList<int> states;
    for (int code = 0; code < 32; ++code) {
        // The running state comes in kinds, told by the bits above the state number.
        for (int kind = 0; kind < (code == 13 ? 3 : 1); ++kind) {
            // The state number fills the low five bits and the kind sits above them, so code 13 is
            // tried as 13, 45 and 77. A negative index means the code has no name.
            const int state = stoveStateTextIndex(short(code | kind << 5));
            if (state >= 0 && !states.contains(state))
                states << state;
        }
    }
    return states;
}

// A raw board code must go through StateReader::fromCode() before any of these tests. NoState and
// UnknownState fail all of them.
bool isRunningState(int state) { return state == 113 || state == 117 || state == 120; }
bool isIgnitionState(int state) { return state == 110; }
bool isLightingState(int state) { return state == 111 || state == 112; }
bool isPowerOffState(int state) { return state == 108 || state == 109 || state == 115 || state == 116; }
bool isAlarmState(int state) { return state == 105; }

QColor stateColour(int state)
{
    switch (state) {
    case 105: return QColor(225, 40, 40); // blackout alarm check
    case 106: return QColor(160, 105, 50); // manual fuel load
    case 107: return QColor(150, 90, 210); // calibration
    case 108: return QColor(105, 105, 105); // off
    case 109: return QColor(60, 120, 235); // cooling
    case 110: return QColor(255, 130, 0); // ignition
    case 111: return QColor(240, 205, 40); // fuel load
    case 112: return QColor(255, 180, 110); // flame stabilization
    case 113: return QColor(40, 190, 70); // on
    case 117: return QColor(130, 225, 130); // on, modulation
    case 120: return QColor(0, 130, 55); // on, maximum efficiency
    case 114: return QColor(0, 190, 205); // cleaning
    case 115: return QColor(175, 60, 175); // power off
    case 116: return QColor(215, 115, 195); // cleaning power off
    case 118: return QColor(70, 95, 120); // standby
    case 119: return QColor(235, 235, 235); // test
    case UnknownState: return QColor(255, 0, 255);
    // NoState and any number not listed get an invalid colour.
    default: return QColor();
    }
}

StateReader::StateReader() { add(defaultTexts()); }

StateReader::StateReader(const QList<QStringList>& tables)
{
    for (const QStringList& table : tables)
        add(table);
}

StateReader StateReader::shipped()
{
    // Order decides conflicts: built-in texts first, then the table in use, then the language
    // files.
    QList<QStringList> tables{defaultTexts(), textTable};
    for (const QString& language : availableLanguages()) {
        for (const QString& path : languageFileCandidates(language)) {
            QFile file(path);
            // The size is checked before opening, so an oversized file is never read into memory.
            if (file.size() > maxLanguageFileBytes || !file.open(QIODevice::ReadOnly))
                continue;
            if (const auto texts = parseLanguageFile(file.readAll())) {
                tables << *texts;
                // One parsed file per language is enough. A candidate that is too large, cannot be
                // opened or does not parse leaves the turn to the next one.
                break;
            }
        }
    }
    return StateReader(tables);
}

void StateReader::add(const QStringList& table)
{
    for (int state : namedStates()) {
        // A table may be shorter than the highest state index; the names it lacks are passed over.
        if (state >= table.size())
            continue;
        // As the recorder writes it into a field.
        const QString name = csvField(table.at(state)).trimmed();
        // Keeping the first entry is what gives earlier tables precedence. The name is trimmed
        // because read() looks up trimmed text.
        if (!name.isEmpty() && !byText_.contains(name))
            byText_.insert(name, state);
    }
}

int StateReader::fromCode(qint64 code)
{
    // Checked before narrowing to short, which would wrap: 65549 would otherwise be taken for code
    // 13.
    if (code < -32768 || code > 32767)
        return UnknownState;
    const int state = stoveStateTextIndex(short(code));
    return state < 0 ? UnknownState : state;
}

int StateReader::read(const QString& cell) const
{
    const QString text = cell.trimmed();
    if (text.isEmpty())
        return NoState;
    // Names are tried before numbers. A cell " 45 " that matches no name is read as code 45, while
    // "12.5" is no whole number and gives UnknownState.
    const auto it = byText_.constFind(text);
    if (it != byText_.constEnd())
        return it.value();
    bool number = false;
    const qint64 code = text.toLongLong(&number);
    return number ? fromCode(code) : UnknownState;
}

} // namespace vestrel::graphs
