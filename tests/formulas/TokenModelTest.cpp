// Token classes, the token list and its builder, function tokens and the cache.
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "formulas/FunctionCache.h"
#include "formulas/ParsedTokenList.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

// Exercises formula tokens from single references up to whole lists. Tokens are made directly, or
// come from a function cache or shared singletons, and move into a list either at once or through
// a builder. The list walks them in postfix order from a current position, so skipping backwards
// passes over one whole operand. Tokens owned by the list are copied when it is cloned, while
// shared ones stay the same object and must never be changed, which is why changing an id may hand
// back another token. A cache has to outlive the lists that hold its tokens.
TTokenPtrOf<TRefToken> Ref(int32_t row, int32_t col) { return MakeToken<TRefToken>(ptg::Ref, row, col, false, false); }

// The fold moves each argument in order into one vector, so the list takes ownership. A raw
// pointer taken before the call still points at the same token inside the list.
template <class... Tokens>
std::unique_ptr<TParsedTokenList> ListOf(Tokens&&... tokens)
{
    std::vector<TTokenPtr> list;
    (list.push_back(std::forward<Tokens>(tokens)), ...);
    return std::make_unique<TParsedTokenList>(std::move(list));
}

} // namespace

TEST(TokenModel, BaseIdFoldsClasses)
{
    // From 0x20 up the operand class sits in bits 0x20 and 0x40, and folding keeps the low five
    // bits and sets 0x20: 0x5A becomes 0x1A + 0x20 = 0x3A. Ids below 0x20 have no class and stay
    // as they are.
    const std::pair<int32_t, int32_t> cases[] = {{0x24, 0x24}, {0x44, 0x24}, {0x64, 0x24}, {0x5A, 0x3A},
                                                 {0x19, 0x19}, {0x41, 0x21}, {0x7D, 0x3D}, {0x03, 0x03}};
    for (auto [id, base] : cases)
        EXPECT_EQ(BaseTokenId(id), base) << id;
}

TEST(TokenModel, MakeRefErrorKeepsClassBits)
{
    struct Case {
        TTokenPtrOf<TBaseRefToken> token;
        int32_t errorId;
    };
    // Only the low five bits change to the error form, and the class stays: 0x44 becomes 0x4A and
    // 0x6D becomes 0x6B. Relative forms end up with the same error ids as plain ones, and 3-D
    // forms get their own.
    Case cases[] = {
        {MakeToken<TRefToken>(0x44, 1, 1, false, false), 0x4A},
        {MakeToken<TAreaToken>(0x25, 0, 0, false, false, 1, 1, false, false), 0x2B},
        {MakeToken<TRefNToken>(0x4C, 0, 0, false, false, 1), 0x4A},
        {MakeToken<TAreaNToken>(0x6D, 0, 0, false, false, 1, 1, false, false, 1), 0x6B},
        {MakeToken<TRef3dToken>(0x3A, 0, 1, 1, false, false), 0x3C},
        {MakeToken<TArea3dNToken>(0x5B, 0, 0, 0, false, false, 1, 1, false, false, 1), 0x5D},
    };
    for (Case& c : cases) {
        c.token->MakeRefError();
        c.token->MakeRefError();  // twice stays the error id
        EXPECT_EQ(c.token->GetId(), c.errorId);
        EXPECT_TRUE(c.token->IsRefError());
    }
}

