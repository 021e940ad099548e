// DV and DVAL records read and written, and the HLINK, HLINKTOOLTIP, DVAL
// and DV records of a sheet placed by the loader.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "LoaderTestSupport.h"
#include "ReportCollector.h"
#include "TestData.h"
#include "biff/DataValidationRecords.h"
#include "formulas/DvFormulas.h"
#include "formulas/FunctionCache.h"
#include "model/Sheet.h"
#include "model/Window.h"

using namespace zv;
using namespace zv::test;

namespace {

// Each call makes a fresh function cache, so the formulas read by one test share no cached
// functions with another.
TFormulaReadContext Context()
{
    TFormulaReadContext context;
    context.Cache = std::make_shared<TFunctionCache>();
    return context;
}

// A DV text: 2-byte count, option byte 0, 8-bit characters.
Bytes& Text8(Bytes& b, const std::string& text)
{
    return b.u16(static_cast<unsigned>(text.size())).u8(0).chars8(text);
}

// Whole number "between" 1 and 10 (ptgInt), with the option word given.
Bytes DvBody(uint32_t options, const std::string& inputTitle, unsigned rangeCount)
{
    // The layout is the option word, four texts (input title, error title, input message, error
    // message), two formulas, then the ranges. Other tests rely on its exact size: a one-character
    // title and one range give 47 bytes, the last ten being the range count and the range.
    Bytes b;
    b.u32(options);
    Text8(b, inputTitle);
    b.u16(1).u8(0).u8(0);  // an empty error title: one character 0
    Text8(b, "in");
    Text8(b, "err");
    // A formula is its token length, a second word that reads back as the formula's extra value,
    // then the tokens. Here ptgInt 1 takes three bytes; the extra word is nonzero so that losing
    // it shows.
    b.u16(3).u16(0x1234).raw({0x1E, 1, 0});
    b.u16(3).u16(0).raw({0x1E, 10, 0});
    // Each range is first row, last row, first column, last column. Range i is the single cell in
    // row 2i of column 1, so neighbours never touch: two ranges give rows 0 and 2.
    b.u16(rangeCount);
    for (unsigned i = 0; i < rangeCount; ++i)
        b.u16(i * 2).u16(i * 2).u16(1).u16(1);
    return b;
}

TEST(DvRecord, ReadsTheRuleAndTheImeModeFromBit10)
{
    // Kind 1, error style 1, allow blank, drop-down suppressed, IME mode 5
    // from bit 10, show input and show error, operator 0.
    const uint32_t options = 0x01 | (1 << 4) | 0x100 | 0x200 | (5u << 10) | 0x40000 | 0x80000;
    auto dv = ReadDvRecord(DvBody(options, "Title", 2).v, Context());
    EXPECT_EQ(dv->Kind, 1);
    EXPECT_EQ(dv->ErrorStyle, 1);
    EXPECT_TRUE(dv->AllowBlank);
    // Bit 0x200 suppresses the drop-down, so the field holds the opposite of the stored bit.
    EXPECT_FALSE(dv->ShowDropDown);
    EXPECT_EQ(dv->ImeMode, 5);
    EXPECT_TRUE(dv->ShowInput);
    EXPECT_TRUE(dv->ShowError);
    EXPECT_EQ(dv->InputTitle, u"Title");
    EXPECT_EQ(dv->ErrorTitle, u"");
    EXPECT_EQ(dv->InputMessage, u"in");
    EXPECT_EQ(dv->ErrorMessage, u"err");
    EXPECT_EQ(dv->Formula1Extra, 0x1234);
    EXPECT_EQ(dv->Ranges.Count(), 2);
    // The formula texts come from the tokens: 1E 01 00 gives "1" and 1E 0A 00 gives "10".
    const TDataValidationInfo info = DataValidationInfo(*dv, nullptr);
    EXPECT_EQ(info.FirstFormula, u"1");
    EXPECT_EQ(info.SecondFormula, u"10");
}

TEST(DvRecord, WritesWhatItReads)
{
    TDataValidationList list;
    // Starting from a record that was read gives the rule real formulas and a range to carry
    // through. The option word has IME mode 7 from bit 10 and operator 3 from bit 20, so both
    // fields must go back to their own bits.
    auto dv = ReadDvRecord(DvBody(0x01 | (7u << 10) | 0x80000 | (3u << 20), "T", 1).v, Context());
    dv->ErrorTitle.clear();
    dv->InputMessage = std::u16string(300, u'x');
    // Titles have a lower limit than messages, 32 characters against 255. This character does not
    // fit in one byte, so the title also goes through the 16-bit form of a text.
    dv->ErrorTitle = std::u16string(40, u'\u4e00');
    // The list owns the rule from here on and dv is empty; the comparisons below go through
    // list.GetItem(0).
    list.Add(std::move(dv));
    const std::vector<TDvRecordBytes> records = SaveDvRecords(list);
    // One DVAL record comes first, then one DV record for the rule.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Id, 0x01B2);
    // The 18 bytes are a 2-byte flag word and four 4-byte fields; the entry count is the last of
    // them, at offset 14.
    ASSERT_EQ(records[0].Body.size(), 18u);
    EXPECT_EQ(records[0].Body[14], 1);  // one entry
    auto back = ReadDvRecord(records[1].Body, Context());
    const TDataValidation& original = list.GetItem(0);
    EXPECT_EQ(back->ImeMode, 7);
    EXPECT_EQ(back->Operator, 3);
    EXPECT_EQ(back->InputTitle, u"T");
    // Texts are cut to their limits.
    EXPECT_EQ(back->InputMessage, std::u16string(255, u'x'));
    EXPECT_EQ(back->ErrorTitle, std::u16string(32, u'\u4e00'));
    EXPECT_EQ(back->Formula1Extra, 0x1234);
    EXPECT_TRUE(back->Formula1->SameFormula(*original.Formula1));
    EXPECT_TRUE(back->Formula2->SameFormula(*original.Formula2));
    EXPECT_EQ(back->Ranges.ToCellRanges(false), original.Ranges.ToCellRanges(false));

    // An empty text goes out as one character 0 and comes back empty.
    list.GetItem(0).InputTitle.clear();
    const std::vector<TDvRecordBytes> again = SaveDvRecords(list);
    // Offset 4 is the first byte after the option word: a character count of 1 in two bytes, the
    // option byte 0, then the character 0.
    EXPECT_EQ(again[1].Body[4], 1);
    EXPECT_EQ(again[1].Body[5], 0);
    EXPECT_EQ(again[1].Body[6], 0);
    EXPECT_EQ(again[1].Body[7], 0);
    EXPECT_EQ(ReadDvRecord(again[1].Body, Context())->InputTitle, u"");
}

TEST(DvRecord, Ranges433GoIntoTwoRecords)
{
    TDataValidationList list;
    auto dv = std::make_unique<TDataValidation>();
    // The rows are two apart, so no two ranges adjoin and the count stays 433.
    for (int i = 0; i < 433; ++i)
        dv->Ranges.Add(TExcelRange(i * 2, i * 2, 0, 0));
    list.Add(std::move(dv));
    const std::vector<TDvRecordBytes> records = SaveDvRecords(list);
    // A DV record takes at most 432 ranges. The DVAL record is followed by one DV record with 432
    // ranges and another with the remaining one.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(ReadDvRecord(records[1].Body, Context())->Ranges.Count(), 432);
    EXPECT_EQ(ReadDvRecord(records[2].Body, Context())->Ranges.Count(), 1);
    // A list without ranges writes nothing.
    TDataValidationList empty;
    // With no ranges in any rule even the DVAL record is left out, so the result is empty rather
    // than a header with a count of 0.
    empty.Add(std::make_unique<TDataValidation>());
    EXPECT_TRUE(SaveDvRecords(empty).empty());
}

TEST(DvRecord, DamagedBodiesAreErrors)
{
    const Bytes good = DvBody(1, "T", 1);
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Body;
    };
    std::vector<TCase> cases;
    // The body ends with its one 8-byte range, so dropping three bytes leaves five of it while the
    // count still says one.
    cases.push_back({"cut in the ranges", std::vector<uint8_t>(good.v.begin(), good.v.end() - 3)});
    {
        Bytes b = DvBody(1, "T", 1);
        // The last ten bytes are the 2-byte count and one 8-byte range, so this is the low byte of
        // the count.
        b.v[b.v.size() - 10] = 0x50;  // 80 ranges in a body with one
        cases.push_back({"range count past the body", b.v});
    }
    cases.push_back({"text past the body", Bytes().u32(1).u16(500).u8(0).chars8("ab").v});
    // The four texts are each one character 0, which is valid, so reading gets as far as the first
    // formula. That claims 200 token bytes where only two follow.
    cases.push_back({"formula past the body", Bytes().u32(1).raw({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})
                                                  .u16(200).u16(0).raw({0x1E, 1}).v});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every kind of damage must end in the same error, code 14, and not in a partly filled
        // rule.
        ExpectXlsErr([&] { ReadDvRecord(c.Body, Context()); }, 14);
    }
}

