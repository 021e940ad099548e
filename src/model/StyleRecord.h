#pragma once
// Cell styles: named style XFs. Built-in styles are numbered 0 to 53; ids 1
// and 2 are the outline styles of each level (RowLevel_n, ColLevel_n).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/ByteArray.h"
#include "core/StringComparer.h"
#include "core/ZvFormat.h"
#include "model/BaseRecord.h"
#include "model/RecordList.h"

namespace zv {

class TBiff8XFMap;
class TCodePageDecoder;

// The name of a built-in style; ids 1 and 2 append level + 1, ids 54 to 255
// are "INTERNAL__" + id.
std::u16string BuiltInStyleName(int32_t id, int32_t level);
// The built-in id of a name (ignoring case and surrounding blanks) with its
// outline level (-1 for other styles), or -1.
int32_t BuiltInStyleIdFromName(std::u16string_view name, int32_t& level);
// Category of a built-in style; 0 outside 0..53.
int32_t GetBuiltInStyleCategory(int32_t id);
// The format a built-in style has in a new workbook; a negative id gives
// the undefined format.
TZvFormat GetBuiltInStyleFormat(int32_t id);

// STYLEEXT (0x0892), kept as read; the style list applies it to the style
// of the same name.
class TStyleExRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x0892;
    explicit TStyleExRecord(std::vector<uint8_t> data) : TxBaseRecord(RecordId, std::move(data)) {}
    TRecordPtr<TBaseRecord> Clone() const override;

private:
    TStyleExRecord(const TStyleExRecord&) = default;
    ~TStyleExRecord() override = default;
};

// STYLE (0x0293) as the model holds it.
class TStyleRecord final : public TBaseRecord {
public:
    static constexpr int32_t RecordId = 0x0293;
    static constexpr size_t MaxNameLength = 255;

    // From a STYLE body; the XF index is translated through the map when one
    // is given. A body too short for a field raises XlsErr 14.
    static TRecordPtr<TStyleRecord> Create(int32_t id, const TCodePageDecoder* encoding, const TBiff8XFMap* xfMap,
                                           TByteSpan body);
    // Names must have 1 to 255 characters: ZvErr 154 or 155 otherwise.
    static TRecordPtr<TStyleRecord> CreateFromValues(std::u16string_view name, int32_t category, bool custom,
                                                     bool hidden, int32_t level, int32_t builtInId, int32_t xf);
    static TRecordPtr<TStyleRecord> CreateBuiltIn(int32_t builtInId, int32_t xf, int32_t level);
    static TRecordPtr<TStyleRecord> CreateUser(std::u16string_view name, int32_t xf, bool hidden);
    // A built-in id of 0 or more gives the built-in name instead of name.
    static TRecordPtr<TStyleRecord> CreateNamed(std::u16string_view name, int32_t xf, int32_t builtInId, bool custom,
                                                bool hidden, int32_t level);

    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo*) const override { return Clone(); }
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    // Placeholders added by the model are never written.
    int64_t TotalSize() const override { return Placeholder ? 0 : TotalSizeNoHeaders() + 4; }
    int64_t TotalSizeNoHeaders() const override;
    // Names ignoring case; against another kind of record: 1.
    int32_t CompareRec(const TBaseRecord& other) const override;

    std::u16string Name;
    // 0 custom, 1 good/bad/neutral, 2 data and model, 3 titles and headings,
    // 4 themed, 5 number format.
    int32_t Category = 0;
    int32_t XFIndex = 0;
    int32_t BuiltInId = -1;
    int32_t Level = -1;
    bool Hidden = false;
    bool Custom = false;
    // The XF properties of the STYLEEXT record, kept for saving.
    std::vector<uint8_t> ExtraProperties;
    bool Placeholder = false;

private:
    TStyleRecord() = default;
    TStyleRecord(const TStyleRecord&) = default;
    ~TStyleRecord() override = default;
};