TEST(TokenModel, RelativeFormsWrapAroundTheGridEdge)
{
    // A BIFF8 relative row of 65535 is the row above: from row 0 it is the last row.
    TRefNToken above(0x2C, 65535, 0, false, true, 1);
    EXPECT_EQ(above.Row, -1);
    // A relative token holds an offset that is added to the row of the formula's cell. 0 - 1 falls
    // off the top and wraps to the last row, while 5 - 1 is simply 4.
    EXPECT_EQ(above.GetRow(0), MaxRow());
    EXPECT_EQ(above.GetRow(5), 4);
    EXPECT_EQ(above.GetCol(7), 0);  // absolute column stays

    // A column offset of 200 in the 256-column grid is -56.
    TRefNToken left(0x2C, 0, 200, false, false, 1);
    EXPECT_EQ(left.Col, -56);

    // Read from row 10, column 2, the row offsets -1 and 1 give rows 9 and 11. The result is a
    // plain area token, and its id keeps the class: 0x4D becomes 0x45.
    TAreaNToken area(0x4D, -1, 0, false, false, 1, 0, false, false, 1);
    TTokenPtrOf<TBaseRefToken> plain = area.CreateOffsetToken(10, 2, 1);
    auto* a = dynamic_cast<TAreaToken*>(plain.get());
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->IsNToken());
    EXPECT_EQ(a->GetId(), 0x45);
    EXPECT_EQ(std::vector<int32_t>({a->Row1, a->Row2, a->Col1, a->Col2}), std::vector<int32_t>({9, 11, 2, 2}));

    // Rebased at row 0 in the BIFF5 grid the row above is 16383; in BIFF8 65535.
    TRefNToken up(0x2C, -1, 0, false, false, 1);
    // The last argument picks the grid the result wraps in: 0 gives 16384 rows and 1 gives 65536,
    // so the same offset of -1 ends on a different last row.
    TTokenPtrOf<TBaseRefToken> r0 = up.CreateOffsetToken(0, 0, 0);
    TTokenPtrOf<TBaseRefToken> r1 = up.CreateOffsetToken(0, 0, 1);
    EXPECT_EQ(static_cast<TRefToken*>(r0.get())->Row, 16383);
    EXPECT_EQ(static_cast<TRefToken*>(r1.get())->Row, 65535);

    // Moving an N form wraps its offsets; absolute parts do not move.
    TRefNToken moved(0x2C, 32767, 5, false, true, 1);
    // Row offsets wrap as signed 16-bit numbers, so 32767 + 1 becomes -32768.
    moved.OffsetInPlace(1, 100, 1);
    EXPECT_EQ(moved.Row, -32768);
    EXPECT_EQ(moved.Col, 5);
    TArea3dNToken moved3d(0x3B, 0, 0, -128, false, false, 0, 127, true, false, 1);
    // Column offsets wrap as signed 8-bit numbers: -128 + 1 is -127, and 127 + 1 becomes -128.
    moved3d.OffsetInPlace(3, 1, 1);
    EXPECT_EQ(moved3d.Row1, 3);
    EXPECT_EQ(moved3d.Row2, 0);  // absolute
    EXPECT_EQ(moved3d.Col1, -127);
    EXPECT_EQ(moved3d.Col2, -128);
}

TEST(TokenModel, CreateOffsetTokenOnlyForTwoDimensionalNForms)
{
    // A plain reference has no offset to resolve, and the 3-D relative form does not support this
    // call, so both throw instead of returning a token.
    TRefToken plain(0x24, 0, 0, false, false);
    TRef3dNToken n3d(0x3A, 0, 0, 0, false, false, 1);
    EXPECT_THROW(plain.CreateOffsetToken(0, 0, 1), EZuraVezCoreException);
    EXPECT_THROW(n3d.CreateOffsetToken(0, 0, 1), EZuraVezCoreException);
}

TEST(TokenModel, OffsetCoordinateTurnsOutOfRangeIntoError)
{
    TAreaToken a(0x25, 6, 0, false, false, 8, 0, false, false);
    int32_t row = a.Row1;
    // When the coordinate lies in the deleted band, the token turns into a reference error and the
    // coordinate stays at 6, not moved to 1.
    a.OffsetCoordinate(row, 5, -5, true, MaxRow());  // inside the deleted band 5..9
    EXPECT_TRUE(a.IsRefError());
    EXPECT_EQ(row, 6);

    TAreaToken b(0x25, 2, 0, false, false, 8, 0, false, false);
    int32_t r2 = b.Row2;
    // 8 + MaxRow() lies past the grid, so the token becomes an error instead of wrapping as the
    // relative forms do.
    b.OffsetCoordinate(r2, 0, MaxRow(), false, MaxRow());
    EXPECT_TRUE(b.IsRefError());
    int32_t r1 = 2;
    TAreaToken c(0x25, 2, 0, false, false, 8, 0, false, false);
    c.OffsetCoordinate(r1, 0, 3, false, MaxRow());
    EXPECT_EQ(r1, 5);
    EXPECT_FALSE(c.IsRefError());
}

