/*
 * Makes function, space and array tokens and keeps one copy of those that formulas of a workbook
 * can share. GetFunction and GetSpaceToken look a token up by its key and create it on a miss,
 * while AddArrayToken stores what it is given. The containers own the tokens, and callers get raw
 * pointers or handles that must not outlive the cache. CreateFunctionToken is the common factory
 * behind both cached and uncached function tokens.
 */
#include "formulas/FunctionCache.h"

#include "platform/Exception.h"

namespace zv {

// --- Function tokens ----------------------------------------------------------------

TTokenPtr TBaseFunctionToken::Clone() const { return CreateFunctionToken(Id, *Data, ArgCount); }

TTokenPtr TBaseFunctionToken::CloneShared(TFunctionCache& cache) const
{
    return SharedToken(cache.GetFunction(Id, *Data, ArgCount));
}

// Id is const, so a change yields another token instead of altering this one, which other formulas
// may share. Null means the id already matches and the caller keeps its token.
TTokenPtr TBaseFunctionToken::SetId(int32_t id, TFunctionCache* cache)
{
    if (id == Id)
        return nullptr;
    if (cache)
        return SharedToken(cache->GetFunction(id, *Data, ArgCount));
    return CreateFunctionToken(id, *Data, ArgCount);
}

bool TBaseFunctionToken::SameToken(const TBaseParsedToken* other) const
{
    // Rows are compared by address, so two tokens match only when they point at the same row
    // object.
    const auto* o = dynamic_cast<const TBaseFunctionToken*>(other);
    return o && o->Id == Id && o->ArgCount == ArgCount && o->Data == Data;
}

// The zv:: is needed because the inherited member GetFunctionData hides the free function. Marking
// the token shared keeps handles from freeing the static instance.
TAttrSumToken::TAttrSumToken() : TBaseFunctionToken(1, zv::GetFunctionData(SumFunctionId), ptg::Attr)
{
    MarkShared();
}

TAttrSumToken* TAttrSumToken::Instance()
{
    static TAttrSumToken instance;
    return &instance;
}

// --- Cache ----------------------------------------------------------------------------

TFunctionCache::TFunctionCache() = default;

// The flags are cleared here because the members are destroyed after this body, and their handles
// free only tokens that are no longer shared.
TFunctionCache::~TFunctionCache()
{
    auto release = [](TBaseParsedToken* token) { token->shared_ = false; };
    for (auto& [key, token] : functions_)
        release(token.get());
    for (auto& table : spaces_)
        for (auto& token : table)
            if (token)
                release(token.get());
    for (auto& token : arrays_)
        release(token.get());
}

template <class T>
T* TFunctionCache::Keep(TTokenPtrOf<T>& token)
{
    static_cast<TBaseParsedToken*>(token.get())->MarkShared();
    return token.get();
}

TBaseFunctionToken* TFunctionCache::TryGetFunction(int32_t function, int32_t id, int32_t argCount) const
{
    auto it = functions_.find({function, id, argCount});
    return it == functions_.end() ? nullptr : it->second.get();
}

TBaseFunctionToken* TFunctionCache::GetFunction(int32_t id, const TCellFunctionData& data, int32_t argCount)
{
    if (TBaseFunctionToken* token = TryGetFunction(data.Id, id, argCount))
        return token;
    // The key starts with the function number, then the token id: SUM with two arguments and id
    // 0x22 is {4, 0x22, 2}.
    auto [it, added] = functions_.emplace(TFunctionKey{data.Id, id, argCount}, CreateFunctionToken(id, data, argCount));
    return Keep(it->second);
}

TAttrSpaceToken* TFunctionCache::GetSpaceToken(int32_t kind, int32_t count, bool isVolatile)
{
    if (kind < 0 || kind >= 7)
        throw ERangeError("Range check error");
    auto& table = spaces_[isVolatile ? 1 : 0];
    if (table.empty())
        table.resize(7 * 256);
    const int32_t c = count & 0xFF;
    // Each volatile flag has its own table of 1792 slots. Kind 2 with count 260 gives c = 4 and
    // slot 2 * 256 + 4 = 516.
    auto& slot = table[static_cast<size_t>(kind * 256 + c)];
    if (!slot) {
        slot = MakeToken<TAttrSpaceToken>(kind, c, isVolatile);
        Keep(slot);
    }
    return slot.get();
}

TArrayDataToken* TFunctionCache::AddArrayToken(TTokenPtrOf<TArrayDataToken> token)
{
    arrays_.push_back(std::move(token));
    return Keep(arrays_.back());
}

// --- Factory ----------------------------------------------------------------------------

TTokenPtr GetOperatorToken(int32_t id)
{
    if ((id >= ptg::Add && id <= ptg::NE) || (id >= ptg::UPlus && id <= ptg::Percent))
        return SharedToken(StaticOperatorToken(id));
    return MakeToken<TUnsupportedToken>(2, id & 0xFF);
}

TTokenPtrOf<TBaseFunctionToken> CreateFunctionToken(int32_t id, const TCellFunctionData& data, int32_t argCount)
{
    if (data.Id == UserDefinedFunctionId)
        return MakeToken<TUserDefinedToken>(argCount, data, id);
    return MakeToken<TBaseFunctionToken>(argCount, data, id);
}

TTokenPtrOf<TBaseFunctionToken> GetFunctionToken(int32_t id, const TCellFunctionData& data, int32_t argCount,
                                                 TFunctionCache& cache)
{
    return SharedToken(cache.GetFunction(id, data, argCount));
}

} // namespace zv
