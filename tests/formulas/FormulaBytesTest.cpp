// BIFF8 formula bytes to tokens, and tokens to text.
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "formulas/Biff8FormulaReader.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaToText.h"
#include "formulas/FunctionCache.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "workbook/WorkbookFixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace zv;
using zv::test::Bytes;

namespace {

// A name list held in memory, so that a test can resolve name tokens without a workbook. Tests
// pass its address to TRead, which makes it a plain borrowed pointer: the list has to live through
// the read.
class TNames final : public IFormulaNameList {
public:
    explicit TNames(std::vector<std::u16string> names) : names_(std::move(names)) {}
    int32_t NameCount() const override { return static_cast<int32_t>(names_.size()); }
    // Indexes here start at 0 while the operand of a name token starts at 1, so operand 2 selects
    // names_[1]. A bad index throws std::out_of_range from at(); a negative one does too, because
    // the cast makes it huge.
    std::u16string NameText(int32_t index) const override { return names_.at(static_cast<size_t>(index)); }

private:
    std::vector<std::u16string> names_;
};

// Reads one formula in its constructor and keeps the outcome for the checks. The cache is declared
// before the result because members are destroyed in reverse order, so the tokens go before the
// cache they were read with. A failed read throws out of the constructor.
struct TRead {
    TFunctionCache cache;
    TBiff8ReadResult result;

    // The ptgs first, the extra data after them.
    TRead(const std::vector<uint8_t>& ptgs, const std::vector<uint8_t>& extra = {}, const IFormulaNameList* names = nullptr,
          bool relative = false, bool recovery = false)
    {
        // Both parts share one buffer, and ptgs.size() passed below marks where the tokens end.
        // The reader finds array values and the like from that position on.
        std::vector<uint8_t> data = ptgs;
        data.insert(data.end(), extra.begin(), extra.end());
        // The 4 and 2 are the zero-based row and column of the cell. UnreadableFormulas looks for
        // them in the error message as "Row 5, column 3", so the two places must change together.
        result = TTokenManipulator::CreateFromBiff8(names, 4, 2, data, 0, ptgs.size(), relative, cache, recovery);
    }
    const TParsedTokenList& Tokens() const { return *result.Tokens; }
    // The row and column are the zero-based cell from which relative offsets are resolved; they
    // matter for the N tokens, which hold offsets instead of positions. Storage form leaves out
    // the leading "=" and writes the _xlfn. prefix on functions that need it.
    std::string Text(int32_t row = 0, int32_t col = 0, bool storage = false) const
    {
        TFormulaTextOptions o;
        o.StorageForm = storage;
        return Utf16ToUtf8(TFormulaConvertInternalToText::AsStringEx(Tokens(), row, col, nullptr, nullptr, o,
                                                                     DefaultFormulaDisplaySettings()));
    }
};

// Runs f and returns the code of the adapter error it raises, or -1 when it returns normally.
// Exceptions of other types pass through and fail the calling test, so a wrong exception type
// can't be mistaken for a wrong code.
int XlsCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EZuraVezXlsAdapterException& e) {
        return static_cast<int>(e.ErrorCode());
    }
    return -1;
}

// Builds a string token: the id, a length byte, a zero flag byte for one byte per character, then
// the characters. "a\"b" gives 17 03 00 61 22 62. The length has a single byte, so s may hold at
// most 255 characters.
std::vector<uint8_t> Str(const std::string& s) { return Bytes().u8(0x17).u8(static_cast<unsigned>(s.size())).u8(0).chars(s).v; }
// Joins tokens in the order given. Formulas are stored in postfix order, so operands come before
// their operator: A1, B1, 0x03 is A1+B1.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Builds a single-cell reference. Row and column are zero-based; bit 15 of the column field marks
// the row as relative and bit 14 the column, so RefA(0, 1) gives 24 00 00 01 C0. The column has to
// stay below 0x4000 or it would run into these flags.
std::vector<uint8_t> RefA(unsigned row, unsigned col, bool rowRel = true, bool colRel = true, unsigned id = 0x24)
{
    return Bytes().u8(id).u16(row).u16(col | (rowRel ? 0x8000 : 0) | (colRel ? 0x4000 : 0)).v;
}

} // namespace

