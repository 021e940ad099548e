#pragma once
// Function tokens and the per-workbook cache that owns them: one function
// token per (function, id, argument count), one space attribute per (kind,
// count, volatile flag), and the array constants of the workbook's formulas.
// They are shared tokens: the token lists of the workbook hold handles to them.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "formulas/FunctionData.h"
#include "formulas/ParsedTokens.h"

namespace zv {

class TFunctionCache;

// A call of a worksheet function: id 0x21 (fixed argument count) or 0x22
// (variable), with class bits. Those of a list read or parsed are shared
// tokens of a TFunctionCache.
class TBaseFunctionToken : public TBaseParsedToken {
public:
    TBaseFunctionToken(int32_t argCount, const TCellFunctionData& data, int32_t id)
        : TBaseParsedToken(argCount), Id(id), Data(&data) {}
    int32_t GetId() const override { return Id; }
    const TCellFunctionData& GetFunctionData() const { return *Data; }
    TTokenPtr Clone() const override;
    TTokenPtr CloneShared(TFunctionCache& cache) const override;
    bool CanShare() const override { return true; }
    TTokenPtr SetId(int32_t id, TFunctionCache* cache) override;
    bool SameToken(const TBaseParsedToken* other) const override;
    virtual bool IsUserDefined() const { return false; }

    const int32_t Id;
    const TCellFunctionData* const Data;
};

// Function 255: an add-in or user-defined function whose name is the token
// before its arguments.
class TUserDefinedToken final : public TBaseFunctionToken {
public:
    using TBaseFunctionToken::TBaseFunctionToken;
    bool IsUserDefined() const override { return true; }
};

// SUM of one argument stored as the sum attribute (id 0x19): one shared
// instance for the process.
class TAttrSumToken final : public TBaseFunctionToken {
public:
    static TAttrSumToken* Instance();
    TTokenPtr Clone() const override { return SelfHandle(); }
    TTokenPtr CloneShared(TFunctionCache&) const override { return SelfHandle(); }
    bool CanShare() const override { return false; }
    TTokenPtr SetId(int32_t, TFunctionCache*) override { return nullptr; }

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

// Owns its tokens as shared ones; they stop being shared when the cache
// ends, so that their owners free them. Every list that holds them ends first.
class TFunctionCache {
public:
    TFunctionCache();
    ~TFunctionCache();
    TFunctionCache(const TFunctionCache&) = delete;
    TFunctionCache& operator=(const TFunctionCache&) = delete;

    TBaseFunctionToken* TryGetFunction(int32_t function, int32_t id, int32_t argCount) const;
    // The cache's token for (function, id, argument count), made when missing.
    TBaseFunctionToken* GetFunction(int32_t id, const TCellFunctionData& data, int32_t argCount);
    // Kind 7 or more: ERangeError; the count is taken mod 256.
    TAttrSpaceToken* GetSpaceToken(int32_t kind, int32_t count, bool isVolatile);
    // The cache owns the array constant from then on.
    TArrayDataToken* AddArrayToken(TTokenPtrOf<TArrayDataToken> token);
    size_t FunctionCount() const { return functions_.size(); }
    size_t ArrayCount() const { return arrays_.size(); }

private:
    template <class T>
    T* Keep(TTokenPtrOf<T>& token);

    std::unordered_map<TFunctionKey, TTokenPtrOf<TBaseFunctionToken>, TFunctionKeyHash> functions_;
    // [volatile][kind * 256 + count]
    std::array<std::vector<TTokenPtrOf<TAttrSpaceToken>>, 2> spaces_;
    std::vector<TTokenPtrOf<TArrayDataToken>> arrays_;
};

// Tokens a reader does not make per formula. Operator ids 0x03..0x0E and
// 0x12..0x14 give their singleton; any other id a new TUnsupportedToken of
// two operands.
TTokenPtr GetOperatorToken(int32_t id);
// A handle to the cache's token for (function, id, argument count).
TTokenPtrOf<TBaseFunctionToken> GetFunctionToken(int32_t id, const TCellFunctionData& data, int32_t argCount,
                                                 TFunctionCache& cache);
// Function 255 gives a TUserDefinedToken, any other number a plain function
// token; the caller owns it.
TTokenPtrOf<TBaseFunctionToken> CreateFunctionToken(int32_t id, const TCellFunctionData& data, int32_t argCount);

} // namespace zv
