/*
 * Finds the objects of a drawing by object id, and the text that belongs to one. The first Find
 * walks the whole tree and fills the index; later calls look in the map alone, while Add and
 * Forget keep it in step as shapes come and go. Each of these takes the same lock, since Find
 * writes mutable members although it is const. Once two records were seen with one id, Forget and
 * KeptThroughReorder answer false, and the index has to be read again.
 */
#include "drawing/sheetdrawing/DrawingObjects.h"

#include <atomic>

#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/ObjRecord.h"

namespace zv {

namespace {

const TRawClientData* ClientDataOf(const TEscherClientDataRecord& record)
{
    return dynamic_cast<const TRawClientData*>(record.ClientData.get());
}

const TTxo* FirstTextIn(const TEscherRecord& root)
{
    const TTxo* found = nullptr;
    ForEachEscherRecord(root, [&](const TEscherRecord& r, int) {
        // Returning skips just this record, so the test keeps a later text from replacing the
        // first.
        if (found)
            return;
        if (const auto* box = dynamic_cast<const TEscherClientTextBoxRecord*>(&r))
            if (const TRawClientData* data = ClientDataOf(*box))
                found = data->Txo();
    });
    return found;
}

// The OBJ records inside the record, in drawing order, each with its id.
template <class F>
void ForEachObjectIdIn(const TEscherRecord& root, F&& take)
{
    ForEachEscherRecord(root, [&](const TEscherRecord& r, int) {
        const auto* record = dynamic_cast<const TEscherClientDataRecord*>(&r);
        if (record && record->ExpectedKind() == TClientType::Object)
            if (const TObjRecord* obj = ObjOf(*record))
                take(obj->GetObjId(), record);
    });
}

std::atomic<uint64_t> objectIdIndexReadings{0};

} // namespace

uint64_t ObjectIdIndexReadings() { return objectIdIndexReadings.load(std::memory_order_relaxed); }

const TEscherClientDataRecord* TObjectIdIndex::Find(int32_t objId) const
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!built_) {
        built_ = true;
        objectIdIndexReadings.fetch_add(1, std::memory_order_relaxed);
        if (root_)
            ForEachObjectIdIn(*root_, [this](int32_t id, const TEscherClientDataRecord* record) {
                // The emplace must stand left of the ||: with sharedIds_ tested first, one shared
                // id would keep all later ids out of the map.
                sharedIds_ = !ids_.emplace(id, record).second || sharedIds_;
            });
    }
    const auto it = ids_.find(objId);
    return it == ids_.end() ? nullptr : it->second;
}

void TObjectIdIndex::Add(const TEscherRecord& shape)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!built_)
        return;
    // Appended after every shape: an id already held keeps its first shape.
    ForEachObjectIdIn(shape, [this](int32_t id, const TEscherClientDataRecord* record) {
        sharedIds_ = !ids_.emplace(id, record).second || sharedIds_;
    });
}

bool TObjectIdIndex::KeptThroughReorder() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return !sharedIds_;
}

bool TObjectIdIndex::Forget(int32_t objId)
{
    std::lock_guard<std::mutex> guard(lock_);
    ids_.erase(objId);
    // False for an index not built yet as well.
    return built_ && !sharedIds_;
}

const TObjRecord* ObjOf(const TEscherClientDataRecord& shape)
{
    const TRawClientData* data = ClientDataOf(shape);
    return data ? data->Obj() : nullptr;
}

const TTxo* TextOf(const TEscherClientDataRecord& shape)
{
    if (shape.Parent)
        for (const auto& child : shape.Parent->Children)
            if (const auto* box = dynamic_cast<const TEscherClientTextBoxRecord*>(child.get()))
                if (const TRawClientData* data = ClientDataOf(*box); data && data->Txo())
                    return data->Txo();
    // A shape inside a group may have its text in a sibling, so the whole top-level shape is
    // searched last.
    const TEscherRecord* top = shape.GetTopShape();
    return top ? FirstTextIn(*top) : nullptr;
}

} // namespace zv