// Checks reading and printing together, one small formula per token family, with the cell at A1
// and neither names nor a book. Without those, name and 3-D tokens still load and print as
// placeholders.
TEST(FormulaBytes, EveryPtgFamilyReadsAndPrints)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> ptgs;
        const char* text;
    };
    // Areas store first row, last row, first column, last column. Rows 0 to 0xFFFF or columns 0 to
    // 0xFF mean a whole column or row, and the old last row 65535 prints as 1048576. Brackets come
    // from the 0x15 token alone: A1 B1 + 2 * adds first, yet prints "=A1+B1*2". A space attribute
    // belongs to the token after it, so its place decides whether the blank precedes the operator
    // or the operand. The function number is low byte first: 0x90, 0x01 is 400.
    const std::vector<Case> cases = {
        {"add with class bits", Cat({RefA(0, 0, true, true, 0x44), RefA(0, 1, false, false, 0x64), {0x03}}), "=A1+$B$1"},
        {"operators", Cat({RefA(0, 0), RefA(1, 0), {0x08}, {0x1E, 2, 0}, {0x07}, {0x14}}), "=A1&A2^2%"},
        {"comparisons", Cat({{0x1E, 1, 0}, {0x1E, 2, 0}, {0x0E}}), "=1<>2"},
        {"unary and paren", Cat({RefA(0, 0), {0x13}, {0x15}, {0x1E, 2, 0}, {0x05}}), "=(-A1)*2"},
        {"no parenthesis token, none printed", Cat({RefA(0, 0), RefA(0, 1), {0x03}, {0x1E, 2, 0}, {0x05}}),
         "=A1+B1*2"},
        {"string with a quote", Str("a\"b"), "=\"a\"\"b\""},
        {"empty string", Str(""), "=\"\""},
        {"constants", Cat({{0x1D, 1}, {0x1C, 7}, {0x1F}, Bytes().f64(0.0001).v, {0x0B}, {0x0B}}), "=TRUE=#DIV/0!=1E-04"},
        {"missing argument", Cat({RefA(0, 0), {0x16}, RefA(0, 1), {0x42, 3, 1, 0}}), "=IF(A1,,B1)"},
        {"function without arguments", {0x41, 74, 0}, "=NOW()"},
        {"sum attribute", Cat({Bytes().u8(0x25).u16(0).u16(2).u16(0xC000).u16(0xC000).v, {0x19, 0x10, 0, 0}}),
         "=SUM(A1:A3)"},
        {"space before operator", Cat({RefA(0, 0), RefA(0, 1), {0x19, 0x40, 0, 1}, {0x03}}), "=A1 +B1"},
        {"space before operand", Cat({RefA(0, 0), {0x19, 0x40, 0, 1}, RefA(0, 1), {0x03}}), "=A1+ B1"},
        {"intersection and union", Cat({Bytes().u8(0x25).u16(0).u16(1).u16(0xC000).u16(0xC001).v,
                                        Bytes().u8(0x25).u16(0).u16(1).u16(0xC001).u16(0xC002).v, {0x0F}}),
         "=A1:B2 B1:C2"},
        {"union in parentheses", Cat({RefA(0, 0), RefA(0, 1), {0x10}, {0x15}}), "=(A1,B1)"},
        {"whole column", Bytes().u8(0x25).u16(0).u16(0xFFFF).u16(0xC000).u16(0xC000).v, "=A:A"},
        {"whole absolute columns", Bytes().u8(0x25).u16(0).u16(0xFFFF).u16(1).u16(2).v, "=$B:$C"},
        {"whole row", Bytes().u8(0x25).u16(2).u16(2).u16(0xC000).u16(0xC0FF).v, "=3:3"},
        {"whole sheet", Bytes().u8(0x25).u16(0).u16(0xFFFF).u16(0xC000).u16(0xC0FF).v, "=1:1048576"},
        {"mixed absolute", RefA(0, 0, false, true), "=A$1"},
        {"reference errors", Cat({Bytes().u8(0x2A).u32(0).v, Bytes().u8(0x2B).zeros(8).v, {0x03}}), "=#REF!+#REF!"},
        {"unknown variable function", {0x22, 0, 0x90, 0x01}, "=Unknown400()"},
        {"3-D reference without globals", Bytes().u8(0x3A).u16(0).u16(0).u16(0xC000).v, "= <Ref> "},
        {"name without globals", Bytes().u8(0x23).u16(1).u16(0).v, "= <Name> "},
    };
    for (const Case& c : cases) {
        TRead r(c.ptgs);
        EXPECT_EQ(r.Text(), c.text) << c.name;
    }
    // A formula of zero bytes is valid. It gives an empty list, whose text is empty as well,
    // without even the "=".
    EXPECT_EQ(TRead({}).Tokens().Count(), 0);
    EXPECT_EQ(TRead({}).Text(), "");
}

