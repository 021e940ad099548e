/*
 * Pins the exact texts and codes of the errors, from the lookup by code through the filling of
 * placeholders to the exception that carries both. Two helpers raise an error and hand back what
 * they caught, so that tables of cases can compare text and code together. Odd punctuation and
 * leftover pieces of placeholders are part of the expected texts. Replaced texts stay in force
 * beyond the call that sets them, so they have to be restored. Cell error codes and formula syntax
 * texts, which have lookups of their own, are checked at the end.
 */
#include "core/FormulaSyntax.h"
#include "core/MessageTables.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

// Gives the text of the exception caught, or "not raised" if the call returns. raisedCode is
// written only on a catch, so callers set it beforehand to a value they do not expect; an
// exception of another type passes through to the test.
std::u16string CoreMessageOf(ZvErr code, std::vector<TFormatArg> args, int32_t* raisedCode = nullptr)
{
    try {
        RaiseZuraVezError(code, TFormatArgs(args));
    } catch (const EZuraVezCoreException& e) {
        if (raisedCode)
            *raisedCode = static_cast<int32_t>(e.ErrorCode());
        return e.Message();
    }
    return u"not raised";
}

// Works like CoreMessageOf for the other exception type. The cast to int32_t lets codes of both
// enums be compared with the plain numbers in the case tables.
std::u16string XlsMessageOf(XlsErr code, std::vector<TFormatArg> args, int32_t* raisedCode = nullptr)
{
    try {
        RaiseXlsAdapterError(code, TFormatArgs(args));
    } catch (const EZuraVezXlsAdapterException& e) {
        if (raisedCode)
            *raisedCode = static_cast<int32_t>(e.ErrorCode());
        return e.Message();
    }
    return u"not raised";
}

} // namespace

