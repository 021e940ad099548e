// The font list at the workbook interface: font index 4 names no font.
#include <gtest/gtest.h>

#include "core/ZuraVezException.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

TZvFont Font(const char16_t* name, int32_t size)
{
    TZvFont f = TZvFont::CreateDefault();
    f.Name = name;
    f.Size = size;
    return f;
}

TEST(FontList, IndexFourIsSkippedOnEveryPath)
{
    TXlsFile file;
    file.NewFile(1);
    // Fill the list past four fonts: the indexes handed out never include 4.
    std::vector<int32_t> indexes;
    for (int32_t i = 0; i < 6; ++i)
        indexes.push_back(file.AddFont(Font(u"Added", 100 + 20 * i)));
    for (size_t i = 0; i < indexes.size(); ++i) {
        EXPECT_NE(indexes[i], 4);
        EXPECT_EQ(file.GetFont(indexes[i]).Size, 100 + 20 * static_cast<int32_t>(i));
        if (i > 0) {
            EXPECT_GT(indexes[i], indexes[i - 1]);
        }
    }
    EXPECT_GE(indexes.back(), 6);
    EXPECT_EQ(file.AddFont(Font(u"Added", 140)), indexes[2]);  // an equal font is found

    const TZvFont first = file.GetFont(0);
    EXPECT_TRUE(file.GetFont(4).Equal(first));
    EXPECT_TRUE(file.GetFont(10000).Equal(first));
    EXPECT_TRUE(file.GetFont(-1).Equal(first));

    file.SetFont(4, Font(u"Never", 999));
    file.SetFont(10000, Font(u"Never", 999));
    EXPECT_TRUE(file.GetFont(0).Equal(first));
    file.SetFont(indexes[5], Font(u"Changed", 400));
    EXPECT_EQ(file.GetFont(indexes[5]).Name, u"Changed");
    EXPECT_EQ(file.GetFont(indexes[4]).Size, 180);  // its neighbour is untouched

    TXlsFile closed;
    EXPECT_THROW(closed.SetFont(0, first), EZuraVezCoreException);
}

} // namespace
} // namespace zv
