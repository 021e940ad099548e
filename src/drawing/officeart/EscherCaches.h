#pragma once
// The client data that a shape's client record owns, and the registries
// that the records of one drawing or drawing group report to.
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/officeart/EscherRecord.h"

namespace zv {

class TBreakList;
class TEscherBaseClientAnchorRecord;
class TEscherBStoreRecord;
class TEscherClientDataRecord;
class TEscherDggRecord;
class TEscherDgRecord;
class TEscherOutStream;
class TEscherSolverContainerRecord;
class TEscherSpgrContainerRecord;
class TEscherSpRecord;

// The OBJ or TXO data that follows a client-data or client-text-box record
// in the BIFF stream.
class TBaseClientData {
public:
    virtual ~TBaseClientData() = default;
    virtual int32_t GetObjId() const { return 0; }
    virtual void SetObjId(int32_t) {}
    // 0 none, 1 text (TXO), 2 object (OBJ).
    virtual TClientType ClientKind() const { return TClientType::None; }
    virtual std::unique_ptr<TBaseClientData> Clone() const = 0;
    // A copy of an object moved by the offsets: its formulas' relative
    // references move as a copied cell formula's do.
    virtual void ArrangeCopy(int32_t /*rowOffset*/, int32_t /*colOffset*/) {}
    // Writes its own BIFF records.
    virtual void SaveToStream(TEscherOutStream& stream) const = 0;
    // Bytes SaveToStream writes, record headers included.
    virtual int64_t TotalSize() const = 0;
    virtual bool IsSkippedOnSave() const { return false; }
};

class TEscherDwgGroupCache {
public:
    bool Destroying = false;
    TEscherBStoreRecord* BStore = nullptr;
    TEscherDggRecord* Dgg = nullptr;
};

// The shape records of a drawing, ordered by shape id for searching.
class TEscherShapeCache {
public:
    void Add(TEscherSpRecord* shape);
    void Remove(TEscherSpRecord* shape);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Index checked: XlsErr 20 outside.
    TEscherSpRecord* GetItem(int32_t index);
    // True with the index, or false with the insertion point.
    bool Find(uint32_t shapeId, int32_t& index);
    // A shape's id changed.
    void Changed() { sorted_ = false; }

private:
    void Sort();
    std::vector<TEscherSpRecord*> items_;
    bool sorted_ = true;
};

class TEscherDwgCache {
public:
    virtual ~TEscherDwgCache() = default;
    // The top shape-group container.
    virtual TEscherSpgrContainerRecord* GetPatriarch() const { return Patriarch; }

    bool Destroying = false;
    int64_t MaxObjId = 0;
    TEscherDgRecord* Dg = nullptr;
    TEscherSolverContainerRecord* Solver = nullptr;
    TEscherSpgrContainerRecord* Patriarch = nullptr;
    std::vector<TEscherBaseClientAnchorRecord*> AnchorCache;
    TEscherShapeCache ShapeCache;
    std::vector<TEscherClientDataRecord*> ObjCache;
};

// Removes one pointer from a registry, if present.
template <class T>
void RemoveFromCache(std::vector<T*>& cache, const T* item)
{
    for (size_t i = cache.size(); i-- > 0;)
        if (cache[i] == item) {
            cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

} // namespace zv