// Covers how the same field is read as an offset or as a position, and that the class bits of the
// id (0x4C is 0x2C with the value class) survive the read.
TEST(FormulaBytes, RelativeFormsAndClassBits)
{
    // tRefN with row offset -1 and column offset +1 (fields 0xFFFF and 0x01).
    TRead n(Bytes().u8(0x4C).u16(0xFFFF).u16(0xC001).v);
    const auto* ref = dynamic_cast<const TRefNToken*>(n.Tokens().GetToken(0));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->GetId(), 0x4C);
    EXPECT_EQ(ref->Row, -1);
    EXPECT_EQ(ref->Col, 1);
    // Row 5 - 1 = 4 prints as 5 and column 2 + 1 = 3 prints as D.
    EXPECT_EQ(n.Text(5, 2), "=D5");
    EXPECT_EQ(n.Text(0, 0), "=B1048576");  // the row above the first wraps

    // An absolute last row of 0xFFFF in a relative area is the last row.
    TRead area(Bytes().u8(0x2D).u16(0).u16(0xFFFF).u16(0x4000).u16(0x4000).v);
    // The field 0x4000 leaves bit 15 clear, so the row is absolute: 0xFFFF is row 65535, not the
    // offset -1, and being the last row of the old format it is stretched to the last row of the
    // sheet.
    EXPECT_EQ(dynamic_cast<const TAreaToken&>(*area.Tokens().GetToken(0)).Row2, MaxRow());

    // 3-D references read relative only when asked.
    const std::vector<uint8_t> ref3d = Bytes().u8(0x5A).u16(0).u16(0xFFFF).u16(0xC000).v;
    // One byte sequence read both ways. The fourth argument decides whether 0xFFFF in the row
    // field is an offset or a position.
    TRead relative(ref3d, {}, nullptr, true), notRelative(ref3d);
    EXPECT_TRUE(dynamic_cast<const TRef3dNToken*>(relative.Tokens().GetToken(0)));
    const auto* plain = dynamic_cast<const TRef3dToken*>(notRelative.Tokens().GetToken(0));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->IsNToken());
    // The relative flag is set in the bytes, but without the relative mode the row is still a
    // position, so 0xFFFF becomes the last row here too.
    EXPECT_EQ(plain->Row, MaxRow());
}

// The bytes store jump distances, whereas the tokens hold indexes into the token list. The reader
// has to translate them, since list positions have no fixed relation to byte offsets.
TEST(FormulaBytes, JumpsBecomeTokenPositions)
{
    // IF(A1,1,2): A1 if(->2) 1 goto(->end) 2 goto(->end) IF; byte targets
    // count from the attribute.
    const std::vector<uint8_t> ptgs = Cat({RefA(0, 0), {0x19, 0x02, 7, 0}, {0x1E, 1, 0}, {0x19, 0x08, 10, 0},
                                           {0x1E, 2, 0}, {0x19, 0x08, 3, 0}, {0x42, 3, 1, 0}});
    TRead r(ptgs);
    ASSERT_EQ(r.Tokens().Count(), 7);
    // The attribute starts at byte 5 and is 4 bytes long, so distance 7 leads to byte 5 + 4 + 7 =
    // 16, where the constant 2 starts: token 4.
    EXPECT_EQ(dynamic_cast<const TAttrOptIfToken&>(*r.Tokens().GetToken(1)).Target, 4);
    // A goto distance is stored one too small. From byte 12 it gives 12 + 4 + 10 + 1 = 27, the
    // length of the formula, and the target is then the token count, one past the last index. Code
    // that follows targets has to accept that value.
    EXPECT_EQ(dynamic_cast<const TAttrGotoToken&>(*r.Tokens().GetToken(3)).Target, 7);  // the end of the formula
    EXPECT_EQ(dynamic_cast<const TAttrGotoToken&>(*r.Tokens().GetToken(5)).Target, 7);
    EXPECT_EQ(r.Text(), "=IF(A1,1,2)");

    // CHOOSE with two choices: a table of three entries, 9 bytes.
    TRead choose(Cat({{0x1E, 1, 0}, {0x19, 0x04, 2, 0, 6, 0, 9, 0, 12, 0}, {0x1E, 5, 0}, {0x1E, 6, 0},
                      {0x42, 3, 100, 0}}));
    const auto& table = dynamic_cast<const TAttrOptChooseToken&>(*choose.Tokens().GetToken(1));
    // Entries count from the start of the table at byte 7: 7 + 6 = 13, 7 + 9 = 16 and 7 + 12 = 19
    // are the bytes of the two choices and of the CHOOSE call, tokens 2, 3 and 4.
    EXPECT_EQ(table.Table, std::vector<int32_t>({2, 3, 4}));
    EXPECT_EQ(choose.Text(), "=CHOOSE(1,5,6)");

    // A jump into the operands of a ptg.
    EXPECT_EQ(XlsCode([&] { TRead({0x1E, 1, 0, 0x19, 0x08, 0xFE, 0xFF}); }), 4);
}

TEST(FormulaBytes, Attributes)
{
    // The first attribute combines two flags, 0x40 for a space and 0x01 for volatile; the two
    // bytes after them are the kind and the count. The third has the volatile flag alone and
    // yields a token of its own kind.
    TRead r(Cat({{0x19, 0x41, 1, 2}, {0x19, 0x20, 0, 0}, {0x19, 0x01, 0, 0}, {0x1E, 1, 0}}));
    ASSERT_EQ(r.Tokens().Count(), 3);  // the 0x20 attribute adds nothing
    const auto* space = dynamic_cast<const TAttrSpaceToken*>(r.Tokens().GetToken(0));
    ASSERT_TRUE(space);
    EXPECT_TRUE(space->Volatile);
    EXPECT_EQ(space->Kind, 1);
    EXPECT_EQ(space->Count, 2);
    // Compares addresses: the reader hands out the one shared instance, not a new token.
    EXPECT_EQ(r.Tokens().GetToken(1), TAttrVolatileToken::Instance());
    // Kind 1 prints line breaks where kind 0 prints blanks, and count 2 gives two of them.
    EXPECT_EQ(r.Text(), "=\n\n1");
}

