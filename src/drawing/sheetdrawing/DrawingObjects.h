#pragma once
// The drawing objects of a sheet drawing as the notes and the workbook
// look them up: by the object id of their OBJ record, and the text of the
// box that holds a comment.
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace zv {

class TEscherContainerRecord;
class TEscherClientDataRecord;
class TEscherRecord;
class TObjRecord;
class TTxo;

// Object ids to the client data records that carry them, built at the
// first lookup (under a lock: readers may share a drawing). Of two shapes
// with the same id the first in drawing order holds.
class TObjectIdIndex {
public:
    explicit TObjectIdIndex(const TEscherContainerRecord* root) : root_(root) {}
    TObjectIdIndex(const TObjectIdIndex&) = delete;
    TObjectIdIndex& operator=(const TObjectIdIndex&) = delete;

    // nil when no OBJ has the id.
    const TEscherClientDataRecord* Find(int32_t objId) const;
    // The record with the id left the drawing: false when the index cannot
    // follow (a second shape had the same id), and must be read again.
    bool Forget(int32_t objId);
    // The OBJ records inside the shape (a top-level container appended to
    // the drawing) join the index; an index not built yet reads them when
    // it is.
    void Add(const TEscherRecord& shape);
    // Whether it still answers once the objects changed order: the first
    // of two shapes with one id may then be another.
    bool KeptThroughReorder() const;

private:
    const TEscherContainerRecord* root_;
    mutable std::mutex lock_;
    mutable bool built_ = false;
    mutable bool sharedIds_ = false;
    mutable std::unordered_map<int32_t, const TEscherClientDataRecord*> ids_;
};

// How many object-id indexes were read from their drawings, in this process.
uint64_t ObjectIdIndexReadings();

// The OBJ read for a client data record; nil for other client data.
const TObjRecord* ObjOf(const TEscherClientDataRecord& shape);
// The text object of the box a shape belongs to: the client text box of
// its own container, else the first one of its top-level shape; nil
// without one.
const TTxo* TextOf(const TEscherClientDataRecord& shape);

} // namespace zv
