/*
 * Walks, edits, copies and compares a formula held in reverse Polish order, and builds such lists.
 * The cursor names the token last returned, so a walk first resets it to one before the start or
 * one past the end. Operands are skipped backwards, because an operator stands after its operands.
 * Deletion also renumbers jump targets. The builder collects tokens, hands them to a list, and
 * borrows the list's backward walk to find where operands begin.
 */
#include "formulas/ParsedTokenList.h"

#include "core/ZuraVezException.h"
#include "platform/Exception.h"

namespace zv {

namespace {

} // namespace

TParsedTokenList::TParsedTokenList(std::vector<TTokenPtr> tokens)
    : tokens_(std::move(tokens)), hasArray_(true), position_(0)
{
}

TParsedTokenList::TParsedTokenList(TTokenPtr token) : hasArray_(true), position_(0)
{
    tokens_.push_back(std::move(token));
}

TBaseParsedToken* TParsedTokenList::GetToken(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseRangeCheck();
    return tokens_[static_cast<size_t>(index)].get();
}

TBaseParsedToken* TParsedTokenList::NextToken()
{
    if (position_ + 1 < 0 || position_ + 1 >= Count())
        RaiseRangeCheck();
    return tokens_[static_cast<size_t>(++position_)].get();
}

TBaseParsedToken* TParsedTokenList::PrevToken()
{
    if (position_ - 1 < 0 || position_ - 1 >= Count())
        RaiseRangeCheck();
    return tokens_[static_cast<size_t>(--position_)].get();
}

bool TParsedTokenList::SkipToken() { return SkipOperands(1); }

// Each token passed pays for one pending operand and adds its own arguments. For 1 2 + 3 * with
// the cursor at 5, pending goes from 1 to 2 after *, 1 after 3, 2 after +, then 1 and 0, with the
// cursor on 0.
bool TParsedTokenList::SkipOperands(int64_t count)
{
    // A counter of operands still to pass replaces one level of recursion per
    // operand: a formula of 65535 bytes may nest that deep.
    int64_t pending = count;
    while (pending > 0) {
        if (position_ <= 0)
            return false;
        TBaseParsedToken* t = PrevToken();
        --pending;
        // An ignored token is no operand itself, so the walk goes on to the one before it; if
        // there is none, PrevToken raises a range error and false is not returned.
        while (t->IsIgnoreInCalc())
            t = PrevToken();
        if (t->ArgCount > 0)
            pending += t->ArgCount;
    }
    return true;
}

void TParsedTokenList::SkipTokenOrRaise()
{
    if (!SkipToken())
        RaiseZuraVezError(ZvErr::FormulaCannotBeEvaluated, {u""});
}

void TParsedTokenList::DeleteToken()
{
    if (position_ < 0 || position_ >= Count())
        RaiseZuraVezError(ZvErr::InternalError);
    const int32_t pos = position_;
    for (int32_t i = 0; i < Count(); ++i) {
        if (i == pos)
            continue;
        // With index 2 deleted, a target 5 held by token 0 becomes 4, while a target 2 stays and
        // now means the token that followed. Negative targets are left as they are.
        for (int32_t& target : tokens_[static_cast<size_t>(i)]->JumpTargets()) {
            if (i > pos ? target >= 0 : target > pos)
                --target;
        }
    }
    // The cursor keeps its index, so it now names the next token, or equals Count when the last
    // one went.
    tokens_.erase(tokens_.begin() + pos);
}

void TParsedTokenList::ReplaceToken(int32_t index, TTokenPtr token)
{
    tokens_.at(static_cast<size_t>(index)) = std::move(token);
}

void TParsedTokenList::ReplaceWithOffsetToken(int32_t baseRow, int32_t baseCol, int32_t gridKind)
{
    auto* ref = dynamic_cast<TBaseRefToken*>(GetToken(position_));
    if (!ref)
        throw EInvalidOperation("Invalid class typecast");
    // The new token is built before the old one is freed; if building raises, the list is
    // unchanged.
    ReplaceToken(position_, ref->CreateOffsetToken(baseRow, baseCol, gridKind));
}

void TParsedTokenList::OffsetTokenInPlace(int32_t rowOffset, int32_t colOffset, int32_t gridKind)
{
    auto* ref = dynamic_cast<TBaseRefToken*>(GetToken(position_));
    if (!ref)
        throw EInvalidOperation("Invalid class typecast");
    ref->OffsetInPlace(rowOffset, colOffset, gridKind);
}

void TParsedTokenList::ReplaceWithRefError()
{
    // Called for its range check: a bad cursor raises ERangeError here, before at() in
    // ReplaceToken could throw std::out_of_range.
    GetToken(position_);
    ReplaceToken(position_, MakeToken<TRefToken>(ptg::RefErr, 0, 0, false, false));
}

bool TParsedTokenList::IsExpFormula() const
{
    return Count() == 1 && dynamic_cast<const TExp_Token*>(tokens_[0].get()) != nullptr;
}

bool TParsedTokenList::SameTokens(const TParsedTokenList* other) const
{
    if (!other || other->Count() != Count())
        return false;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TBaseParsedToken* a = tokens_[static_cast<size_t>(i)].get();
        const TBaseParsedToken* b = other->tokens_[static_cast<size_t>(i)].get();
        if (a != b && !a->SameToken(b))
            return false;
    }
    return true;
}

