#pragma once
// Package parts kept whole by the Open XML loader when it does not understand
// them, with the relationship that led to each and the parts hanging from it.
#include "containers/PackageReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv {

class TPartsAndRelationships {
public:
    // With an empty child list, or (withChildren false) with none.
    TPartsAndRelationships();
    explicit TPartsAndRelationships(bool withChildren);
    TPartsAndRelationships(std::vector<uint8_t> bytes, std::u16string contentType, TRelationship relationship,
                           bool withChildren = true);

    // A deep copy: bytes, content type, relationship and every child.
    std::unique_ptr<TPartsAndRelationships> Clone() const;
    // A new node with the same bytes, content type and relationship that
    // takes the children over; this node is left without a child list.
    std::unique_ptr<TPartsAndRelationships> TakeOver();

    std::vector<uint8_t> Bytes;
    std::u16string ContentType;
    TRelationship Relationship;
    // Null when the node was made without a list.
    std::unique_ptr<std::vector<std::unique_ptr<TPartsAndRelationships>>> Children;
};

// What the Open XML loader saves when it steps into a related part and
// restores when it steps back.
struct TXlState {
    TXlState() = default;
    TXlState(std::unique_ptr<TXmlReader> reader, std::unique_ptr<TPackagePartReader> part,
             std::u16string defaultNamespace);
    TXlState(TXlState&&) noexcept;
    TXlState& operator=(TXlState&&) noexcept;
    ~TXlState();

    std::unique_ptr<TXmlReader> Reader;
    std::unique_ptr<TPackagePartReader> Part;
    std::u16string DefaultNamespace;
};

} // namespace zv
