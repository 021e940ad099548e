// Differential formats: the BIFF8 DXF body, flag-aware equality and the
// list's add-or-find.
#include <gtest/gtest.h>

#include <vector>

#include "core/ZuraVezException.h"
#include "model/DXFRecord.h"

using namespace zv;

namespace {

// A DXF body: the 12-byte future header, flags, reserved, the count, then
// the properties.
struct TDxfBody {
    std::vector<uint8_t> Bytes = std::vector<uint8_t>(18, 0);
    int Count = 0;

    TDxfBody& Prop(uint16_t type, std::vector<uint8_t> data, int lengthDelta = 0)
    {
        const uint16_t length = static_cast<uint16_t>(4 + data.size() + lengthDelta);
        Put16(type);
        Put16(length);
        Bytes.insert(Bytes.end(), data.begin(), data.end());
        ++Count;
        Bytes[16] = static_cast<uint8_t>(Count);
        return *this;
    }
    void Put16(uint16_t v)
    {
        Bytes.push_back(static_cast<uint8_t>(v));
        Bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
};

std::vector<uint8_t> Word(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

// RGB colour with no tint.
std::vector<uint8_t> Rgb(uint8_t r, uint8_t g, uint8_t b) { return {2 << 1, 0, 0, 0, r, g, b, 0}; }

} // namespace

TEST(DXFRecord, EmptyAndFillProperties)
{
    TRecordPtr<TDXFRecord> empty = TDXFRecord::CreateFromBiff8(TDxfBody().Bytes);
    EXPECT_FALSE(empty->FontOptions.Present);
    EXPECT_TRUE(empty->Font.IsUndefined());
    EXPECT_FALSE(empty->NumberFormat);
    EXPECT_EQ(empty->Fill.Pattern, TZvFillPattern::PatternSolid);
    EXPECT_TRUE(empty->FillOptions.IsEmpty());
    EXPECT_FALSE(empty->OutsideBorders);

    TRecordPtr<TDXFRecord> bg = TDXFRecord::CreateFromBiff8(TDxfBody().Prop(2, Rgb(1, 2, 3)).Bytes);
    EXPECT_EQ(bg->FillOptions, (TDxfFillOptions{false, false, true}));
    EXPECT_EQ(bg->Fill.Pattern, 2);
    EXPECT_EQ(bg->Fill.BgColor, TExcelColor::FromRgbTint(1, 2, 3, 0));
}

TEST(DXFRecord, FontProperties)
{
    struct TCase {
        uint16_t Value;
        TUnderlineKind Kind;
    };
    for (const TCase c : {TCase{0x21, TUnderlineKind::SingleAccounting}, {0x22, TUnderlineKind::DoubleAccounting},
                          {3, TUnderlineKind::None}, {1, TUnderlineKind::Single}}) {
        TRecordPtr<TDXFRecord> d = TDXFRecord::CreateFromBiff8(TDxfBody().Prop(26, Word(c.Value)).Bytes);
        EXPECT_EQ(d->Font.Underline, c.Kind) << c.Value;
        EXPECT_TRUE(d->FontOptions.Underline);
    }
    TRecordPtr<TDXFRecord> weight = TDXFRecord::CreateFromBiff8(TDxfBody().Prop(25, Word(400)).Bytes);
    EXPECT_FALSE(weight->Font.Style.Has(TFontStyle::Bold));
    EXPECT_EQ(weight->FontOptions.StyleMask, 1);
    TRecordPtr<TDXFRecord> script = TDXFRecord::CreateFromBiff8(TDxfBody().Prop(27, {0}).Bytes);
    EXPECT_EQ(script->FontOptions.StyleMask, 0x18);
    EXPECT_TRUE(script->Font.Style.IsEmpty());
    TRecordPtr<TDXFRecord> named =
        TDXFRecord::CreateFromBiff8(TDxfBody().Prop(24, {2, 0, 'A', 0, 'b', 0}).Prop(36, {0xF0, 0, 0, 0}).Bytes);
    EXPECT_EQ(named->Font.Name, u"Ab");
    EXPECT_EQ(named->Font.Size, 240);
    // A format text without an id gives no number format.
    TRecordPtr<TDXFRecord> text = TDXFRecord::CreateFromBiff8(TDxfBody().Prop(38, {1, 0, '0', 0}).Bytes);
    EXPECT_FALSE(text->NumberFormat);
    TRecordPtr<TDXFRecord> format =
        TDXFRecord::CreateFromBiff8(TDxfBody().Prop(38, {1, 0, '0', 0}).Prop(41, Word(170)).Bytes);
    ASSERT_TRUE(format->NumberFormat);
    EXPECT_EQ(format->NumberFormat->Text, u"0");
}

TEST(DXFRecord, DamagedBodies)
{
    auto error = [](const std::vector<uint8_t>& bytes) {
        try {
            TDXFRecord::CreateFromBiff8(bytes);
        } catch (const EZuraVezXlsAdapterException& e) {
            return static_cast<int>(e.ErrorCode());
        }
        return -1;
    };
    // Lengths 0 to 3 would read the same property again or step back.
    for (int delta : {-4, -3, -1})
        EXPECT_EQ(error(TDxfBody().Prop(15, {}, delta).Bytes), 4) << delta;
    // A property or a count past the data.
    EXPECT_EQ(error(TDxfBody().Prop(36, {1, 2, 3, 4}, 8).Bytes), 4);
    TDxfBody more = TDxfBody().Prop(15, {1});
    more.Bytes[16] = 2;
    EXPECT_EQ(error(more.Bytes), 4);
    EXPECT_EQ(error(std::vector<uint8_t>(10, 0)), 4);
}

TEST(DXFRecord, EqualityFollowsTheGivenFlags)
{
    TRecordPtr<TDXFRecord> a = TDXFRecord::Create();
    a->EnsureFont();
    a->Font.Size = 240;
    a->FontOptions.Size = true;
    TRecordPtr<TDXFRecord> b = StaticRecordCast<TDXFRecord>(a->Clone());
    b->Font.Name = u"Other";  // not flagged
    EXPECT_TRUE(a->Equals(*b));
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    b->Font.Size = 200;
    EXPECT_FALSE(a->Equals(*b));

    TDXFRecordList list;
    list.Add(StaticRecordCast<TDXFRecord>(a->Clone()));
    list.Add(StaticRecordCast<TDXFRecord>(a->Clone()));
    bool found = false;
    EXPECT_EQ(list.AddOrFind(StaticRecordCast<TDXFRecord>(a->Clone()), found), 1);
    EXPECT_TRUE(found);
    EXPECT_EQ(list.AddOrFind(std::move(b), found), 2);
    EXPECT_FALSE(found);
    EXPECT_EQ(list.Count(), 3);
}
