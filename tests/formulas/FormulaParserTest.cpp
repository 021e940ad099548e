#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaToText.h"
#include "formulas/FunctionCache.h"
#include "formulas/UserDefinedFunctions.h"

namespace zv {
namespace {

// Narrows a text so that gtest can compare and print it. Characters from 0x80 up all become "?",
// so two texts that differ just in such characters compare equal here.
std::string U8(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Writes every push as a word, so the order and the arguments of the grammar show.
class TRecordingParser final : public TBaseFormulaParser {
public:
    // R1C1 mode is switched on after the base is built but before Run parses, so the whole text is
    // read in one notation.
    TRecordingParser(IFormulaParserWorkbook* book, std::u16string text, bool fileLoad = false, bool r1c1 = false)
        : TBaseFormulaParser(book, std::move(text), 0, fileLoad, 1)
    {
        SetR1C1(r1c1);
    }
    // Sets the cell that relative R1C1 references count from, parses, and returns the words. Words
    // are logged with a space in front, so the first character is cut; an empty log has none to
    // cut.
    std::string Run(int32_t startRow = 0, int32_t startCol = 0)
    {
        startRow_ = startRow;
        startCol_ = startCol;
        ParseText();
        return log_.empty() ? log_ : log_.substr(1);
    }

protected:
    void Log(const std::string& s, bool reference = false)
    {
        // White space the grammar has held back goes out ahead of the operand or operator it
        // precedes, which is why "= A1" records "ws1k0 ref(0,0)" and not the reverse.
        EmitWhiteSpace();
        log_ += " " + s;
        // Pushes that pass no flag, such as numbers, functions and arithmetic operators, clear the
        // reference class here, so the flag describes the latest push.
        lastIsRef_ = reference;
        hasOperand_ = true;
    }
    static std::string Abs(bool a) { return a ? "$" : ""; }
    void PushInteger(int32_t v) override { Log("int" + std::to_string(v)); }
    void PushNumber(double v) override { Log("num" + std::to_string(v)); }
    void PushString(const std::u16string& t) override { Log("str\"" + U8(t) + "\""); }
    void PushBoolean(bool v) override { Log(v ? "true" : "false"); }
    void PushError(int32_t c) override { Log("err" + std::to_string(c)); }
    // Names are operands of the reference class.
    void PushName(int32_t i) override { Log("name" + std::to_string(i), true); }
    void PushNameX(int32_t es, int32_t i) override
    {
        Log("namex" + std::to_string(es) + "." + std::to_string(i), true);
    }
    void PushQualifiedName(const std::u16string& p, const std::u16string& n) override
    {
        Log("qname[" + U8(p) + "]" + U8(n), true);
    }
    // The column flag comes before the row flag in the parameters, while the word shows the row
    // first: "=$A1" gives "ref(0,$0)".
    void PushReference(int32_t r, int32_t c, bool ca, bool ra) override
    {
        Log("ref(" + Abs(ra) + std::to_string(r) + "," + Abs(ca) + std::to_string(c) + ")", true);
    }
    void PushReferenceError() override { Log("referr", true); }
    // The parameters hold both rows and then both columns; the word is reordered to
    // row,column:row,column. The absolute flags are left out, so "=$A$1:B2" and "=A1:B2" record
    // the same word.
    void PushArea(int32_t r1, int32_t r2, int32_t c1, int32_t c2, bool, bool, bool, bool) override
    {
        Log("area(" + std::to_string(r1) + "," + std::to_string(c1) + ":" + std::to_string(r2) + "," +
                std::to_string(c2) + ")",
            true);
    }
    // The absolute flags are dropped here as well, so the cases with a sheet prefix check the
    // prefix and the position but not the "$" signs.
    void PushReference3d(const std::u16string& p, int32_t r, int32_t c, bool, bool) override
    {
        Log("ref3d[" + U8(p) + "](" + std::to_string(r) + "," + std::to_string(c) + ")", true);
    }
    void PushReference3dError(const std::u16string& p) override { Log("referr3d[" + U8(p) + "]", true); }
    void PushArea3d(const std::u16string& p, int32_t r1, int32_t r2, int32_t c1, int32_t c2, bool, bool, bool,
                    bool) override
    {
        Log("area3d[" + U8(p) + "](" + std::to_string(r1) + "," + std::to_string(c1) + ":" + std::to_string(r2) +
                "," + std::to_string(c2) + ")",
            true);
    }
    void PushStructuredReference(int32_t es, const std::u16string& t, const std::u16string& b) override
    {
        Log("sref" + std::to_string(es) + "[" + U8(t) + "|" + U8(b) + "]", true);
    }
    // Appends to the log directly, since going through Log would call EmitWhiteSpace again from
    // within the white space push. It also leaves the two flags alone, because a blank is not an
    // operand.
    void PushWhiteSpace(int32_t count, int32_t kind) override
    {
        log_ += " ws" + std::to_string(count) + "k" + std::to_string(kind);
    }
    void PushParentheses() override
    {
        // Log clears the reference flag, but parentheses keep the class of what they enclose, so
        // the flag is saved first and put back afterwards.
        const bool r = lastIsRef_;
        Log("()");
        lastIsRef_ = r;
    }
    // The result of a reference operator is a reference too, so operators can be chained. An id
    // other than 15 or 16 is recorded as the range operator.
    void PushReferenceOperator(int32_t id) override
    {
        Log(id == 15 ? "isect" : id == 16 ? "union" : "range", true);
    }
    void PushOperator(int32_t id) override
    {
        // Indexed by operator id: 3 is add, 14 is ne, 18 to 20 are the unary plus, the unary minus
        // and percent. Slots 15 to 17 are blank because those ids arrive through
        // PushReferenceOperator. An id must stay within 0 to 20.
        static const char* names[] = {"",   "",   "",   "add", "sub", "mul", "div", "pow", "cat", "lt", "le",
                                      "eq", "ge", "gt", "ne",  "",    "",    "",    "uplus", "uminus", "pct"};
        Log(names[id]);
    }
    void PushFunction(const TCellFunctionData& d, int32_t n) override
    {
        // The number after the slash is the count of arguments, with omitted ones included:
        // "=IF(,,)" ends in "IF/3".
        Log(U8(d.Name) + "/" + std::to_string(n));
    }
    void PushMissingArgument() override { Log("miss"); }
    void PushArray(TFormulaValueArray2 v) override
    {
        Log("array" + std::to_string(v.Rows()) + "x" + std::to_string(v.Cols()));
    }
    // No token classes are recorded, so nothing is converted. What remains is the check that some
    // operand was pushed at all; without one the error names the blank at the current position.
    void ConvertLastOperand(int32_t, const TParseContext&, bool) override
    {
        if (!hasOperand_)
            UnexpectedChar(u' ', pos_);
    }
    // Answers from the flag left by the latest push. This has to be right for a blank between two
    // references to come out as an intersection, as in "=A1 B1".
    bool LastOperandIsReference() const override { return lastIsRef_; }
    const TCellFunctionData* FindFunction(const std::u16string& name) override { return FindFunctionDataByName(name); }

private:
    std::string log_;
    // hasOperand_ is set by the first Log and is not reset, so a recording parser serves for one
    // text.
    bool lastIsRef_ = false, hasOperand_ = false;
};

// The book most tests parse against. Rate is its first name and so is recorded as "name0". The
// sheet and column names include a blank, an apostrophe and brackets to exercise quoting and
// escaping.
struct TBook {
    TFormulaBook Book;
    TBook()
    {
        Book.AddSheet(u"Sheet1");
        Book.AddSheet(u"My Sheet");
        Book.AddSheet(u"O'Brien");
        Book.AddName(u"Rate", 0);
        TTableDefinition t;
        t.Name = u"Table1";
        // Ranges are 1-based and go top, left, bottom, right: this is A1:C10, three columns wide
        // to match the three added below.
        t.Range = TXlsCellRange::Create(1, 1, 10, 3);
        t.AddColumn({u"Col", 1});
        t.AddColumn({u"a b", 2});
        t.AddColumn({u"A[1]", 3});
        Book.AddTable(std::move(t), 1);
    }
};

// Builds a new book for each text, so a name that file-load mode adds for one case cannot change
// the indexes seen by the next.
std::string Record(const std::u16string& text, bool fileLoad = false, bool r1c1 = false, int32_t row = 0,
                   int32_t col = 0)
{
    TBook b;
    TRecordingParser p(&b.Book, text, fileLoad, r1c1);
    return p.Run(row, col);
}

// The expected words fix the precedence: "2^3^2" groups from the left as (2^3)^2, and a unary
// minus binds tighter than a power, so "-2^2" negates the 2 first. In "wsNkK", N is the count and
// K the place: 0 for blanks before an operand or operator, 1 for line breaks, 2 before an opening
// and 4 before a closing parenthesis.
TEST(FormulaParser, PushesInReversePolishOrder)
{
    const struct {
        const char16_t* Text;
        const char* Pushes;
    } cases[] = {
        {u"=1+2*3", "num1.000000 num2.000000 num3.000000 mul add"},
        {u"=2^3^2", "num2.000000 num3.000000 pow num2.000000 pow"},
        {u"=-2^2", "num2.000000 uminus num2.000000 pow"},
        {u"=--A1", "ref(0,0) uminus uminus"},
        {u"=-+A1", "ref(0,0) uplus uminus"},
        {u"=-A1%", "ref(0,0) uminus pct"},
        {u"= A1", "ws1k0 ref(0,0)"},
        {u"=A1 + B1", "ref(0,0) ws1k0 ref(0,1) ws1k0 add"},
        {u"=A1 +B1", "ref(0,0) ref(0,1) ws1k0 add"},
        {u"=SUM( A1 , B1 )", "ws1k0 ref(0,0) ws1k0 ref(0,1) ws1k4 SUM/2"},
        {u"=SUM(\nA1)", "ws1k1 ref(0,0) SUM/1"},
        {u"=( A1 )", "ws1k0 ref(0,0) ws1k4 ()"},
        {u"= (A1)", "ref(0,0) ws1k2 ()"},
        {u"=PI()", "PI/0"},
        {u"=IF(A1,,1)", "ref(0,0) miss num1.000000 IF/3"},
        {u"=IF(,,)", "miss miss miss IF/3"},
        {u"={1,2;3,4}", "array2x2"},
        // Separators and braces inside a text are characters of it.
        {u"={\"a,b\";\"c;}\"\"d\"}", "array2x1"},
        {u"=#n/a", "err42"},
        {u"=#REF!", "referr"},
        {u"=A1:B2", "area(0,0:1,1)"},
        {u"=$A$1:B2", "area(0,0:1,1)"},
        {u"=A:A", "area(0,0:1048575,0)"},
        {u"=1:1", "area(0,0:0,16383)"},
        {u"=XFD1048576", "ref(1048575,16383)"},
        {u"=$A1", "ref(0,$0)"},
        {u"=A1:Rate", "ref(0,0) name0 range"},
        {u"=A1 B1", "ref(0,0) ref(0,1) isect"},
        {u"=A1 $B$1", "ref(0,0) ref($0,$1) isect"},
        {u"=(A1,B1)", "ref(0,0) ref(0,1) union ()"},
        {u"=Sheet1!A1", "ref3d[Sheet1](0,0)"},
        {u"='My Sheet'!A1", "ref3d[My Sheet](0,0)"},
        {u"='O''Brien'!A1", "ref3d[O'Brien](0,0)"},
        {u"=Sheet1:Sheet3!A1", "ref3d[Sheet1:Sheet3](0,0)"},
        {u"=[1]Sheet1!A1", "ref3d[[1]Sheet1](0,0)"},
        {u"=Sheet1!A1:B2", "area3d[Sheet1](0,0:1,1)"},
        {u"=Sheet1!#REF!", "referr3d[Sheet1]"},
        {u"=[1]!Name", "qname[[1]]Name"},
        {u"=Sheet1!Rate", "qname[Sheet1]Rate"},
        {u"=TRUE", "true"},
        {u"=true()", "TRUE/0"},
        {u"=1E5", "num100000.000000"},
        {u"=1E+5", "num100000.000000"},
        {u"=.5", "num0.500000"},
        {u"=\"a\"\"b\"", "str\"a\"b\""},
        {u"=Rate", "name0"},
        {u"=Table1[Col]", "sref-1[Table1|Col]"},
        {u"=Table1[@Col]", "sref-1[Table1|@Col]"},
        {u"=Table1[[#This Row],[a b]]", "sref-1[Table1|[#This Row],[a b]]"},
        {u"=Table1[A'[1']]", "sref-1[Table1|A'[1']]"},
        {u"=[@Col]", "sref-1[Table1|@Col]"},
        {u"=A1<>B1", "ref(0,0) ref(0,1) ne"},
        {u"=A1<=B1&\"x\"", "ref(0,0) ref(0,1) str\"x\" cat le"},
        // A quoted text without "!" is a name of no prefix; CR LF is one line break.
        {u"='abc'", "qname[]abc"},
        {u"=\r\n  A1", "ws1k1 ws2k0 ref(0,0)"},
    };
    // The text itself is the failure message, since the expected words alone would not tell which
    // case broke.
    for (const auto& c : cases)
        EXPECT_EQ(Record(c.Text), c.Pushes) << U8(c.Text);
}

// Record takes 0-based rows and columns and the words show them 0-based too, while the R and C
// numbers in the texts are 1-based.
TEST(FormulaParser, R1C1ReferencesAndGridLimits)
{
    // Start cell row 4, column 2 (0-based).
    EXPECT_EQ(Record(u"=R[-1]C", false, true, 4, 2), "ref(3,2)");
    // A relative row that leaves the sheet wraps around: row index 4 minus 5 is -1, which becomes
    // the last row, 1048575.
    EXPECT_EQ(Record(u"=R[-5]C", false, true, 4, 2), "ref(1048575,2)");
    // A row without a column part covers the full width, so R2 is an area over columns 0 to 16383.
    EXPECT_EQ(Record(u"=R2", false, true, 4, 2), "area(1,0:1,16383)");
    // Without a sheet, the two whole rows stay separate areas joined by the range operator; with
    // the sheet prefix in the next check they merge into one area.
    EXPECT_EQ(Record(u"=R1:R3", false, true, 4, 2), "area(0,0:0,16383) area(2,0:2,16383) range");
    EXPECT_EQ(Record(u"=Sheet1!R1:R3", false, true, 4, 2), "area3d[Sheet1](0,0:2,16383)");
    EXPECT_EQ(Record(u"=R1C1:R2C2", false, true), "area(0,0:1,1)");

    // ABC is column 1*676 + 2*26 + 3 = 731, index 730. That fits the large grid but not the 256
    // columns set below, where the same text is no longer a cell.
    EXPECT_EQ(Record(u"=ABC1"), "ref(0,730)");
    // Puts the limits back when the test body is left, even by an exception, so the tests that run
    // afterwards see the large grid again.
    struct TLimits97 {
        TLimits97() { SetExcel97Limits(1); }
        ~TLimits97() { SetExcel97Limits(0); }
    } limits;
    EXPECT_THROW(Record(u"=ABC1"), EZuraVezException);  // a name the book lacks
    // The last cell of the small grid: IV is 9*26 + 22 = 256, so column index 255, with row index
    // 65535.
    EXPECT_EQ(Record(u"=IV65536"), "ref(65535,255)");
    // With the "=" this is 1024 characters, one more than the small limits accept.
    EXPECT_THROW(Record(u"=" + std::u16string(1023, u'1')), EZuraVezException);
    // Starts with 3 characters and grows by 2, so it stops at exactly 1023 (3 + 510*2). The "="
    // counts toward the length, and one more digit is refused.
    std::u16string longest97 = u"=11";
    while (longest97.size() < 1023)
        longest97 += u"+1";
    EXPECT_NO_THROW(Record(longest97));
    EXPECT_THROW(Record(longest97 + u"1"), EZuraVezException);
}

TEST(FormulaParser, FileLoadModeAcceptsFutureAndUnknownFunctions)
{
    // The prefix is stripped before the function is looked up, so the recorded name is the bare
    // STDEV.S.
    EXPECT_EQ(Record(u"=_xlfn.STDEV.S(A1:A3)", true), "area(0,0:2,0) STDEV.S/1");
    TBook b;
    // An unknown function is pushed as a name operand followed by its arguments, and the name
    // counts as one of them: MyFunc(1) has 1 + 1 = 2, hence the search for "/2". Rate already
    // holds index 0, so the added name gets 1.
    TRecordingParser p(&b.Book, u"=MyFunc(1)+Unknown", true);
    const std::string log = p.Run();
    EXPECT_NE(log.find("namex"), std::string::npos) << log;
    EXPECT_NE(log.find("/2"), std::string::npos) << log;
    EXPECT_NE(log.find("name1"), std::string::npos) << log;  // Unknown, added to the book
}

// Uses the token-building parser and not the recording one, because some codes depend on the
// tables and functions being looked up.
TEST(FormulaParser, ErrorsAreCoded)
{
    // The code tells where the text broke. A text that does not begin with "=" gives 21, even if
    // just a blank stands before it; an unclosed quote gives 12; a character that cannot follow a
    // complete expression gives 14.
    const struct {
        const char16_t* Text;
        int Code;
    } cases[] = {
        {u"A1", 21},          {u"", 21},           {u" =A1", 21},          {u"=A1 ", 14},
        {u"=ABS()", 19},      {u"={1,2;3}", 101},  {u"={\"a,b}", 12},    {u"=#ABC", 13},
        {u"=1E", 13},         {u"=\"abc", 12},     {u"=(1", 17},           {u"={1,2", 17},
        {u"=1+", 20},         {u"=SUM(1", 20},     {u"=SUM(1;2)", 14},     {u"=NOSUCHFN(1)", 24},
        {u"=Undefined", 13},  {u"=$$", 13},        {u"{=A1", 20},         {u"=1)", 14},
        {u"=1,2", 14},        {u"=@", 14},         {u"={#BAD}", 104},      {u"={1x}", 13},
        {u"='abc", 12},       {u"=[1]Sheet1", 12}, {u"=Table1[[Col]", 18}, {u"=Nope[Col]", 15},
        {u"=Table1[Nope]", 198}, {u"=Table1[[Col] [a b]]", 14},
        // The own book named as a book is looked up as without the prefix.
        {u"=[0]!Nope[Col]", 15}, {u"=[0]!Table1[Nope]", 198},
    };
    for (const auto& c : cases) {
        try {
            // A new book per case keeps the cases independent of their order.
            TBook b;
            TFormulaConvertTextToInternal p(&b.Book, 1, c.Text, true);
            p.Parse();
            ADD_FAILURE() << "no error for " << U8(c.Text);
        } catch (const EZuraVezCoreException& e) {
            EXPECT_EQ(static_cast<int>(e.ErrorCode()), c.Code) << U8(c.Text);
        }
    }
    try {
        Record(u"=A1 ");
    } catch (const EZuraVezCoreException& e) {
        // Positions count from 0 and include the "=", so the trailing blank of "=A1 " is at 3.
        EXPECT_EQ(U8(std::u16string(e.Message())), "Unexpected character \" \" at pos 3 on formula: \"=A1 \"");
    }
}

TEST(FormulaParser, NestingAndLengthAreBounded)
{
    // Deep nesting would exhaust the stack: a coded error instead.
    for (int depth : {1500, 100000}) {
        // At depth 1500 the text has 3002 characters, well under the 8191 accepted below, so the
        // depth alone has to raise the error. At 100000 the length is over the limit as well, and
        // the code is still 10.
        const std::u16string text = u"=" + std::u16string(static_cast<size_t>(depth), u'(') + u"1" +
                                    std::u16string(static_cast<size_t>(depth), u')');
        try {
            Record(text);
            ADD_FAILURE() << depth;
        } catch (const EZuraVezCoreException& e) {
            EXPECT_EQ(static_cast<int>(e.ErrorCode()), 10);
        }
    }
    // The accepted side of the nesting bound: 900 levels pass while 1500 do not. Anyone who
    // changes the bound or the stack use per level has to keep both ends true.
    const std::u16string nested = u"=" + std::u16string(900, u'(') + u"1" + std::u16string(900, u')');
    EXPECT_NO_THROW(Record(nested));
    // Function calls nest through another path of the grammar than bare parentheses, so they get
    // their own check at the same depth.
    std::u16string calls = u"=";
    for (int i = 0; i < 900; ++i)
        calls += u"ABS(";
    calls += u"1" + std::u16string(900, u')');
    EXPECT_NO_THROW(Record(calls));

    // 3 + 4094*2 gives exactly 8191 characters, the longest text accepted with the large grid; the
    // extra digit makes 8192.
    std::u16string longest = u"=11";
    while (longest.size() < 8191)
        longest += u"+1";
    EXPECT_NO_THROW(Record(longest));
    EXPECT_THROW(Record(longest + u"1"), EZuraVezCoreException);
}

TEST(FormulaParser, LongStringConstantsRaiseOnlyWhenTheWorkbookAsks)
{
    // The two lengths sit on either side of the limit of 255 characters. Different letters show
    // which constant the error message quotes.
    const std::u16string longest(255, u'a'), tooLong(256, u'b');
    // Joins the constant to a second short one, so the result has three tokens: the two strings
    // and the concatenation.
    auto parse = [](TFormulaBook& book, const std::u16string& constant) {
        TFormulaConvertTextToInternal p(&book, 1, u"=\"" + constant + u"\"&\"x\"", true);
        p.Parse();
        return p.ExtractTokens();
    };
    TFormulaBook book;
    book.AddSheet(u"Sheet1");
    // By default the text stays whole.
    const auto kept = parse(book, tooLong);
    // Has to be an assertion that stops the test, since the next line casts the first token
    // without checking its type.
    ASSERT_EQ(kept->Count(), 3);
    EXPECT_EQ(static_cast<const TStrDataToken*>(kept->GetToken(0))->GetText(), tooLong);

    // The setting belongs to the book and is read while parsing, so the same book that kept 256
    // characters above now refuses them.
    book.SetRaiseOnLongStrings(true);
    EXPECT_NO_THROW(parse(book, longest));
    try {
        parse(book, tooLong);
        ADD_FAILURE() << "no error for 256 characters";
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 165);
        EXPECT_TRUE(e.Message().starts_with(u"String constant \"bbbb")) << U8(std::u16string(e.Message()));
        EXPECT_NE(e.Message().find(u"is too long. (max 255 chars)"), std::u16string::npos);
    }
}

// Text -> tokens -> text in the stored form.
std::u16string RoundTrip(TFormulaBook& book, const std::u16string& text, int32_t row = 0, int32_t col = 0,
                         bool relative = false)
{
    // The stored form carries no "=", but the parser demands one, so it is added here and is
    // absent again from the printed result.
    TFormulaConvertTextToInternal p(&book, 1, u"=" + text, true, relative);
    TPendingStructRefList pending;
    // File-load mode lets unknown functions and names through, as MYADDIN below needs, and
    // collects table references in the pending list. It must be set before Parse.
    p.SetFileLoadMode(&pending);
    p.SetStartCell(row, col);
    p.Parse();
    auto tokens = p.ExtractTokens();
    // Fills in the table references through their pending entries, so it has to run after parsing
    // and before the tokens are printed.
    ResolvePendingStructRefs(pending, &book);
    // The first extraction hands the list over, so a second one finds nothing.
    EXPECT_EQ(p.ExtractTokens(), nullptr);
    TFormulaTextOptions o;
    o.StorageForm = true;
    return TFormulaConvertInternalToText::AsStringEx(*tokens, row, col, nullptr, &book, o,
                                                    DefaultFormulaDisplaySettings());
}

TEST(FormulaParser, TokensPrintBackToTheText)
{
    // One book serves all the texts here, so names added for an unknown function stay in it for
    // the texts that follow.
    TBook b;
    const char16_t* texts[] = {
        u"1+2*3", u"-2^2", u"SUM(A1:B2, C3)", u"SUM( A1 )", u"IF(A1,,1)", u"IF(A1, ,1)", u"(A1,B1)", u"A1 B1",
        u"A1:A3 B2:C2", u"SUM($A$1:$C$3 $B:$B)", u"Sheet1!A1", u"'My Sheet'!$A$1:B2", u"'O''Brien'!A1", u"Sheet1:'My Sheet'!A1",
        u"[1]Sheet1!A1", u"'[2]Other Sheet'!A1:B2", u"[1]!Name", u"{1,2;3,4}", u"{\"a\",TRUE;#N/A,-1.5}", u"{\"x,y\",\"a;}\"\"b\"}",
        u"#REF!", u"Sheet1!#REF!", u"A:A", u"$1:$3", u"XFD1048576", u"_xlfn.STDEV.S(A1:A3)", u"Rate*2",
        u"Table1[Col]", u"Table1[[#Headers],[a b]]", u"Table1[[#This Row],[Col]]", u"Table1[[Col]:[a b]]",
        u"Table1[]", u"Table1[#All]", u"Table1[A'[1']]", u"SUM(A1,\nB1)", u"1%%", u"\"x\"&\"y\"", u"A1<>B1",
        u"70000", u"0.1", u"1E+100", u"MYADDIN(1,2)", u"Sheet1!Rate", u"_xlnm.Print_Area",
        u"VLOOKUP(A1,Unknown!A1:B2,2,FALSE)",
    };
    for (const char16_t* t : texts)
        EXPECT_EQ(U8(RoundTrip(b.Book, t)), U8(t));
    // The short "@" form is not kept: it is stored as the this-row item and printed in the long
    // form.
    EXPECT_EQ(U8(RoundTrip(b.Book, u"Table1[@Col]")), "Table1[[#This Row],[Col]]");
    EXPECT_EQ(U8(RoundTrip(b.Book, u"sum(a1)")), "SUM(A1)");
    // Shared formulas keep offsets from their start cell.
    EXPECT_EQ(U8(RoundTrip(b.Book, u"C10+$C$10+Sheet1!C10", 9, 2, true)), "C10+$C$10+Sheet1!C10");
}

TEST(FormulaParser, ABookPrefixNamingTheOwnFileIsTheWorkbookItself)
{
    TBook b;
    // The book knows its full path, while the formulas give the bare file name in another case.
    // The match has to ignore both the directory and the case.
    b.Book.SetOwnFileName(u"C:\\data\\Own.xlsx");
    auto text = [&](const std::u16string& formula) {
        // File-load mode is off, so a table reference is looked up during Parse and a wrong one
        // raises there, with no pending list to resolve.
        TFormulaConvertTextToInternal p(&b.Book, 1, formula, true);
        p.Parse();
        return U8(TFormulaConvertInternalToText::AsStringEx(*p.ExtractTokens(), 0, 0, nullptr, &b.Book,
                                                            TFormulaTextOptions(), DefaultFormulaDisplaySettings()));
    };
    // Default options print the shown form with its "=". The prefix of the own file disappears,
    // and that of another file stays.
    EXPECT_EQ(text(u"=[own.XLSX]Sheet1!A1+[Other.xlsx]Sheet1!A1"), "=Sheet1!A1+[Other.xlsx]Sheet1!A1");
    EXPECT_EQ(text(u"=[Own.xlsx]!Table1[a b]"), "=Table1[a b]");
    // These are the codes the unprefixed forms give as well: 15 for a table that does not exist
    // and 198 for a column its table lacks.
    for (const auto& [formula, code] : {std::pair{u"=[Own.xlsx]!Nope[Col]", 15}, std::pair{u"=[Own.xlsx]!Table1[x]", 198}})
        try {
            text(formula);
            ADD_FAILURE() << U8(formula);
        } catch (const EZuraVezCoreException& e) {
            EXPECT_EQ(static_cast<int>(e.ErrorCode()), code) << U8(formula);
        }
}

TEST(FormulaParser, TokenFormsAndClasses)
{
    TBook b;
    auto parse = [&](const std::u16string& text, bool relative = false, int32_t row = 0, int32_t col = 0) {
        TFormulaConvertTextToInternal p(&b.Book, 1, text, true, relative);
        p.SetStartCell(row, col);
        p.Parse();
        return p.ExtractTokens();
    };
    // Lists the low byte of the token ids in hexadecimal, each followed by a blank. The byte
    // carries both the token kind and its class, so a wrong class shows up as another number.
    auto ids = [](const TParsedTokenList& l) {
        std::string s;
        for (int32_t i = 0; i < l.Count(); ++i) {
            char buf[8];
            snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned>(l.GetToken(i)->GetId() & 0xFF));
            s += buf;
        }
        return s;
    };
    EXPECT_EQ(ids(*parse(u"=7")), "1E ");
    EXPECT_EQ(ids(*parse(u"=7.5")), "1F ");
    // An integer token holds 16 unsigned bits, at most 65535, so 70000 is stored as a
    // floating-point number although it is whole.
    EXPECT_EQ(ids(*parse(u"=70000")), "1F ");
    // There are no negative constants: the 7 is pushed first and the unary minus, 13, follows.
    EXPECT_EQ(ids(*parse(u"=-7")), "1E 13 ");
    // The argument of SUM stays in the reference class (3B), while the call returns a value (42).
    EXPECT_EQ(ids(*parse(u"=SUM(Sheet1!A1:A3)")), "3B 42 ");
    EXPECT_EQ(ids(*parse(u"=PI()")), "41 ");
    // Inside an array formula the operand of the multiplication takes the array class, 65, where a
    // plain area argument would be 25.
    EXPECT_EQ(ids(*parse(u"{=SUM(A1:A3*2)}")), "65 1E 05 42 ");
    // A reference that is the whole formula takes the value class, 44, and not the reference
    // class, 24.
    EXPECT_EQ(ids(*parse(u"=A1")), "44 ");
    // Row 9 and column 2 are C10 counted from 0, so the relative C10 refers to its own cell and
    // both offsets are 0. The absolute $C$10 does not become an offset token.
    auto rel = parse(u"=C10+$C$10", true, 9, 2);
    const auto* n = dynamic_cast<const TRefNToken*>(rel->GetToken(0));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Row, 0);
    EXPECT_EQ(n->Col, 0);
    EXPECT_EQ(dynamic_cast<const TRefNToken*>(rel->GetToken(1)), nullptr);

