// Hyperlinks and data validations through the workbook object: ranges
// widened over merged cells, 1-based indexes and their errors, and
// validations built before they replace anything.
#include <gtest/gtest.h>

#include "core/ZuraVezException.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "workbook/XlsFile.h"

using namespace zv;

namespace {

template <class F>
int ZvErrOf(F&& f)
{
    try {
        f();
    } catch (const EZuraVezCoreException& e) {
        return static_cast<int>(e.ErrorCode());
    }
    return -2;
}

template <class F>
int XlsErrOf(F&& f)
{
    try {
        f();
    } catch (const EZuraVezXlsAdapterException& e) {
        return static_cast<int>(e.ErrorCode());
    }
    return -2;
}

THyperLink Url(const char16_t* url)
{
    THyperLink link;
    link.LinkType = THyperLinkType::URL;
    link.Text = url;
    return link;
}

TEST(XlsFileHyperlinks, RangesAreWidenedOverMergedCells)
{
    TXlsFile file;
    file.NewFile(1);
    file.MergeCells(2, 2, 3, 3);
    EXPECT_EQ(file.AddHyperlink(TXlsCellRange::Create(3, 3, 3, 3), Url(u"http://a")), 0);
    EXPECT_EQ(file.GetHyperlinkCount(), 1);
    EXPECT_EQ(file.GetHyperlinkRange(1), TXlsCellRange::Create(2, 2, 3, 3));
    EXPECT_EQ(file.GetHyperlinkAt(1).Text, u"http://a");
    // From A1 to the merged B2: A1:C3.
    file.SetHyperlinkRange(1, TXlsCellRange::Create(1, 1, 2, 2));
    EXPECT_EQ(file.GetHyperlinkRange(1), TXlsCellRange::Create(1, 1, 3, 3));
    // A range clear of merged cells stays as given.
    EXPECT_EQ(file.AddHyperlink(TXlsCellRange::Create(5, 1, 6, 2), Url(u"http://b")), 1);
    EXPECT_EQ(file.GetHyperlinkRange(2), TXlsCellRange::Create(5, 1, 6, 2));

    std::vector<std::u16string> met;
    file.LoopHyperLinks(TXlsCellRange::Create(3, 1, 5, 1), false,
                        [&](const THyperLink& l, const TXlsCellRange&) { met.push_back(l.Text); });
    EXPECT_EQ(met, (std::vector<std::u16string>{u"http://a", u"http://b"}));
    met.clear();
    file.LoopHyperLinks(TXlsCellRange::Create(1, 1, 4, 4), true,
                        [&](const THyperLink& l, const TXlsCellRange&) { met.push_back(l.Text); });
    EXPECT_EQ(met, (std::vector<std::u16string>{u"http://a"}));

    file.DeleteHyperlink(1);
    EXPECT_EQ(file.GetHyperlinkAt(1).Text, u"http://b");
}

TEST(XlsFileHyperlinks, IndexErrors)
{
    TXlsFile file;
    file.NewFile(1);
    EXPECT_EQ(ZvErrOf([&] { file.GetHyperlinkAt(1); }), 6);
    file.AddHyperlink(TXlsCellRange::Create(1, 1, 1, 1), Url(u"x"));
    EXPECT_EQ(ZvErrOf([&] { file.GetHyperlinkAt(0); }), 5);
    EXPECT_EQ(ZvErrOf([&] { file.GetHyperlinkRange(2); }), 5);
    TXlsFile closed;
    EXPECT_EQ(ZvErrOf([&] { closed.GetHyperlinkCount(); }), 2);
}

TDataValidationInfo Whole(std::u16string first, std::u16string second)
{
    TDataValidationInfo info;
    info.Kind = 1;
    info.FirstFormula = std::move(first);
    info.SecondFormula = std::move(second);
    info.ErrorTitle = u"Bad";
    return info;
}

TEST(XlsFileValidations, AFailingRuleLeavesTheOldOnes)
{
    TXlsFile file;
    file.NewFile(1);
    file.AddDataValidation(TXlsCellRange::Create(1, 2, 5, 2), Whole(u"=1", u"=10"));
    // Too long, then without the second formula of "between": nothing changes.
    EXPECT_EQ(XlsErrOf([&] {
                  file.AddDataValidation(TXlsCellRange::Create(2, 2, 2, 2), Whole(u"=" + std::u16string(255, u'1'), u""));
              }),
              75);
    EXPECT_EQ(XlsErrOf([&] { file.AddDataValidation(TXlsCellRange::Create(2, 2, 2, 2), Whole(u"=1", u"")); }), 78);
    ASSERT_EQ(file.GetDataValidationCount(), 1);
    EXPECT_EQ(file.GetDataValidationRanges(1), (std::vector<TXlsCellRange>{TXlsCellRange::Create(1, 2, 5, 2)}));

    // The same rule elsewhere joins the entry; another rule cuts it.
    file.AddDataValidation(TXlsCellRange::Create(1, 4, 1, 4), Whole(u"=1", u"=10"));
    ASSERT_EQ(file.GetDataValidationCount(), 1);
    EXPECT_EQ(file.GetDataValidationRanges(1).size(), 2u);
    TDataValidationInfo list;
    list.Kind = 3;
    list.FirstFormula = u"=$A$1:$A$5";
    file.AddDataValidation(TXlsCellRange::Create(3, 2, 3, 2), list);
    ASSERT_EQ(file.GetDataValidationCount(), 2);
    TXlsCellRange at;
    const TDataValidationInfo found = file.GetDataValidation(3, 2, at);
    EXPECT_EQ(found.Kind, 3);
    EXPECT_EQ(found.FirstFormula, u"$A$1:$A$5");
    EXPECT_EQ(at, TXlsCellRange::Create(3, 2, 3, 2));
    const TDataValidationInfo whole = file.GetDataValidationInfo(1);
    EXPECT_EQ(whole.FirstFormula, u"1");
    EXPECT_EQ(whole.SecondFormula, u"10");
    EXPECT_EQ(whole.ErrorTitle, u"Bad");
    EXPECT_EQ(file.GetDataValidation(9, 9, at), TDataValidationInfo::CreateDefault());
    EXPECT_TRUE(at.IsNull());

    EXPECT_EQ(ZvErrOf([&] { file.GetDataValidationInfo(3); }), 5);
    file.ClearDataValidationRange(TXlsCellRange::Create(1, 1, 10, 10));
    EXPECT_EQ(file.GetDataValidationCount(), 0);
}

TEST(XlsFileHyperlinks, SetHyperlinkAtReplacesTheValueOnly)
{
    TXlsFile file;
    file.NewFile(1);
    file.AddHyperlink(TXlsCellRange::Create(2, 2, 3, 3), Url(u"http://a"));
    file.AddHyperlink(TXlsCellRange::Create(5, 1, 5, 1), Url(u"http://b"));
    THyperLink place;
    place.LinkType = THyperLinkType::CurrentWorkbook;
    place.Description = u"Go";
    place.TargetFrame = u"_blank";
    place.TextMark = u"Sheet1!A1";
    place.Hint = u"tip";
    file.SetHyperlinkAt(1, place);
    EXPECT_EQ(file.GetHyperlinkAt(1), place);
    EXPECT_EQ(file.GetHyperlinkRange(1), TXlsCellRange::Create(2, 2, 3, 3));
    EXPECT_EQ(file.GetHyperlinkAt(2).Text, u"http://b");
    // A value without a screen tip drops the one the link had.
    file.SetHyperlinkAt(1, Url(u"http://c"));
    EXPECT_EQ(file.GetHyperlinkAt(1), Url(u"http://c"));

    EXPECT_EQ(ZvErrOf([&] { file.SetHyperlinkAt(3, place); }), 5);
    EXPECT_EQ(ZvErrOf([&] { file.SetHyperlinkAt(0, place); }), 5);
    TXlsFile empty;
    empty.NewFile(1);
    EXPECT_EQ(ZvErrOf([&] { empty.SetHyperlinkAt(1, place); }), 6);
    TXlsFile closed;
    EXPECT_EQ(ZvErrOf([&] { closed.SetHyperlinkAt(1, place); }), 2);
}

TEST(XlsFileValidations, ClearDataValidationsEmptiesTheSheetOnly)
{
    TXlsFile file;
    file.NewFile(2);
    file.SetActiveSheetIndex(2);
    file.AddDataValidation(TXlsCellRange::Create(1, 1, 1, 1), Whole(u"=1", u"=10"));
    file.SetActiveSheetIndex(1);
    file.AddDataValidation(TXlsCellRange::Create(1, 2, 5, 2), Whole(u"=1", u"=10"));
    file.AddDataValidation(TXlsCellRange::Create(1, 4, 5, 4), Whole(u"=2", u"=10"));
    const TDataValidationList& list = *file.Workbook().Sheets->GetSheet(0)->DataValidations;
    ASSERT_TRUE(list.HasDval());
    file.ClearDataValidations();
    EXPECT_EQ(file.GetDataValidationCount(), 0);
    EXPECT_FALSE(list.HasDval());
    TXlsCellRange at;
    EXPECT_EQ(file.GetDataValidation(2, 2, at), TDataValidationInfo::CreateDefault());
    EXPECT_EQ(ZvErrOf([&] { file.GetDataValidationInfo(1); }), 6);
    file.SetActiveSheetIndex(2);
    EXPECT_EQ(file.GetDataValidationCount(), 1);
    // Clearing an empty list does nothing; a rule can be added again.
    file.SetActiveSheetIndex(1);
    file.ClearDataValidations();
    file.AddDataValidation(TXlsCellRange::Create(1, 1, 1, 1), Whole(u"=1", u"=10"));
    EXPECT_EQ(file.GetDataValidationCount(), 1);
    TXlsFile closed;
    EXPECT_EQ(ZvErrOf([&] { closed.ClearDataValidations(); }), 2);
}

} // namespace
