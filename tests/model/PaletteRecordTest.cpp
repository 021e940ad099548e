#include "model/PaletteRecord.h"
#include "core/DefaultPalette.h"
#include "ModelTestUtil.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

// A PALETTE body with the given count and entries r = i, g = 2i, b = 3i.
std::vector<uint8_t> Body(unsigned count, unsigned entries)
{
    Bytes b = Bytes().u16(count);
    for (unsigned i = 0; i < entries; ++i)
        b.u8(i).u8(2 * i).u8(3 * i).u8(0);
    return b.v;
}

} // namespace

TEST(PaletteRecord, FullPaletteIsUsedAsRead)
{
    auto p = TPaletteRecord::Create(0x92, Body(56, 56));
    EXPECT_EQ(p->GetDataSize(), 226);
    EXPECT_EQ(p->GetColor(0).ToArgbUnsigned(), 0xFF000000u);
    EXPECT_EQ(p->GetColor(55).ToArgbUnsigned(), 0xFF376EA5u);
    // Red in the low byte, the reserved byte on top.
    EXPECT_EQ(p->GetRawColor(55), 0x00A56E37u);
    EXPECT_TRUE(p->ContainsColor(TUIColor::FromRgb(10, 20, 30)));
    EXPECT_FALSE(p->ContainsColor(TUIColor::FromArgb(0x80, 10, 20, 30)));
    EXPECT_FALSE(p->ContainsColor(TUIColor::CreateEmpty()));
}

TEST(PaletteRecord, ShortPalettesTakeTheRestFromTheDefault)
{
    struct Case {
        unsigned Count, Entries;
        int32_t LastOwn;  // the last entry the record keeps
    };
    // 66 bytes with 16 colours; 226 bytes with a count of 16 keep all 56;
    // a count of 56 over 3 entries keeps 3; an empty body keeps none.
    for (Case c : {Case{16, 16, 15}, Case{16, 56, 55}, Case{56, 3, 2}, Case{0, 0, -1}}) {
        auto p = TPaletteRecord::Create(0x92, Body(c.Count, c.Entries));
        EXPECT_EQ(p->GetWord(0), 56);
        EXPECT_EQ(p->GetDataSize(), 226);
        for (int32_t i = 1; i < 56; ++i) {
            const TUIColor expected = i <= c.LastOwn ? TUIColor::FromRgb(i, 2 * i, 3 * i) : GetDefaultPaletteColor(i);
            EXPECT_EQ(p->GetColor(i).ToArgbUnsigned(), expected.ToArgbUnsigned()) << c.Entries << " entry " << i;
        }
    }
    // A longer body never gives more than 56 entries.
    std::vector<uint8_t> longer = Body(16, 60);
    EXPECT_EQ(TPaletteRecord::Create(0x92, longer)->GetDataSize(), 226);
}

TEST(PaletteRecord, IndexOutsideTheRangeRaises)
{
    const TPaletteRecord& p = GetDefaultPalette();
    for (int32_t index : {-1, 56}) {
        try {
            p.GetColor(index);
            ADD_FAILURE() << index;
        } catch (const EZuraVezXlsAdapterException& e) {
            EXPECT_EQ(static_cast<int>(e.ErrorCode()), 31);
            const std::string text = e.what();
            EXPECT_NE(text.find("Palette Color Index"), std::string::npos) << text;
            EXPECT_NE(text.find("0-55"), std::string::npos) << text;
        }
        ExpectXlsErr([&] { p.GetRawColor(index); }, 31);
        ExpectXlsErr([&] { p.GetLabColor(index); }, 31);
    }
}

TEST(PaletteRecord, DefaultPaletteColoursLabFormAndChanges)
{
    const TPaletteRecord& d = GetDefaultPalette();
    EXPECT_TRUE(d.ContainsColor(TUIColor::FromRgb(0, 0, 0)));
    EXPECT_EQ(d.GetColor(2).ToArgbUnsigned(), 0xFFFF0000u);
    EXPECT_EQ(d.GetRawColor(55), 0x00333333u);
    // Lab of white and black.
    EXPECT_NEAR(d.GetLabColor(1).L, 100.0, 0.01);
    EXPECT_NEAR(d.GetLabColor(0).L, 0.0, 0.01);

    auto copy = StaticRecordCast<TPaletteRecord>(d.Clone());
    copy->SetColor(24, TUIColor::FromArgb(0x10, 1, 2, 3));
    EXPECT_EQ(copy->GetColor(24).ToArgbUnsigned(), 0xFF010203u);  // kept opaque
    EXPECT_EQ(copy->GetChangeCount(), 1);
    EXPECT_TRUE(copy->ContainsColor(TUIColor::FromRgb(1, 2, 3)));
    // Navy was entry 24 and is entry 10 too: still there.
    EXPECT_TRUE(copy->ContainsColor(TUIColor::FromRgb(0, 0, 0x80)));
    copy->SetColor(24, TUIColor::FromRgb(4, 4, 4));
    EXPECT_FALSE(copy->ContainsColor(TUIColor::FromRgb(1, 2, 3)));
    EXPECT_NEAR(copy->GetLabColor(24).L, TLabColor::FromColor(TUIColor::FromRgb(4, 4, 4)).L, 1e-9);
    EXPECT_TRUE(d.ContainsColor(TUIColor::FromRgb(0, 0, 0)));
    EXPECT_EQ(d.GetChangeCount(), 0);
}
