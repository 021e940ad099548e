// Differential formats: the BIFF8 DXF body, flag-aware equality and the
// list's add-or-find.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <cstring>
#include <vector>

#include "core/ExcelGradient.h"
#include "core/ZuraVezException.h"
#include "ReportCollector.h"
#include "model/DXFRecord.h"

using namespace zv;

namespace {

// A DXF body: the 12-byte future header, flags, reserved, the count, then
// the properties.
struct TDxfBody {
    // The count sits at offset 16, after 12 bytes of header and two words, which makes the fixed
    // part 18 bytes. Left at zero it is a valid body without properties.
    std::vector<uint8_t> Bytes = std::vector<uint8_t>(18, 0);
    int Count = 0;

    // Appends type, length and data and keeps the count in step. The length includes its own
    // 4-byte head: Prop(26, Word(3)) writes 26, 0, 6, 0, 3, 0. lengthDelta falsifies the length
    // without touching the data, for the damaged bodies. Returning the body itself lets calls be
    // chained in the order the properties are to be read.
    TDxfBody& Prop(uint16_t type, std::vector<uint8_t> data, int lengthDelta = 0)
    {
        const uint16_t length = static_cast<uint16_t>(4 + data.size() + lengthDelta);
        Put16(type);
        Put16(length);
        Bytes.insert(Bytes.end(), data.begin(), data.end());
        ++Count;
        // Only the low byte of the count is written, which is enough for up to 255 properties.
        Bytes[16] = static_cast<uint8_t>(Count);
        return *this;
    }
    // Writes the low byte first whatever the machine: 170 becomes 0xAA, 0x00.
    void Put16(uint16_t v)
    {
        Bytes.push_back(static_cast<uint8_t>(v));
        Bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
};

std::vector<uint8_t> Word(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

// RGB colour with no tint.
std::vector<uint8_t> Rgb(uint8_t r, uint8_t g, uint8_t b) { return {2 << 1, 0, 0, 0, r, g, b, 0}; }

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<uint8_t> Double(double d)
{
    // Copying the bits into an integer and shifting gives the low byte first on any machine. 1.0
    // has the bits 0x3FF0000000000000 and becomes six zero bytes, 0xF0 and 0x3F.
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    std::vector<uint8_t> v(8);
    for (int i = 0; i < 8; ++i)
        v[i] = static_cast<uint8_t>(bits >> (8 * i));
    return v;
}

// Gradient property: kind, then the angle at 4 and the four edges from 12.
std::vector<uint8_t> Gradient(uint8_t kind, double angle, std::array<double, 4> edges = {})
{
    // 4 bytes for the kind, 8 for the angle and 32 for the edges make 44 in all. The first edge is
    // the left one, the last the bottom.
    return Join({{kind, 0, 0, 0}, Double(angle), Join({Double(edges[0]), Double(edges[1]), Double(edges[2]),
                                                       Double(edges[3])})});
}

// Gradient stop property: reserved word, position, colour.
std::vector<uint8_t> Stop(double position, std::vector<uint8_t> color) { return Join({{0, 0}, Double(position), color}); }

} // namespace

TEST(DXFRecord, EmptyAndFillProperties)
{
    TRecordPtr<TDXFRecord> empty = TDXFRecord::CreateFromBiff8(TDxfBody().Bytes);
    EXPECT_FALSE(empty->FontOptions.Present);
    EXPECT_TRUE(empty->Font.IsUndefined());
    EXPECT_FALSE(empty->NumberFormat);
    // The pattern field holds solid even when nothing was read; the empty options tell that no
    // fill is given.
    EXPECT_EQ(empty->Fill.Pattern, TZvFillPattern::PatternSolid);
    EXPECT_TRUE(empty->FillOptions.IsEmpty());
    EXPECT_FALSE(empty->OutsideBorders);

    TRecordPtr<TDXFRecord> bg = TDXFRecord::CreateFromBiff8(TDxfBody().Prop(2, Rgb(1, 2, 3)).Bytes);
    // The flags stand for pattern, foreground and background in that order. A background alone
    // leaves the pattern at its starting value of solid, with the pattern flag still clear.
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
    // Naming TCase in the first element lets the compiler deduce the type of the list, which bare
    // braces could not. The value 3 reads as no underline, yet the underline still counts as
    // given.
    for (const TCase c : {TCase{0x21, TUnderlineKind::SingleAccounting}, {0x22, TUnderlineKind::DoubleAccounting},
                          {3, TUnderlineKind::None}, {1, TUnderlineKind::Single}}) {
        TRecordPtr<TDXFRecord> d = TDXFRecord::CreateFromBiff8(TDxfBody().Prop(26, Word(c.Value)).Bytes);
        EXPECT_EQ(d->Font.Underline, c.Kind) << c.Value;
        EXPECT_TRUE(d->FontOptions.Underline);
    }
    // A weight of 400 is a statement and not a gap: the bold bit stays clear while the mask flags
    // it, so the format says "not bold".
    TRecordPtr<TDXFRecord> weight = TDXFRecord::CreateFromBiff8(TDxfBody().Prop(25, Word(400)).Bytes);
    EXPECT_FALSE(weight->Font.Style.Has(TFontStyle::Bold));
    EXPECT_EQ(weight->FontOptions.StyleMask, 1);
    // One property covers two style bits: 0x18 flags both 0x08 and 0x10, and the value 0 leaves
    // both clear.
    TRecordPtr<TDXFRecord> script = TDXFRecord::CreateFromBiff8(TDxfBody().Prop(27, {0}).Bytes);
    EXPECT_EQ(script->FontOptions.StyleMask, 0x18);
    EXPECT_TRUE(script->Font.Style.IsEmpty());
    // The name starts with a word holding its length in characters, here 2, followed by two bytes
    // for each. The size takes four bytes, low byte first, so 0xF0 reads as 240.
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
    // Reduces a load to one number, the error code or -1 when nothing was thrown, so that a body
    // accepted by mistake shows as a mismatch with 4.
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
    // Announces two properties where one is present, so that reading the second would run past the
    // end.
    more.Bytes[16] = 2;
    EXPECT_EQ(error(more.Bytes), 4);
    // Ten bytes do not even reach the count at offset 16.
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
    // The names differ, yet the hashes must not, or a lookup by hash would miss a record that
    // Equals accepts.
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    b->Font.Size = 200;
    EXPECT_FALSE(a->Equals(*b));

    TDXFRecordList list;
    // Add does not look for duplicates, so positions 0 and 1 hold equal records. AddOrFind answers
    // with the later of them, 1.
    list.Add(StaticRecordCast<TDXFRecord>(a->Clone()));
    list.Add(StaticRecordCast<TDXFRecord>(a->Clone()));
    bool found = false;
    EXPECT_EQ(list.AddOrFind(StaticRecordCast<TDXFRecord>(a->Clone()), found), 1);
    EXPECT_TRUE(found);
    // The size of 200 matches no record in the list, so this one is appended and its new position
    // returned.
    EXPECT_EQ(list.AddOrFind(std::move(b), found), 2);
    EXPECT_FALSE(found);
    EXPECT_EQ(list.Count(), 3);
}

TEST(DXFRecord, ColoursBordersAlignmentAndProtection)
{
    // Colour types: 1 indexed (no tint), 2 RGB and 3 theme with tint (below -1 read as -1), others automatic.
    const std::vector<uint8_t> indexed = {1 << 1 | 1, 12, 0xFF, 0x3F, 0, 0, 0, 0};
    // Byte 0 holds the type shifted left by one, byte 1 the index, bytes 2 and 3 the tint, low
    // byte first. 0x8001 read as a signed word is -32767.
    const std::vector<uint8_t> theme = {3 << 1, 4, 0x01, 0x80, 0, 0, 0, 0};  // tint -32767/32767
    // Type 5 is none of the known ones, so the index and the RGB bytes are ignored.
    const std::vector<uint8_t> automatic = {5 << 1, 9, 0, 0, 1, 2, 3, 0};
    const std::vector<uint8_t> pastTheScheme = {3 << 1, 12, 0, 0, 0, 0, 0, 0};
    // Properties take effect in the order written: type 1 comes twice, and the later colour
    // replaces the earlier without an error. A border property is a colour of 8 bytes followed by
    // a word for the style.
    TRecordPtr<TDXFRecord> d = TDXFRecord::CreateFromBiff8(
        TDxfBody()
            .Prop(1, indexed)
            .Prop(2, theme)
            .Prop(5, automatic)
            .Prop(6, Join({Rgb(9, 8, 7), Word(2)}))
            .Prop(10, Join({indexed, Word(5)}))
            .Prop(11, Join({Rgb(1, 1, 1), Word(1)}))
            .Prop(12, Join({Rgb(2, 2, 2), Word(3)}))
            .Prop(15, {3})
            .Prop(16, {1})
            .Prop(17, {255})
            .Prop(18, {7, 1})
            .Prop(19, {2})
            .Prop(20, {1})
            .Prop(22, {2})
            .Prop(42, Word(0xFFFF))
            .Prop(43, {0})
            .Prop(44, {1})
            .Prop(21, {1})
            .Prop(1, pastTheScheme)
            .Bytes);
    // The second foreground colour names theme 12, which no scheme has.
    EXPECT_EQ(d->Fill.FgColor, TExcelColor::FromAutomatic(TExcelColor::AutoPlain));
    EXPECT_EQ(d->Fill.BgColor, TExcelColor::FromThemeTint(4, -1));
    EXPECT_EQ(d->Font.Color, TExcelColor::FromAutomatic(TExcelColor::AutoPlain));
    EXPECT_TRUE(d->FontOptions.Color);
    // Both colours are flagged, but the pattern is not, since the body holds no property for it.
    EXPECT_EQ(d->FillOptions, (TDxfFillOptions{false, true, true}));
    // Borders: each side given with its style and colour; the lines between cells
    // go to the outside borders.
    EXPECT_TRUE(d->BorderOptions.Present && d->BorderOptions.Top && d->BorderOptions.Diagonal);
    EXPECT_FALSE(d->BorderOptions.Left || d->BorderOptions.Bottom);
    EXPECT_EQ(d->Borders.Top.Style, 2);
    EXPECT_EQ(d->Borders.Top.Color, TExcelColor::FromRgbTint(9, 8, 7, 0));
    EXPECT_EQ(d->Borders.Diagonal.Style, 5);
    EXPECT_EQ(d->Borders.Diagonal.Color, TExcelColor::FromBiffIndex(12));
    ASSERT_TRUE(d->OutsideBorders);
    EXPECT_TRUE(d->OutsideBorders->VerticalGiven && d->OutsideBorders->HorizontalGiven);
    EXPECT_EQ(d->OutsideBorders->Vertical.Style, 1);
    EXPECT_EQ(d->OutsideBorders->Horizontal.Style, 3);
    // Alignment values and their flags; 21 is skipped, justify last stays not given.
    const TDxfAlignment& a = d->Alignment;
    EXPECT_EQ(a.HAlignment, 3);
    EXPECT_EQ(a.VAlignment, 1);
    EXPECT_EQ(a.Rotation, 255);
    EXPECT_EQ(a.Indent, 7);
    EXPECT_EQ(a.ReadingOrder, 2);
    EXPECT_TRUE(a.WrapText);
    EXPECT_FALSE(a.ShrinkToFit);  // true only for 1
    EXPECT_EQ(a.RelativeIndent, 0xFFFF);
    // Comparing the whole struct also catches a flag raised by mistake, such as the one for
    // justify last, which a check of single flags would pass over.
    TDxfAlignmentGiven given;
    given.HAlignment = given.VAlignment = given.Rotation = given.Indent = given.ReadingOrder = given.WrapText =
        given.ShrinkToFit = given.RelativeIndent = true;
    EXPECT_EQ(d->AlignmentGiven, given);
    // Not locked is given explicitly here: Locked is false while LockedGiven is true.
    EXPECT_FALSE(d->Locked);
    EXPECT_TRUE(d->Hidden && d->LockedGiven && d->HiddenGiven);
}

TEST(DXFRecord, GradientFills)
{
    // A stop carries no reference to its gradient, so it has to follow the property that makes
    // one. The order of the stops becomes the order in GetStops.
    TRecordPtr<TDXFRecord> linear = TDXFRecord::CreateFromBiff8(TDxfBody()
                                                                    .Prop(3, Gradient(0, 90))
                                                                    .Prop(4, Stop(0, Rgb(255, 0, 0)))
                                                                    .Prop(4, Stop(1, Rgb(0, 0, 255)))
                                                                    .Bytes);
    EXPECT_EQ(linear->Fill.Pattern, TZvFillPattern::PatternGradient);
    EXPECT_TRUE(linear->FillOptions.Pattern);
    // The cast gives null for another gradient class, and the ASSERT stops the test before that
    // null is dereferenced.
    const auto* g = dynamic_cast<const TExcelLinearGradient*>(linear->Fill.GetGradient());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetRotationAngle(), 90);
    ASSERT_EQ(g->GetStops().size(), 2u);
    EXPECT_EQ(g->GetStops()[1].GetPosition(), 1);
    EXPECT_EQ(g->GetStops()[1].GetColor(), TExcelColor::FromRgbTint(0, 0, 255, 0));

