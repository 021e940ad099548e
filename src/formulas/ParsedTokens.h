#pragma once
// Formula tokens: one object per ptg of a formula held in reverse Polish
// order. A token's id is its BIFF8 ptg byte with the class bits (0x20
// reference, 0x40 value, 0x60 array); code that dispatches on the kind of a
// token switches on the base id, which folds the classes onto 0x20.
//
// Ownership: a token has one owner, TTokenPtr, which deletes it unless the
// token is shared. Shared tokens carry a flag set when they become shared:
// the process-wide singletons of the stateless tokens, and the function,
// space and array tokens a workbook's TFunctionCache owns. A TTokenPtr to a
// shared token is only a handle. Shared tokens never change; changing the id
// of one gives another token.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/FormulaValue.h"
#include "core/XlsCellRange.h"

namespace zv {

class TFunctionCache;
class TParsedTokenList;
class TBaseParsedToken;

struct TTokenDeleter {
    void operator()(TBaseParsedToken* token) const noexcept;
};

template <class T>
using TTokenPtrOf = std::unique_ptr<T, TTokenDeleter>;
using TTokenPtr = TTokenPtrOf<TBaseParsedToken>;

// The one way to make a token.
template <class T, class... Args>
TTokenPtrOf<T> MakeToken(Args&&... args)
{
    return TTokenPtrOf<T>(new T(std::forward<Args>(args)...));
}

// A handle to a shared token for a list; a token that is not shared: ZvErr 0.
template <class T>
TTokenPtrOf<T> SharedToken(T* token);

// Ids of the ptgs the token classes cover (reference class where a class applies).
namespace ptg {
constexpr int32_t Exp = 0x01, Tbl = 0x02, Add = 0x03, Sub = 0x04, Mul = 0x05, Div = 0x06, Power = 0x07,
                  Concat = 0x08, LT = 0x09, LE = 0x0A, EQ = 0x0B, GE = 0x0C, GT = 0x0D, NE = 0x0E, Isect = 0x0F,
                  Union = 0x10, Range = 0x11, UPlus = 0x12, UMinus = 0x13, Percent = 0x14, Paren = 0x15,
                  MissArg = 0x16, Str = 0x17, Attr = 0x19, Err = 0x1C, Bool = 0x1D, Int = 0x1E, Num = 0x1F,
                  Array = 0x20, Func = 0x21, FuncVar = 0x22, Name = 0x23, Ref = 0x24, Area = 0x25,
                  MemArea = 0x26, MemErr = 0x27, MemNoMem = 0x28, MemFunc = 0x29, RefErr = 0x2A, AreaErr = 0x2B,
                  RefN = 0x2C, AreaN = 0x2D, MemAreaN = 0x2E, MemNoMemN = 0x2F, NameX = 0x39, Ref3d = 0x3A,
                  Area3d = 0x3B, RefErr3d = 0x3C, AreaErr3d = 0x3D;
} // namespace ptg

// The classes folded onto the reference class: 0x44 and 0x64 give 0x24.
constexpr int32_t BaseTokenId(int32_t id)
{
    return (id & 0x40) != 0 ? ((id & 0x3F) | 0x20) : (id & 0x3F);
}

// Grid kinds of the relative reference forms: 0 the BIFF5/7 sheet, 1 the
// BIFF8 sheet, 2 the workbook's current limits.
int32_t MaxRowOfFormat(int32_t gridKind);
int32_t MaxColOfFormat(int32_t gridKind);
// Into 0..last.
int32_t WrapRow(int64_t value, int32_t gridKind);
int32_t WrapCol(int64_t value, int32_t gridKind);
// A relative value into -H..H-1 (H half the grid); an absolute one unchanged.
int32_t WrapRowOffset(int64_t value, bool absolute, int32_t gridKind);
int32_t WrapColOffset(int64_t value, bool absolute, int32_t gridKind);
int32_t WrapOffset(int64_t value, int32_t last);

class TBaseParsedToken {
public:
    explicit TBaseParsedToken(int32_t argCount = 0) : ArgCount(argCount) {}
    virtual ~TBaseParsedToken() = default;
    TBaseParsedToken(const TBaseParsedToken&) = delete;
    TBaseParsedToken& operator=(const TBaseParsedToken&) = delete;

