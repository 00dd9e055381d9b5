// Sub-page layout of each model and the board values of a full write.
#include "parameters/pagelayout.h"
#include "parameters/parametertable.h"

#include <gtest/gtest.h>

using namespace vestrel;

namespace {

// Expected summary of one page. rows plus empty gives the number of slots the layout must return:
// {15, 3, 18, 32} is 15 rows at positions 18 to 32 and 3 unused slots, 18 in all.
struct PageShape {
    int rows; // rows shown
    int empty; // empty slots
    int first; // first position shown
    int last; // last position shown
};

} // namespace

TEST(PageLayout, PagesOfEachModel)
{
    struct Row {
        int model;
        QList<PageShape> pages;
    };
    // The ranges of a model must join up without gaps, each page starting one after the last
    // position of the page before. Models 0 and 4 stand for numbers outside the table and must
    // give no pages at all.
    const Row rows[] = {
        {1, {{18, 0, 0, 17}, {15, 3, 18, 32}, {5, 0, 33, 37}}},
        {2, {{18, 0, 0, 17}, {18, 0, 18, 35}, {18, 0, 36, 53}, {12, 6, 54, 65}, {14, 0, 66, 79}}},
        {3, {{16, 0, 0, 15}, {16, 0, 16, 31}, {16, 0, 32, 47}, {15, 1, 48, 62}, {12, 0, 63, 74}}},
        {0, {}},
        {4, {}},
    };
    for (const Row& r : rows) {
        const QList<QList<PageSlot>> pages = pageLayout(r.model);
        // Has to be an ASSERT: the loop below indexes r.pages with the page numbers of the actual
        // layout.
        ASSERT_EQ(pages.size(), r.pages.size()) << "model " << r.model;
        // Runs on across the pages of a model and is not reset per page, which is how a gap or
        // repeat at a page border shows up.
        int expectedPosition = 0;
        for (int p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(testing::Message() << "model " << r.model << " page " << p);
            int shown = 0, empty = 0, first = -1, last = -1;
            for (const PageSlot& slot : pages[p]) {
                // A negative position marks an empty slot; it counts toward the page but takes no
                // position.
                if (slot.position < 0) {
                    ++empty;
                    continue;
                }
                EXPECT_EQ(slot.position, expectedPosition++); // every row once, in order
                EXPECT_EQ(pageOfPosition(r.model, slot.position), p);
                ++shown;
                if (first < 0)
                    first = slot.position;
                last = slot.position;
            }
            EXPECT_EQ(shown, r.pages[p].rows);
            EXPECT_EQ(empty, r.pages[p].empty);
            EXPECT_EQ(first, r.pages[p].first);
            EXPECT_EQ(last, r.pages[p].last);
        }
        // Catches rows left off the end of the last page. For models 0 and 4 no page is visited,
        // so their parameterCount must be 0.
        EXPECT_EQ(expectedPosition, parameterCount(r.model));
    }
}

TEST(PageLayout, TwoColumnsFilledColumnByColumn)
{
    struct Row {
        int model, position, row, column;
    };
    // row and column count from 0 within the page. SOLIS page 2 starts at position 18 and has
    // columns of 9, so position 26 is 26 - 18 = 8, row 8 of column 0, and 27 opens column 1. Model
    // 3 has columns of 8 on its first page: position 7 ends column 0 and 8 starts column 1.
    const Row rows[] = {
        {1, 0, 0, 0},
        {1, 8, 8, 0},
        {1, 9, 0, 1},
        {1, 17, 8, 1},
        {1, 26, 8, 0},
        {1, 27, 0, 1},
        {1, 33, 0, 0},
        {1, 37, 4, 0},
        {3, 7, 7, 0},
        {3, 8, 0, 1},
        {3, 70, 7, 0},
        {3, 71, 0, 1},
        {2, 75, 0, 1},
    };
    for (const Row& r : rows) {
        const QList<QList<PageSlot>> pages = pageLayout(r.model);
        bool found = false;
        for (const QList<PageSlot>& page : pages)
            for (const PageSlot& slot : page)
                if (slot.position == r.position) {
                    found = true;
                    EXPECT_EQ(slot.row, r.row) << r.model << "/" << r.position;
                    EXPECT_EQ(slot.column, r.column) << r.model << "/" << r.position;
                }
        // Without this a position missing from the layout would pass, as the two checks above
        // would never run.
        EXPECT_TRUE(found) << r.model << "/" << r.position;
    }
}

TEST(BoardWrites, OneWritePerBoardValueWithBitsSummed)
{
    // hubaMode lives outside the test, so it is set here rather than taken from whatever ran
    // before.
    hubaMode = 0;
    struct Row {
        int model;
        int general, technical;
        short bitCommand;
        QList<int> bitRows;
        short allBits;
    };
    // allBits is the sum of the bits of the rows sharing one technical value: 10 = 2 + 8 for model
    // 1, 191 = 255 - 64 for the others, where bit 6 has no row. The write counts follow from the
    // sharing: model 2 has 80 rows, 7 of them in one write, so 73 + 1 = 74 = 66 + 8.
    const Row rows[] = {
        {1, 33, 4, 4, {36, 37}, 10},
        {2, 66, 8, 5, {70, 71, 72, 73, 74, 75, 76}, 191},
        {3, 63, 6, 5, {67, 68, 69, 70, 71, 72, 73}, 191},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "model " << r.model);
        QList<double> shown(parameterCount(r.model), 0.0);
        for (int i : r.bitRows)
            shown[i] = 1;
        const QList<BoardWrite> writes = boardWrites(r.model, shown);
        int general = 0, technical = 0;
        QList<int> covered;
        for (const BoardWrite& w : writes) {
            (w.table == 0 ? general : technical)++;
            covered += w.positions;
            if (w.table == 1 && w.command == r.bitCommand) {
                EXPECT_EQ(w.positions, r.bitRows);
                EXPECT_EQ(w.value, r.allBits);
            }
        }
        EXPECT_EQ(general, r.general);
        EXPECT_EQ(technical, r.technical);
        // Sorted because the order of the writes is not what is tested, only which rows they
        // cover.
        std::sort(covered.begin(), covered.end());
        // The sorted list must read 0, 1, 2 and so on; a missing row shifts the entries after it,
        // and value() gives -1 where the list is too short.
        for (int i = 0; i < parameterCount(r.model); ++i)
            ASSERT_EQ(covered.value(i, -1), i);
    }
}

TEST(BoardWrites, RawValuesOfTheShownValues)
{
    hubaMode = 0;
    QList<double> shown(parameterCount(2), 0.0);
    shown[45] = -250; // negated, steps of 5
    shown[32] = 1234; // RPM, truncated
    shown[23] = 4.3; // tenths
    shown[70] = 1; // bit 0 of T05
    shown[76] = 1; // bit 7 of T05
    const QList<BoardWrite> writes = boardWrites(2, shown);
    // Gives -1 when no write matches, so a missing write can't pass for one of value 0.
    auto valueOf = [&](short table, short command) {
        for (const BoardWrite& w : writes)
            if (w.table == table && w.command == command)
                return int(w.value);
        return -1;
    };
    // Worked values: -250 in negated steps of 5 is 50, 4.3 in tenths is 43, and bits 0 and 7 give
    // 1 + 128 = 129. The last line checks that a row left at 0 is still written.
    EXPECT_EQ(valueOf(0, 52), 50);
    EXPECT_EQ(valueOf(0, 39), 73);
    EXPECT_EQ(valueOf(0, 30), 43);
    EXPECT_EQ(valueOf(1, 5), 129);
    EXPECT_EQ(valueOf(0, 1), 0);
}
