/*
 * Builds, copies and hands over trees of package parts, and fixes the order in which a saved
 * reader state is released. Each node owns its children, so freeing a node frees its whole
 * subtree.
 */
#include "containers/PackagePartsAndRelationships.h"

#include "containers/XmlReader.h"

namespace zv {

TPartsAndRelationships::TPartsAndRelationships() : TPartsAndRelationships(true) {}

TPartsAndRelationships::TPartsAndRelationships(bool withChildren)
{
    if (withChildren)
        Children = std::make_unique<std::vector<std::unique_ptr<TPartsAndRelationships>>>();
}

TPartsAndRelationships::TPartsAndRelationships(std::vector<uint8_t> bytes, std::u16string contentType,
                                               TRelationship relationship, bool withChildren)
    : TPartsAndRelationships(withChildren)
{
    Bytes = std::move(bytes);
    ContentType = std::move(contentType);
    Relationship = std::move(relationship);
}

std::unique_ptr<TPartsAndRelationships> TPartsAndRelationships::Clone() const
{
    // Passing on whether a list exists keeps a null list apart from an empty one in the copy, and
    // gives the loop below a list to fill.
    auto copy = std::make_unique<TPartsAndRelationships>(Bytes, ContentType, Relationship, Children != nullptr);
    if (Children)
        for (const auto& child : *Children)
            copy->Children->push_back(child->Clone());
    return copy;
}

std::unique_ptr<TPartsAndRelationships> TPartsAndRelationships::TakeOver()
{
    // Made without a list, since the next line moves this node's list in; the bytes are copied,
    // not moved.
    auto node = std::make_unique<TPartsAndRelationships>(Bytes, ContentType, Relationship, false);
    node->Children = std::move(Children);
    return node;
}

// The reader and part reader are freed in this order: the XML reader reads
// from the part's stream.
TXlState::TXlState(std::unique_ptr<TXmlReader> reader, std::unique_ptr<TPackagePartReader> part,
                   std::u16string defaultNamespace)
    : Reader(std::move(reader)), Part(std::move(part)), DefaultNamespace(std::move(defaultNamespace))
{
}

TXlState::TXlState(TXlState&&) noexcept = default;
// Members are assigned in declaration order, so the old reader goes before the old part here too.
TXlState& TXlState::operator=(TXlState&&) noexcept = default;

TXlState::~TXlState()
{
    // Left to themselves, members are destroyed in reverse order, which would free Part before
    // Reader.
    Reader.reset();
    Part.reset();
}

} // namespace zv