    virtual TTokenPtr Clone() const = 0;
    virtual int32_t GetId() const = 0;
    virtual int32_t GetBaseId() const { return BaseTokenId(GetId()); }
    virtual int32_t GetRawId() const { return GetId(); }
    virtual int32_t GetExternSheet() const { return -1; }
    virtual void SetExternSheet(int32_t) {}
    // Moves the list's cursor back over the token's operands; false when
    // the list holds too few. Iterative: a formula's depth comes from its file.
    virtual bool SkipArguments(TParsedTokenList& list) const;
    virtual void RenameTable(std::u16string_view, std::u16string_view) {}
    // The copy for another list: a handle to the same token when shared.
    virtual TTokenPtr CloneForCopy() const;
    virtual TTokenPtr CloneShared(TFunctionCache&) const { return Clone(); }
    virtual bool CanShare() const { return false; }
    bool IsShared() const { return shared_; }
    // Gives the token newId: nil when this token changed in place, else the
    // token to put in its place (a cache-owned token changes into another).
    virtual TTokenPtr SetId(int32_t, TFunctionCache*) { return nullptr; }
    // Same class (and, for classes with state, the same state).
    virtual bool SameToken(const TBaseParsedToken* other) const;
    // Passed over by evaluation and operand skipping (attributes, paren, exp, mem).
    virtual bool IsIgnoreInCalc() const { return false; }
    // Token positions this token jumps to (goto, if, choose targets, mem ends).
    virtual std::span<int32_t> JumpTargets() { return {}; }