// The token itself carries just 7 filler bytes; the values follow the formula as extra data. That
// starts with columns - 1 in one byte and rows - 1 in two, then the values row by row, each led by
// a type byte. Numbers, booleans and errors fill 8 bytes after it, strings have a length, a flag
// byte and their characters.
TEST(FormulaBytes, ArrayConstants)
{
    // Two rows of two: 1, "a""b"; TRUE, #DIV/0!
    const std::vector<uint8_t> extra = Bytes()
                                           .u8(1)
                                           .u16(1)
                                           .u8(1)
                                           .f64(1)
                                           .u8(2)
                                           .u16(3)
                                           .u8(0)
                                           .chars("a\"b")
                                           .u8(4)
                                           .u8(1)
                                           .zeros(7)
                                           .u8(16)
                                           .u8(7)
                                           .zeros(7)
                                           .v;
    TRead r(Bytes().u8(0x60).zeros(7).v, extra);
    EXPECT_EQ(r.Text(), "={1,\"a\"\"b\";TRUE,#DIV/0!}");
    // The array values are kept in the cache, which is why the test looks there and not at the
    // token.
    EXPECT_EQ(r.cache.ArrayCount(), 1u);

    // A one by one array whose value has type 9, which the reader doesn't know. It reports code
    // 10, unlike the code 8 for data that ends too early.
    EXPECT_EQ(XlsCode([] { TRead(Bytes().u8(0x20).zeros(7).v, Bytes().u8(0).u16(0).u8(9).zeros(8).v); }), 10);
    // A size of 256 by 65536 with a few bytes behind it: refused before anything is allocated.
    EXPECT_EQ(XlsCode([] { TRead(Bytes().u8(0x20).zeros(7).v, Bytes().u8(255).u16(0xFFFF).u8(1).f64(1).v); }), 8);
    // The same impossible size in recovery mode: instead of an exception the caller gets an empty
    // token list, never a null one.
    TRead recovered(Bytes().u8(0x20).zeros(7).v, Bytes().u8(255).u16(0xFFFF).v, nullptr, false, true);
    EXPECT_TRUE(recovered.Tokens().IsEmpty());
}

