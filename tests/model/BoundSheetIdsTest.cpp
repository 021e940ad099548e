// Sheet ids of the bound-sheet list and its name index.
#include <gtest/gtest.h>

#include "core/ZuraVezException.h"
#include "model/BoundSheet.h"

using namespace zv;

TEST(BoundSheetIds, TabIdWordsAndSheetIds)
{
    TBoundSheetList list;
    // Little-endian 16-bit words: 1, 2, 0, 5. With the zero word among them, the list reports no
    // ids at all and a highest id of 0.
    const uint8_t words[] = {1, 0, 2, 0, 0, 0, 5, 0};
    list.LoadTabIds(words);
    EXPECT_TRUE(list.SheetIds().empty());
    EXPECT_EQ(list.HighestSheetId(), 0u);
    // Words 3 and 9; the odd last byte, 7, is dropped.
    const uint8_t odd[] = {3, 0, 9, 0, 7};
    list.LoadTabIds(odd);
    EXPECT_EQ(list.SheetIds(), (std::vector<uint32_t>{3, 9}));
    EXPECT_EQ(list.HighestSheetId(), 9u);

    TBoundSheetList xml;
    xml.AddTabId(3);
    xml.AddTabId(7);
    EXPECT_EQ(xml.SheetIds(), (std::vector<uint32_t>{3, 7}));
    EXPECT_EQ(xml.HighestSheetId(), 7u);
}

TEST(BoundSheetIds, NamesDifferingInCaseOnly)
{
    TBoundSheetList list;
    list.Add(TBoundSheetRecord::CreateFromName(0, u"Data", 0));
    list.Add(TBoundSheetRecord::CreateFromName(0, u"Chart1", 0));
    // Names are compared without regard to case, so "data" collides with "Data". The refused sheet
    // must leave the earlier two and their positions intact.
    try {
        list.Add(TBoundSheetRecord::CreateFromName(0, u"data", 0));
        ADD_FAILURE() << "no error";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 35);
    }
    EXPECT_EQ(list.IndexOf(u"DATA"), 0);
    EXPECT_EQ(list.IndexOf(u"chart1"), 1);
}
