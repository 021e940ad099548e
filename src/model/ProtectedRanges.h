#pragma once
// The protection records of a sheet as the model holds them: its protected
// ranges (read from FEAT records or protectedRange elements) and the
// allowed-operations header of sheet protection (FEATHDR).
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Protection.h"
#include "core/StringComparer.h"
#include "model/BaseRecord.h"
#include "model/MergedCellIndex.h"
#include "model/RangeEdit.h"

namespace zv {

// Record id and feature kind of protection features.
inline constexpr int32_t FeatHdrRecordId = 0x0867;
inline constexpr int32_t FeatRecordId = 0x0868;
inline constexpr int32_t FeatureKindProtection = 2;
// What a protected sheet allows when it stores no choice: selecting locked
// and unlocked cells.
inline constexpr uint32_t DefaultAllowedOperations = 0x4400;

// A FEATHDR or FEAT body of the protection feature.
bool IsProtectionFeature(std::span<const uint8_t> data);
// A FEATHDR of sheet protection: the record id, kind 2, and the allowed bits
// (bit 0 objects editable, bit 1 scenarios editable, then FormatCells ..
// SelectUnlockedCells).
TRecordPtr<TxBaseRecord> CreateSheetProtectHeader(uint32_t allowed);
// The allowed bits of a header; bytes it lacks keep the default.
uint32_t SheetProtectAllowedBits(std::span<const uint8_t> data);
// Writes the bits into a header, padding a short one to 23 bytes first.
void SetSheetProtectAllowedBits(TxBaseRecord& header, uint32_t allowed);
// A protected-range FEAT body, ranges 0-based; false for one too short for
// its range count.
bool ReadProtectedRangeFeat(std::span<const uint8_t> data, TProtectedRange& range);

// The protected ranges of a sheet in order, with their names looked up
// ignoring case.
class TProtectedRangeList {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const TProtectedRange& GetItem(int32_t index) const { return items_.at(static_cast<size_t>(index)); }
    // Checked as CheckRange with no index; the list is unchanged on failure.
    void Add(const TProtectedRange& range);
    // As read from a file: names are not checked, and a repeated name keeps
    // its first range in the name index.
    void AddLoaded(TProtectedRange range);
    void Delete(int32_t index);
    void Clear();
    // The range of that name, or -1.
    int32_t IndexOf(std::u16string_view name) const;
    // The cells of each range (0-based) follow a range edit of the sheet as
    // the cells do; a range the edit deletes or overwrites goes, and a
    // protected range left without cells goes with it. Only the ranges the
    // edit reaches are looked at; reversed ones hold no cell and stay.
    void FollowRangeEdit(const TRangeEdit& edit);
    // A missing name: ZvErr 168 ("range.Name"); a name not starting with a
    // letter, holding other than letters, digits, blanks, "." and "_", or
    // naming a cell ("B7", "R2C3"): ZvErr 171; a name another range has
    // (index -1: any range): ZvErr 170.
    void CheckRange(const TProtectedRange& range, int32_t index) const;

private:
    void Reindex() const;
    // Which ranges, as (protected range, range) positions, an edit may move:
    // all of a short list; else those the place index finds meeting the
    // edit's reach.
    std::vector<std::pair<int32_t, int32_t>> RangesReached(const TRangeEdit& edit);

    // The places of the ranges, each filed under its number in `Keys`; a
    // range that moves is filed again where it went (its old place stays
    // on file until too many do). A copy of the list starts without one.
    struct TPlaces {
        TPlaces() = default;
        TPlaces(const TPlaces&) {}
        TPlaces& operator=(const TPlaces&)
        {
            Index.reset();
            Keys.clear();
            return *this;
        }
        TPlaces(TPlaces&&) = default;
        TPlaces& operator=(TPlaces&&) = default;
        std::unique_ptr<TMergedCellIndex> Index;
        std::vector<std::pair<int32_t, int32_t>> Keys;
        // The ranges of the list while the index stands.
        size_t Ranges = 0;
    };
    TPlaces places_;

    // A deque: ranges deleted from the front one by one leave without
    // moving all the others each time.
    std::deque<TProtectedRange> items_;
    // Rebuilt at the first lookup after a deletion, so that deleting many
    // one by one does not index the rest each time.
    mutable std::unordered_map<std::u16string, int32_t, TIgnoreCaseHash, TIgnoreCaseEqual> byName_;
    mutable bool indexStale_ = false;
};

} // namespace zv
