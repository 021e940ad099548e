#pragma once
// The two roots of the engine's classes and the lifetime helpers.
//
// TZuraVezObject: an object with exactly one owner. Owners hold it in a
// std::unique_ptr (or an owning list) and nothing else frees it.
//
// TRefCountObject: an object shared by several holders (themes, shape and image
// properties, gradients, conditional-format rules, table definitions, chart
// parts). Shared ownership is std::shared_ptr everywhere: create with
// std::make_shared, hold as std::shared_ptr<T> (TRef<T>), never delete by hand;
// the object dies with its last reference. No intrusive count is used.
#include <memory>
#include <utility>

namespace zv {

class TZuraVezObject {
public:
    TZuraVezObject() = default;
    virtual ~TZuraVezObject() = default;
    // Identity unless a descendant compares its contents.
    virtual bool Equals(const TZuraVezObject& other) const { return this == &other; }

protected:
    TZuraVezObject(const TZuraVezObject&) = default;
    TZuraVezObject& operator=(const TZuraVezObject&) = default;
};

class TRefCountObject : public std::enable_shared_from_this<TRefCountObject> {
public:
    TRefCountObject() = default;
    virtual ~TRefCountObject() = default;
    virtual bool Equals(const TRefCountObject& other) const { return this == &other; }

protected:
    TRefCountObject(const TRefCountObject&) = default;
    TRefCountObject& operator=(const TRefCountObject&) = default;
};

template <typename T>
using TRef = std::shared_ptr<T>;

// Root of the engine's event-argument classes.
class EventArgs : public TZuraVezObject {};

// The variable is cleared first, then the object it held is freed, so that
// nothing reached during destruction sees a dangling member.
template <typename T>
void FreeAndClear(std::unique_ptr<T>& variable)
{
    std::unique_ptr<T> held(std::move(variable));
    variable = nullptr;
    held.reset();
}

template <typename T>
void FreeObject(std::unique_ptr<T>&& object)
{
    object.reset();
}

// Frees the target's object, moves the source's object into the target.
template <typename T, typename U>
void ReplaceOwnedObject(std::unique_ptr<T>& target, std::unique_ptr<U>& source)
{
    FreeAndClear(target);
    target = std::move(source);
    source = nullptr;
}

// Null equals only null; otherwise a's equality with b.
bool ObjectEquals(const TZuraVezObject* a, const TZuraVezObject* b);
bool InterfaceEquals(const TRefCountObject* a, const TRefCountObject* b);
inline bool InterfaceEquals(const TRef<TRefCountObject>& a, const TRef<TRefCountObject>& b)
{
    return InterfaceEquals(a.get(), b.get());
}

} // namespace zv
