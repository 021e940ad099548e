// Number-format records, the list keyed by id and the built-in formats.
#include "FormatTablesSupport.h"
#include "RenderHelpers.h"

#include <limits>

#include "core/ZuraVezErrorInfo.h"

using namespace zv;
using namespace zv::test;

namespace {

// Some built-in texts, such as that of id 14, come from the regional settings, so the expected
// m/d/yyyy holds under en-US ones.
class FormatRecordList : public TEnUSTest {};

// The false argument makes an over-long text raise instead of being kept; the empty string is the
// file name used in reports.
TRecordPtr<TFormatRecord> Format(const char16_t* text, int32_t id) { return TFormatRecord::Create(text, u"", false, id); }

TEST_F(FormatRecordList, BuiltInTextsWhereNoRecordIsStored)
{
    // Ids without a built-in text give an empty string and no error. That covers ids within the
    // built-in range, such as 5, 8, 23 and 44, as well as -1, 50, 164 and 65535.
    TFormatRecordList list;
    struct TCase {
        int32_t Id;
        const char* Text;
    } cases[] = {
        {0, ""},          {1, "0"},          {3, "#,##0"},        {5, ""},          {8, ""},
        {12, "# ?/?"},    {14, "m/d/yyyy"},  {18, "h:mm AM/PM"},  {22, "m/d/yyyy h:mm"},
        {23, ""},         {36, ""},          {37, "#,##0 _$;-#,##0 _$"},             {41, ""},
        {44, ""},         {47, "mm:ss.0"},   {49, "@"},           {50, ""},         {-1, ""},
        {164, ""},        {65535, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(U8(list.GetFormatString(c.Id)), c.Text) << c.Id;
}

TEST_F(FormatRecordList, StoredRecordsOverrideBuiltInIds)
{
    TFormatRecordList list;
    list.SetFormat(Format(u"0.000", 3));
    list.SetFormat(Format(u"\"$\"#,##0_);\\(\"$\"#,##0\\)", 5));
    EXPECT_EQ(U8(list.GetFormatString(3)), "0.000");
    EXPECT_EQ(U8(list.GetFormatString(5)), "\"$\"#,##0_);\\(\"$\"#,##0\\)");
    // Id 4 lies between the two stored ids but has no record, so its built-in text still answers.
    EXPECT_EQ(U8(list.GetFormatString(4)), "#,##0.00");
    // Count is the highest stored id plus one, here 5 + 1, and not the number of records, which is
    // two.
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.LowestId(), 3);
    // Inside the range a missing record is a null result that callers must check for; an id equal
    // to Count is an error instead.
    EXPECT_EQ(list.GetFormatRecord(4), nullptr);
    EXPECT_EQ(list.GetFormatRecord(5)->FormatId, 5);
    ExpectIndexOutOfBounds([&] { list.GetFormatRecord(6); });
}

TEST_F(FormatRecordList, AddFormatFindsStoredAndBuiltInTextsBeforeMakingAnId)
{
    TFormatRecordList list;
    EXPECT_EQ(list.AddFormat(u"0.00"), 2);
    EXPECT_EQ(list.AddFormat(u"mm:ss"), 45);
    EXPECT_EQ(list.AddFormat(u""), 0);
    EXPECT_EQ(list.AddFormat(u"m/d/yyyy"), 14);  // the locale's short date
    // The first id for a new text is 164, and the second call must find that record instead of
    // making another.
    EXPECT_EQ(list.AddFormat(u"0.0"), 164);
    EXPECT_EQ(list.AddFormat(u"0.0"), 164);
    list.SetFormat(Format(u"0.000", 170));
    // A new id follows the highest one stored, 170 + 1; the unused ids 165 to 169 are not filled.
    EXPECT_EQ(list.AddFormat(u"0.0000"), 171);
    EXPECT_EQ(list.AddFormat(u"0.000"), 170);
    // The records are 164, 170 and 171. The four texts found among the built-in formats stored
    // nothing.
    EXPECT_EQ(list.RecordCount(), 3);
}

TEST_F(FormatRecordList, TextMappingFollowsTheLastRecordStored)
{
    TFormatRecordList list;
    list.SetFormat(Format(u"0.0", 170));
    list.SetFormat(Format(u"0.0", 171));
    // Two ids may share one text. Both records stay, and looking up the text gives the id stored
    // last.
    EXPECT_EQ(list.AddFormat(u"0.0"), 171);
    // Replacing 170 leaves the mapping of "0.0" to 171 alone.
    list.SetFormat(Format(u"0.00%", 170));
    EXPECT_EQ(list.AddFormat(u"0.0"), 171);
    // Replacing 171 removes it: "0.0" needs a new id.
    list.SetFormat(Format(u"#", 171));
    // The older record 170 no longer holds the text either, so the next id after 171 is taken.
    EXPECT_EQ(list.AddFormat(u"0.0"), 172);
}

TEST_F(FormatRecordList, IdsFromTheFileNeverSizeTheList)
{
    TFormatRecordList list;
    const int32_t top = std::numeric_limits<int32_t>::max();
    list.SetFormat(Format(u"0.0", top));
    list.SetFormat(Format(u"0.00", 200));
    // The count is one more than the largest int32_t, so it has to be computed and compared in 64
    // bits.
    EXPECT_EQ(list.Count(), static_cast<int64_t>(top) + 1);
    // Storage follows the records and not the highest id. A list sized by id would need about two
    // thousand million entries here.
    EXPECT_EQ(list.RecordCount(), 2);
    EXPECT_EQ(U8(list.GetFormatString(top)), "0.0");
    EXPECT_EQ(list.LowestId(), 200);
    // No id is left after the largest one.
    ExpectXlsErr([&] { list.AddFormat(u"0.000"); }, 82);
    // The failed AddFormat must leave the list as it was, without a half-added record.
    EXPECT_EQ(list.RecordCount(), 2);
    // A negative id is refused when the record is created, before a list sees it.
    ExpectXlsErr([&] { Format(u"0", -1); }, 82);
}

TEST_F(FormatRecordList, OverLongTextsRaiseOrAreKeptAndReported)
{
    // The limit is 255 characters: 256 raises and 255 passes.
    const std::u16string longText(256, u'0');
    ExpectXlsErr([&] { TFormatRecord::Create(longText, u"book.xlsx", false, 170); }, 81);
    EXPECT_NO_THROW(TFormatRecord::Create(std::u16string(255, u'0'), u"", false, 170));

    std::vector<std::u16string> reported;
    // The handler writes to a local variable through a reference, so it has to be removed before
    // this test returns.
    ZuraVezTrace::SetOnError([&](const TZuraVezErrorInfo& info) {
        // The cast is to a reference, so a report of another kind throws std::bad_cast instead of
        // passing unnoticed.
        const auto& r = dynamic_cast<const TRecoveryInvalidFormat&>(info);
        reported = {r.Message, r.FormatString, r.FileName};
    });
    // With true as the third argument the same text that raised above is kept in full and
    // reported.
    auto kept = TFormatRecord::Create(longText, u"book.xlsx", true, 170);
    ZuraVezTrace::SetOnError(nullptr);
    EXPECT_EQ(kept->Text, longText);
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(U8(reported[0]), "The file has an invalid format.");
    EXPECT_EQ(reported[1], longText);
    EXPECT_EQ(U8(reported[2]), "book.xlsx");
}

TEST_F(FormatRecordList, Biff8BodiesAndTheirDamage)
{
    Bytes b;
    // The layout is the id, a character count of sixteen bits and a width flag. 0xA4 is 164, and
    // the seven characters are one byte each.
    b.u16(0xA4).u16(7).u8(0).chars8("0.0 \"x\"");
    auto r = TFormatRecord::CreateFromBiff8(b.v);
    EXPECT_EQ(r->FormatId, 164);
    EXPECT_EQ(U8(r->Text), "0.0 \"x\"");

    Bytes wide;
    wide.u16(0xA5).u16(3).u8(1).chars16(u"0\u20AC0");
    EXPECT_EQ(TFormatRecord::CreateFromBiff8(wide.v)->Text, u"0\u20AC0");

    // One byte cannot hold even the id, so the check has to come before the first read.
    ExpectXlsErr([] { TFormatRecord::CreateFromBiff8(std::vector<uint8_t>{0xA4}); }, 14);
    Bytes cut;
    // Fifty characters are promised and three are present.
    cut.u16(0xA4).u16(50).u8(0).chars8("0.0");
    ExpectXlsErr([&] { TFormatRecord::CreateFromBiff8(cut.v); }, 14);
}

TEST_F(FormatRecordList, ConditionalAndPocketExcelLists)
{
    // The conditional formats have a numbering of their own: the short date is 19 here and 14 in
    // the format list. Outside the table, at -1 and 32, the answer is empty.
    EXPECT_EQ(U8(GetConditionalFormatBuiltInFormat(5)), "#,##0_);\\(#,##0\\)");
    EXPECT_EQ(U8(GetConditionalFormatBuiltInFormat(19)), "m/d/yyyy");
    EXPECT_EQ(U8(GetConditionalFormatBuiltInFormat(31)), "[h]:mm:ss");
    EXPECT_EQ(U8(GetConditionalFormatBuiltInFormat(32)), "");
    EXPECT_EQ(U8(GetConditionalFormatBuiltInFormat(-1)), "");

    TFormatRecordList list;
    list.SetFormat(Format(u"0.0", 7));
    // Id 7 has a record in this list, and that record's text is what comes back.
    EXPECT_EQ(U8(list.GetFormatStringForPxl(7)), "0.0");
    EXPECT_EQ(U8(list.GetFormatStringForPxl(16)), "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)");
    EXPECT_EQ(U8(list.GetFormatStringForPxl(25)), "mmmm d\\, yyyy");
    EXPECT_EQ(U8(list.GetFormatStringForPxl(71)), "d \\d\\e mmmm \\d\\e yyyy");
    EXPECT_EQ(U8(list.GetFormatStringForPxl(157)), "m/d/yyyy h:mm AM/PM");
    // 42 is a gap inside the range that has texts, and 158 lies just past the last one tested;
    // both give an empty string.
    EXPECT_EQ(U8(list.GetFormatStringForPxl(42)), "");
    EXPECT_EQ(U8(list.GetFormatStringForPxl(158)), "");

    // The currency and padded-integer entries show as the spreadsheet shows them.
    TScopedFormatSettings enUS(TFormatSettings::EnUS(), u"en-US");
    auto render = [](std::u16string_view format, double x) {
        TNumberFormatResult r;
        RenderNumber(x, format, false, r);
        return U8(r.Text);
    };
    EXPECT_EQ(render(GetConditionalFormatBuiltInFormat(12), -1234.5), "($1,234.50)");
    EXPECT_EQ(render(GetConditionalFormatBuiltInFormat(11), -1234.5), "($1,234.50)");
    // The blank after 5 stands where a negative number has its closing parenthesis, which keeps
    // the digits of a column in line.
    EXPECT_EQ(render(list.GetFormatStringForPxl(8), 5), "5 ");
    EXPECT_EQ(render(list.GetFormatStringForPxl(8), -5), "(5)");
}

} // namespace
