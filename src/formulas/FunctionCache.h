#pragma once
// Function tokens and the per-workbook cache that owns them: one function
// token per (function, id, argument count), one space attribute per (kind,
// count, volatile flag), and the array constants of the workbook's formulas.
// Every token list of the workbook points at them and never frees them.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "formulas/FunctionData.h"
#include "formulas/ParsedTokens.h"

namespace zv {

class TFunctionCache;

struct TFunctionTokenInit {
    TFunctionCache* Cache;
    const TCellFunctionData* Data;
};

// A call of a worksheet function: id 0x21 (fixed argument count) or 0x22
// (variable), with class bits. Owned by a TFunctionCache.
class TBaseFunctionToken : public TBaseParsedToken {
public:
    // Registers itself in the cache when one is given.
    TBaseFunctionToken(int32_t argCount, TFunctionTokenInit init, int32_t id);
    int32_t GetId() const override { return Id; }
    const TCellFunctionData& GetFunctionData() const { return *Data; }
    TBaseParsedToken* Clone() const override;
    TBaseParsedToken* CloneForCopy() const override { return const_cast<TBaseFunctionToken*>(this); }
    TBaseParsedToken* CloneShared(TFunctionCache& cache) const override;
    bool CanShare() const override { return true; }
    bool IsShared() const override { return true; }
    TBaseParsedToken* SetId(int32_t id, TFunctionCache* cache) override;
    bool SameToken(const TBaseParsedToken* other) const override;
    virtual bool IsUserDefined() const { return false; }

    const int32_t Id;
    const TCellFunctionData* const Data;

protected:
    virtual TBaseFunctionToken* MakeLike(int32_t id, TFunctionCache* cache) const;
};

// Function 255: an add-in or user-defined function whose name is the token
// before its arguments.
class TUserDefinedToken final : public TBaseFunctionToken {
public:
    using TBaseFunctionToken::TBaseFunctionToken;
    bool IsUserDefined() const override { return true; }

protected:
    TBaseFunctionToken* MakeLike(int32_t id, TFunctionCache* cache) const override;
};

// SUM of one argument stored as the sum attribute (id 0x19): one shared
// instance for the process.
class TAttrSumToken final : public TBaseFunctionToken {
public:
    static TAttrSumToken* Instance();
    TBaseParsedToken* Clone() const override { return const_cast<TAttrSumToken*>(this); }
    TBaseParsedToken* CloneShared(TFunctionCache&) const override { return const_cast<TAttrSumToken*>(this); }
    bool CanShare() const override { return false; }
    TBaseParsedToken* SetId(int32_t, TFunctionCache*) override { return this; }

private:
    TAttrSumToken();
};

struct TFunctionKey {
    int32_t Function, Id, ArgCount;
    friend bool operator==(const TFunctionKey&, const TFunctionKey&) = default;
};

struct TFunctionKeyHash {
    size_t operator()(const TFunctionKey& k) const
    {
        return std::hash<uint64_t>()((static_cast<uint64_t>(static_cast<uint32_t>(k.Function)) << 32) ^
                                     (static_cast<uint64_t>(static_cast<uint32_t>(k.Id)) << 16) ^
                                     static_cast<uint32_t>(k.ArgCount));
    }
};

class TFunctionCache {
public:
    TFunctionCache();
    ~TFunctionCache();
    TFunctionCache(const TFunctionCache&) = delete;
    TFunctionCache& operator=(const TFunctionCache&) = delete;

    TBaseFunctionToken* TryGetFunction(int32_t function, int32_t id, int32_t argCount) const;
    // The cache owns the token from then on; a key already present keeps its token.
    void AddFunction(int32_t function, int32_t id, int32_t argCount, TBaseFunctionToken* token);
    // Kind 7 or more: ERangeError; the count is taken mod 256.
    TAttrSpaceToken* GetSpaceToken(int32_t kind, int32_t count, bool isVolatile);
    // The cache owns the array constant from then on.
    void AddArrayToken(TArrayDataToken* token);
    size_t FunctionCount() const { return functions_.size(); }
    size_t ArrayCount() const { return arrays_.size(); }

private:
    std::unordered_map<TFunctionKey, std::unique_ptr<TBaseFunctionToken>, TFunctionKeyHash> functions_;
    // [volatile][kind * 256 + count]
    std::array<std::vector<std::unique_ptr<TAttrSpaceToken>>, 2> spaces_;
    std::vector<std::unique_ptr<TArrayDataToken>> arrays_;
    // Tokens registered under a key that already had one: kept, never handed out.
    std::vector<std::unique_ptr<TBaseFunctionToken>> extraFunctions_;
};

// Tokens a reader does not make per formula. Operator ids 0x03..0x0E and
// 0x12..0x14 give their singleton; any other id a new TUnsupportedToken of
// two operands.
TBaseParsedToken* GetOperatorToken(int32_t id);
// The cache's token for (function, id, argument count), made when missing.
TBaseFunctionToken* GetFunctionToken(int32_t id, const TCellFunctionData& data, int32_t argCount,
                                     TFunctionCache& cache);
// Function 255 gives a TUserDefinedToken, any other number a plain function token.
TBaseFunctionToken* CreateFunctionToken(int32_t id, TFunctionTokenInit init, int32_t argCount);

} // namespace zv