// Newer functions are stored as calls of function 255 with the function's name as first operand.
// The reader swaps such a call for the real function and drops the name token, which shifts the
// tokens behind it; jump targets and argument counts have to follow.
TEST(FormulaBytes, FutureFunctionsThroughNames)
{
    // The upper-case prefix checks that names match without regard to case. The third name has the
    // prefix but no known function behind it.
    TNames names({u"Other", u"_XLFN.AGGREGATE", u"_xlfn.NOSUCHFUNCTION"});
    // AGGREGATE(9,4,A1:A3) stored as an add-in call of the name _xlfn.AGGREGATE.
    const std::vector<uint8_t> call = Cat({Bytes().u8(0x23).u16(2).u16(0).v, {0x1E, 9, 0}, {0x1E, 4, 0},
                                           Bytes().u8(0x25).u16(0).u16(2).u16(0xC000).u16(0xC000).v,
                                           {0x22, 4, 0xFF, 0}});
    TRead r(call, {}, &names);
    EXPECT_TRUE(r.result.HasAggregate);
    // Five tokens are stored and the name goes, leaving four. The stored count 4 includes the
    // name, so the function ends up with 3 arguments.
    ASSERT_EQ(r.Tokens().Count(), 4);
    const auto* f = dynamic_cast<const TBaseFunctionToken*>(r.Tokens().GetToken(3));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Data->Id, 515);
    EXPECT_EQ(f->ArgCount, 3);
    EXPECT_EQ(r.Text(), "=AGGREGATE(9,4,A1:A3)");

    std::vector<uint8_t> unknown = call;
    // Byte 1 is the low byte of the name's number, so the call now goes to _xlfn.NOSUCHFUNCTION.
    // With no function to swap in, the name token stays and the call remains user-defined.
    unknown[1] = 3;
    TRead u(unknown, {}, &names);
    EXPECT_FALSE(u.result.HasAggregate);
    EXPECT_EQ(u.Tokens().Count(), 5);
    EXPECT_TRUE(dynamic_cast<const TUserDefinedToken*>(u.Tokens().GetToken(4)));

    // The function number is 0x0158 = 344, SUBTOTAL. The flag comes from an ordinary call here,
    // without any name.
    TRead subtotal(Cat({{0x1E, 9, 0}, RefA(0, 0), {0x22, 2, 0x58, 0x01}}));
    EXPECT_TRUE(subtotal.result.HasSubtotal);

    // IF(TRUE,_xlfn.AGGREGATE(1),2): the jumps land on the tokens they named
    // before the name left the list.
    const std::vector<uint8_t> branches =
        Cat({{0x1D, 1}, {0x19, 0x02, 16, 0}, Bytes().u8(0x23).u16(2).u16(0).v, {0x1E, 1, 0}, {0x22, 2, 0xFF, 0},
             {0x19, 0x08, 10, 0}, {0x1E, 2, 0}, {0x19, 0x08, 3, 0}, {0x22, 3, 1, 0}});
    TRead jumps(branches, {}, &names);
    ASSERT_EQ(jumps.Tokens().Count(), 8);
    std::vector<std::vector<int32_t>> targets;
    for (int32_t i = 0; i < jumps.Tokens().Count(); ++i) {
        // The span refers to storage inside the token and is empty for tokens that don't jump, so
        // copying each one gives a list that can be compared as a whole.
        const std::span<int32_t> t = jumps.Tokens().GetToken(i)->JumpTargets();
        targets.emplace_back(t.begin(), t.end());
    }
    // The IF attribute points at byte 6 + 16 = 22, the constant 2, which was token 6 and is token
    // 5 once the name is gone. Both gotos lead to the end, formerly 9 and now 8.
    EXPECT_EQ(targets, (std::vector<std::vector<int32_t>>{{}, {5}, {}, {}, {8}, {}, {8}, {}}));

    // Nested: each call's name is found past the call inside it.
    TRead nested(Cat({Bytes().u8(0x23).u16(2).u16(0).v, Bytes().u8(0x23).u16(2).u16(0).v, {0x1E, 1, 0},
                      {0x22, 2, 0xFF, 0}, {0x22, 2, 0xFF, 0}}),
                 {}, &names);
    // Five tokens lose two names. Each call is stored with 2 operands, its name and one argument;
    // for the outer one that argument is the whole inner call.
    EXPECT_EQ(nested.Tokens().Count(), 3);
    EXPECT_EQ(nested.Text(), "=AGGREGATE(AGGREGATE(1))");

    // SUM(7, _xlfn.AGGREGATE+1, 5) as a nested add-in call whose first
    // operand is more than the name: without the name the tokens group
    // again, the 1 joining the 7 before it; jumps and calls after it follow.
    TRead grouped(Cat({{0x1E, 7, 0}, Bytes().u8(0x23).u16(2).u16(0).v, {0x1E, 1, 0}, {0x03}, {0x1E, 5, 0},
                       {0x22, 2, 0xFF, 0}, {0x22, 2, 0x04, 0}}),
                  {}, &names);
    // What remains is 7 1 + 5 AGGREGATE SUM, with AGGREGATE down to one argument. The plus now
    // takes 7 and 1, and SUM still finds its two operands.
    EXPECT_EQ(grouped.Tokens().Count(), 6);
    EXPECT_EQ(grouped.Text(), "=SUM(7+1,AGGREGATE(5))");

    // Several calls side by side, each with its jumps: IF(TRUE, f(1), f(2))
    // + IF(TRUE, f(3), f(4)) with f = _xlfn.AGGREGATE; the jumps land where
    // they did before the names left.
    auto branch = [](uint8_t a, uint8_t b) {
        // One IF is 42 bytes. The attribute at byte 2 leads to 6 + 16 = 22, the second name token,
        // which is itself removed. The gotos at 18 and 34 lead to 18 + 4 + 19 + 1 = 42 and 34 + 4
        // + 3 + 1 = 42, just past the IF. Distances are relative, so the block can be repeated
        // unchanged.
        return Cat({{0x1D, 1}, {0x19, 0x02, 16, 0}, Bytes().u8(0x23).u16(2).u16(0).v, {0x1E, a, 0},
                    {0x22, 2, 0xFF, 0}, {0x19, 0x08, 19, 0}, Bytes().u8(0x23).u16(2).u16(0).v, {0x1E, b, 0},
                    {0x22, 2, 0xFF, 0}, {0x19, 0x08, 3, 0}, {0x22, 3, 1, 0}});
    };
    TRead sides(Cat({branch(1, 2), branch(3, 4), {0x03}}), {}, &names);
    EXPECT_EQ(sides.Text(), "=IF(TRUE,AGGREGATE(1),AGGREGATE(2))+IF(TRUE,AGGREGATE(3),AGGREGATE(4))");
    // Each IF shrinks from 11 tokens to 9, and the final plus makes 19.
    ASSERT_EQ(sides.Tokens().Count(), 19);
    std::vector<std::vector<int32_t>> sideTargets;
    for (int32_t i = 0; i < sides.Tokens().Count(); ++i) {
        const std::span<int32_t> t = sides.Tokens().GetToken(i)->JumpTargets();
        sideTargets.emplace_back(t.begin(), t.end());
    }
    // A jump to a removed name lands on the token that followed it, here the argument at 5 and 14.
    // The gotos of the first IF point at 9, where the second begins, and those of the second at
    // 18, the plus. The second set thus has to allow for the names removed in both blocks.
    EXPECT_EQ(sideTargets, (std::vector<std::vector<int32_t>>{{}, {5}, {}, {}, {9}, {}, {}, {9}, {},
                                                             {}, {14}, {}, {}, {18}, {}, {}, {18}, {}, {}}));
}