TEST(TokenModel, AreasFollowInsertedAndDeletedRows)
{
    // The shift is count times height, and a negative count deletes the band from top to top +
    // height - 1.
    struct Case {
        const char* name;
        int32_t row1, row2, top, count, height;
        int32_t newRow1, newRow2;
        bool error;
    };
    const int32_t last = MaxRow();
    // Inserting 2 * 3 rows inside 2..12 moves only the end, to 18. Deleting rows 5..9 from 7..20
    // pulls the start to the band's top, 5, and the end to 15. An area that already ends on the
    // last row keeps that end, but one ending a row earlier would pass it and becomes an error;
    // there the start has already moved to 12 while the end keeps its old value.
    const Case cases[] = {
        {"deleted whole", 6, 8, 5, -1, 5, 6, 8, true},
        {"deleted band inside", 3, 20, 5, -1, 5, 3, 15, false},
        {"first row in the deleted band", 7, 20, 5, -1, 5, 5, 15, false},
        {"whole columns keep reaching the last row", 0, last, 4, 2, 1, 0, last, false},
        {"inserted above", 10, 12, 4, 2, 1, 12, 14, false},
        {"inserted inside", 2, 12, 4, 2, 3, 2, 18, false},
        {"inserted below", 2, 3, 4, 2, 1, 2, 3, false},
        {"pushed past the last row", 10, last - 1, 4, 2, 1, 12, last - 1, true},
    };
    for (const Case& c : cases) {
        TAreaToken a(0x25, c.row1, 0, false, false, c.row2, 1, false, false);
        a.ArrangeInsertRows(0, c.count, TXlsCellRange::Create(c.top, 0, c.top + c.height - 1, 0));
        EXPECT_EQ(a.IsRefError(), c.error) << c.name;
        EXPECT_EQ(std::make_pair(a.Row1, a.Row2), std::make_pair(c.newRow1, c.newRow2)) << c.name;
    }
    // Columns alike; an N form with relative rows is left to its formula.
    TAreaToken cols(0x25, 0, 3, false, false, 0, 5, false, false);
    // The band is columns 2 and 3, so one insertion shifts by two and 3..5 becomes 5..7.
    cols.ArrangeInsertCols(0, 1, TXlsCellRange::Create(0, 2, 0, 3));
    EXPECT_EQ(std::make_pair(cols.Col1, cols.Col2), std::make_pair(5, 7));
    TAreaNToken n(0x2D, 5, 0, false, false, 6, 0, false, false, 1);
    n.ArrangeInsertRows(0, 3, TXlsCellRange::Create(0, 0, 0, 0));
    EXPECT_EQ(std::make_pair(n.Row1, n.Row2), std::make_pair(5, 6));
}

TEST(TokenModel, StringConstantLengthCheck)
{
    // 255 characters is the longest constant accepted while the check is on. With the last
    // argument false, even 300 characters pass.
    EXPECT_NO_THROW(TStrDataToken(std::u16string(255, u'a'), u"=x", true));
    try {
        TStrDataToken(std::u16string(256, u'a'), u"=x", true);
        FAIL();
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(e.ErrorCode(), ZvErr::StringConstantTooLong);
    }
    EXPECT_NO_THROW(TStrDataToken(std::u16string(300, u'a'), u"", false));
}

TEST(TokenModel, SameTokenComparesClassAndState)
{
    TRefToken a(0x24, 1, 2, false, true), b(0x24, 1, 2, false, true), c(0x44, 1, 2, false, true);
    EXPECT_TRUE(a.SameToken(&b));
    EXPECT_FALSE(a.SameToken(&c));
    EXPECT_FALSE(a.SameToken(nullptr));
    // Id, coordinates and flags all match the first token, so only the C++ type tells the two
    // apart.
    TRefNToken n(0x24, 1, 2, false, true, 1);
    EXPECT_FALSE(a.SameToken(&n));  // another class
    EXPECT_FALSE(GetOperatorToken(ptg::Add)->SameToken(GetOperatorToken(ptg::Sub).get()));

    // Two separate arrays with equal content, so the comparison has to look at the values and not
    // at the address.
    TFormulaValueArray2 v1(1, 1), v2(1, 1);
    v1.At(0, 0) = TSingleFormulaValue::FromNumber(1);
    v2.At(0, 0) = TSingleFormulaValue::FromNumber(1);
    TArrayDataToken x(0x20, v1), y(0x60, v2);
    EXPECT_TRUE(x.SameToken(&y));  // the class bits are not compared
}

