#pragma once
// The sheet directory of the workbook globals: one BOUNDSHEET record per
// sheet in tab order, and the case-insensitive index of the sheet names.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/FormulaHolderChanges.h"
#include "core/StringComparer.h"
#include "model/BaseRecord.h"
#include "model/RecordList.h"

namespace zv {

// BOUNDSHEET (0x0085): stream offset of the sheet's BOF (4 bytes), option
// word (visibility in bits 0-1, sheet type in the high byte), then the name
// as a BIFF8 string with a 1-byte count.
class TBoundSheetRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x0085;

    // From a record read off a stream. A body too short for its fields or a
    // name running past it: XlsErr 4.
    static TRecordPtr<TBoundSheetRecord> Create(int32_t id, std::vector<uint8_t> data);
    // A BIFF8 body for a sheet that comes from another form.
    static TRecordPtr<TBoundSheetRecord> CreateFromName(int32_t options, std::u16string_view name, uint32_t position);
    // The same at position 0, keeping the code name beside the body.
    static TRecordPtr<TBoundSheetRecord> CreateFromNames(int32_t options, std::u16string_view codeName,
                                                         std::u16string_view sheetName);

    TRecordPtr<TBaseRecord> Clone() const override;

    const std::u16string& GetSheetName() const { return name_; }
    // Rewrites the name in the body; the caller made it valid and unique.
    void SetSheetName(std::u16string_view name);
    int32_t GetOptions() const { return GetWord(4); }
    void SetOptions(int32_t options) { SetWord(4, static_cast<uint16_t>(options)); }
    int32_t GetVisibilityByte() const { return GetByte(4); }
    // 0 worksheet or dialog, 1 macro sheet, 2 chart, 6 module.
    int32_t GetSheetType() const { return GetByte(5); }
    uint32_t GetStreamPosition() const { return static_cast<uint32_t>(GetCardinal(0)); }

    // Not part of the body: the code name of a sheet from Open XML and the
    // relationship id of its part.
    std::u16string CodeName;
    std::u16string RelId;

private:
    TBoundSheetRecord(std::vector<uint8_t> data, std::u16string name);
    TBoundSheetRecord(const TBoundSheetRecord&) = default;
    ~TBoundSheetRecord() override = default;
    static std::vector<uint8_t> MakeBody(uint32_t position, int32_t options, std::u16string_view name);

    std::u16string name_;
    // Formula text names sheets by these names: a record made, renamed
    // (SetSheetName makes a fresh body) or freed moves the count.
    TFormulaHolderMark holderMark_;
};

// Sheet name -> 0-based position, names compared without regard to case.
class TSheetNameList {
public:
    // XlsErr 35 when the name is there already (ignoring case). Answers
    // the name's slot for its position: it stays put until the name goes,
    // so the owner may renumber positions without looking names up.
    int32_t* Add(std::u16string_view name, int32_t index);
    // Position of the name, -1 when absent.
    int32_t IndexOf(std::u16string_view name) const;
    // The name's slot (as Add answered it), nil when absent.
    const int32_t* SlotOf(std::u16string_view name) const;
    // Position of the name; absent: ZvErr 9 "Sheet does not exist".
    int32_t GetSheetIndex(std::u16string_view name) const;
    void Remove(std::u16string_view name);
    void Clear() { map_.clear(); }
    int32_t Count() const { return static_cast<int32_t>(map_.size()); }

    // Any text made into a sheet name: its first 31 characters, "/\?[]*"
    // as "_", ":" as ".", empty as one blank, a trailing apostrophe as "_".
    static std::u16string MakeValidSheetName(std::u16string_view text);

private:
    std::unordered_map<std::u16string, int32_t, TIgnoreCaseHash, TIgnoreCaseEqual> map_;
};

class TBoundSheetList {
public:
    // Sheet indexes are 16-bit in formulas and references, with the top
    // values reserved.
    static constexpr int32_t MaxSheets = 65530;

    int32_t Count() const { return records_.Count(); }
    // Outside 0..Count-1: "Index out of bounds".
    TBoundSheetRecord* GetItem(int32_t index) const { return records_.GetItem(index); }

    // Appends while loading; a name already present (ignoring case): XlsErr
    // 35; more than MaxSheets sheets: XlsErr 51.
    void Add(TRecordPtr<TBoundSheetRecord> record);
    // Inserts at a position 0..Count; later sheets move up. Same errors.
    void Insert(int32_t position, TRecordPtr<TBoundSheetRecord> record);
    // Removes up to count records from the index on.
    void Delete(int32_t index, int32_t count);
    void Clear();

    const std::u16string& GetSheetName(int32_t index) const { return GetItem(index)->GetSheetName(); }
    // The name is made valid first; another sheet with it: XlsErr 35.
    void SetSheetName(int32_t index, std::u16string_view name);
    // 0 hidden, 1 very hidden, 2 visible.
    int32_t GetSheetVisible(int32_t index) const;
    void SetSheetVisible(int32_t index, int32_t visible);
    int32_t IndexOf(std::u16string_view name) const { return FreshNames().IndexOf(name); }
    // The first of base + "1", base + "2", ... (made valid) that no sheet
    // holds, ignoring case. A base too long for the number is cut before it.
    std::u16string FirstFreeName(std::u16string_view base);
    // The name base + number made valid, the base cut so that the number fits.
    static std::u16string NumberedName(std::u16string_view base, int32_t number);
    const TSheetNameList& Names() const { return FreshNames(); }
    // Moves on every change of the sheets' names or order. The values come
    // from one count for the whole process: two lists that differ never
    // show the same one, so a reader may keep what it built from the names
    // while the value stays.
    uint64_t NamesStamp() const { return namesStamp_; }

    // TABID: the tab identifiers, kept as read.
    TRecordPtr<TxBaseRecord> TabId;

    // --- Sheet ids (TABID words, Open XML sheetId attributes) ---------------

    // Appends an id; the highest id follows it up.
    void AddTabId(uint32_t id);
    // The 16-bit words of a TABID body; a zero word clears the ids and ends
    // the reading (an odd last byte is no id).
    void LoadTabIds(std::span<const uint8_t> body);
    const std::vector<uint32_t>& SheetIds() const { return sheetIds_; }
    uint32_t HighestSheetId() const { return highestSheetId_; }

private:
    void CheckRoom() const;
    // A name is in names_ as soon as its sheet is; the positions of the
    // sheets from staleFrom_ on are brought up to date at the next look-up,
    // so that n sheets inserted at the front cost no walk each.
    const TSheetNameList& FreshNames() const;
    void PositionsMovedFrom(int32_t position) { staleFrom_ = std::min(staleFrom_, position); }
    static uint64_t NextNamesStamp();
    void NamesChanged() { namesStamp_ = NextNamesStamp(); }
    // A name that goes leaves the free-name search its number, if it is one
    // of the base's names.
    void NameFreed(std::u16string_view name);

    TBaseRecordList<TBoundSheetRecord> records_;
    mutable TSheetNameList names_;
    // The position slot of each sheet's name in names_, in sheet order.
    std::vector<int32_t*> positionSlots_;
    mutable int32_t staleFrom_ = INT32_MAX;
    std::vector<uint32_t> sheetIds_;
    uint32_t highestSheetId_ = 0;
    // Every number below freeFrom_ gives a name of freeBase_ that is taken:
    // the search for the next free one starts there, until a name goes.
    std::u16string freeBase_;
    int32_t freeFrom_ = 1;
    uint64_t namesStamp_ = NextNamesStamp();
};

} // namespace zv