// Each broken formula is read twice: strict mode must raise code 8 and name the cell, recovery
// mode must return an empty list. Failures are recorded without stopping, so one bad case doesn't
// hide the others.
TEST(FormulaBytes, UnreadableFormulas)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> ptgs;
    };
    // The fixed form 0x21 carries no argument count, so it can't describe a function whose count
    // varies. A call of function 255 needs at least one operand, its name. The last two end before
    // their own operands do: a reference with 2 of 4 bytes, a string of 9 characters with one
    // present.
    const Case cases[] = {
        {"tSheet", {0x1A, 0, 0, 0, 0}},
        {"ptg 0", {0x00}},
        {"ptg 0x3E", {0x3E}},
        {"fixed call of a function with optional arguments, without operands", {0x21, 1, 0}},
        {"user-defined call without arguments", {0x22, 0, 0xFF, 0}},
        {"operand past the end", {0x24, 0, 0}},
        {"string past the end", {0x17, 9, 0, 'a'}},
    };
    for (const Case& c : cases) {
        try {
            TRead r(c.ptgs);
            ADD_FAILURE() << c.name;
        } catch (const EZuraVezXlsAdapterException& e) {
            EXPECT_EQ(static_cast<int>(e.ErrorCode()), 8) << c.name;
            EXPECT_NE(e.Message().find(u"Row 5, column 3"), std::u16string::npos) << c.name;
        }
        TRead recovered(c.ptgs, {}, nullptr, false, true);
        EXPECT_TRUE(recovered.Tokens().IsEmpty()) << c.name;
    }
    // A fixed call of a function the table does not know: the count cannot
    // be known, the cell keeps only its result.
    EXPECT_TRUE(TRead({0x21, 0x41, 0x02}).Tokens().IsEmpty());
    // An extended ptg (a natural-language reference) loads; its text cannot be written.
    TRead extended({0x18, 0x0A, 0, 0, 0x0C, 0x80});
    EXPECT_EQ(extended.Tokens().Count(), 1);
    // Loading and printing fail separately: the list holds the token, and the error comes up when
    // its text is asked for.
    EXPECT_EQ(XlsCode([&] { extended.Text(); }), 10);
}

