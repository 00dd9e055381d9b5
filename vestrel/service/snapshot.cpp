/*
 * Polls a model's status groups and inputs over the serial link and turns the raw readings into
 * captioned texts. The two read functions return one entry per polled number, with a flag telling
 * whether it answered. The functions that build texts work from those lists alone, so a table can
 * be filled again without a new reading.
 */
#include "service/snapshot.h"

#include "board/commands.h"
#include "board/schedules.h"
#include "board/serialthread.h"
#include "hwtest/testplan.h"
#include "monitor/recordformat.h"
#include "monitor/statusdecoder.h"

namespace vestrel::service {

QList<GroupReading> readStatusGroups(int modelType)
{
    QList<GroupReading> out;
    for (short group : polledStatusGroups(modelType)) {
        GroupReading r;
        r.group = group;
        r.answered = withAttempts(schedules::statusPolling,
            [&](int pause) { return readStatusPage(group, &r.first, &r.second, &r.third, pause); });
        // Whatever a failed attempt left in the three values is cleared; only the flag then tells
        // a silent group from one that really read zero.
        if (!r.answered)
            r.first = r.second = r.third = 0;
        out << r;
    }
    return out;
}

QList<InputReading> readInputs(int modelType)
{
    QList<InputReading> out;
    for (short input : polledInputs(modelType)) {
        InputReading r;
        r.input = input;
        r.answered = withAttempts(schedules::inputPolling,
            [&](int pause) { return readInput(input, &r.value, pause); });
        if (!r.answered)
            r.value = 0;
        out << r;
    }
    return out;
}

QList<Shown> statusShown(int modelType, const QList<GroupReading>& groups, int hubaMode,
    const QString& notRead, const QString& onText, const QString& offText)
{
    const QList<RecordColumn> columns = recordColumns(modelType);
    QList<Shown> out;
    // Runs on across the groups and advances for silent ones too, so later groups stay under their
    // own titles: if group 1 has 3 fields and is silent, group 2 still starts at column 3.
    int column = 0;
    for (int g = 1; g <= statusGroupCount(modelType); ++g) {
        const int fields = statusGroupFieldCount(modelType, g);
        const auto it = std::find_if(groups.begin(), groups.end(),
            [g](const GroupReading& r) { return r.group == g && r.answered; });
        QStringList values, boxes;
        if (it != groups.end()) {
            const StatusUpdate update = decodeStatusGroup(modelType, g, it->first, it->second, it->third,
                hubaMode);
            QString fragment = update.fragment;
            // Without this, "a;b;" would split into three parts for two fields, and the count test
            // below would show the group as not read.
            fragment.chop(1); // the ";" after the last field
            values = fragment.split(u';');
            // What the status page's boxes show ("OFF", "45%"), in field order: the
            // columns that are no input or output bit. The state's code has a box but
            // no column (its column is the state's name).
            for (const auto& [role, shown] : update.boxes)
                if (role != StatusBox::StateCode)
                    boxes << shown;
        }
        // Moves only on columns that are not on/off: for on/off, number, on/off with boxes
        // {"45%"}, the middle column takes "45%". Once the boxes run out, the raw field is shown.
        int box = 0;
        for (int k = 0; k < fields && column < columns.size(); ++k, ++column) {
            const bool answered = values.size() == fields;
            QString value = answered ? values[k] : notRead;
            if (answered && columns[column].kind == RecordColumnKind::OnOff)
                value = value == QLatin1String("1") ? onText : offText;
            else if (answered && box < boxes.size())
                value = boxes[box++];
            out << Shown{columns[column].title, value, answered};
        }
    }
    return out;
}

QList<Shown> inputsShown(int modelType, const QList<InputReading>& inputs, const QString& notRead,
    const QString& onText, const QString& offText)
{
    // Keyed by row, so the result comes out in row order whatever the polling order, and a later
    // input replaces an earlier one on the same row.
    QMap<int, Shown> rows;
    for (const InputReading& r : inputs) {
        // Which rows the input fills, whatever its value.
        const hwtest::InputDisplay where = hwtest::inputDisplay(modelType, r.input, 0);
        QList<int> targets;
        if (where.row >= 0)
            targets << where.row;
        if (where.setLeds)
            for (int row = 5; row <= 9; ++row)
                targets << row;
        const hwtest::InputDisplay shown = hwtest::inputDisplay(modelType, r.input, r.value);
        for (int row : targets) {
            QString caption = hwtest::inputCaption(modelType, row);
            caption.replace(u'\n', u' ');
            QString value = notRead;
            // LED rows 5 to 9 map to leds[0] to leds[4], so row 7 reads leds[2].
            if (r.answered)
                value = row == shown.row ? shown.text : (shown.leds[size_t(row - 5)] ? onText : offText);
            rows.insert(row, Shown{caption, value, r.answered});
        }
    }
    return rows.values();
}

QString alarmOf(int modelType, const QList<GroupReading>& groups)
{
    if (modelType != Solis)
        return QString();
    // The answered test keeps the zero stored for a silent group from being looked up as an alarm.
    for (const GroupReading& r : groups)
        if (r.group == 6 && r.answered)
            return alarmName(r.first);
    return QString();
}

} // namespace vestrel::service
