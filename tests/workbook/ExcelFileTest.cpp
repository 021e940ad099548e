// The workbook object's own settings before anything is open (each
// operation's no-file answer: NoOpenFileTest.cpp), and the range checks that
// every list operation shares.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ZuraVezException.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

// Runs the call and requires an exception of type E carrying the given code. Both codes are cast
// to int, so the enum behind ErrorCode() and the type Code need not match. The message is compared
// only when one is given. An exception of another type is not caught here and leaves the helper.
template <typename E, typename Code>
void ExpectCode(const std::function<void()>& call, Code code, const std::u16string& message = {})
{
    try {
        call();
        // Records a failure without throwing, so the checks after this one in the same test still
        // run.
        ADD_FAILURE() << "no exception";
    } catch (const E& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), static_cast<int>(code)) << Utf16ToUtf8(e.Message());
        if (!message.empty()) {
            EXPECT_EQ(Utf16ToUtf8(e.Message()), Utf16ToUtf8(message));
        }
    }
}

// With no file open the active sheet is 0 rather than 1, matching the sheet count of 0, and the
// other settings answer with defaults. Asking for a sheet by index is what raises.
TEST(ExcelFileTest, FreshObjectAnswersWorkbookSettingsWithoutRaising)
{
    TXlsFile file;
    EXPECT_EQ(file.GetActiveSheetIndex(), 0);
    EXPECT_EQ(file.GetSheetCount(), 0);
    EXPECT_EQ(file.GetVisibleSheetCount(), 0);
    EXPECT_FALSE(file.GetDates1904());
    EXPECT_FALSE(file.GetHideZeros());
    EXPECT_EQ(file.GetKeptFileFormat(), 1);
    EXPECT_EQ(file.GetRecalcMode(), 0);
    EXPECT_EQ(file.GetScreenScaling(), 100);
    EXPECT_EQ(file.GetFileName(), u"");
    // A sheet name by index goes through the range check: an empty list.
    ExpectCode<EZuraVezCoreException>([&] { file.GetSheetName(1); }, ZvErr::ParameterEmptyList,
                                      u"Invalid value for parameter \"Index\": 1 There are no elements in the list.");
}

// Both ends of the range are allowed: 1 and 3 pass for 1 to 3, while 0 and 4 raise.
TEST(ExcelFileTest, RangeChecksNameTheParameter)
{
    ExpectCode<EZuraVezCoreException>([] { TExcelFile::CheckRange(0, 1, 3, TParameterKind::ActiveSheet); }, ZvErr::ParameterOutOfRange,
                                      u"Invalid value for parameter \"ActiveSheet\": 0 is not on the range 1 - 3");
    ExpectCode<EZuraVezCoreException>([] { TExcelFile::CheckRange(4, 1, 3, TParameterKind::ActiveSheet); }, ZvErr::ParameterOutOfRange);
    // A maximum of 0 below the minimum of 1 means an empty list, which has its own code and
    // message in place of a range such as "1 - 0".
    ExpectCode<EZuraVezCoreException>([] { TExcelFile::CheckRange(1, 1, 0, TParameterKind::ImageIndex); }, ZvErr::ParameterEmptyList,
                                      u"Invalid value for parameter \"ImageIndex\": 1 There are no elements in the list.");
    EXPECT_NO_THROW(TExcelFile::CheckRange(1, 1, 1, TParameterKind::Index));
    EXPECT_NO_THROW(TExcelFile::CheckRange(3, 1, 3, TParameterKind::Index));
}

// Index 9 lies outside 1 to 3, so a call that does not raise shows the check was skipped.
TEST(ExcelFileTest, RangeCheckSkipsReferencesOutsideTheList)
{
    for (const char16_t* text : {u"\\Book1.xls", u"@Name", u"|Link"})
        EXPECT_NO_THROW(TExcelFile::CheckRangeUnlessReference(text, 9, 1, 3, TParameterKind::Index));
    // The mark counts only as the first character: "a\b" holds a backslash further in and is still
    // checked, as is an empty text.
    for (const char16_t* text : {u"", u"Name", u"a\\b"})
        ExpectCode<EZuraVezCoreException>(
            [&] { TExcelFile::CheckRangeUnlessReference(text, 9, 1, 3, TParameterKind::Index); }, ZvErr::ParameterOutOfRange);
}

// Scaling takes 100 to 500 with both ends included: 99 and 501 raise, and 500 is stored and read
// back.
TEST(ExcelFileTest, SettingsOfTheObjectItself)
{
    TXlsFile file;
    ExpectCode<EZuraVezCoreException>([&] { file.SetScreenScaling(99); }, ZvErr::ParameterOutOfRange,
                                      u"Invalid value for parameter \"ScreenScaling\": 99 is not on the range 100 - 500");
    ExpectCode<EZuraVezCoreException>([&] { file.SetScreenScaling(501); }, ZvErr::ParameterOutOfRange);
    file.SetScreenScaling(500);
    EXPECT_EQ(file.GetScreenScaling(), 500);
    // Before any open the recalculation mode may change.
    file.SetRecalcMode(2);
    EXPECT_EQ(file.GetRecalcMode(), 2);
}

} // namespace
} // namespace zv