// With the extern-sheet table, 3-D references through an entry of exactly
// the current sheet read as plain ones; every other entry keeps its sheet.
TEST(FormulaBytes, ThreeDReferencesToTheCurrentSheetFold)
{
    // Sheet 0 is Data and sheet 1 is Report, which the cases use as the current sheet. The
    // extern-sheet entries get the indexes 0 to 4 in the order they are added; book -1 is the
    // workbook itself and 0 the first external one.
    TFormulaBook book;
    book.AddSheet(u"Data");
    book.AddSheet(u"Report");
    book.AddExternalBook(u"C:\\Other.xlsx", {u"Data"});
    const int32_t own = book.AppendExternSheet(-1, 1, 1);
    const int32_t data = book.AppendExternSheet(-1, 0, 0);
    const int32_t external = book.AppendExternSheet(0, 0, 0);
    const int32_t span = book.AppendExternSheet(-1, 0, 1);
    const int32_t deleted = book.AppendExternSheet(-1, TFormulaBook::NoSheet, TFormulaBook::NoSheet);

    // Row 2 and column 1 with no relative bits, hence $B$3 in the expected texts; the area below
    // covers rows 0 to 4 and columns 2 to 3, $C$1:$D$5.
    auto ref3d = [](unsigned id, int32_t xti) { return Bytes().u8(id).u16(static_cast<unsigned>(xti)).u16(2).u16(1).v; };
    auto area3d = [](unsigned id, int32_t xti) {
        return Bytes().u8(id).u16(static_cast<unsigned>(xti)).u16(0).u16(4).u16(2).u16(3).v;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> ptgs;
        int32_t id;  // of the token read
        bool threeD;
        std::string text;  // storage form; empty: not looked at
        bool otherBook = false;
    };
    // Folding changes the base id and keeps the class bits: 0x3A, 0x5A and 0x7A become 0x24, 0x44
    // and 0x64. A span isn't folded even though it includes the current sheet, as a plain
    // reference would lose the other one.
    const Case cases[] = {
        {"tRef3d to the own sheet", ref3d(0x3A, own), 0x24, false, "$B$3"},
        {"value class keeps its bits", ref3d(0x5A, own), 0x44, false, "$B$3"},
        {"array class keeps its bits", ref3d(0x7A, own), 0x64, false, "$B$3"},
        {"tArea3d", area3d(0x3B, own), 0x25, false, "$C$1:$D$5"},
        {"tRefErr3d", ref3d(0x3C, own), 0x2A, false, "#REF!"},
        {"tAreaErr3d", area3d(0x7D, own), 0x6B, false, "#REF!"},
        {"another sheet", ref3d(0x3A, data), 0x3A, true, "Data!$B$3"},
        {"another book", ref3d(0x3A, external), 0x3A, true, "[1]Data!$B$3", true},
        {"a span holding the own sheet", ref3d(0x3A, span), 0x3A, true, "Data:Report!$B$3"},
        {"a deleted sheet", ref3d(0x3A, deleted), 0x3A, true, ""},
    };
    TFunctionCache cache;
    for (const Case& c : cases) {
        TFormulaConvertBiff8ToInternal settings;
        settings.FunctionCache = &cache;
        settings.References = &book;
        settings.CurrentSheet = 1;
        const TBiff8ReadResult r = ConvertBiff8ToTokensEx(settings, nullptr, 0, 0, c.ptgs, 0, c.ptgs.size());
        // Has to stop the test on failure, because the next line uses token 0.
        ASSERT_EQ(r.Tokens->Count(), 1) << c.name;
        EXPECT_EQ(r.Tokens->GetToken(0)->GetId(), c.id) << c.name;
        EXPECT_EQ(TTokenManipulator::HasExternRefs(*r.Tokens, false), c.threeD) << c.name;
        EXPECT_EQ(TTokenManipulator::HasExternalBookRefs(*r.Tokens, &book), c.otherBook) << c.name;
        // With no book to look the entry up in, the answer is false, even for the case that does
        // point to another workbook.
        EXPECT_FALSE(TTokenManipulator::HasExternalBookRefs(*r.Tokens, nullptr)) << c.name;
        if (c.text.empty())
            continue;
        TFormulaTextOptions o;
        o.StorageForm = true;
        EXPECT_EQ(Utf16ToUtf8(TFormulaConvertInternalToText::AsStringEx(*r.Tokens, 0, 0, nullptr, &book, o,
                                                                        DefaultFormulaDisplaySettings())),
                  c.text)
            << c.name;
    }

    // Without the table, or on another sheet, nothing folds.
    TFormulaConvertBiff8ToInternal plain;
    plain.FunctionCache = &cache;
    const std::vector<uint8_t> ptgs = ref3d(0x3A, own);
    EXPECT_EQ(ConvertBiff8ToTokens(plain, nullptr, 0, 0, ptgs, 0, ptgs.size())->GetToken(0)->GetId(), 0x3A);
    plain.References = &book;
    // The entry still names sheet 1, so read from sheet 0 it is a reference to another sheet and
    // must keep its 3-D form.
    plain.CurrentSheet = 0;
    EXPECT_EQ(ConvertBiff8ToTokens(plain, nullptr, 0, 0, ptgs, 0, ptgs.size())->GetToken(0)->GetId(), 0x3A);

    // An entry past the table is no unreadable formula: XlsErr 31, naming it.
    plain.RecoveryMode = true;
    // Five entries make 0 to 4 valid, so 5 is the first index past the table. Recovery mode was
    // switched on above and must not swallow the error.
    const std::vector<uint8_t> bad = ref3d(0x3A, 5);
    try {
        ConvertBiff8ToTokens(plain, nullptr, 0, 0, bad, 0, bad.size());
        ADD_FAILURE() << "expected XlsErr 31";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 31);
        EXPECT_NE(e.Message().find(u"\"5\" of the property \"Sheet Reference\" is not in the range 0-4"),
                  std::u16string::npos)
            << Utf16ToUtf8(e.Message());
    }

    // Local entries, another book's, and the functions of an add-in, which
    // are no reference to another workbook.
    EXPECT_TRUE(IsLocalReference(book, own));
    // An entry stays local when its sheet has been deleted, since it still belongs to this
    // workbook.
    EXPECT_TRUE(IsLocalReference(book, deleted));
    EXPECT_FALSE(IsLocalReference(book, external));
    EXPECT_EQ(XlsCode([&] { IsLocalReference(book, 5); }), 31);
    int32_t addIn = -1, function = -1;
    book.GetAddInFunctionRef(u"MYFUNC", addIn, function);
    EXPECT_FALSE(IsLocalReference(book, addIn));
    // No References are set, so tokens load without a look at the table. Otherwise the index 9
    // further down would already fail in the read, before HasExternalBookRefs could be tested.
    TFormulaConvertBiff8ToInternal unresolved;
    unresolved.FunctionCache = &cache;
    auto tokensOf = [&](const std::vector<uint8_t>& ptgs) {
        return ConvertBiff8ToTokens(unresolved, nullptr, 0, 0, ptgs, 0, ptgs.size());
    };
    const std::vector<uint8_t> call = Bytes().u8(0x39).u16(static_cast<unsigned>(addIn)).u16(1).u16(0).v;
    EXPECT_FALSE(TTokenManipulator::HasExternalBookRefs(*tokensOf(call), &book));
    const std::vector<uint8_t> pastTable = ref3d(0x3A, 9);
    EXPECT_EQ(XlsCode([&] { TTokenManipulator::HasExternalBookRefs(*tokensOf(pastTable), &book); }), 31);
}

