/*
 * Turns the parameter table of a model into two things: the page grid its rows are shown on and
 * the list of values to send to the board. Both use the same position numbers, so a page slot, a
 * displayed value and a board write can be matched by index. Nothing is kept between calls;
 * pageOfPosition builds the layout anew each time.
 */
#include "parameters/pagelayout.h"

#include "parameters/parametertable.h"

#include <QString>

namespace vestrel {

QList<QList<PageSlot>> pageLayout(int modelType)
{
    const int genPages = modelConstant(modelType, QStringLiteral("GENPARPAGES"));
    const int pages = modelConstant(modelType, QStringLiteral("PARPAGES"));
    const int rows = modelConstant(modelType, QStringLiteral("ROWSPERCOLUMN"));
    const int general = modelConstant(modelType, QStringLiteral("GENPAR"));
    const int technical = modelConstant(modelType, QStringLiteral("TECPAR"));
    // With 2 general pages, 10 rows, 35 general and 30 technical parameters the gap is 40 - 35 = 5
    // and end is 70: slots 35 to 39 stay empty, slot 40 shows position 35 and slot 69 the last
    // one, 64.
    const int gap = genPages * rows * 2 - general; // empty slots on the general pages
    const int end = gap + technical + general;

    QList<QList<PageSlot>> result;
    bool done = false;
    for (int p = 0; p < pages && !done; ++p) {
        QList<PageSlot> page;
        for (int c = 0; c < 2 * rows; ++c) {
            const int s = p * 2 * rows + c;
            int position;
            if (s < general) {
                position = s;
            } else if (p < genPages) {
                position = -1;
            } else if (s >= end) {
                done = true;
                break;
            } else {
                position = s - gap;
            }
            page.append({c % rows, c / rows, position});
            // Set already at the last used slot, so a layout that ends exactly on a page boundary
            // gets no empty page after it.
            if (s + 1 >= end)
                done = true;
        }
        result.append(page);
    }
    return result;
}

int pageOfPosition(int modelType, int position)
{
    const QList<QList<PageSlot>> pages = pageLayout(modelType);
    for (int p = 0; p < pages.size(); ++p)
        for (const PageSlot& slot : pages[p])
            if (slot.position == position && position >= 0)
                return p;
    return -1;
}

QList<BoardWrite> boardWrites(int modelType, const QList<double>& shown)
{
    QList<BoardWrite> writes;
    const int n = parameterCount(modelType);
    for (int i = 0; i < n && i < shown.size(); ++i) {
        const ParameterDefinition& d = *parameterAt(modelType, i);
        const ParameterVariant& v = activeVariant(d);
        const uint16_t raw = toRawValue(v.scaleCode, shown[i], d.positive != 0);
        if (d.wholeValue) {
            writes.append({static_cast<short>(d.kind), static_cast<short>(d.commandNumber),
                static_cast<short>(raw), {i}});
            continue;
        }
        // A single bit: add it to the board value of its group.
        BoardWrite* group = nullptr;
        for (BoardWrite& w : writes)
            if (w.table == d.kind && w.command == d.commandNumber)
                group = &w;
        if (!group) {
            writes.append({static_cast<short>(d.kind), static_cast<short>(d.commandNumber), 0, {}});
            group = &writes.last();
        }
        // Rows with raw value 1 at bits 0 and 3 give 1 + 8 = 9. The pointer is looked up afresh
        // for each row, since a later append may move the list's elements.
        group->value = static_cast<short>(group->value + (raw << d.bitNumber));
        group->positions.append(i);
    }
    return writes;
}

} // namespace vestrel
