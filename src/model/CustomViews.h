#pragma once
// The custom views of a sheet (each a USERSVIEWBEGIN ... USERSVIEWEND
// group with the view's own selection, page breaks, margins, page setup and
// autofilter records) and the autofilter state of a sheet or a view.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ZuraVezObject.h"
#include "model/BaseRecord.h"
#include "model/RecordList.h"

namespace zv {

class TAutoFilter final : public TZuraVezObject {
public:
    // AUTOFILTERINFO's drop-down count; -1 without that record.
    int32_t DropDownCount = -1;
    // AUTOFILTER records as read.
    TMiscRecordList Filters;
    // An Open XML sheet's autoFilter element, kept whole as read.
    std::u16string KeptXml;

    bool IsSet() const { return DropDownCount >= 0; }
    // No autofilter: no drop-downs, no filters, nothing kept.
    void Clear();
    void CopyFrom(const TAutoFilter& other, TSheetInfo* info);
};

class TCustomView final : public TZuraVezObject {
public:
    // Takes the USERSVIEWBEGIN record; its first 16 bytes are the view's GUID.
    explicit TCustomView(TRecordPtr<TxBaseRecord> begin);

    // The GUID as stored (zeros when the body is shorter).
    std::array<uint8_t, 16> GetGuid() const;
    const TxBaseRecord* Begin() const { return begin_.get(); }

    // The view's settings records, in file order (not its autofilter).
    TMiscRecordList Records;
    TAutoFilter AutoFilter;

    std::unique_ptr<TCustomView> Copy(TSheetInfo* info) const;

private:
    TRecordPtr<TxBaseRecord> begin_;
};

class TCustomViewList final : public TZuraVezObject {
public:
    int32_t Count() const { return static_cast<int32_t>(views_.size()); }
    // Outside the list: "Index out of bounds".
    TCustomView& GetItem(int32_t index) const;
    // Appends the view and makes it the one being read.
    TCustomView& Open(std::unique_ptr<TCustomView> view);
    // The view being read (between its begin and end records), or nil.
    TCustomView* Current() const { return current_; }
    void Close() { current_ = nullptr; }
    // The first view with that GUID, or nil.
    TCustomView* FindByGuid(const std::array<uint8_t, 16>& guid) const;

    void CopyFrom(const TCustomViewList& other, TSheetInfo* info);

private:
    void Append(std::unique_ptr<TCustomView> view);

    std::vector<std::unique_ptr<TCustomView>> views_;
    // The first view of each GUID: every HEADERFOOTER and view filter of a
    // file looks its view up, so a walk over the views would cost n squared.
    std::map<std::array<uint8_t, 16>, TCustomView*> byGuid_;
    TCustomView* current_ = nullptr;
};

} // namespace zv