// Runs 20000 inputs from a fixed seed, so a failure can be repeated. An additional draw anywhere
// in the loop changes the inputs after it.
TEST(FormulaBytes, RandomBytesFailCleanly)
{
    // Hostile formulas: random ptgs with random operands. Reading either
    // succeeds or raises an engine error; writing the text either succeeds
    // or raises; nothing reads outside the bytes (ASan checks).
    std::mt19937 random(1234);
    const uint8_t ids[] = {0x01, 0x02, 0x03, 0x08, 0x0F, 0x11, 0x13, 0x15, 0x16, 0x17, 0x19, 0x1C, 0x1D, 0x1E,
                           0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x29, 0x2C, 0x2D, 0x39, 0x3A,
                           0x3B, 0x42, 0x44, 0x5A, 0x60, 0x18};
    int read = 0;
    for (int i = 0; i < 20000; ++i) {
        std::vector<uint8_t> bytes;
        const int n = 1 + static_cast<int>(random() % 30);
        // About a third of the bytes come from the id list, the rest are arbitrary. Purely random
        // bytes would rarely get past the first token.
        for (int k = 0; k < n; ++k)
            bytes.push_back(random() % 3 == 0 ? ids[random() % std::size(ids)] : static_cast<uint8_t>(random()));
        // The formula is at least 1 byte and at most the whole buffer; what lies behind it serves
        // as random extra data for array tokens.
        const size_t cce = 1 + random() % bytes.size();
        TFunctionCache cache;
        try {
            TBiff8ReadResult r = TTokenManipulator::CreateFromBiff8(nullptr, 0, 0, bytes, 0, cce, random() % 2 == 0,
                                                                    cache);
            ++read;
            try {
                // The catch below is wider than the outer one: printing may also raise exceptions
                // that are not engine errors, as the underflow in NumbersAndStackRules shows.
                // Reading may raise engine errors alone; another type leaves the loop and fails
                // the test.
                TFormulaConvertInternalToText::AsString(*r.Tokens, 3, 3, nullptr, nullptr,
                                                        DefaultFormulaDisplaySettings());
            } catch (const Exception&) {
            }
        } catch (const EZuraVezException&) {
        }
    }
    // Guards the test itself: if nearly all inputs were rejected, the printing half would hardly
    // run.
    EXPECT_GT(read, 100);
}

TEST(FormulaText, NumbersAndStackRules)
{
    // Numbers print with up to 15 significant digits, so 1/3 ends after fifteen threes. The pairs
    // sit around the switch to exponents: 0.001 is written out, 0.0001 is not, and the exponent
    // has a sign and at least two digits.
    const std::pair<double, const char*> numbers[] = {{0.001, "=0.001"},   {0.0001, "=1E-04"}, {1e14, "=1E+14"},
                                                      {0, "=0"},           {-2.5, "=-2.5"},    {1234.5, "=1234.5"},
                                                      {1.0 / 3, "=0.333333333333333"}, {1.5e20, "=1.5E+20"}};
    for (auto [value, text] : numbers)
        EXPECT_EQ(TRead(Bytes().u8(0x1F).f64(value).v).Text(), text) << value;

    // Only the top of the stack counts.
    EXPECT_EQ(TRead(Cat({RefA(0, 0), RefA(0, 1)})).Text(), "=B1");
    // Too few operands: not an engine error.
    TRead underflow(Cat({RefA(0, 0), RefA(0, 1), {0x22, 3, 4, 0}}));
    // SUM asks for 3 operands with 2 on the stack. The read accepts that, and the error appears
    // when the text is built.
    EXPECT_THROW(underflow.Text(), EArgumentOutOfRangeException);
    // A row beyond the sheet.
    TFunctionCache cache;
    // Built by hand, because the two-byte row field of the stored form can't hold a row past the
    // sheet.
    TParsedTokenList list(MakeToken<TRefToken>(0x24, MaxRow() + 1, 0, false, false));
    EXPECT_EQ(TFormulaConvertInternalToText::AsString(list, 0, 0, nullptr, nullptr, DefaultFormulaDisplaySettings()),
              u"=#REF!");
}

TEST(FormulaText, FutureFunctionsInBothForms)
{
    TRead concat(Cat({RefA(0, 0), RefA(0, 1), {0x42, 2, 0x57, 0x02}}));  // CONCAT, number 599
    EXPECT_EQ(concat.Text(), "=CONCAT(A1,B1)");
    // Storage form adds the prefix for CONCAT, while the display text above leaves it out.
    EXPECT_EQ(concat.Text(0, 0, true), "_xlfn.CONCAT(A1,B1)");
    TRead iferror(Cat({RefA(0, 0), {0x1E, 0, 0}, {0x42, 2, 0xE0, 0x01}}));  // IFERROR, 480: no prefix in text
    EXPECT_EQ(iferror.Text(0, 0, true), "IFERROR(A1,0)");
}