    TRecordPtr<TDXFRecord> path =
        TDXFRecord::CreateFromBiff8(TDxfBody().Prop(3, Gradient(1, 0, {0.1, 0.2, 0.3, 0.4})).Bytes);
    const auto* box = dynamic_cast<const TExcelRectangularGradient*>(path->Fill.GetGradient());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLeft(), 0.1);
    EXPECT_EQ(box->GetBottom(), 0.4);

    // Kind 7 is unknown: no gradient results and nothing is thrown, but the pattern still counts
    // as given.
    TRecordPtr<TDXFRecord> unknown = TDXFRecord::CreateFromBiff8(TDxfBody().Prop(3, Gradient(7, 0)).Bytes);
    EXPECT_EQ(unknown->Fill.GetGradient(), nullptr);
    EXPECT_TRUE(unknown->FillOptions.Pattern);

    // A stop outside the gradient drops the gradient with a report; the
    // rest of the format is kept and the load goes on.
    zv::test::TReportCollector reports;
    // Two bad stops make one report: the first drops the gradient, and the second has none left to
    // spoil.
    TRecordPtr<TDXFRecord> bad = TDXFRecord::CreateFromBiff8(TDxfBody()
                                                                 .Prop(3, Gradient(0, 0))
                                                                 .Prop(4, Stop(1.5, Rgb(1, 2, 3)))
                                                                 .Prop(4, Stop(std::nan(""), Rgb(1, 2, 3)))
                                                                 .Prop(5, Rgb(4, 5, 6))
                                                                 .Bytes);
    EXPECT_EQ(bad->Fill.GetGradient(), nullptr);
    // Property 5 comes after the bad stops, so its colour shows that reading went on past them.
    EXPECT_EQ(bad->Font.Color, TExcelColor::FromRgbTint(4, 5, 6, 0));
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    // So does a box edge outside 0..1, or NaN.
    for (const double edge : {1.5, -0.1, std::nan("")}) {
        // The bad value takes the third edge. The valid stop after it meets a gradient already
        // dropped and must not cause a report of its own. NaN compares false with every number, so
        // a test for below 0 or above 1 alone would let it through.
        TRecordPtr<TDXFRecord> badBox = TDXFRecord::CreateFromBiff8(TDxfBody()
                                                                        .Prop(3, Gradient(1, 0, {0.1, 0.2, edge, 0.4}))
                                                                        .Prop(4, Stop(0, Rgb(1, 2, 3)))
                                                                        .Prop(5, Rgb(4, 5, 6))
                                                                        .Bytes);
        EXPECT_EQ(badBox->Fill.GetGradient(), nullptr) << edge;
        EXPECT_EQ(badBox->Font.Color, TExcelColor::FromRgbTint(4, 5, 6, 0));
    }
    // The collector keeps counting across loads: one report from the stops and one from each of
    // the three boxes.
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 4);
}

