#pragma once
// The solver container at the end of a drawing and its rules: connector
// rules (which shapes a connector joins), arc and callout rules (the shape
// they belong to) and align rules (kept as bytes).
#include <cstdint>
#include <map>

#include "drawing/officeart/EscherRecord.h"

namespace zv {

class TEscherSpRecord;
class TEscherSpContainerRecord;

// Open XML shape ids to the shape containers made for them.
using TXlsxIdToShapeDictionary = std::map<int64_t, TEscherSpContainerRecord*>;

class TRuleRecord : public TEscherDataRecord {
public:
    using TEscherDataRecord::TEscherDataRecord;
    // Drops references to the shape; true when the rule must go with it.
    virtual bool RemoveShape(const TEscherSpRecord& shape) = 0;
    // Registers the rule id and finds the shapes by id.
    virtual void ResolveShapes() = 0;
    uint32_t RuleId() const { return U32At(0); }
    // After a copy operation: the references become the copies of the
    // shapes (nil and id 0 for shapes not copied), with a new rule id.
    virtual void ResolveCopy(const TRuleRecord& source, const TEscherCopyContext& context) = 0;
    // After an Open XML drawing is read: pending Open XML ids to shapes.
    virtual void ResolveXlsxIds(const TXlsxIdToShapeDictionary&) {}
    // The shape whose copy takes a copy of the rule with it (nil: none).
    virtual const TEscherSpRecord* CopiedWith() const { return nullptr; }

protected:
    TEscherSpRecord* CopyOf(const TEscherSpRecord* shape, const TEscherCopyContext& context, size_t idOffset);
    void NewRuleId();
    TEscherSpRecord* FindShape(uint32_t shapeId) const;
    void ClearId(size_t offset);
};

// 0xF012: rule id, shape A, shape B, connector, site on A, site on B.
class TEscherConnectorRuleRecord : public TRuleRecord {
public:
    using TRuleRecord::TRuleRecord;
    bool RemoveShape(const TEscherSpRecord& shape) override;
    void ResolveShapes() override;
    void ResolveCopy(const TRuleRecord& source, const TEscherCopyContext& context) override;
    void ResolveXlsxIds(const TXlsxIdToShapeDictionary& ids) override;
    const TEscherSpRecord* CopiedWith() const override { return Connector; }
    // A complete rule with a new rule id from the drawing's solver; ids and
    // sites of 0 or less stay 0; with xlsxIds, A and B wait as Open XML ids.
    static std::unique_ptr<TEscherConnectorRuleRecord> CreateFromXlsx(TEscherContainerRecord* parent,
                                                                      TEscherDwgCache* dwgCache,
                                                                      TEscherDwgGroupCache* groupCache,
                                                                      int64_t shapeA, int64_t shapeB, bool xlsxIds,
                                                                      int64_t connector, int64_t siteA, int64_t siteB);

    TEscherSpRecord* ShapeA = nullptr;
    TEscherSpRecord* ShapeB = nullptr;
    TEscherSpRecord* Connector = nullptr;
    int64_t PendingXlsxA = 0;
    int64_t PendingXlsxB = 0;
};

// 0xF013: kept as it was read; nothing refers to it.
class TEscherAlignRuleRecord : public TRuleRecord {
public:
    using TRuleRecord::TRuleRecord;
    bool RemoveShape(const TEscherSpRecord&) override { return false; }
    void ResolveShapes() override {}
    void ResolveCopy(const TRuleRecord&, const TEscherCopyContext&) override {}
};

// 0xF014 and 0xF017: rule id and the shape.
class TEscherShapeRuleRecord : public TRuleRecord {
public:
    using TRuleRecord::TRuleRecord;
    bool RemoveShape(const TEscherSpRecord& shape) override;
    void ResolveShapes() override;
    void ResolveCopy(const TRuleRecord& source, const TEscherCopyContext& context) override;
    const TEscherSpRecord* CopiedWith() const override { return Shape; }

    TEscherSpRecord* Shape = nullptr;
};

class TEscherArcRuleRecord : public TEscherShapeRuleRecord {
public:
    using TEscherShapeRuleRecord::TEscherShapeRuleRecord;
};

class TEscherCallOutRuleRecord : public TEscherShapeRuleRecord {
public:
    using TEscherShapeRuleRecord::TEscherShapeRuleRecord;
};

// 0xF005.
class TEscherSolverContainerRecord : public TEscherContainerRecord {
public:
    // A second one in one drawing: XlsErr 24.
    TEscherSolverContainerRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                                 TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache);
    ~TEscherSolverContainerRecord() override;

    int64_t NextRuleId();
    void RegisterRuleId(int64_t id);
    // After the whole drawing is read.
    void ResolveAll();
    // Rules that lose their shape are deleted.
    void ShapeDeleted(const TEscherSpRecord& shape);
    void ResolveXlsxIds(const TXlsxIdToShapeDictionary& ids);
    // After shapes were copied within this drawing: the rules of copied
    // connectors (and of copied arcs and callouts) are copied with them.
    void CopyRules(TEscherCopyContext& context);
    // Nil for a negative id or none.
    TEscherConnectorRuleRecord* FindConnectorRule(int64_t connectorShapeId) const;
    // The instance counts the rules.
    void SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const override;

    int64_t LastRuleId = 0;
};

// Joins the rules copied in the operation to the copies of their shapes.
void FinishEscherCopy(const TEscherCopyContext& context);

} // namespace zv
