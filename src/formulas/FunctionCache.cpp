#include "formulas/FunctionCache.h"

#include "platform/Exception.h"

namespace zv {

// --- Function tokens ----------------------------------------------------------------

TBaseFunctionToken::TBaseFunctionToken(int32_t argCount, TFunctionTokenInit init, int32_t id)
    : TBaseParsedToken(argCount), Id(id), Data(init.Data)
{
    if (init.Cache)
        init.Cache->AddFunction(Data->Id, Id, ArgCount, this);
}

TBaseFunctionToken* TBaseFunctionToken::MakeLike(int32_t id, TFunctionCache* cache) const
{
    return new TBaseFunctionToken(ArgCount, {cache, Data}, id);
}

TBaseFunctionToken* TUserDefinedToken::MakeLike(int32_t id, TFunctionCache* cache) const
{
    return new TUserDefinedToken(ArgCount, {cache, Data}, id);
}

TBaseParsedToken* TBaseFunctionToken::Clone() const { return MakeLike(Id, nullptr); }

TBaseParsedToken* TBaseFunctionToken::CloneShared(TFunctionCache& cache) const
{
    if (TBaseFunctionToken* t = cache.TryGetFunction(Data->Id, Id, ArgCount))
        return t;
    return MakeLike(Id, &cache);
}

TBaseParsedToken* TBaseFunctionToken::SetId(int32_t id, TFunctionCache* cache)
{
    if (id == Id)
        return this;
    if (cache)
        if (TBaseFunctionToken* t = cache->TryGetFunction(Data->Id, id, ArgCount))
            return t;
    return MakeLike(id, cache);
}

bool TBaseFunctionToken::SameToken(const TBaseParsedToken* other) const
{
    const auto* o = dynamic_cast<const TBaseFunctionToken*>(other);
    return o && o->Id == Id && o->ArgCount == ArgCount && o->Data == Data;
}

TAttrSumToken::TAttrSumToken() : TBaseFunctionToken(1, {nullptr, &zv::GetFunctionData(SumFunctionId)}, ptg::Attr) {}

TAttrSumToken* TAttrSumToken::Instance()
{
    static TAttrSumToken instance;
    return &instance;
}

// --- Cache ----------------------------------------------------------------------------

TFunctionCache::TFunctionCache() = default;
TFunctionCache::~TFunctionCache() = default;

TBaseFunctionToken* TFunctionCache::TryGetFunction(int32_t function, int32_t id, int32_t argCount) const
{
    auto it = functions_.find({function, id, argCount});
    return it == functions_.end() ? nullptr : it->second.get();
}

void TFunctionCache::AddFunction(int32_t function, int32_t id, int32_t argCount, TBaseFunctionToken* token)
{
    // The cache owns every token handed to it, also one whose key is taken.
    std::unique_ptr<TBaseFunctionToken> owned(token);
    auto [it, added] = functions_.try_emplace({function, id, argCount}, nullptr);
    if (added)
        it->second = std::move(owned);
    else
        extraFunctions_.push_back(std::move(owned));
}

TAttrSpaceToken* TFunctionCache::GetSpaceToken(int32_t kind, int32_t count, bool isVolatile)
{
    if (kind < 0 || kind >= 7)
        throw ERangeError("Range check error");
    auto& table = spaces_[isVolatile ? 1 : 0];
    if (table.empty())
        table.resize(7 * 256);
    const int32_t c = count & 0xFF;
    auto& slot = table[static_cast<size_t>(kind * 256 + c)];
    if (!slot)
        slot = std::make_unique<TAttrSpaceToken>(kind, c, isVolatile);
    return slot.get();
}

void TFunctionCache::AddArrayToken(TArrayDataToken* token) { arrays_.emplace_back(token); }

// --- Factory ----------------------------------------------------------------------------

TBaseParsedToken* GetOperatorToken(int32_t id)
{
    if ((id >= ptg::Add && id <= ptg::NE) || (id >= ptg::UPlus && id <= ptg::Percent))
        return StaticOperatorToken(id);
    return new TUnsupportedToken(2, id & 0xFF);
}

TBaseFunctionToken* CreateFunctionToken(int32_t id, TFunctionTokenInit init, int32_t argCount)
{
    if (init.Data->Id == UserDefinedFunctionId)
        return new TUserDefinedToken(argCount, init, id);
    return new TBaseFunctionToken(argCount, init, id);
}

TBaseFunctionToken* GetFunctionToken(int32_t id, const TCellFunctionData& data, int32_t argCount,
                                     TFunctionCache& cache)
{
    if (TBaseFunctionToken* t = cache.TryGetFunction(data.Id, id, argCount))
        return t;
    return CreateFunctionToken(id, {&cache, &data}, argCount);
}

} // namespace zv