TEST(Messages, CoreCodesWithArguments)
{
    struct TCase {
        int code;
        std::vector<TFormatArg> args;
        const char16_t* expected;
    };
    // With no arguments at all a text keeps its placeholders, as {0} in case 9. With too few, each
    // placeholder left over loses only its opening brace: the second case 5 fills {0} and leaves
    // 1}, 2} and 3}. Whole doubles are written without a decimal point, so 3e6 gives 3000000.
    const std::vector<TCase> cases = {
        {2, {}, u"There is no open file."},
        {4, {7}, u"Invalid column index: \"7\""},
        {9, {}, u"Sheet does not exist: \"{0}\""},
        {5, {u"Date", 3e6, -657435.0, 2958466.0},
         u"Invalid value for parameter \"Date\": 3000000 is not on the range -657435 - 2958466"},
        {5, {u"Index"}, u"Invalid value for parameter \"Index\": 1} is not on the range 2} - 3}"},
        {10, {u"=A1"}, u"Formula too long: \"=A1\"'"},
        // "{{" is no escape: both braces open no placeholder and are dropped.
        {21, {u"x"}, u"Formula must start with \"=\" or \"=\": \"x\"'"},
        {31, {u"SUM"}, u"Missing Arguments on function \"SUM\" "},
        {104, {u""}, u"Invalid error code: \"\"."},
        {155, {255}, u"The name cannot have more than 255 characters."},
        {204, {}, u"The stack is empty."},
        {54, {}, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        int32_t raised = -1;
        EXPECT_EQ(CoreMessageOf(ZvErr{c.code}, c.args, &raised), c.expected);
        EXPECT_EQ(raised, c.code);
        // The lookup that raises nothing must fill the text in the same way.
        EXPECT_EQ(GetZuraVezMessage(ZvErr{c.code}, TFormatArgs(c.args)), c.expected);
    }
}

TEST(Messages, WorkbookModelCodesWithArguments)
{
    struct TCase {
        int code;
        std::vector<TFormatArg> args;
        const char16_t* expected;
    };
    // The placeholder, not the argument, decides between decimal and hexadecimal: in case 8 the
    // integers 12 and 3 stay decimal while 0x3C is written as 0x3C. Token 5 in case 10 is padded
    // to 0x05, and case 13 needs a 64-bit argument because 5000000000 does not fit in 32 bits.
    const std::vector<TCase> cases = {
        {4, {}, u"Error reading Excel records. File invalid"},
        {3, {0x1A2B}, u"Record with ID 0x1A2B is invalid"},
        {8, {12, 3, 0x3C}, u"Formula at Row 12, column 3  is not supported. Token Id: 0x3C"},
        {10, {5}, u"Error reading formula, Token Id: 0x05 is not supported"},
        {61, {0xFF}, u"The Pocket Excel file (pxl) is not on a format ZuraVez can understand. Unknown Token: \"0xFF\" "},
        {62, {u"ab", 3}, u"The string \"ab\" is longer than the maximum allowed by Excel (3 characters)\" "},
        {72, {}, u"Cannot move a range outside the spreadsheet.\" "},
        {74, {}, u"There are too many cell formats in this file. "},
        {34, {9, 1, 3}, u"Sheet number \"9\" invalid. Must be between 1 and 3"},
        {13, {int64_t{5000000000}}, u"End of stream reached with 5000000000 bytes left to read"},
        {88, {u"a.xlsx", u"/xl/workbook.xml"}, u"The file \"a.xlsx\" doesn't contain the part \"/xl/workbook.xml\"."},
        {88, {u"a.xlsx"}, u"The file \"a.xlsx\" doesn't contain the part \"1}\"."},
        {99, {}, u"The number of columns for table \"{0}\" is different from the number of columns in the table range."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        int32_t raised = -1;
        EXPECT_EQ(XlsMessageOf(XlsErr{c.code}, c.args, &raised), c.expected);
        EXPECT_EQ(raised, c.code);
    }
    EXPECT_EQ(GetXlsMessage(XlsErr::InvalidFormat), u"The file has an invalid format.");
}

TEST(Messages, CodesOutsideTheTablesRaiseInternalError)
{
    int32_t raised = -1;
    EXPECT_EQ(CoreMessageOf(ZvErr{205}, {}, &raised), u"ZuraVez: Internal Error.");
    // The exception carries 0 here, not the 205 that was asked for.
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(CoreMessageOf(ZvErr{-1}, {u"x"}, &raised), u"ZuraVez: Internal Error.");
    EXPECT_EQ(XlsMessageOf(XlsErr{100}, {}, &raised), u"ZuraVez: Internal Error");
    EXPECT_EQ(raised, 0);
    // This lookup answers with a text of its own and raises nothing.
    EXPECT_EQ(GetConditionalFormatErrorText(CondFmtError{14}), u"No error was found.");
    EXPECT_EQ(GetMiscResourceText(ZvMessage{3}), u"PM");
}

TEST(Messages, SmallTables)
{
    EXPECT_EQ(GetConditionalFormatErrorText(CondFmtError{3}), u"One range has a Top less than 0;");
    try {
        RaiseConditionalFormatError(CondFmtError{12});
        // FAIL returns from the test and by default throws nothing, so the handlers below do not
        // see it.
        FAIL();
    } catch (const EZuraVezCoreException&) {
        // The core type is caught before the wider one, so an exception that carries a code ends
        // up here and fails.
        FAIL() << "conditional-format errors carry no code";
    } catch (const EZuraVezException& e) {
        EXPECT_EQ(e.Message(), u"A color scale must have at least 2 values.");
    }
    EXPECT_EQ(GetMiscResourceText(ZvMessage{2}), u"AM");
}

TEST(Messages, ExceptionsCarryCodeAndText)
{
    const EZuraVezCoreException plain(u"message \u00E9");
    // An exception built from a text alone gets this code.
    EXPECT_EQ(plain.ErrorCode(), ZvErr::InternalError);
    // what() gives the text in UTF-8, where U+00E9 takes the two bytes C3 A9.
    EXPECT_STREQ(plain.what(), "message \xC3\xA9");
    const EZuraVezXlsAdapterException xls(u"m", XlsErr::InvalidPassword);
    EXPECT_EQ(xls.ErrorCode(), XlsErr::InvalidPassword);
    const ETokenException token(u"t", 0x24);
    EXPECT_EQ(token.Token(), 0x24);
    try {
        RaiseInvalidFileError();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Error reading Excel records. File invalid");
        // Caught through the standard base class, the exception must still be of the adapter's own
        // type.
        EXPECT_NE(dynamic_cast<const EZuraVezXlsAdapterException*>(&e), nullptr);
    }
}

TEST(Messages, TranslatedTextsReplaceTheDefaults)
{
    // The new text keeps its placeholder, which is filled just like the one in the default text.
    ReplaceResString({TResTable::ZvErr, 3}, u"Ungültige Zeile: \"{0}\"");
    // A number past the end of the table must be passed over without an error.
    ReplaceResString({TResTable::ZvErr, 999}, u"ignored");
    EXPECT_EQ(CoreMessageOf(ZvErr::InvalidRow, {12}), u"Ungültige Zeile: \"12\"");
    // The check above is an EXPECT_EQ, which lets the test go on after a mismatch; an ASSERT_EQ
    // would skip this restore.
    RestoreDefaultResStrings();
    EXPECT_EQ(CoreMessageOf(ZvErr::InvalidRow, {12}), u"Invalid row index: \"12\"");
}

TEST(CellErrorCodes, TextsBothWays)
{
    const std::pair<int, const char16_t*> texts[] = {
        {0, u"#NULL!"}, {7, u"#DIV/0!"}, {15, u"#VALUE!"}, {23, u"#REF!"},
        {29, u"#NAME?"}, {36, u"#NUM!"}, {42, u"#N/A"}, {43, u"#GETTING_DATA"},
    };
    for (const auto& [code, text] : texts) {
        EXPECT_TRUE(IsErrorCode(code));
        EXPECT_EQ(ErrorCodeToString(code), text);
        EXPECT_EQ(ErrorCodeResourceText(code), text);
        // The second argument asks for an exception when nothing matches, so a text that is not
        // found cannot pass as the #N/A fallback.
        EXPECT_EQ(static_cast<int>(StringToErrorCode(text, true)), code);
    }
    EXPECT_FALSE(IsErrorCode(1));
    EXPECT_FALSE(IsErrorCode(44));
    // Unknown codes fall into two kinds: 1 lies in a gap between known codes and gives an empty
    // text, while 44 and -1 lie outside 0 to 43 and give #N/A.
    EXPECT_EQ(ErrorCodeToString(1), u"");
    EXPECT_EQ(ErrorCodeResourceText(1), u"");
    EXPECT_EQ(ErrorCodeToString(44), u"#N/A");
    EXPECT_EQ(ErrorCodeToString(-1), u"#N/A");
    // Case-sensitive, whole text; no match falls back to #N/A.
    EXPECT_EQ(StringToErrorCode(u"#null!", false), TZvFormulaErrorValue::ErrNA);
    EXPECT_EQ(StringToErrorCode(u"#REF! ", false), TZvFormulaErrorValue::ErrNA);
    try {
        StringToErrorCode(u"", true);
        FAIL();
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(e.ErrorCode(), ZvErr::InvalidErrorCode);
        EXPECT_EQ(e.Message(), u"Invalid error code: \"\".");
    }
}

TEST(FormulaSyntax, CachedTexts)
{
    EXPECT_EQ(FormulaSyntaxString(8), u" ");
    EXPECT_EQ(FormulaSyntaxChar(8), u' ');
    EXPECT_EQ(FormulaSyntaxString(30), u"<=");
    // For a text of several characters the char form gives the first one, here of "<=".
    EXPECT_EQ(FormulaSyntaxChar(30), u'<');
    EXPECT_EQ(FormulaSyntaxString(3), u"=");
    EXPECT_EQ(BoolToFormulaText(true), u"TRUE");
    EXPECT_EQ(BoolToFormulaText(false), u"FALSE");
    // Unlike the message lookups, these have no fallback text for an index outside the table and
    // raise instead.
    EXPECT_THROW(FormulaSyntaxString(39), ERangeError);
    EXPECT_THROW(FormulaSyntaxChar(-1), ERangeError);
}