    // A formula tied to a sheet by name turns its bare references into ones with a sheet: A1
    // becomes 5A and #REF! becomes 5C. In print just the valid reference shows the sheet.
    auto fixed = TFormulaConvertTextToInternal::CreateForSheetName(&b.Book, -1, u"=A1+#REF!", true, false, true,
                                                                   u"My Sheet", 1, false);
    fixed->Parse();
    auto f = fixed->ExtractTokens();
    EXPECT_EQ(ids(*f), "5A 5C 03 ");
    TFormulaTextOptions o;
    o.StorageForm = true;
    EXPECT_EQ(U8(TFormulaConvertInternalToText::AsStringEx(*f, 0, 0, nullptr, &b.Book, o,
                                                           DefaultFormulaDisplaySettings())),
              "'My Sheet'!A1+#REF!");
}

TEST(StructuredReference, PendingReferencesResolveAfterTheTablesAreKnown)
{
    TFormulaBook book;
    book.AddSheet(u"Sheet1");
    // Collects the references that cannot be resolved yet, because the book has no table at this
    // point.
    TPendingStructRefList pending;
    TFormulaConvertTextToInternal p(&book, 1, u"=Later[[#Headers],[Sales]]+[@Cost]", true);
    p.SetFileLoadMode(&pending);
    // The second reference names no table, so its table is found from the formula's cell. Row 4
    // and column 1 are B5, inside the range A1:B10 added later.
    p.SetStartCell(4, 1);
    p.Parse();
    auto tokens = p.ExtractTokens();
    ASSERT_EQ(pending.size(), 2u);

    TTableDefinition t;
    t.Name = u"Later";
    t.Range = TXlsCellRange::Create(1, 1, 10, 2);
    t.AddColumn({u"Sales", 7});
    t.AddColumn({u"Cost", 9});
    book.AddTable(std::move(t), 1);
    ResolvePendingStructRefs(pending, &book);
    // Columns are held by id and not by position: Sales has id 7 and Cost has id 9.
    EXPECT_EQ(pending[0].Token->Args.Items, structref::Headers);
    EXPECT_EQ(pending[0].Token->Args.FirstColumnId, 7);
    EXPECT_EQ(pending[1].Token->TableName, u"Later");
    EXPECT_EQ(pending[1].Token->Args.Items, structref::ThisRow);
    EXPECT_EQ(pending[1].Token->Args.LastColumnId, 9);
    // Written without the table's name, it prints without it, as files
    // write the references of a table's own cells.
    EXPECT_EQ(U8(pending[1].Token->GetText(true, &book)), "[[#This Row],[Cost]]");

    // The old name is matched without regard to case, so LATER finds the token that says Later.
    pending[0].Token->RenameTable(u"LATER", u"Plan");
    EXPECT_EQ(pending[0].Token->TableName, u"Plan");
    // A column the table no longer has prints as an error.
    TStructRefToken gone(-1, u"Later", TStructRefArgs{42, 42, 0, u"Gone", u"", false, false});
    // The column is looked up by its id, and 42 is not in the table; the name "Gone" kept in the
    // token does not stand in for it.
    EXPECT_EQ(U8(gone.GetText(false, &book)), "#REF!");
}

