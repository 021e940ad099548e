// A workbook loaded from no "Workbook" stream keeps the template's compound
// file, its workbook stream emptied; the document properties stay the file's.
#include "TestData.h"
#include <gtest/gtest.h>

#include "containers/Ole2File.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/EmptyFiles.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

TEST(TemplateContainer, PackagesAndOldFormatsKeepTheTemplate)
{
    TXlsFile file;
    for (const char* name : {"props/custom_properties.xlsx", "biff2-4/poi__testEXCEL_4.xls"}) {
        SCOPED_TRACE(name);
        file.Open(Utf8ToUtf16(zvtest::TestData(name)));
        ASSERT_FALSE(file.KeptContainer().empty());
        EXPECT_EQ(file.KeptContainer(), EmptyWorkbookContainer());
        TMemoryStream kept(file.KeptContainer());
        TOle2File ole(kept);
        ASSERT_TRUE(ole.SelectStream(u"Workbook", true));
        const std::vector<uint8_t> stream = ole.ReadSelectedStream();
        EXPECT_EQ(stream, std::vector<uint8_t>(stream.size(), 0));
        EXPECT_FALSE(ole.SelectStream(u"\x05SummaryInformation", true));
    }
    // The package's own properties, not the template's (which has none).
    file.Open(Utf8ToUtf16(zvtest::TestData("props/custom_properties.xlsx")));
    EXPECT_EQ(file.GetDocumentProperty(2), u"Loadings");
    // A "Book" stream keeps its own file, property streams included.
    file.Open(Utf8ToUtf16(zvtest::TestData("biff5/sheetjs__CRLFX5_5.XLS")));
    EXPECT_NE(file.KeptContainer(), EmptyWorkbookContainer());
    EXPECT_EQ(file.GetDocumentProperty(18), u"Microsoft Excel");
}

TEST(TemplateContainer, EveryVersionOpensAsAnEmptyWorkbook)
{
    for (int32_t version = 0; version <= 6; ++version) {
        SCOPED_TRACE(version);
        std::unique_ptr<TStream> stream = OpenTemplateWorkbook(version);
        EXPECT_EQ(stream->Position(), 0);
        TXlsFile file;
        file.OpenFromStream(*stream);
        EXPECT_EQ(file.GetSheetCount(), 1);
    }
    EXPECT_EQ(EmptyWorkbookName(6), u"EmptyWorkbook.xls");
    EXPECT_EQ(EmptyWorkbookName(1), u"EmptyWorkbook2007.xls");
}

} // namespace
} // namespace zv