TEST(TokenList, WalksAndSkipsOperands)
{
    auto list = ListOf(Ref(0, 0), Ref(0, 1), GetOperatorToken(ptg::Add));
    std::vector<int32_t> forward, backward;
    list->ResetPositionToStart();
    while (!list->Eof())
        forward.push_back(list->NextToken()->GetBaseId());
    // The last position is behind the final token, which is why PrevToken returns the Add first
    // and Bof becomes true after A1.
    list->ResetPositionToLast();
    while (!list->Bof())
        backward.push_back(list->PrevToken()->GetBaseId());
    EXPECT_EQ(forward, std::vector<int32_t>({0x24, 0x24, 0x03}));
    EXPECT_EQ(backward, std::vector<int32_t>({0x03, 0x24, 0x24}));

    list->ResetPositionToLast();
    // Skipping from the end passes the Add with both its operands and stops at the first token of
    // the expression, 0. At the start there is nothing to skip: the result is false and the
    // position stays, while SkipTokenOrRaise throws.
    EXPECT_TRUE(list->SkipToken());
    EXPECT_EQ(list->GetPosition(), 0);
    EXPECT_FALSE(list->SkipToken());
    EXPECT_EQ(list->GetPosition(), 0);
    EXPECT_THROW(list->SkipTokenOrRaise(), EZuraVezCoreException);

    // A list with no tokens is at its start and its end at once, and cloning it must work too.
    TParsedTokenList none;
    EXPECT_EQ(none.Count(), 0);
    EXPECT_TRUE(none.IsEmpty() && none.Bof() && none.Eof());
    EXPECT_FALSE(none.Clone()->HasArray());
}

TEST(TokenList, SkipsFunctionsWithOptionalArgumentsAndTransparentTokens)
{
    // Attributes and parentheses are transparent: they take no operand of their own, so skipping
    // one goes on to the operand before it. A missing argument does count as one, which is how IF
    // finds its three.
    TFunctionCache cache;
    const TCellFunctionData& ifData = GetFunctionData(1);
    // =IF(A1,,(B1)) with its attributes: A1 if-attr missing goto B1 paren goto IF(3).
    auto list = ListOf(Ref(0, 0), MakeToken<TAttrOptIfToken>(4), SharedToken(MissingArgToken()),
                       MakeToken<TAttrGotoToken>(7), Ref(0, 1), SharedToken(TParenToken::Instance()),
                       MakeToken<TAttrGotoToken>(7), GetFunctionToken(0x42, ifData, 3, cache), Ref(5, 5),
                       GetOperatorToken(ptg::Mul));
    list->ResetPositionToLast();
    ASSERT_TRUE(list->SkipToken());  // the whole product
    EXPECT_EQ(list->GetPosition(), 0);

    // IF has index 7, so position 8 is right behind it. The skip passes three arguments, with the
    // jumps and the parentheses between them, back to 0.
    list->SetPosition(8);  // after IF
    ASSERT_TRUE(list->SkipToken());
    EXPECT_EQ(list->GetPosition(), 0);

    // A transparent token first in the list has no operand before it.
    auto attrFirst = ListOf(MakeToken<TAttrGotoToken>(1));
    attrFirst->ResetPositionToLast();
    // Here the operand is missing altogether, so the walk throws ERangeError instead of returning
    // false as it does at position 0.
    EXPECT_THROW(attrFirst->SkipToken(), ERangeError);
}

TEST(TokenList, DeleteFixesJumpTargets)
{
    auto goToken = MakeToken<TAttrGotoToken>(3);
    auto chooseToken = MakeToken<TAttrOptChooseToken>(std::vector<int32_t>{1, 2, 4});
    auto memToken = MakeToken<TMemFuncToken>(0x29, 4);
    // These pointers are taken before ownership moves, so the targets can be read after the list
    // has been edited.
    TAttrGotoToken* go = goToken.get();
    TAttrOptChooseToken* choose = chooseToken.get();
    TMemFuncToken* mem = memToken.get();
    auto list = ListOf(std::move(goToken), std::move(chooseToken), Ref(0, 0), std::move(memToken), Ref(1, 1));
    list->SetPosition(2);
    // Removing index 2 closes the gap. Targets of tokens before it drop by one only when they are
    // greater than 2, so the jump goes from 3 to 2 and the table 1, 2, 4 becomes 1, 2, 3.
    list->DeleteToken();
    ASSERT_EQ(list->Count(), 4);
    EXPECT_EQ(go->Target, 2);
    EXPECT_EQ(choose->Table, std::vector<int32_t>({1, 2, 3}));  // before it: only targets past it drop
    EXPECT_EQ(mem->End, 3);  // after the deleted one: every target drops
    EXPECT_EQ(list->GetToken(2), mem);

    // Four tokens remain, so position 4 is the end and there is no token to delete.
    list->SetPosition(4);
    EXPECT_THROW(list->DeleteToken(), EZuraVezCoreException);
}