TEST(DvRecord, TokensThatMakeNoFormulaReadAsNA)
{
    std::ifstream in(zvtest::TestData("regress/links_dv_unbalanced_tokens.bin"), std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<uint8_t> input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The first byte of the file is not part of the record and is skipped below; this makes sure
    // that at least one byte of body is left.
    ASSERT_GT(input.size(), 1u);
    auto dv = ReadDvRecord(TByteSpan(input).subspan(1), Context());
    // The record as a whole is still read. Only the formula whose tokens cannot be put together is
    // replaced, and its text is the error value.
    EXPECT_EQ(DataValidationInfo(*dv, nullptr).SecondFormula, u"#N/A");
}

// --- In a sheet ---------------------------------------------------------------------

Bytes UrlLink(unsigned row, const std::u16string& url)
{
    // The link covers one cell: first and last row are the same, and both columns are 0.
    Bytes b = Bytes().u16(row).u16(row).u16(0).u16(0);
    for (int i = 0; i < 16; ++i)
        b.u8(0);
    b.u32(2).u32(0x03);
    b.raw({0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B});
    return b.u32(static_cast<uint32_t>(url.size() * 2 + 2)).chars16(url).u16(0);
}

Bytes Tip(unsigned row, const std::u16string& text)
{
    // The body repeats its own record id before the cell range. The text has no length field; it
    // runs up to the 16-bit zero.
    return Bytes().u16(0x0800).u16(row).u16(row).u16(0).u16(0).chars16(text).u16(0);
}

TEST(LinkRecordsInASheet, HyperlinksWithTipsAndValidations)
{
    Stream records;
    // The tip stands right after the link of row 1, the order in which the loader joins the two.
    // The DVAL record announces one DV record, which follows it.
    records.rec(0x01B8, UrlLink(1, u"http://a.example"))
        .rec(0x0800, Tip(1, u"tip"))
        .rec(0x01B8, UrlLink(4, u"http://b.example"))
        .rec(0x01B2, Bytes().u16(1).u32(10).u32(20).u32(0xFFFFFFFF).u32(1))
        .rec(0x01BE, DvBody(1, "T", 1));
    auto book = LoadBiff8Stream(BuildWorkbook(Stream(), {{"S", 0x10, records}}));
    const TSheet& sheet = *book->Sheets->GetSheet(0);
    ASSERT_EQ(sheet.HyperLinks->Count(), 2);
    EXPECT_EQ(sheet.HyperLinks->GetItem(0).GetHyperLink().Hint, u"tip");
    EXPECT_EQ(sheet.HyperLinks->GetItem(1).GetHyperLink().Text, u"http://b.example");
    EXPECT_EQ(sheet.HyperLinks->GetItem(1).FirstRow, 4);
    ASSERT_EQ(sheet.DataValidations->Count(), 1);
    // The DVAL body above starts with the flag word 1, which reads as a closed input box; its
    // second 4-byte field, 20, is the top of the window.
    EXPECT_TRUE(sheet.DataValidations->GetInputBoxClosed());
    EXPECT_EQ(sheet.DataValidations->GetWindowTop(), 20);
}

// A screen tip whose hyperlink is lost has nothing to belong to: it goes,
// reported, and the links around it stay.
TEST(LinkRecordsInASheet, ATipWithoutItsLinkIsDroppedWithAReport)
{
    Stream records;
    // The first tip has no link before it. The last one follows a tip, not a link, and the link of
    // row 1 already has its hint, so it is dropped too.
    records.rec(0x0800, Tip(1, u"lost"))
        .rec(0x01B8, UrlLink(1, u"http://a.example"))
        .rec(0x0800, Tip(1, u"tip"))
        .rec(0x0800, Tip(1, u"second"));
    // The collector has to exist before the load, as the reports are made while the records are
    // read.
    test::TReportCollector reports;
    auto book = LoadBiff8Stream(BuildWorkbook(Stream(), {{"S", 0x10, records}}));
    const TSheet& sheet = *book->Sheets->GetSheet(0);
    ASSERT_EQ(sheet.HyperLinks->Count(), 1);
    EXPECT_EQ(sheet.HyperLinks->GetItem(0).GetHyperLink().Hint, u"tip");
    // One report is for "lost" and one for "second"; "tip" is attached without a report.
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 2);
    EXPECT_TRUE(reports.Mentions(u"follows no HLINK record"));
}