    int32_t ArgCount;

protected:
    friend class TFunctionCache;
    // For a token that a cache or the process owns: lists never free it.
    void MarkShared() { shared_ = true; }
    // A handle to this token, which is shared.
    TTokenPtr SelfHandle() const;

private:
    bool shared_ = false;
};

[[noreturn]] void RaiseTokenNotShared();

template <class T>
TTokenPtrOf<T> SharedToken(T* token)
{
    if (!token->IsShared())
        RaiseTokenNotShared();
    return TTokenPtrOf<T>(token);
}

// --- Tokens that evaluation passes through --------------------------------------

class TIgnoreInCalcToken : public TBaseParsedToken {
public:
    bool SkipArguments(TParsedTokenList& list) const override;
    bool IsIgnoreInCalc() const override { return true; }
};

class TAttrToken : public TIgnoreInCalcToken {
public:
    int32_t GetId() const override { return ptg::Attr; }
    TTokenPtr Clone() const override { return MakeToken<TAttrToken>(); }
};

class TAttrGotoToken : public TAttrToken {
public:
    explicit TAttrGotoToken(int32_t target) : Target(target) {}
    TTokenPtr Clone() const override { return MakeToken<TAttrGotoToken>(Target); }
    bool SameToken(const TBaseParsedToken* other) const override;
    std::span<int32_t> JumpTargets() override { return {&Target, 1}; }
    int32_t Target;
};

class TAttrOptIfToken final : public TAttrGotoToken {
public:
    using TAttrGotoToken::TAttrGotoToken;
    TTokenPtr Clone() const override { return MakeToken<TAttrOptIfToken>(Target); }
};

class TAttrOptChooseToken final : public TAttrToken {
public:
    explicit TAttrOptChooseToken(std::vector<int32_t> table) : Table(std::move(table)) {}
    TTokenPtr Clone() const override { return MakeToken<TAttrOptChooseToken>(Table); }
    bool SameToken(const TBaseParsedToken* other) const override;
    std::span<int32_t> JumpTargets() override { return Table; }
    std::vector<int32_t> Table;
};

// Those of a TFunctionCache are shared: one per kind, count and volatile flag.
class TAttrSpaceToken final : public TAttrToken {
public:
    TAttrSpaceToken(int32_t kind, int32_t count, bool isVolatile) : Volatile(isVolatile), Kind(kind), Count(count) {}
    TTokenPtr Clone() const override { return MakeToken<TAttrSpaceToken>(Kind, Count, Volatile); }
    TTokenPtr CloneShared(TFunctionCache& cache) const override;
    bool CanShare() const override { return true; }
    bool SameToken(const TBaseParsedToken* other) const override;
    bool Volatile;
    int32_t Kind;   // 0..6: spaces or line breaks before operands, "(", ")" or the sign
    int32_t Count;  // 0..255
};

class TAttrVolatileToken final : public TAttrToken {
public:
    static TAttrVolatileToken* Instance();
    TTokenPtr Clone() const override { return SelfHandle(); }

private:
    TAttrVolatileToken() { MarkShared(); }
};

// A shared or array formula's body kept at the cell (row, column).
class TExp_Token final : public TIgnoreInCalcToken {
public:
    TExp_Token(int32_t row, int32_t col) : Row(row), Col(col) {}
    int32_t GetId() const override { return ptg::Exp; }
    TTokenPtr Clone() const override { return MakeToken<TExp_Token>(Row, Col); }
    bool SameToken(const TBaseParsedToken* other) const override;
    int32_t Row, Col;
};

class TParenToken final : public TIgnoreInCalcToken {
public:
    static TParenToken* Instance();
    int32_t GetId() const override { return ptg::Paren; }
    TTokenPtr Clone() const override { return SelfHandle(); }

private:
    TParenToken() { MarkShared(); }
};

// Mem tokens: End is the position of the first token after the sub-expression.
class TSimpleMemToken : public TIgnoreInCalcToken {
public:
    TSimpleMemToken(int32_t id, int32_t end) : Id(id), End(end) {}
    int32_t GetId() const override { return Id; }
    TTokenPtr SetId(int32_t id, TFunctionCache*) override
    {
        Id = id;
        return nullptr;
    }
    TTokenPtr Clone() const override { return MakeToken<TSimpleMemToken>(Id, End); }
    bool SameToken(const TBaseParsedToken* other) const override;
    std::span<int32_t> JumpTargets() override { return {&End, 1}; }
    int32_t Id;
    int32_t End;
};

struct TMemRange {
    int32_t FirstRow, LastRow, FirstCol, LastCol;
    friend bool operator==(const TMemRange&, const TMemRange&) = default;
};

class TMemAreaToken final : public TSimpleMemToken {
public:
    TMemAreaToken(int32_t id, std::vector<TMemRange> ranges, int32_t end)
        : TSimpleMemToken(id, end), Ranges(std::move(ranges)) {}
    TTokenPtr Clone() const override { return MakeToken<TMemAreaToken>(Id, Ranges, End); }
    bool SameToken(const TBaseParsedToken* other) const override;
    std::vector<TMemRange> Ranges;
};

class TMemErrToken final : public TSimpleMemToken {
public:
    TMemErrToken(int32_t id, int32_t errorCode, int32_t end) : TSimpleMemToken(id, end), ErrorCode(errorCode) {}
    TTokenPtr Clone() const override { return MakeToken<TMemErrToken>(Id, ErrorCode, End); }
    bool SameToken(const TBaseParsedToken* other) const override;
    int32_t ErrorCode;
};

#define ZV_MEM_TOKEN(Name)                                                                \
    class Name final : public TSimpleMemToken {                                           \
    public:                                                                               \
        using TSimpleMemToken::TSimpleMemToken;                                           \
        TTokenPtr Clone() const override { return MakeToken<Name>(Id, End); }            \
    };
ZV_MEM_TOKEN(TMemNoMemToken)
ZV_MEM_TOKEN(TMemFuncToken)
ZV_MEM_TOKEN(TMemAreaNToken)
ZV_MEM_TOKEN(TMemNoMemNToken)
#undef ZV_MEM_TOKEN

// --- References -------------------------------------------------------------------

class TBaseRefToken : public TBaseParsedToken {
public:
    explicit TBaseRefToken(int32_t id) : Id(id) {}
    int32_t GetId() const override { return Id; }
    TTokenPtr SetId(int32_t id, TFunctionCache*) override
    {
        Id = id;
        return nullptr;
    }

