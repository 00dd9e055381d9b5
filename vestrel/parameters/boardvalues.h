// What this session last read from (or wrote to) the board, per board value: the "value
// before" of the change journal, and whether a value on the pages is still the board's.
#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace vestrel {

class BoardValues {
public:
    // Forgets everything (another board, or the board reloaded its factory values).
    void clear() { raw_.clear(); }
    // A value read from the board, or written and confirmed by it.
    void note(int table, int command, int raw) { raw_.insert(table * 1000 + command, raw); }
    void forget(int table, int command) { raw_.remove(table * 1000 + command); }
    std::optional<int> value(int table, int command) const
    {
        const auto it = raw_.constFind(table * 1000 + command);
        if (it == raw_.constEnd())
            return std::nullopt;
        return *it;
    }

private:
    QHash<int, int> raw_;
};

// The one record of the running program (GUI thread only).
BoardValues& sessionBoardValues();

struct ParameterDefinition;
struct ParameterVariant;

// What a row's value box shows for a whole board value read with a variant: the value
// of displayFromBoard pulled into the box's limits and rounded to its decimals, so 0 or 1
// for a single-bit row. A page save writes this value; so does a backup.
double boxValueFromBoard(const ParameterDefinition& d, const ParameterVariant& v, int raw);

// A row's value as shown and stored in files: fixed notation with the active variant's
// decimals, the value of a single-bit row as 0 or 1.
QString shownText(int modelType, int position, double shown);

// The shown value of a row for a whole board value (see displayFromBoard), as text; a
// single-bit row gives 0 or 1.
QString shownTextFromBoard(int modelType, int position, int raw);

} // namespace vestrel