TEST(CustomViews, ViewRecordsStayWithTheirView)
{
    // SELECTION: pane 3, active cell, one reference.
    const Bytes selection = Bytes().u8(3).u16(0).u16(0).u16(0).u16(1).u16(0).u16(0).u8(0).u8(0);
    Bytes begin;
    for (int i = 0; i < 16; ++i)
        begin.u8(i + 1);
    begin.u32(0);
    Stream records;
    // The records between 0x01AA and 0x01AB belong to the view, and the same ids outside them to
    // the sheet. The drop-down counts differ, 3 inside and 2 after the end, so a record that lands
    // on the wrong side shows.
    records.rec(0x001D, selection)
        .rec(0x01AA, begin)
        .rec(0x001D, selection)
        .rec(0x00A1, Bytes().u16(9).u16(100))
        .rec(0x009D, Bytes().u16(3))
        .rec(0x009E, Bytes().u16(0).u16(0))
        .rec(0x01AB, Bytes())
        .rec(0x009D, Bytes().u16(2))
        .rec(0x009E, Bytes().u16(1).u16(0));
    auto book = LoadBiff8Stream(BuildWorkbook(Stream(), {{"S", 0x10, records}}));
    const TSheet& sheet = *book->Sheets->GetSheet(0);
    ASSERT_EQ(sheet.CustomViews->Count(), 1);
    const TCustomView& view = sheet.CustomViews->GetItem(0);
    EXPECT_EQ(view.GetGuid()[0], 1);
    EXPECT_EQ(view.GetGuid()[15], 16);
    // The lookup returns the stored view itself, not a copy, hence the comparison of addresses.
    EXPECT_EQ(sheet.CustomViews->FindByGuid(view.GetGuid()), &view);
    // The end record closes the view. If it stayed current, the filter records that follow would
    // be added to it.
    EXPECT_EQ(sheet.CustomViews->Current(), nullptr);
    // These are the SELECTION and the 0x00A1 record. The two filter records of the view are not
    // counted here, as they go into its AutoFilter.
    EXPECT_EQ(view.Records.Count(), 2);
    EXPECT_EQ(view.AutoFilter.DropDownCount, 3);
    EXPECT_EQ(view.AutoFilter.Filters.Count(), 1);
    EXPECT_EQ(sheet.AutoFilter->DropDownCount, 2);
    EXPECT_EQ(sheet.AutoFilter->Filters.Count(), 1);
    // The view's selection did not join the sheet's.
    EXPECT_EQ(sheet.Window->Selection.PanesWithSelection(), 1);
}

} // namespace