class TStyleRecordList : public TBaseRecordList<TStyleRecord> {
public:
    TStyleRecordList() = default;

    void Added(TStyleRecord* record, int32_t index) override;
    void Removed(TStyleRecord* record, int32_t index) override;
    void Sort() override;

    // New styles and deletions wait until the list is next read by position,
    // so that many of them cost one pass instead of a shift each. Every read
    // by position below places them first; reads by name need not.
    int32_t Count() const { Settle(); return TBaseRecordList::Count(); }
    TStyleRecord* GetItem(int32_t index) const { Settle(); return TBaseRecordList::GetItem(index); }
    TStyleRecord* operator[](int32_t index) const { return GetItem(index); }
    auto begin() const { Settle(); return TBaseRecordList::begin(); }
    auto end() const { Settle(); return TBaseRecordList::end(); }
    void SetItem(int32_t index, TRecordPtr<TStyleRecord> record)
    {
        Settle();
        TBaseRecordList::SetItem(index, std::move(record));
    }
    int32_t Add(TRecordPtr<TStyleRecord> record)
    {
        Settle();
        return TBaseRecordList::Add(std::move(record));
    }
    TRecordPtr<TStyleRecord> Extract(int32_t index)
    {
        Settle();
        return TBaseRecordList::Extract(index);
    }
    int32_t InsertInOrder(TRecordPtr<TStyleRecord> record)
    {
        Settle();
        return TBaseRecordList::InsertInOrder(std::move(record));
    }
    void Delete(int32_t index) override;
    void Clear() override;
    int64_t TotalSize() const override;
    int64_t TotalSizeNoHeaders() const override;
    void CopyFrom(const TBaseRecordList* list, TSheetInfo* info) override;
    // Deletes a style of this list; it leaves the name index at once.
    void DeleteStyle(const TStyleRecord* style);

    bool Contains(std::u16string_view name) const { return TryGetStyle(name) != nullptr; }
    TStyleRecord* TryGetStyle(std::u16string_view name) const;
    // XF index of the named style (case ignored); -1 when absent or the name
    // is no valid style name.
    int32_t FindStyleXF(std::u16string_view name) const;
    // Name of the style of an XF: for 0 the normal style's; else the last
    // style naming it; empty when none.
    std::u16string GetStyleNameForXF(int32_t xf) const;
    // Points the named style at an XF, creating it when absent. An empty name:
    // ZvErr 154; one over 255 characters: ZvErr 155.
    void SetStyle(std::u16string_view name, int32_t xf);
    // Hidden, custom, category, built-in id and kept XF properties of the
    // style whose name the record gives exactly; other records are ignored.
    // A body too short for its name raises XlsErr 14.
    void ApplyStyleEx(const TStyleExRecord& record);
    // Adds the outline styles that are missing, RowLevel_1, ColLevel_1 ...
    // ColLevel_7, the k-th pointing at style XF k, as placeholders.
    void EnsureOutlineStyles();

private:
    std::unordered_map<std::u16string, TStyleRecord*, TIgnoreCaseHash, TIgnoreCaseEqual> byName_;
    // The style added last with XF 0.
    TStyleRecord* normal_ = nullptr;
    // XF index -> the last style in list order naming it; every cell format
    // asks it, so it is built once rather than searched each time.
    mutable std::unordered_map<int32_t, const TStyleRecord*> byXF_;
    mutable bool byXFValid_ = false;
    // The styles stand in name order: sorted since, and no style entered or
    // was renamed. A new style then goes to its place, not a sort of all.
    bool inNameOrder_ = false;
    bool placingInOrder_ = false;
    // Edits not yet placed: styles to add in name order (only while the list
    // is in name order) and styles deleted but still held in the list.
    void Settle() const;
    mutable std::vector<TRecordPtr<TStyleRecord>> arriving_;
    mutable std::unordered_set<const TStyleRecord*> leaving_;
};

} // namespace zv