// Header cells of sheet 2 as a workbook would show them; (row, column) 1-based.
class THeaderCells final : public ITableCellText {
public:
    std::map<std::pair<int32_t, int32_t>, std::u16string> Texts;
    mutable int Asked = 0;
    // Returns false for another sheet or an unlisted cell and leaves the text untouched. An empty
    // cell is something else: it returns true with an empty text.
    bool GetTableCellText(int32_t sheet, int32_t row, int32_t col, std::u16string& text) const override
    {
        ++Asked;
        auto found = Texts.find({row, col});
        if (sheet != 2 || found == Texts.end())
            return false;
        text = found->second;
        return true;
    }
};

TEST(StructuredReference, ColumnsTakeTheTextOfTheirHeaderCells)
{
    // Columns B..D of a table on sheet 2, and a fourth column past its range
    // (a damaged file's).
    TTableDefinition t;
    t.Name = u"Sales";
    // Rows 3 to 9 and columns 2 to 4, so row 3 is the header row, which the cell keys below refer
    // to.
    t.Range = TXlsCellRange::Create(3, 2, 9, 4);
    t.AddColumn({u"Item", 5});
    t.AddColumn({u"Amount", 6});
    t.AddColumn({u"Note", 7});
    t.AddColumn({u"Extra", 8});
    THeaderCells cells;
    cells.Texts[{3, 2}] = u"Item";
    cells.Texts[{3, 3}] = u"Total";  // edited after the name was stored
    cells.Texts[{3, 4}] = u"";       // empty: the stored name stands
    cells.Texts[{3, 5}] = u"Outside";
    const struct {
        int32_t Id;
        const ITableCellText* Cells;
        int32_t Sheet;
        bool HeaderRow;
        const char* Name;
    } byId[] = {
        {6, &cells, 2, true, "Total"},   {6, nullptr, 2, true, "Amount"}, {6, &cells, 2, false, "Amount"},
        {6, &cells, 1, true, "Amount"},  {7, &cells, 2, true, "Note"},    {8, &cells, 2, true, "Extra"},
        {42, &cells, 2, true, ""},
    };
    // A header cell wins when cells are given, the sheet is the table's, the table has a header
    // row and the text is not empty. Otherwise the stored name stands. Id 8 is the fourth column,
    // which would be sheet column 5, past the range, so "Outside" is not used.
    for (const auto& c : byId) {
        t.HasHeaderRow = c.HeaderRow;
        EXPECT_EQ(U8(t.GetColumnById(c.Id, c.Cells, c.Sheet).Name), c.Name) << c.Id << " " << c.Sheet;
    }
    // The loop changes this flag for its cases, and the lookups by name below need a header row.
    t.HasHeaderRow = true;
    // The search compares with the texts the header cells show now, ignoring case, and the
    // definition found carries the current name but keeps its id.
    const TTableColumnDefinition total = t.FindColumnByName(u"TOTAL", &cells, 2);
    EXPECT_EQ(U8(total.Name), "Total");
    EXPECT_EQ(total.Id, 6);
    EXPECT_EQ(t.FindColumnByName(u"Amount", &cells, 2).Id, -1);  // the header renamed it
    EXPECT_EQ(t.FindColumnByName(u"amount").Id, 6);               // the stored names without cells
    EXPECT_EQ(t.FindColumnByName(u"Note", &cells, 2).Id, 7);

    // The text form and the parse of a table on sheet 2 of a book.
    TFormulaBook book;
    book.AddSheet(u"Report");
    book.AddSheet(u"Data");
    // Data is the second sheet, the one THeaderCells answers for.
    book.AddTable(t, 2);
    // The token still holds the stored name Amount. It prints as Total because id 6 is looked up
    // through the header cells, and as Amount when no cells are given.
    TStructRefToken ref(-1, u"Sales", TStructRefArgs{5, 6, structref::Headers, u"Item", u"Amount", false, false});
    EXPECT_EQ(U8(ref.GetText(false, &book, &cells)), "Sales[[#Headers],[Item]:[Total]]");
    EXPECT_EQ(U8(ref.GetText(false, &book)), "Sales[[#Headers],[Item]:[Amount]]");
    TStructRefToken parsed(&book, false, 0, u"=Sales[Total]", u"Total", u"Sales", -1, &cells);
    EXPECT_EQ(parsed.Args.FirstColumnId, 6);
    try {
        // The mirror of the lookup by name: once the header reads Total, the stored name is no
        // longer a valid column and gives the same error as an unknown one.
        TStructRefToken stale(&book, false, 0, u"=Sales[Amount]", u"Amount", u"Sales", -1, &cells);
        ADD_FAILURE() << "expected ZvErr 198";
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 198);
    }
}

} // namespace
} // namespace zv