TEST(TokenList, CloneIsIndependentButKeepsSharedTokens)
{
    TFunctionCache cache;
    auto sumToken = GetFunctionToken(0x22, GetFunctionData(4), 2, cache);
    auto chooseToken = MakeToken<TAttrOptChooseToken>(std::vector<int32_t>{1, 2});
    TBaseFunctionToken* sum = sumToken.get();
    TAttrOptChooseToken* choose = chooseToken.get();
    auto list = ListOf(Ref(0, 0), MakeToken<TRefNToken>(0x2C, -1, 0, false, false, 1), std::move(chooseToken),
                       std::move(sumToken), GetOperatorToken(ptg::UMinus));
    // A plain clone shares the function and operator tokens by address and copies the others, the
    // jump table included.
    auto copy = list->Clone();
    EXPECT_TRUE(copy->SameTokens(list.get()));
    EXPECT_EQ(copy->GetToken(3), sum);
    EXPECT_EQ(copy->GetToken(4), GetOperatorToken(ptg::UMinus).get());
    EXPECT_NE(copy->GetToken(2), choose);
    // Writing through the copy shows that neither the table nor the reference is shared with the
    // source list.
    static_cast<TAttrOptChooseToken*>(copy->GetToken(2))->Table[0] = 9;
    EXPECT_EQ(choose->Table[0], 1);
    static_cast<TRefToken*>(copy->GetToken(0))->Row = 7;
    EXPECT_EQ(static_cast<TRefToken*>(list->GetToken(0))->Row, 0);
    EXPECT_TRUE(dynamic_cast<TRefNToken*>(copy->GetToken(1)));

    // Copied into another workbook with sharing: that workbook's cache owns the token.
    TFunctionCache other;
    auto shared = list->Clone(true, &other);
    EXPECT_NE(shared->GetToken(3), sum);
    EXPECT_EQ(shared->GetToken(3), other.TryGetFunction(4, 0x22, 2));
    EXPECT_TRUE(shared->SameTokens(list.get()));
}

TEST(TokenList, DeepNestingSkipsAndClonesWithoutRecursion)
{
    std::vector<TTokenPtr> tokens;
    tokens.push_back(Ref(0, 0));
    // Each added token wraps the whole expression before it, which gives a nesting 60000 deep. One
    // call per level could exhaust the stack, so skipping, cloning and comparing have to work in a
    // loop.
    for (int i = 0; i < 60000; ++i)
        tokens.push_back(i % 3 == 0 ? SharedToken<TBaseParsedToken>(TParenToken::Instance())
                                    : GetOperatorToken(ptg::UMinus));
    auto list = std::make_unique<TParsedTokenList>(std::move(tokens));
    list->ResetPositionToLast();
    EXPECT_TRUE(list->SkipToken());
    EXPECT_EQ(list->GetPosition(), 0);
    auto copy = list->Clone();
    EXPECT_EQ(copy->Count(), 60001);
    EXPECT_TRUE(copy->SameTokens(list.get()));
}

