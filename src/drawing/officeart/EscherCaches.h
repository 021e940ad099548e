#pragma once
// The client data that a shape's client record owns, and the registries
// that the records of one drawing or drawing group report to.
#include <cstdint>
#include <memory>
#include <unordered_map>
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

// Records of a drawing in the order they registered. A removal finds its
// record through an index made at the first removal and leaves a hole that
// goes at the next read, so that records removed one by one (objects
// deleted one after another) cost a step each, not a pass over the rest.
template <class T>
class TEscherRegistry {
public:
    void push_back(T* item)
    {
        if (indexed_)
            positions_[item] = items_.size();
        items_.push_back(item);
    }
    // Nothing when the record is not there.
    void Remove(const T* item)
    {
        if (!indexed_) {
            positions_.clear();
            for (size_t i = 0; i < items_.size(); ++i)
                if (items_[i])
                    positions_[items_[i]] = i;
            indexed_ = true;
        }
        const auto it = positions_.find(item);
        if (it == positions_.end())
            return;
        items_[it->second] = nullptr;
        ++holes_;
        positions_.erase(it);
    }
    size_t size() const { return Items().size(); }
    bool empty() const { return Items().empty(); }
    T* operator[](size_t index) const { return Items()[index]; }
    T* at(size_t index) const { return Items().at(index); }
    auto begin() const { return Items().begin(); }
    auto end() const { return Items().end(); }
    // The records to reorder in place; the index is made again when needed.
    std::vector<T*>& Reorder()
    {
        Items();
        indexed_ = false;
        positions_.clear();
        return items_;
    }

private:
    const std::vector<T*>& Items() const
    {
        if (holes_ > 0) {
            std::erase(items_, nullptr);
            holes_ = 0;
            indexed_ = false;
            positions_.clear();
        }
        return items_;
    }

    mutable std::vector<T*> items_;
    mutable size_t holes_ = 0;
    mutable bool indexed_ = false;
    mutable std::unordered_map<const T*, size_t> positions_;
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
    TEscherRegistry<TEscherSpRecord> items_;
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
    TEscherRegistry<TEscherBaseClientAnchorRecord> AnchorCache;
    TEscherShapeCache ShapeCache;
    TEscherRegistry<TEscherClientDataRecord> ObjCache;
};

} // namespace zv