namespace zv {
namespace {

// Damaged texts: cuts and byte flips of good formulas give a coded error or
// a list that prints, never another exception or a sanitizer report.
TEST(FormulaParser, DamagedTextsGiveCodedErrors)
{
    // The seeds cover areas, array constants, omitted arguments, outside books, tables, unions and
    // prefixed functions, so that small edits reach many branches of the grammar.
    const std::u16string seeds[] = {
        u"=SUM(A1:B2, Sheet1!C3)*-2^2%", u"={1,\"a\";TRUE,#N/A}", u"=IF(A1,,[1]Sheet1!$A$1)",
        u"=Table1[[#Headers],[a b]]+'My Sheet'!R1C1", u"=(A1 B1,C1:Rate)&\"x\"\"y\"", u"=_xlfn.STDEV.S(1:1)",
    };
    const char16_t alphabet[] = u"()[]{}'\"!:,;$#@ -+^%&<>=ARC1_.\n";
    // A fixed start value makes each run produce the same texts, so a failure can be repeated.
    uint32_t state = 12345;
    // A linear congruential step; the unsigned arithmetic wraps by design. The low 8 bits are
    // dropped because they repeat after short cycles, and the result lies between 0 and 65535.
    auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 8) & 0xFFFF; };
    int coded = 0, parsed = 0;
    for (int i = 0; i < 4000; ++i) {
        std::u16string text = seeds[next() % std::size(seeds)];
        // Makes one to three edits and stops if the text runs empty, since the next line would
        // then divide by zero.
        for (int edits = 1 + next() % 3; edits > 0 && !text.empty(); --edits) {
            const size_t at = next() % text.size();
            switch (next() % 3) {
            // The array size counts the terminating zero, so one is subtracted to keep it from
            // being picked.
            case 0: text[at] = alphabet[next() % (std::size(alphabet) - 1)]; break;
            case 1: text.erase(at, 1); break;
            default: text.insert(at, 1, alphabet[next() % (std::size(alphabet) - 1)]); break;
            }
        }
        // Each text is tried both ways. The same flag also turns on relative references, so the
        // file-load pass covers the offset tokens too.
        for (bool fileLoad : {true, false}) {
            TBook b;
            try {
                TPendingStructRefList pending;
                TFormulaConvertTextToInternal p(&b.Book, 1, text, true, fileLoad);
                if (fileLoad)
                    p.SetFileLoadMode(&pending);
                p.Parse();
                auto tokens = p.ExtractTokens();
                // Without file-load mode the pending list stays empty here, as the parser was not
                // given it.
                ResolvePendingStructRefs(pending, &b.Book);
                TFormulaTextOptions o;
                o.StorageForm = true;
                // The printed text is not compared; the point is that a list the parser accepted
                // can be printed, or fails with a coded error.
                TFormulaConvertInternalToText::AsStringEx(*tokens, 0, 0, nullptr, &b.Book, o,
                                                          DefaultFormulaDisplaySettings());
                ++parsed;
            } catch (const EZuraVezException&) {
                // Just the library's own exceptions count as an answer; another type passes
                // through and fails the test.
                ++coded;
            }
        }
    }
    // Out of 8000 attempts both outcomes have to be common. A parser that refused everything, or
    // edits that broke nothing, would otherwise go unnoticed.
    EXPECT_GT(parsed, 100);
    EXPECT_GT(coded, 100);
}

} // namespace
} // namespace zv