TEST(DXFRecord, EqualRecordsHashAlike)
{
    struct TCase {
        const char* Name;
        // Two edits, run on separate new records, that produce the pair to compare.
        std::function<void(TDXFRecord&)> A, B;
        bool Equal;
    };
    const TCase cases[] = {
        // Borders given as a whole and borders read with no side given: both empty.
        {"empty border parts", [](TDXFRecord& r) { r.EnsureBorders(); },
         [](TDXFRecord& r) { r.Borders = TZvBorders::CreateDefault(); }, true},
        {"unflagged side", [](TDXFRecord& r) { r.EnsureBorders(); r.BorderOptions.Top = true; },
         [](TDXFRecord& r) {
             r.EnsureBorders();
             r.BorderOptions.Top = true;
             // Left has a style but no flag, so it must change neither equality nor hash.
             r.Borders.Left.Style = 5;
         },
         true},
        {"no pattern: colours ignored",
         [](TDXFRecord& r) { r.Fill.Pattern = 1; r.FillOptions = {true, true, false}; },
         [](TDXFRecord& r) {
             r.Fill.Pattern = 1;
             r.FillOptions = {true, true, false};
             // The foreground is flagged and still ignored, because the pattern decides before the
             // flags do: with pattern 1, no pattern, no colour counts.
             r.Fill.FgColor = TExcelColor::FromBiffIndex(10);
         },
         true},
        {"solid: background ignored",
         [](TDXFRecord& r) { r.Fill.Pattern = 2; r.FillOptions = {true, false, true}; },
         [](TDXFRecord& r) {
             r.Fill.Pattern = 2;
             r.FillOptions = {true, false, true};
             // With pattern 2, solid, a flagged background of another colour changes nothing. The
             // next case is the same but for pattern 3, where the background does count.
             r.Fill.BgColor = TExcelColor::FromBiffIndex(10);
         },
         true},
        {"pattern: background counts",
         [](TDXFRecord& r) { r.Fill.Pattern = 3; r.FillOptions = {true, false, true}; },
         [](TDXFRecord& r) {
             r.Fill.Pattern = 3;
             r.FillOptions = {true, false, true};
             r.Fill.BgColor = TExcelColor::FromBiffIndex(10);
         },
         false},
        {"empty outside borders equal none", [](TDXFRecord& r) { r.OutsideBorders = std::make_unique<TZvOutsideBorders>(); },
         [](TDXFRecord&) {}, true},
        // Only the flagged style bits count, and which bits are flagged.
        {"not bold, not italic", [](TDXFRecord& r) { r.EnsureFont(); r.FontOptions.StyleMask = 1; },
         [](TDXFRecord& r) { r.EnsureFont(); r.FontOptions.StyleMask = 2; }, false},
        {"bold only, italic only, fonts holding both",
         [](TDXFRecord& r) {
             r.EnsureFont();
             r.FontOptions.StyleMask = 1;
             // 3 sets bold (1) and italic (2). Both fonts hold the same bits, and only the masks
             // tell the records apart.
             r.Font.Style = TFontStyleSet::FromBits(3);
         },
         [](TDXFRecord& r) {
             r.EnsureFont();
             r.FontOptions.StyleMask = 2;
             r.Font.Style = TFontStyleSet::FromBits(3);
         },
         false},
        {"unflagged style bit", [](TDXFRecord& r) { r.EnsureFont(); r.FontOptions.StyleMask = 1; },
         [](TDXFRecord& r) {
             r.EnsureFont();
             r.FontOptions.StyleMask = 1;
             // Italic lies outside the mask of 1, so it is not compared; the next case sets the
             // bit inside the mask and the records differ.
             r.Font.Style = TFontStyleSet::FromBits(2);
         },
         true},
        {"flagged style bit", [](TDXFRecord& r) { r.EnsureFont(); r.FontOptions.StyleMask = 1; },
         [](TDXFRecord& r) {
             r.EnsureFont();
             r.FontOptions.StyleMask = 1;
             r.Font.Style = TFontStyleSet::FromBits(1);
         },
         false},
    };
    for (const TCase& c : cases) {
        TRecordPtr<TDXFRecord> a = TDXFRecord::Create(), b = TDXFRecord::Create();
        c.A(*a);
        c.B(*b);
        EXPECT_EQ(a->Equals(*b), c.Equal) << c.Name;
        // Equality is asked in both directions, which matters where a part exists on one side
        // only, as with the outside borders.
        EXPECT_EQ(b->Equals(*a), c.Equal) << c.Name;
        // Unequal records may share a hash, so the hashes are compared just for pairs that are
        // equal.
        if (c.Equal) {
            EXPECT_EQ(a->GetHashCode(), b->GetHashCode()) << c.Name;
        }
    }
}