    virtual bool IsNToken() const { return false; }
    virtual int32_t ResolveRow(int32_t coordinate, bool absolute, int32_t baseRow, int32_t rowShift) const;
    virtual int32_t ResolveCol(int32_t coordinate, bool absolute, int32_t baseCol, int32_t colShift) const;
    // The plain token an N form stands for at the base cell; others: ZvErr 0.
    virtual TTokenPtrOf<TBaseRefToken> CreateOffsetToken(int32_t baseRow, int32_t baseCol, int32_t gridKind) const;
    // Moves the relative parts of an N form; plain tokens do not move.
    virtual void OffsetInPlace(int32_t rowOffset, int32_t colOffset, int32_t gridKind);
    // Turns the token into its error form (same class bits).
    void MakeRefError();
    bool IsRefError() const;
    // coordinate moved by offset; outside 0..limit, or inside a deleted band
    // when checkDeletion, the token becomes its error form instead.
    void OffsetCoordinate(int32_t& coordinate, int32_t boundary, int32_t offset, bool checkDeletion, int32_t limit);

    int32_t Id;

protected:
    virtual int32_t ErrorIdDelta() const = 0;
};

class TRefToken : public TBaseRefToken {
public:
    TRefToken(int32_t id, int32_t row, int32_t col, bool rowAbs, bool colAbs)
        : TBaseRefToken(id), Row(row), Col(col), RowAbs(rowAbs), ColAbs(colAbs) {}
    TTokenPtr Clone() const override { return MakeToken<TRefToken>(Id, Row, Col, RowAbs, ColAbs); }
    bool SameToken(const TBaseParsedToken* other) const override;
    int32_t GetRow(int32_t baseRow) const { return ResolveRow(Row, RowAbs, baseRow, 0); }
    int32_t GetCol(int32_t baseCol) const { return ResolveCol(Col, ColAbs, baseCol, 0); }