namespace zv {
namespace {

TEST(StructuredReference, TableColumnsByPositionIdAndName)
{
    TTableDefinition t;
    // Columns 3 and 4 of the sheet, one for each definition added below.
    t.Range = TXlsCellRange::Create(2, 3, 9, 4);
    t.AddColumn({u"Sales", 5});
    t.AddColumn({u"Cost", 9});
    // Positions count from 0, unlike the range, so 1 is the second column.
    EXPECT_EQ(t.GetColumn(1).Id, 9);
    // The nearest positions on either side of the valid 0 and 1. A bad position raises, while an
    // unknown id or name below answers with -1.
    for (int32_t position : {-1, 2}) {
        try {
            t.GetColumn(position);
            ADD_FAILURE() << position;
        } catch (const EZuraVezCoreException& e) {
            EXPECT_EQ(e.ErrorCode(), ZvErr::ParameterOutOfRange);
        }
    }
    // Id 9 is the second column, so its place on the sheet is 3 + 1 = 4.
    EXPECT_EQ(t.GetColumnSheetColumn(9), 4);
    EXPECT_EQ(t.GetColumnSheetColumn(7), -1);
    // An unknown id returns a definition with id -1 and an empty name, so callers have to test the
    // id before they use the result.
    EXPECT_EQ(t.GetColumnById(7).Id, -1);
    EXPECT_TRUE(t.GetColumnById(7).Name.empty());
    EXPECT_EQ(t.FindColumnByName(u"cost").Id, 9);
    EXPECT_EQ(t.FindColumnByName(u"Margin").Id, -1);
}

} // namespace
} // namespace zv

