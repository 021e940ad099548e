// The sheet's hyperlinks, merged ranges, validations and conditional formats
// after long runs of random range edits: every list, in its order, as the
// plain walk over each list made it. The digests were taken from that walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "model/ConditionalFormat.h"
#include "platform/Utf.h"
#include "workbook/ConditionalFormulaTexts.h"
#include "workbook/EditTestSupport.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsSheetRangeEditor.h"

namespace zv {
namespace {

using zv::test::R;

std::string RangeText(const TXlsCellRange& r)
{
    return std::to_string(r.Top) + "," + std::to_string(r.Left) + ":" + std::to_string(r.Bottom) + "," +
           std::to_string(r.Right) + " ";
}

// Everything of the four lists, in list order.
std::string ListsText(const TXlsFile& file)
{
    std::string out = "links ";
    for (int32_t i = 1; i <= file.GetHyperlinkCount(); ++i)
        out += RangeText(file.GetHyperlinkRange(i)) + Utf16ToUtf8(file.GetHyperlinkAt(i).Text) + " ";
    out += "\nmerged ";
    for (int32_t i = 1; i <= file.GetMergedRangeCount(); ++i)
        out += RangeText(file.GetMergedRangeByIndex(i));
    out += "\nvalidations ";
    for (int32_t i = 1; i <= file.GetDataValidationCount(); ++i) {
        for (const TXlsCellRange& r : file.GetDataValidationRanges(i))
            out += RangeText(r);
        out += Utf16ToUtf8(file.GetDataValidationInfo(i).FirstFormula) + " | ";
    }
    out += "\nformats ";
    for (int32_t i = 1; i <= file.GetConditionalFormatCount(); ++i) {
        const TConditionalFormat format = file.GetConditionalFormat(i);
        for (const TXlsCellRange& r : format.Ranges)
            out += RangeText(r);
        for (const IConditionalFormatRule& rule : format.Rules)
            if (const auto* e = dynamic_cast<const TConditionalExpressionRule*>(rule.get()))
                out += Utf16ToUtf8(e->Formula) + " ";
        out += "| ";
    }
    return out;
}

uint64_t Fnv(const std::string& text, uint64_t h)
{
    for (const unsigned char c : text)
        h = (h ^ c) * 1099511628211ULL;
    return h;
}

// A sheet of 40 rows and 10 columns holding items of each list, some
// spanning whole columns or rows, formulas naming cells among them.
void FillSheet(TXlsFile& file, std::mt19937& rng)
{
    const auto pick = [&rng](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    THyperLink link;
    for (int32_t i = 0; i < 30; ++i) {
        const int32_t r = 1 + pick(40), c = 1 + pick(10);
        link.Text = Utf8ToUtf16("https://example.com/" + std::to_string(i));
        // Each pick on its own: the order of a call's arguments is the compiler's.
        const int32_t linkRows = pick(3), linkCols = pick(2);
        file.AddHyperlink(R(r, c, r + linkRows, c + linkCols), link);
        const int32_t m1 = 1 + pick(40), m2 = 1 + pick(10), m3 = 1 + pick(40), m4 = 1 + pick(10);
        file.MergeCells(m1, m2, m3, m4);
        TDataValidationInfo rule;
        rule.Kind = i % 3 == 0 ? 7 : 1;
        rule.FirstFormula = i % 3 == 0 ? u"=A1+$C$" + Utf8ToUtf16(std::to_string(1 + pick(40))) + u">0" : u"=1";
        rule.SecondFormula = u"=" + Utf8ToUtf16(std::to_string(9 + i));
        const int32_t vr = 1 + pick(40), vc = 1 + pick(10);
        const int32_t vRows = pick(4), vCols = pick(2);
        file.AddDataValidation(R(vr, vc, vr + vRows, vc + vCols), rule);
        const std::u16string texts[] = {u"TRUE", u"$B$3>0", u"A1<>B" + Utf8ToUtf16(std::to_string(1 + pick(40)))};
        auto red = std::make_shared<TConditionalExpressionRule>(texts[i % 3], 1, false);
        red->Def->FontColor = true;
        const int32_t a1 = 1 + pick(40), a2 = 1 + pick(10), a3 = 41 + pick(5), a4 = 1 + pick(10);
        std::vector<TXlsCellRange> areas{R(a1, a2, a3, a4)};
        if (i % 2 == 0) {
            const int32_t b1 = 1 + pick(40), b2 = 11 + pick(3), b3 = 1 + pick(40);
            areas.push_back(R(b1, b2, b3, 14));
        }
        for (TXlsCellRange& a : areas) {
            if (a.Top > a.Bottom)
                std::swap(a.Top, a.Bottom);
            if (a.Left > a.Right)
                std::swap(a.Left, a.Right);
        }
        file.AddConditionalFormat(TConditionalFormat::Create(areas, {red}, false));
    }
    // Items across the whole sheet: any edit of theirs reaches them.
    link.Text = u"https://example.com/column";
    file.AddHyperlink(R(1, 12, 1048576, 12), link);
    auto whole = std::make_shared<TConditionalExpressionRule>(u"$A$1>2", 1, false);
    whole->Def->FontColor = true;
    file.AddConditionalFormat(TConditionalFormat::Create({R(1, 3, 1048576, 3), R(5, 1, 5, 16384)}, {whole}, false));
}

// One random range edit: moves (plain and shifting), insertions with and
// without copies, deletions and clearing.
void RandomEdit(TXlsFile& file, std::mt19937& rng)
{
    const auto pick = [&rng](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    const int32_t top = 1 + pick(45), left = 1 + pick(12);
    const int32_t rows = pick(3), cols = pick(3);
    const TXlsCellRange range = R(top, left, top + rows, left + cols);
    const TFlxInsertMode modes[] = {TFlxInsertMode::ShiftRowDown, TFlxInsertMode::ShiftColRight,
                                    TFlxInsertMode::ShiftRangeDown, TFlxInsertMode::ShiftRangeRight,
                                    TFlxInsertMode::NoneDown};
    const TFlxInsertMode mode = modes[pick(5)];
    switch (pick(4)) {
    case 0: {
        const int32_t row = 1 + pick(45), col = 1 + pick(12);
        file.MoveRange(range, row, col, mode);
        break;
    }
    case 1:
        file.InsertAndCopyRange(range, mode);
        break;
    case 2: {
        const int32_t row = 1 + pick(45), col = 1 + pick(12), count = 1 + pick(3);
        const TRangeCopyMode copy = pick(2) == 0 ? TRangeCopyMode::All : TRangeCopyMode::OnlyFormulas;
        file.InsertAndCopyRange(range, row, col, count, mode, copy);
        break;
    }
    default:
        file.DeleteRange(range, mode);
        break;
    }
}

TEST(RangeEditLists, RandomEditsLeaveEveryListAsThePlainWalk)
{
    // Digest of the lists after each edit of a run, one run per seed.
    const struct {
        uint32_t Seed;
        uint64_t Digest;
    } runs[] = {
        {1, 10860510110314788602ULL},
        {2, 5411020867318861454ULL},
        {3, 7815627597907303240ULL},
        {4, 8501546255584879747ULL},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.Seed);
        TXlsFile file;
        file.NewFile(1);
        std::mt19937 rng(run.Seed);
        FillSheet(file, rng);
        uint64_t digest = Fnv(ListsText(file), 14695981039346656037ULL);
        int32_t refused = 0;
        for (int32_t step = 0; step < 80; ++step) {
            try {
                RandomEdit(file, rng);
            } catch (const std::exception&) {
                // A move that would cut a range or push cells off the sheet.
                ++refused;
            }
            digest = Fnv(ListsText(file), digest);
        }
        EXPECT_LT(refused, 40);
        EXPECT_GT(file.GetHyperlinkCount() + file.GetConditionalFormatCount(), 0);
        EXPECT_EQ(digest, run.Digest) << ListsText(file);
    }
}

// One validation of many ranges: an edit moves and drops just the ranges it
// reaches and keeps the others, in their order.
TEST(RangeEditLists, OneValidationOfManyRangesFollowsEdits)
{
    TXlsFile file;
    file.NewFile(1);
    TDataValidationInfo rule;
    rule.Kind = 1;
    rule.FirstFormula = u"=1";
    rule.SecondFormula = u"=9";
    for (int32_t row = 1; row <= 47; row += 2)
        file.AddDataValidation(R(row, 1, row, 1), rule);
    ASSERT_EQ(file.GetDataValidationCount(), 1);
    const auto rows = [&file] {
        std::string out;
        for (const TXlsCellRange& r : file.GetDataValidationRanges(1))
            out += RangeText(r);
        return out;
    };
    const auto expect = [](std::initializer_list<int32_t> listed, int32_t from, int32_t to) {
        std::string out;
        for (const int32_t row : listed)
            out += RangeText(R(row, 1, row, 1));
        for (int32_t row = from; row <= to; row += 2)
            out += RangeText(R(row, 1, row, 1));
        return out;
    };
    file.MoveRange(R(60, 5, 60, 5), 70, 5, TFlxInsertMode::NoneDown);
    EXPECT_EQ(rows(), expect({}, 1, 47));
    file.InsertAndCopyRange(R(10, 1, 10, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(rows(), expect({1, 3, 5, 7, 9}, 12, 48));
    file.DeleteRange(R(12, 1, 12, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(rows(), expect({1, 3, 5, 7, 9}, 13, 47));
}

// Formats whose rule texts name cells of their own rows: edits beyond every
// reference read no text once an edit has read them all, and an edit
// reaching some still moves those, in place.
TEST(RangeEditLists, EditsBeyondEveryRuleTextReadNone)
{
    TXlsFile file;
    file.NewFile(1);
    for (int32_t r = 1; r <= 40; ++r) {
        auto rule = std::make_shared<TConditionalExpressionRule>(u"$A$" + Utf8ToUtf16(std::to_string(r)) + u">" +
                                                                     Utf8ToUtf16(std::to_string(r)),
                                                                 1, false);
        rule->Def->FontColor = true;
        file.AddConditionalFormat(TConditionalFormat::Create({R(r, 2, r, 2)}, {rule}, false));
    }
    const auto text = [&file](int32_t index) {
        const TConditionalFormat format = file.GetConditionalFormat(index);
        const auto* e = dynamic_cast<const TConditionalExpressionRule*>(format.Rules.at(0).get());
        return e ? Utf16ToUtf8(e->Formula) : std::string("?");
    };
    const auto moveBelow = [&file](int32_t times) {
        for (int32_t i = 0; i < times; ++i)
            file.MoveRange(R(100 + i % 2, 3, 100 + i % 2, 3), 101 - i % 2, 3, TFlxInsertMode::NoneDown);
    };
    moveBelow(1);
    int64_t read = ConditionalFormulaTextsRead();
    moveBelow(6);
    EXPECT_EQ(ConditionalFormulaTextsRead(), read);
    // A row inserted among them moves the texts after it.
    file.InsertAndCopyRange(R(5, 1, 5, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(text(4), "$A$4>4");
    EXPECT_EQ(text(5), "$A$6>5");
    EXPECT_EQ(text(40), "$A$41>40");
    // A move of a cell they name: only its text follows.
    moveBelow(1);
    read = ConditionalFormulaTextsRead();
    file.MoveRange(R(3, 1, 3, 1), 3, 20, TFlxInsertMode::NoneDown);
    EXPECT_EQ(text(3), "$T$3>3");
    EXPECT_EQ(text(2), "$A$2>2");
    EXPECT_GT(ConditionalFormulaTextsRead(), read);
    moveBelow(1);
    read = ConditionalFormulaTextsRead();
    moveBelow(6);
    EXPECT_EQ(ConditionalFormulaTextsRead(), read);
    EXPECT_EQ(text(1), "$A$1>1");
    EXPECT_EQ(text(3), "$T$3>3");
}

// Validations whose formulas name cells of their own rows, plainly, by
// offsets and through the sheet's own name: edits beyond every reference and
// every validation's cells read no formula once an edit has read them all;
// an edit reaching some moves those, and one moving a validation's cells
// alone rewrites its offsets.
TEST(RangeEditLists, EditsBeyondEveryValidationReachReadNone)
{
    TXlsFile file;
    file.NewFile(1);
    const auto num = [](int32_t n) { return Utf8ToUtf16(std::to_string(n)); };
    for (int32_t r = 1; r <= 40; ++r) {
        TDataValidationInfo rule;
        rule.Kind = 7;
        rule.FirstFormula = r % 3 == 0   ? u"=A" + num(r) + u">" + num(r)
                            : r % 3 == 1 ? u"=$A$" + num(r) + u">" + num(r)
                                         : u"=Sheet1!$A$" + num(r) + u">" + num(r);
        file.AddDataValidation(R(r, 2, r, 2), rule);
    }
    const auto text = [&file](int32_t row) {
        TXlsCellRange at;
        return Utf16ToUtf8(file.GetDataValidation(row, 2, at).FirstFormula);
    };
    const auto moveBelow = [&file](int32_t times) {
        for (int32_t i = 0; i < times; ++i)
            file.MoveRange(R(100 + i % 2, 3, 100 + i % 2, 3), 101 - i % 2, 3, TFlxInsertMode::NoneDown);
    };
    moveBelow(1);
    int64_t read = RangeEditValidationFormulaReadings();
    moveBelow(6);
    EXPECT_EQ(RangeEditValidationFormulaReadings(), read);
    // A row inserted among them moves the formulas and cells after it.
    file.InsertAndCopyRange(R(5, 1, 5, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(text(4), "$A$4>4");
    EXPECT_EQ(text(6), "Sheet1!$A$6>5");
    EXPECT_EQ(text(7), "A7>6");
    EXPECT_EQ(text(41), "$A$41>40");
    // The cell of the validation of row 30 (now 31) pushed down alone: its
    // reference stays where it was.
    file.InsertAndCopyRange(R(31, 2, 31, 2), TFlxInsertMode::ShiftRangeDown);
    EXPECT_EQ(text(32), "A31>30");
    EXPECT_EQ(text(30), "Sheet1!$A$30>29");
    // Moves of cells two of them name: only theirs follow.
    moveBelow(1);
    read = RangeEditValidationFormulaReadings();
    file.MoveRange(R(3, 1, 3, 1), 3, 20, TFlxInsertMode::NoneDown);
    EXPECT_EQ(text(3), "T3>3");
    EXPECT_EQ(text(2), "Sheet1!$A$2>2");
    file.MoveRange(R(2, 1, 2, 1), 2, 20, TFlxInsertMode::NoneDown);
    EXPECT_EQ(text(2), "Sheet1!$T$2>2");
    EXPECT_GT(RangeEditValidationFormulaReadings(), read);
    moveBelow(1);
    read = RangeEditValidationFormulaReadings();
    moveBelow(6);
    EXPECT_EQ(RangeEditValidationFormulaReadings(), read);
    EXPECT_EQ(text(1), "$A$1>1");
    EXPECT_EQ(text(41), "A40>39");
    EXPECT_EQ(text(42), "$A$41>40");
    // A validation added, one changed through its range and one cleared:
    // the next edit reads those, and edits after it none.
    TDataValidationInfo rule;
    rule.Kind = 7;
    rule.FirstFormula = u"=$A$60>0";
    file.AddDataValidation(R(50, 2, 50, 2), rule);
    file.ClearDataValidationRange(R(10, 2, 10, 2));
    moveBelow(1);
    read = RangeEditValidationFormulaReadings();
    moveBelow(6);
    EXPECT_EQ(RangeEditValidationFormulaReadings(), read);
    // Its reference lies below the cells moved: a row inserted there moves it.
    file.InsertAndCopyRange(R(55, 1, 55, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(text(50), "$A$61>0");
}

// Validations of another sheet naming cells of the edited one: edits beyond
// their references read none of them once an edit has, and an edit of
// their own sheet reads them again for itself.
TEST(RangeEditLists, EditsBeyondAnotherSheetsValidationsReadNone)
{
    TXlsFile file;
    file.NewFile(2);
    file.SetActiveSheetIndex(2);
    for (int32_t r = 1; r <= 30; ++r) {
        TDataValidationInfo rule;
        rule.Kind = 7;
        rule.FirstFormula = u"=Sheet1!$A$" + Utf8ToUtf16(std::to_string(r)) + u">" + Utf8ToUtf16(std::to_string(r));
        file.AddDataValidation(R(r, 2, r, 2), rule);
    }
    const auto text = [&file](int32_t row) {
        file.SetActiveSheetIndex(2);
        TXlsCellRange at;
        const std::string found = Utf16ToUtf8(file.GetDataValidation(row, 2, at).FirstFormula);
        file.SetActiveSheetIndex(1);
        return found;
    };
    const auto moveBelow = [&file](int32_t times) {
        for (int32_t i = 0; i < times; ++i)
            file.MoveRange(R(100 + i % 2, 3, 100 + i % 2, 3), 101 - i % 2, 3, TFlxInsertMode::NoneDown);
    };
    file.SetActiveSheetIndex(1);
    moveBelow(1);
    int64_t read = RangeEditValidationFormulaReadings();
    moveBelow(6);
    EXPECT_EQ(RangeEditValidationFormulaReadings(), read);
    file.InsertAndCopyRange(R(10, 1, 10, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(text(9), "Sheet1!$A$9>9");
    EXPECT_EQ(text(10), "Sheet1!$A$11>10");
    // Rows of their own sheet inserted: their cells move, their references stay.
    file.SetActiveSheetIndex(2);
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(text(11), "Sheet1!$A$11>10");
    file.SetActiveSheetIndex(1);
    moveBelow(1);
    read = RangeEditValidationFormulaReadings();
    moveBelow(6);
    EXPECT_EQ(RangeEditValidationFormulaReadings(), read);
    file.DeleteRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(text(2), "Sheet1!#REF!>1");
    EXPECT_EQ(text(3), "Sheet1!$A$1>2");
    EXPECT_EQ(text(31), "Sheet1!$A$30>30");
}

} // namespace
} // namespace zv
