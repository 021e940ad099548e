#pragma once
// A formula as tokens in reverse Polish order, with a cursor for forward
// walks (writers) and backward walks that skip whole operands (readers that
// need the argument structure). The list owns its tokens but the shared ones.
#include <cstdint>
#include <memory>
#include <vector>

#include "formulas/ParsedTokens.h"

namespace zv {

class TParsedTokenList {
public:
    // A list without an array: empty.
    TParsedTokenList() = default;
    explicit TParsedTokenList(std::vector<TTokenPtr> tokens);
    // A list of one token.
    explicit TParsedTokenList(TTokenPtr token);
    TParsedTokenList(const TParsedTokenList&) = delete;
    TParsedTokenList& operator=(const TParsedTokenList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(tokens_.size()); }
    bool IsEmpty() const { return tokens_.empty(); }
    bool HasArray() const { return hasArray_; }
    // Outside 0..Count-1: ERangeError.
    TBaseParsedToken* GetToken(int32_t index) const;

    void ResetPositionToStart() { position_ = -1; }
    void ResetPositionToLast() { position_ = Count(); }
    TBaseParsedToken* NextToken();
    TBaseParsedToken* PrevToken();
    bool Eof() const { return !hasArray_ || position_ >= Count() - 1; }
    bool Bof() const { return !hasArray_ || position_ <= 0; }
    int32_t GetPosition() const { return position_; }
    void SetPosition(int32_t position) { position_ = position; }
    void RestorePosition(int32_t position) { position_ = position; }
    void StepBack() { --position_; }

    // Back over one whole operand, ending on its first token; false when the
    // list holds too few tokens (the cursor is then not restored).
    bool SkipToken();
    // Back over count operands.
    bool SkipOperands(int64_t count);
    // SkipToken, or ZvErr 22.
    void SkipTokenOrRaise();

    // Removes the token at the cursor and fixes every jump target past it.
    // Cursor outside the list: ZvErr 0.
    void DeleteToken();
    // The reference token at the cursor becomes its plain form for the base cell.
    void ReplaceWithOffsetToken(int32_t baseRow, int32_t baseCol, int32_t gridKind);
    void OffsetTokenInPlace(int32_t rowOffset, int32_t colOffset, int32_t gridKind);
    // The token at the cursor becomes a #REF! cell reference.
    void ReplaceWithRefError();
    // Replaces the token at index (freed unless shared).
    void ReplaceToken(int32_t index, TTokenPtr token);

    // A single tExp: the cell shows a shared or array formula kept elsewhere.
    bool IsExpFormula() const;
    bool SameTokens(const TParsedTokenList* other) const;
    // share with a cache: cache-owned tokens are replaced by the cache's equal
    // ones; otherwise every token is copied (shared ones stay themselves).
    std::unique_ptr<TParsedTokenList> Clone(bool share = false, TFunctionCache* cache = nullptr) const;

    int32_t TextLength = 0;

private:
    friend class TParsedTokenListBuilder;

    std::vector<TTokenPtr> tokens_;
    bool hasArray_ = false;
    int32_t position_ = 0;
};

class TParsedTokenListBuilder {
public:
    TParsedTokenListBuilder() { tokens_.reserve(4); }
    TParsedTokenListBuilder(const TParsedTokenListBuilder&) = delete;
    TParsedTokenListBuilder& operator=(const TParsedTokenListBuilder&) = delete;

    int32_t Add(TTokenPtr token);
    int32_t Count() const { return static_cast<int32_t>(tokens_.size()); }
    // Outside 0..Count-1: EArgumentOutOfRangeException "Index out of bounds".
    TBaseParsedToken* GetToken(int32_t index) const;
    // The token that was there is freed unless shared.
    void SetToken(int32_t index, TTokenPtr token);
    void Delete(int32_t index);
    void Clear() { tokens_.clear(); }
    // The list takes the tokens; the builder is left empty.
    std::unique_ptr<TParsedTokenList> ToTokenList();
    // The index of the first token of the last count operands; -1 when the
    // builder holds too few. A token list's walk: its errors pass through.
    int32_t OperandsStart(int32_t count);

private:
    void CheckIndex(int32_t index) const;
    std::vector<TTokenPtr> tokens_;
};

} // namespace zv