namespace zv {
namespace {

// A table of a linked book keeps the book in front in both forms, and the
// shown text reads back to the same reference; the own book stays bare.
TEST(StructuredReference, ATableOfAnotherBookKeepsItsBook)
{
    TBook b;
    // The first outside book, which stored formulas call [1]; [0] stands for the book itself.
    b.Book.AddExternalBook(u"C:\\dir\\Book2.xlsx", {u"S1"});
    const struct {
        const char16_t* Stored;
        const char* Storage;
        const char* Display;
    } cases[] = {
        {u"=[1]!Sales[Amount]", "[1]!Sales[Amount]", "='C:\\dir\\Book2.xlsx'!Sales[Amount]"},
        {u"=SUM([1]!Sales[[#Headers],[Amount]])", "SUM([1]!Sales[[#Headers],[Amount]])",
         "=SUM('C:\\dir\\Book2.xlsx'!Sales[[#Headers],[Amount]])"},
        {u"=[0]!Table1[Col]", "Table1[Col]", "=Table1[Col]"},
    };
    // One token list is printed in both forms, so differences between the two texts come from the
    // options alone.
    auto text = [&](const TParsedTokenList& tokens, bool storage) {
        TFormulaTextOptions o;
        o.StorageForm = storage;
        return U8(TFormulaConvertInternalToText::AsStringEx(tokens, 0, 0, nullptr, &b.Book, o,
                                                            DefaultFormulaDisplaySettings()));
    };
    for (const auto& c : cases) {
        TPendingStructRefList pending;
        TFormulaConvertTextToInternal p(&b.Book, 1, c.Stored, true);
        // File-load mode accepts Sales although the book holds no definition of it; its column
        // names are carried along as written.
        p.SetFileLoadMode(&pending);
        p.Parse();
        auto tokens = p.ExtractTokens();
        ResolvePendingStructRefs(pending, &b.Book);
        EXPECT_EQ(text(*tokens, true), c.Storage) << U8(c.Stored);
        const std::string shown = text(*tokens, false);
        EXPECT_EQ(shown, c.Display) << U8(c.Stored);

        // Widens the text character by character, which is correct because the shown texts here
        // are plain ASCII.
        std::u16string typed(shown.begin(), shown.end());
        // Parsed without file-load mode, as a typed formula would be. The quoted path has to find
        // the outside book already in the list, or the stored form would not come back as [1].
        TFormulaConvertTextToInternal again(&b.Book, 1, typed, true);
        again.Parse();
        EXPECT_EQ(text(*again.ExtractTokens(), true), c.Storage) << shown;
    }
}

} // namespace
} // namespace zv
