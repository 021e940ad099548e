#pragma once
// Elements a reader does not understand, kept as XML text with the object
// they belong to, so that they travel with it when it is copied.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/ZuraVezObject.h"
#include "model/BaseRecord.h"
#include "model/RecordList.h"

namespace zv {

class TFutureStorageRecord : public TXlsxBaseRecord {
public:
    // The text with its AlternateContent wrappers replaced by the content
    // of their Fallback.
    static TRecordPtr<TFutureStorageRecord> Create(std::u16string_view xml);
    TRecordPtr<TBaseRecord> Clone() const override;
    virtual TParentTag GetParentTag() const { return {}; }
    virtual std::u16string GetExtUri() const { return {}; }

    // Removes every AlternateContent wrapper, keeping what its Fallback holds.
    static std::u16string StripAlternateContent(std::u16string_view xml);

    std::u16string Xml;

protected:
    TFutureStorageRecord() = default;
    TFutureStorageRecord(const TFutureStorageRecord&) = default;
    ~TFutureStorageRecord() override = default;
};

// An element of an extension list, with its uri.
class TWorkbookOrSheetExtLstRecord final : public TFutureStorageRecord {
public:
    static TRecordPtr<TWorkbookOrSheetExtLstRecord> Create(std::u16string_view xml, std::u16string uri,
                                                           TParentTag parent = {});
    TRecordPtr<TBaseRecord> Clone() const override;
    TParentTag GetParentTag() const override { return parent_; }
    std::u16string GetExtUri() const override { return uri_; }

private:
    TWorkbookOrSheetExtLstRecord() = default;
    TWorkbookOrSheetExtLstRecord(const TWorkbookOrSheetExtLstRecord&) = default;
    ~TWorkbookOrSheetExtLstRecord() override = default;

    TParentTag parent_;
    std::u16string uri_;
};

class TFutureStorage : public TZuraVezObject {
public:
    int32_t Count() const { return records_.Count(); }
    // Outside 0..Count-1: "Index out of bounds".
    TFutureStorageRecord* GetRecord(int32_t index) const { return records_.GetItem(index); }
    void Add(TRecordPtr<TFutureStorageRecord> record) { records_.Add(std::move(record)); }
    using TZuraVezObject::Equals;
    bool Equals(const TFutureStorage& other) const;

private:
    TBaseRecordList<TFutureStorageRecord> records_;
};

// A nil record does nothing; the storage is made on the first record.
void AddFutureStorageRecord(std::unique_ptr<TFutureStorage>& storage, TRecordPtr<TFutureStorageRecord> record);
std::unique_ptr<TFutureStorage> CloneFutureStorage(const TFutureStorage* storage);

} // namespace zv
