/*
 * Keeps the rules that tie connectors, arcs and callouts to shapes in step with the shapes of a
 * drawing. Such a rule names a shape twice: by pointer, and by a little-endian id in Data.
 * Resolving fills the pointers from ids, while removal and copying change both together. The
 * solver container enters itself in the drawing's cache, gives out rule ids from there and passes
 * loading, deletion and copying on to its child rules. Shapes must be in the cache before
 * ResolveAll runs, and copied shapes need their ids before FinishEscherCopy.
 */
#include "drawing/officeart/SolverRecords.h"

#include <algorithm>

#include "core/ZuraVezException.h"
#include "drawing/officeart/EscherCaches.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"

namespace zv {

TEscherSpRecord* TRuleRecord::FindShape(uint32_t shapeId) const
{
    int32_t i;
    // Id 0 means no shape, so it is not looked up.
    if (!DwgCache || shapeId == 0 || !DwgCache->ShapeCache.Find(shapeId, i))
        return nullptr;
    return DwgCache->ShapeCache.GetItem(i);
}

void TRuleRecord::ClearId(size_t offset)
{
    // A record too short to hold the field stays as it is instead of being written past its end.
    if (offset + 4 <= Data.size())
        for (size_t i = 0; i < 4; ++i)
            Data[offset + i] = 0;
}

TEscherSpRecord* TRuleRecord::CopyOf(const TEscherSpRecord* shape, const TEscherCopyContext& context,
                                     size_t idOffset)
{
    // A missing copy and a copy that is no shape record both end as null with id 0. The id is read
    // from the copy here, so it must already be the final one.
    auto* copy = dynamic_cast<TEscherSpRecord*>(context.GetCopy(shape));
    const uint32_t id = copy ? copy->GetShapeId() : 0;
    if (idOffset + 4 <= Data.size())
        for (size_t i = 0; i < 4; ++i)
            Data[idOffset + i] = static_cast<uint8_t>(id >> (8 * i));
    return copy;
}

void TRuleRecord::NewRuleId()
{
    // Without a solver to number it, the rule keeps the id bytes it has.
    if (!DwgCache || !DwgCache->Solver || Data.size() < 4)
        return;
    const auto id = static_cast<uint32_t>(DwgCache->Solver->NextRuleId());
    for (size_t i = 0; i < 4; ++i)
        Data[i] = static_cast<uint8_t>(id >> (8 * i));
}

void TEscherConnectorRuleRecord::ResolveCopy(const TRuleRecord& source, const TEscherCopyContext& context)
{
    // The cast relies on source being the record this rule was copied from, hence of the same
    // type. The shapes are taken from source, not from this rule's own pointers.
    const auto& from = static_cast<const TEscherConnectorRuleRecord&>(source);
    ShapeA = CopyOf(from.ShapeA, context, 4);
    ShapeB = CopyOf(from.ShapeB, context, 8);
    Connector = CopyOf(from.Connector, context, 12);
    NewRuleId();
}

std::unique_ptr<TEscherConnectorRuleRecord> TEscherConnectorRuleRecord::CreateFromXlsx(
    TEscherContainerRecord* parent, TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache, int64_t shapeA,
    int64_t shapeB, bool xlsxIds, int64_t connector, int64_t siteA, int64_t siteB)
{
    auto rule = std::make_unique<TEscherConnectorRuleRecord>(TEscherRecordHeader{1, 0xF012, 24}, TBytes(24, 0),
                                                             parent, dwgCache, groupCache);
    // Writes a value as four little-endian bytes; one that does not fit 32 unsigned bits becomes
    // 0. So 258 is stored as 02 01 00 00, and -1 as zeros.
    auto put = [&](size_t at, int64_t v) {
        const uint32_t u = v > 0 && v <= UINT32_MAX ? static_cast<uint32_t>(v) : 0;
        for (size_t i = 0; i < 4; ++i)
            rule->Data[at + i] = static_cast<uint8_t>(u >> (8 * i));
    };
    rule->NewRuleId();
    // Open XML ids are not the drawing's own shape ids, so they wait outside Data and fields 4 and
    // 8 stay 0 until ResolveXlsxIds. The three shape pointers are null on return in both cases.
    if (xlsxIds) {
        rule->PendingXlsxA = std::max<int64_t>(shapeA, 0);
        rule->PendingXlsxB = std::max<int64_t>(shapeB, 0);
    } else {
        put(4, shapeA);
        put(8, shapeB);
    }
    put(12, connector);
    put(16, siteA);
    put(20, siteB);
    return rule;
}

void TEscherConnectorRuleRecord::ResolveXlsxIds(const TXlsxIdToShapeDictionary& ids)
{
    // A pending id of 0, an id not in the map and a container without a shape all give null, and 0
    // is written to the field.
    auto resolve = [&](int64_t pending, size_t at) -> TEscherSpRecord* {
        auto it = pending > 0 ? ids.find(pending) : ids.end();
        TEscherSpRecord* shape = it != ids.end() && it->second ? it->second->Shape : nullptr;
        const uint32_t id = shape ? shape->GetShapeId() : 0;
        for (size_t i = 0; i < 4; ++i)
            Data[at + i] = static_cast<uint8_t>(id >> (8 * i));
        return shape;
    };
    if (Data.size() < 16)
        return;
    ShapeA = resolve(PendingXlsxA, 4);
    ShapeB = resolve(PendingXlsxB, 8);
    // The pending ids are used up here, so this runs once for a rule.
    PendingXlsxA = PendingXlsxB = 0;
    // The connector was stored by its drawing id from the start, so the cache finds it, not the
    // map.
    Connector = FindShape(U32At(12));
}

void TEscherShapeRuleRecord::ResolveCopy(const TRuleRecord& source, const TEscherCopyContext& context)
{
    Shape = CopyOf(static_cast<const TEscherShapeRuleRecord&>(source).Shape, context, 4);
    NewRuleId();
}

void FinishEscherCopy(const TEscherCopyContext& context)
{
    // This runs after the copying, because a rule can only be joined to shape copies that already
    // exist. Copies that are no rules are passed over.
    for (const auto& [source, copy] : context.Copies)
        if (auto* rule = dynamic_cast<TRuleRecord*>(copy))
            rule->ResolveCopy(static_cast<const TRuleRecord&>(*source), context);
}

bool TEscherConnectorRuleRecord::RemoveShape(const TEscherSpRecord& shape)
{
    if (ShapeA == &shape) {
        ShapeA = nullptr;
        ClearId(4);
    }
    if (ShapeB == &shape) {
        ShapeB = nullptr;
        ClearId(8);
    }
    if (Connector == &shape) {
        Connector = nullptr;
        ClearId(12);
    }
    // Losing A or B only frees that end of the connector and the rule stays. Without its connector
    // the rule has no use, also when the connector was never found.
    return Connector == nullptr;
}

void TEscherConnectorRuleRecord::ResolveShapes()
{
    // The id is registered even if no shape is found, so that later new ids lie above it.
    if (DwgCache && DwgCache->Solver)
        DwgCache->Solver->RegisterRuleId(RuleId());
    ShapeA = FindShape(U32At(4));
    ShapeB = FindShape(U32At(8));
    Connector = FindShape(U32At(12));
}

bool TEscherShapeRuleRecord::RemoveShape(const TEscherSpRecord& shape)
{
    if (Shape == &shape) {
        Shape = nullptr;
        ClearId(4);
    }
    return Shape == nullptr;
}

void TEscherShapeRuleRecord::ResolveShapes()
{
    if (DwgCache && DwgCache->Solver)
        DwgCache->Solver->RegisterRuleId(RuleId());
    Shape = FindShape(U32At(4));
}

TEscherSolverContainerRecord::TEscherSolverContainerRecord(const TEscherRecordHeader& header,
                                                           TEscherContainerRecord* parent, TEscherDwgCache* dwgCache,
                                                           TEscherDwgGroupCache* groupCache)
    : TEscherContainerRecord(header, parent, dwgCache, groupCache)
{
    // The check comes before the assignment, so a second container raises the error while the
    // cache still points to the first.
    if (dwgCache) {
        if (dwgCache->Solver)
            RaiseXlsAdapterError(XlsErr::DuplicatedSolverContainer);
        dwgCache->Solver = this;
    }
}

TEscherSolverContainerRecord::~TEscherSolverContainerRecord()
{
    // Only the container that the cache points to may reset the pointer. It is reset before the
    // children are destroyed, so the cache no longer offers this solver while they go.
    if (DwgCache && DwgCache->Solver == this)
        DwgCache->Solver = nullptr;
    Children.Clear();
}

int64_t TEscherSolverContainerRecord::NextRuleId()
{
    // Ids go up in steps of two from the highest one seen: 2 and 4 in a new drawing, 9 after a
    // registered 7.
    LastRuleId += 2;
    return LastRuleId;
}

void TEscherSolverContainerRecord::RegisterRuleId(int64_t id)
{
    if (id > LastRuleId)
        LastRuleId = id;
}

void TEscherSolverContainerRecord::ResolveAll()
{
    for (const auto& c : Children)
        if (auto* rule = dynamic_cast<TRuleRecord*>(c.get()))
            rule->ResolveShapes();
}

void TEscherSolverContainerRecord::ShapeDeleted(const TEscherSpRecord& shape)
{
    bool removed = false;
    // Goes backwards because Delete moves the later children down; the indexes still to come stay
    // valid.
    for (int32_t i = Children.Count() - 1; i >= 0; --i)
        if (auto* rule = dynamic_cast<TRuleRecord*>(Children[i]); rule && rule->RemoveShape(shape)) {
            Children.Delete(i);
            removed = true;
        }
    // The drawing's container shrinks with the solver.
    if (removed)
        RefreshEscherLengths(*this);
}

void TEscherSolverContainerRecord::ResolveXlsxIds(const TXlsxIdToShapeDictionary& ids)
{
    for (const auto& c : Children)
        if (auto* rule = dynamic_cast<TRuleRecord*>(c.get()))
            rule->ResolveXlsxIds(ids);
}

void TEscherSolverContainerRecord::CopyRules(TEscherCopyContext& context)
{
    // The count is taken before the loop, since copies are added to the same list and must not be
    // visited themselves.
    const int32_t count = Children.Count();
    for (int32_t i = 0; i < count; ++i) {
        const auto* rule = dynamic_cast<const TRuleRecord*>(Children[i]);
        const TEscherSpRecord* shape = rule ? rule->CopiedWith() : nullptr;
        if (!shape || !context.GetCopy(shape))
            continue;
        // The references of the new rule are set later, by ResolveCopy.
        Children.Add(rule->CopyTo(context, this, DwgCache, DwgGroupCache));
    }
    // The drawing's container grows with the solver.
    RefreshEscherLengths(*this);
}

TEscherConnectorRuleRecord* TEscherSolverContainerRecord::FindConnectorRule(int64_t connectorShapeId) const
{
    if (connectorShapeId < 0)
        return nullptr;
    for (const auto& c : Children)
        if (auto* rule = dynamic_cast<TEscherConnectorRuleRecord*>(c.get()))
            if (rule->U32At(12) == connectorShapeId)
                return rule;
    return nullptr;
}

void TEscherSolverContainerRecord::SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const
{
    auto* self = const_cast<TEscherSolverContainerRecord*>(this);
    // The count goes into the upper 12 bits and the version 0xF into the lower four: three rules
    // give 0x003F. It is set only now, so adding or deleting rules need not keep it up to date.
    self->Pre = static_cast<uint16_t>(((Children.Count() & 0xFFF) << 4) | 0xF);
    TEscherContainerRecord::SaveToStream(stream, breaks);
}

} // namespace zv
