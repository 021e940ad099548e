// A workbook loaded from a "Workbook" stream keeps the rest of its compound
// file, the workbook stream emptied.
#include "TestData.h"
#include <gtest/gtest.h>

#include "containers/Ole2File.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

TEST(KeptContainer, CompoundFileWithoutTheWorkbookStream)
{
    TXlsFile file;
    file.Protection.OpenPassword = u"password";
    for (const char* name : {"biff8/poi__44593.xls", "encrypted/poi__password.xls"}) {
        SCOPED_TRACE(name);
        file.Open(Utf8ToUtf16(zvtest::TestData(name)));
        ASSERT_FALSE(file.KeptContainer().empty());
        TMemoryStream kept(file.KeptContainer());
        TOle2File ole(kept);
        ASSERT_TRUE(ole.SelectStream(u"Workbook", true));
        EXPECT_EQ(ole.ReadSelectedStream(), TBytes(4096, 0));
        EXPECT_TRUE(ole.SelectStream(u"\x05SummaryInformation", true));
    }
}

} // namespace
} // namespace zv