    int32_t Row, Col;
    bool RowAbs, ColAbs;

protected:
    int32_t ErrorIdDelta() const override { return 6; }
};

class TRefNToken : public TRefToken {
public:
    // Relative parts are stored as offsets wrapped for the grid kind.
    TRefNToken(int32_t id, int32_t row, int32_t col, bool rowAbs, bool colAbs, int32_t gridKind);
    TTokenPtr Clone() const override;
    TTokenPtr CloneForCopy() const override { return MakeToken<TRefNToken>(Id, Row, Col, RowAbs, ColAbs, 2); }
    bool IsNToken() const override { return true; }
    int32_t ResolveRow(int32_t coordinate, bool absolute, int32_t baseRow, int32_t rowShift) const override;
    int32_t ResolveCol(int32_t coordinate, bool absolute, int32_t baseCol, int32_t colShift) const override;
    TTokenPtrOf<TBaseRefToken> CreateOffsetToken(int32_t baseRow, int32_t baseCol, int32_t gridKind) const override;
    void OffsetInPlace(int32_t rowOffset, int32_t colOffset, int32_t gridKind) override;

protected:
    int32_t ErrorIdDelta() const override { return -2; }
};

class TRef3dToken : public TRefToken {
public:
    TRef3dToken(int32_t id, int32_t externSheet, int32_t row, int32_t col, bool rowAbs, bool colAbs)
        : TRefToken(id, row, col, rowAbs, colAbs), ExternSheet(externSheet) {}
    TTokenPtr Clone() const override { return MakeToken<TRef3dToken>(Id, ExternSheet, Row, Col, RowAbs, ColAbs); }
    bool SameToken(const TBaseParsedToken* other) const override;
    int32_t GetExternSheet() const override { return ExternSheet; }
    void SetExternSheet(int32_t value) override { ExternSheet = value; }
    int32_t ExternSheet;

protected:
    int32_t ErrorIdDelta() const override { return 2; }
};

class TRef3dNToken final : public TRef3dToken {
public:
    TRef3dNToken(int32_t id, int32_t externSheet, int32_t row, int32_t col, bool rowAbs, bool colAbs,
                 int32_t gridKind);
    TTokenPtr Clone() const override;
    TTokenPtr CloneForCopy() const override
    {
        return MakeToken<TRef3dNToken>(Id, ExternSheet, Row, Col, RowAbs, ColAbs, 2);
    }
    bool IsNToken() const override { return true; }
    int32_t ResolveRow(int32_t coordinate, bool absolute, int32_t baseRow, int32_t rowShift) const override;
    int32_t ResolveCol(int32_t coordinate, bool absolute, int32_t baseCol, int32_t colShift) const override;
    void OffsetInPlace(int32_t rowOffset, int32_t colOffset, int32_t gridKind) override;
};

class TAreaToken : public TBaseRefToken {
public:
    TAreaToken(int32_t id, int32_t row1, int32_t col1, bool row1Abs, bool col1Abs, int32_t row2, int32_t col2,
               bool row2Abs, bool col2Abs)
        : TBaseRefToken(id), Row1(row1), Col1(col1), Row2(row2), Col2(col2), Row1Abs(row1Abs), Col1Abs(col1Abs),
          Row2Abs(row2Abs), Col2Abs(col2Abs) {}
    TTokenPtr Clone() const override
    {
        return MakeToken<TAreaToken>(Id, Row1, Col1, Row1Abs, Col1Abs, Row2, Col2, Row2Abs, Col2Abs);
    }
    bool SameToken(const TBaseParsedToken* other) const override;
    int32_t GetRow1(int32_t baseRow) const { return ResolveRow(Row1, Row1Abs, baseRow, 0); }
    int32_t GetCol1(int32_t baseCol) const { return ResolveCol(Col1, Col1Abs, baseCol, 0); }
    int32_t GetRow2(int32_t baseRow) const { return ResolveRow(Row2, Row2Abs, baseRow, 0); }
    int32_t GetCol2(int32_t baseCol) const { return ResolveCol(Col2, Col2Abs, baseCol, 0); }
    // Rows (or columns) inserted (count above 0) or deleted (below 0) in
    // count copies of the range's height (width) at its top row (left
    // column): the area follows, or becomes its error form when deleted.
    void ArrangeInsertRows(int32_t baseRow, int32_t count, const TXlsCellRange& range);
    void ArrangeInsertCols(int32_t baseCol, int32_t count, const TXlsCellRange& range);