TEST(TokenBuilder, OwnershipMovesToTheList)
{
    TFunctionCache cache;
    EXPECT_EQ(GetOperatorToken(0x03).get(), GetOperatorToken(0x03).get());
    EXPECT_TRUE(GetOperatorToken(0x03)->IsShared());
    // No shared operator exists for this id, so the caller gets a token of its own that keeps the
    // id and counts as binary.
    TTokenPtr unsupported = GetOperatorToken(0x18);
    EXPECT_FALSE(unsupported->IsShared());
    EXPECT_EQ(unsupported->GetId(), 0x18);
    EXPECT_EQ(unsupported->ArgCount, 2);
    // A token no cache or singleton shares cannot be handed out as shared.
    EXPECT_THROW(SharedToken(unsupported.get()), EZuraVezCoreException);

    auto builder = std::make_unique<TParsedTokenListBuilder>();
    builder->Add(Ref(0, 0));
    builder->Add(Ref(0, 1));
    builder->Add(GetOperatorToken(ptg::UMinus));
    // The list's walk lends the tokens and gives them back (ASan checks).
    EXPECT_EQ(builder->OperandsStart(1), 1);
    // The result is the index where the last n operands begin. The minus takes B1, so the last
    // operand starts at 1 and the one before it at 0. A third does not exist and gives -1.
    EXPECT_EQ(builder->OperandsStart(2), 0);
    EXPECT_EQ(builder->OperandsStart(3), -1);
    EXPECT_EQ(builder->Count(), 3);
    EXPECT_EQ(builder->GetToken(0)->GetId(), 0x24);
    builder->Delete(1);

    // The tokens move out and leave the builder empty. It is destroyed before the list is read, so
    // the list must not depend on it.
    auto list = builder->ToTokenList();
    EXPECT_EQ(builder->Count(), 0);
    builder.reset();
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetToken(0)->GetId(), 0x24);

    TParsedTokenListBuilder b;
    // Bad indexes throw, on an empty builder and for negative numbers alike.
    EXPECT_THROW(b.GetToken(0), EArgumentOutOfRangeException);
    EXPECT_THROW(b.Delete(-1), EArgumentOutOfRangeException);
}

TEST(TokenBuilder, SetIdOnSharedTokensGivesAnotherCacheToken)
{
    TFunctionCache cache;
    const TCellFunctionData& sum = GetFunctionData(4);
    // The cache key is the id with its class, the function and the argument count. The requests
    // below use three different keys, and repeating the first adds no entry.
    TBaseFunctionToken* two = cache.GetFunction(0x22, sum, 2);
    EXPECT_EQ(GetFunctionToken(0x22, sum, 2, cache).get(), two);
    EXPECT_NE(GetFunctionToken(0x22, sum, 3, cache).get(), two);
    EXPECT_NE(GetFunctionToken(0x42, sum, 2, cache).get(), two);
    EXPECT_EQ(cache.FunctionCount(), 3u);

    TParsedTokenListBuilder b;
    b.Add(SharedToken(two));
    // SetId returns a token when it could not change this one, and the caller must put that token
    // in its place. A null result means the id was changed in place.
    TTokenPtr value = b.GetToken(0)->SetId(0x42, &cache);
    ASSERT_TRUE(value);
    EXPECT_EQ(value.get(), cache.TryGetFunction(4, 0x42, 2));
    // Without this step the builder would still hold the old token with id 0x22.
    b.SetToken(0, std::move(value));
    EXPECT_EQ(two->GetId(), 0x22);  // the shared token never changes
    auto ref = Ref(0, 0);
    EXPECT_FALSE(ref->SetId(0x44, &cache));  // changed in place
    EXPECT_EQ(ref->GetId(), 0x44);

    // Without a cache a function token changes into a copy of its own.
    TTokenPtr own = two->SetId(0x42, nullptr);
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->IsShared());
    EXPECT_EQ(own->GetId(), 0x42);

    // Function 255 makes a user-defined call token.
    TBaseFunctionToken* udf = cache.GetFunction(0x22, GetFunctionData(255), 2);
    EXPECT_TRUE(udf->IsUserDefined());
    EXPECT_FALSE(two->IsUserDefined());

    // Space tokens are cached by kind, count and flag, so equal requests give the same address.
    EXPECT_EQ(cache.GetSpaceToken(0, 3, false), cache.GetSpaceToken(0, 3, false));
    EXPECT_NE(cache.GetSpaceToken(0, 3, false), cache.GetSpaceToken(0, 3, true));
    // Only the low byte of the count is kept: 259 - 256 = 3.
    EXPECT_EQ(cache.GetSpaceToken(1, 259, false)->Count, 3);
    // A kind outside the known ones throws and does not create a token.
    EXPECT_THROW(cache.GetSpaceToken(7, 0, false), ERangeError);
}