std::unique_ptr<TParsedTokenList> TParsedTokenList::Clone(bool share, TFunctionCache* cache) const
{
    if (!hasArray_)
        return std::make_unique<TParsedTokenList>();
    std::vector<TTokenPtr> copy;
    copy.reserve(tokens_.size());
    for (const TTokenPtr& t : tokens_)
        copy.push_back(share && cache && t->CanShare() ? t->CloneShared(*cache) : t->CloneForCopy());
    auto list = std::make_unique<TParsedTokenList>(std::move(copy));
    list->position_ = 0;
    list->TextLength = 0;
    return list;
}

// --- Builder ----------------------------------------------------------------------------

void TParsedTokenListBuilder::CheckIndex(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
}

int32_t TParsedTokenListBuilder::Add(TTokenPtr token)
{
    tokens_.push_back(std::move(token));
    return Count() - 1;
}

TBaseParsedToken* TParsedTokenListBuilder::GetToken(int32_t index) const
{
    CheckIndex(index);
    return tokens_[static_cast<size_t>(index)].get();
}

void TParsedTokenListBuilder::SetToken(int32_t index, TTokenPtr token)
{
    CheckIndex(index);
    tokens_[static_cast<size_t>(index)] = std::move(token);
}

void TParsedTokenListBuilder::Delete(int32_t index)
{
    CheckIndex(index);
    tokens_.erase(tokens_.begin() + index);
}

std::unique_ptr<TParsedTokenList> TParsedTokenListBuilder::ToTokenList()
{
    auto list = std::make_unique<TParsedTokenList>(std::move(tokens_));
    // A moved-from vector has no promised content; clearing it lets the builder be used again.
    tokens_.clear();
    return list;
}

int32_t TParsedTokenListBuilder::OperandsStart(int32_t count)
{
    // The list's walk over the builder's tokens, lent and given back.
    TParsedTokenList list(std::move(tokens_));
    // Gives the tokens back on an exception too; declared after the list, it is destroyed while
    // the list still lives. For 1 2 + 3, count 1 yields 3 and count 2 yields 0.
    struct TGiveBack {
        TParsedTokenList& From;
        std::vector<TTokenPtr>& To;
        ~TGiveBack() { To = std::move(From.tokens_); }
    } giveBack{list, tokens_};
    list.ResetPositionToLast();
    for (int32_t i = 0; i < count; ++i)
        if (!list.SkipToken())
            return -1;
    return list.GetPosition();
}

} // namespace zv