    int32_t Row1, Col1, Row2, Col2;
    bool Row1Abs, Col1Abs, Row2Abs, Col2Abs;

protected:
    int32_t ErrorIdDelta() const override { return 6; }
};

class TAreaNToken : public TAreaToken {
public:
    TAreaNToken(int32_t id, int32_t row1, int32_t col1, bool row1Abs, bool col1Abs, int32_t row2, int32_t col2,
                bool row2Abs, bool col2Abs, int32_t gridKind);
    TTokenPtr Clone() const override;
    TTokenPtr CloneForCopy() const override
    {
        return MakeToken<TAreaNToken>(Id, Row1, Col1, Row1Abs, Col1Abs, Row2, Col2, Row2Abs, Col2Abs, 2);
    }
    bool IsNToken() const override { return true; }
    int32_t ResolveRow(int32_t coordinate, bool absolute, int32_t baseRow, int32_t rowShift) const override;
    int32_t ResolveCol(int32_t coordinate, bool absolute, int32_t baseCol, int32_t colShift) const override;
    TTokenPtrOf<TBaseRefToken> CreateOffsetToken(int32_t baseRow, int32_t baseCol, int32_t gridKind) const override;
    void OffsetInPlace(int32_t rowOffset, int32_t colOffset, int32_t gridKind) override;

protected:
    int32_t ErrorIdDelta() const override { return -2; }
};

class TArea3dToken : public TAreaToken {
public:
    TArea3dToken(int32_t id, int32_t externSheet, int32_t row1, int32_t col1, bool row1Abs, bool col1Abs,
                 int32_t row2, int32_t col2, bool row2Abs, bool col2Abs)
        : TAreaToken(id, row1, col1, row1Abs, col1Abs, row2, col2, row2Abs, col2Abs), ExternSheet(externSheet) {}
    TTokenPtr Clone() const override
    {
        return MakeToken<TArea3dToken>(Id, ExternSheet, Row1, Col1, Row1Abs, Col1Abs, Row2, Col2, Row2Abs, Col2Abs);
    }
    bool SameToken(const TBaseParsedToken* other) const override;
    int32_t GetExternSheet() const override { return ExternSheet; }
    void SetExternSheet(int32_t value) override { ExternSheet = value; }
    int32_t ExternSheet;

protected:
    int32_t ErrorIdDelta() const override { return 2; }
};

class TArea3dNToken final : public TArea3dToken {
public:
    TArea3dNToken(int32_t id, int32_t externSheet, int32_t row1, int32_t col1, bool row1Abs, bool col1Abs,
                  int32_t row2, int32_t col2, bool row2Abs, bool col2Abs, int32_t gridKind);
    TTokenPtr Clone() const override;
    TTokenPtr CloneForCopy() const override
    {
        return MakeToken<TArea3dNToken>(Id, ExternSheet, Row1, Col1, Row1Abs, Col1Abs, Row2, Col2, Row2Abs, Col2Abs, 2);
    }
    bool IsNToken() const override { return true; }
    int32_t ResolveRow(int32_t coordinate, bool absolute, int32_t baseRow, int32_t rowShift) const override;
    int32_t ResolveCol(int32_t coordinate, bool absolute, int32_t baseCol, int32_t colShift) const override;
    void OffsetInPlace(int32_t rowOffset, int32_t colOffset, int32_t gridKind) override;
};

// --- Constants ------------------------------------------------------------------

class TDataToken : public TBaseParsedToken {};

class TIntDataToken final : public TDataToken {
public:
    explicit TIntDataToken(int32_t value) : Value(value) {}
    int32_t GetId() const override { return ptg::Int; }
    TTokenPtr Clone() const override { return MakeToken<TIntDataToken>(Value); }
    bool SameToken(const TBaseParsedToken* other) const override;
    double GetValue() const { return Value; }
    int32_t Value;
};

class TNumDataToken final : public TDataToken {
public:
    explicit TNumDataToken(double value) : Value(value) {}
    int32_t GetId() const override { return ptg::Num; }
    TTokenPtr Clone() const override { return MakeToken<TNumDataToken>(Value); }
    bool SameToken(const TBaseParsedToken* other) const override;
    double GetValue() const { return Value; }
    double Value;
};

class TStrDataToken final : public TDataToken {
public:
    // With checkLength, a text over 255 characters: ZvErr 165.
    TStrDataToken(std::u16string text, std::u16string_view formulaText, bool checkLength);
    explicit TStrDataToken(std::u16string text) : Text(std::move(text)) {}
    int32_t GetId() const override { return ptg::Str; }
    TTokenPtr Clone() const override { return MakeToken<TStrDataToken>(Text); }
    bool SameToken(const TBaseParsedToken* other) const override;
    const std::u16string& GetText() const { return Text; }
    std::u16string Text;
};

class TBoolDataToken final : public TDataToken {
public:
    explicit TBoolDataToken(bool value) : Value(value) {}
    int32_t GetId() const override { return ptg::Bool; }
    TTokenPtr Clone() const override { return MakeToken<TBoolDataToken>(Value); }
    bool SameToken(const TBaseParsedToken* other) const override;
    bool GetValue() const { return Value; }
    bool Value;
};

class TErrDataToken final : public TDataToken {
public:
    explicit TErrDataToken(int32_t code) : Code(code) {}
    int32_t GetId() const override { return ptg::Err; }
    TTokenPtr Clone() const override { return MakeToken<TErrDataToken>(Code); }
    bool SameToken(const TBaseParsedToken* other) const override;
    int32_t GetErrorCode() const { return Code; }
    int32_t Code;
};

// An array constant; those of a list read or parsed belong to the workbook's TFunctionCache.
class TArrayDataToken final : public TBaseParsedToken {
public:
    TArrayDataToken(int32_t id, TFormulaValueArray2 values) : Id(id), Values(std::move(values)) {}
    int32_t GetId() const override { return Id; }
    TTokenPtr Clone() const override { return MakeToken<TArrayDataToken>(Id, Values); }
    TTokenPtr CloneShared(TFunctionCache& cache) const override;
    bool CanShare() const override { return true; }
    // Another token of the cache when the id changes.
    TTokenPtr SetId(int32_t id, TFunctionCache* cache) override;
    bool SameToken(const TBaseParsedToken* other) const override;
    int32_t Id;
    TFormulaValueArray2 Values;
};

// --- Names and the rest -----------------------------------------------------------

class TNameToken : public TBaseParsedToken {
public:
    TNameToken(int32_t id, int32_t nameIndex) : Id(id), NameIndex(nameIndex) {}
    int32_t GetId() const override { return Id; }
    TTokenPtr SetId(int32_t id, TFunctionCache*) override
    {
        Id = id;
        return nullptr;
    }
    TTokenPtr Clone() const override { return MakeToken<TNameToken>(Id, NameIndex); }
    bool SameToken(const TBaseParsedToken* other) const override;
    int32_t Id;
    int32_t NameIndex;  // 1-based
};

class TNameXToken final : public TNameToken {
public:
    TNameXToken(int32_t id, int32_t externSheet, int32_t nameIndex) : TNameToken(id, nameIndex), ExternSheet(externSheet) {}
    TTokenPtr Clone() const override { return MakeToken<TNameXToken>(Id, ExternSheet, NameIndex); }
    bool SameToken(const TBaseParsedToken* other) const override;
    int32_t GetExternSheet() const override { return ExternSheet; }
    void SetExternSheet(int32_t value) override { ExternSheet = value; }
    int32_t ExternSheet;
};

// A ptg this system does not model, kept with its id.
class TUnsupportedToken final : public TBaseParsedToken {
public:
    TUnsupportedToken(int32_t argCount, int32_t id) : TBaseParsedToken(argCount), Id(id) {}
    int32_t GetId() const override { return Id; }
    TTokenPtr SetId(int32_t id, TFunctionCache*) override
    {
        Id = id;
        return nullptr;
    }
    TTokenPtr Clone() const override { return MakeToken<TUnsupportedToken>(ArgCount, Id); }
    bool SameToken(const TBaseParsedToken* other) const override;
    int32_t Id;
};

// A data table's cell formula: the table record sits at (row, column).
class TTableToken : public TBaseParsedToken {
public:
    TTableToken(int32_t row, int32_t col) : Row(row), Col(col) {}
    int32_t GetId() const override { return ptg::Tbl; }
    TTokenPtr Clone() const override { return MakeToken<TTableToken>(Row, Col); }
    bool SameToken(const TBaseParsedToken* other) const override;
    int32_t Row, Col;
};

// The table ptg of an object formula: there is no data table behind it.
class TTableObjToken final : public TTableToken {
public:
    using TTableToken::TTableToken;
    TTokenPtr Clone() const override { return MakeToken<TTableObjToken>(Row, Col); }
};

// --- Stateless operators (process-wide singletons) ---------------------------------

class TStaticToken : public TBaseParsedToken {
public:
    TStaticToken(int32_t id, int32_t argCount) : TBaseParsedToken(argCount), id_(id) { MarkShared(); }
    int32_t GetId() const override { return id_; }
    TTokenPtr Clone() const override { return SelfHandle(); }
    // Singletons of one class each: identity is sameness.
    bool SameToken(const TBaseParsedToken* other) const override { return other == this; }

private:
    int32_t id_;
};

// The singleton of an operator id (0x03..0x14) or of the missing argument
// (0x16); nil for any other id.
TStaticToken* StaticOperatorToken(int32_t id);
inline TStaticToken* MissingArgToken() { return StaticOperatorToken(ptg::MissArg); }

} // namespace zv
