// Which shown values differ from a row's factory value.
#include "parameters/factorymarks.h"
#include "parameters/keysheet.h"
#include "parameters/parametertable.h"
#include "base/programstate.h"

#include <gtest/gtest.h>

using namespace vestrel;

TEST(FactoryMarks, ShownValuesAgainstTheFactoryValue)
{
    const int saved = hubaMode;
    hubaMode = 0; // the ordinary variant, as from the first page build on
    const struct {
        int model, position;
        double shown;
        bool differs;
        const char* factory;
    } cases[] = {
        {1, 0, 18, false, "18 [min]"}, // PG1 whole value
        {1, 0, 19, true, "18 [min]"}, {1, 14, 4.0, false, "4.0 [sec]"}, // PG24 tenths, raw 40
        {1, 14, 4.04, false, "4.0 [sec]"}, // as the box shows it
        {1, 14, 4.1, true, "4.0 [sec]"}, {1, 36, 1, false, "1 [OFF/ON]"}, // PT5 single bit, factory set
        {1, 36, 0, true, "1 [OFF/ON]"}, {1, 37, 0, false, "0 [OFF/ON]"}, // PT7 single bit, factory clear
        {1, 31, -250, false, "-250 [RPM]"}, // PG46 shown negated, raw 50 in steps of 5
        {1, 31, 250, true, "-250 [RPM]"}, {1, 23, 950, false, "950 [RPM]"}, // PG33 extractor speed, raw 45
    };
    for (const auto& c : cases) {
        const ParameterDefinition& d = *parameterAt(c.model, c.position);
        EXPECT_EQ(differsFromFactory(d, activeVariant(d), c.shown), c.differs)
            << c.position << " " << c.shown;
        EXPECT_EQ(factoryText(c.model, c.position).toStdString(), c.factory) << c.position;
    }
    hubaMode = saved;
}

TEST(FactoryMarks, RowsWithoutValueAreNeverMarked)
{
    QList<std::optional<double>> shown(parameterCount(2));
    shown[0] = 17; // PG1 factory 18
    shown[5] = 60; // PG6 factory 60
    EXPECT_EQ(rowsOffFactory(2, shown), (QList<int>{0}));
}

TEST(KeySheet, StoredKeysOfThisAndOtherModels)
{
    const struct {
        int model;
        const char* stored;
        QList<int> positions;
        QStringList foreign;
        const char* text;
    } cases[] = {
        {1, "", {}, {}, ""}, {1, "PG1,PT5", {0, 36}, {}, "PG1,PT5"},
        {1, " PT5 , PG1,,PG1 ", {36, 0}, {}, "PT5,PG1"}, // blanks, an empty key, a repeat
        {1, "PG1,PG7,PT10", {0}, {"PG7", "PT10"}, "PG1,PG7,PT10"}, // UNDA rows kept
        {2, "PG7,PT10", {6, 75}, {}, "PG7,PT10"},
        {3, "pg1,XX;1", {}, {"pg1", "XX;1"}, "pg1,XX;1"}, // keys are exact
    };
    for (const auto& c : cases) {
        const KeySheet sheet = parseKeySheet(c.model, QString::fromLatin1(c.stored));
        EXPECT_EQ(sheet.positions, c.positions) << c.stored;
        EXPECT_EQ(sheet.foreign, c.foreign) << c.stored;
        EXPECT_EQ(keySheetText(c.model, sheet).toStdString(), c.text) << c.stored;
    }
}
