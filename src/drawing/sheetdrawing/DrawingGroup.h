#pragma once
// The workbook's drawing groups (the OfficeArt DggContainer with the shape-
// id clusters and the blip store, from MSODRAWINGGROUP or from the HFPicture
// records of header/footer pictures) and the record tree of one sheet's
// drawing, read from the carrier records the BIFF loader keeps in file
// order, with the OBJ and TXO records between them attached as client data.
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/EscherCaches.h"
#include "drawing/officeart/EscherRecord.h"
#include "model/FormulaHolderChanges.h"
#include "model/RecordList.h"

namespace zv {

class TObjRecord;
class TTxo;

// Records of a kept list, from an index on.
class TRecordListSource : public IEscherRecordSource {
public:
    TRecordListSource(const TMiscRecordList& list, int32_t start) : list_(list), next_(start) {}
    int32_t NextRecordId() const override;
    const TxBaseRecord* TakeRecord() override;
    int32_t Position() const { return next_; }

private:
    const TMiscRecordList& list_;
    int32_t next_;
};

// OBJ or TXO data kept as read: the record with its CONTINUE chain and, for
// an embedded chart, its substream.
class TRawClientData : public TBaseClientData {
public:
    // The record with the first pieces of its chain (pieces counts the
    // record itself); the rest of the chain is not the client data's.
    TRawClientData(const TxBaseRecord& record, size_t pieces);
    ~TRawClientData() override;
    // The pieces of an OBJ or TXO chain that belong to it: an OBJ has none
    // after itself, a TXO its text and its formatting runs. The pieces after
    // them carry on the drawing.
    static size_t OwnPieces(const TxBaseRecord& record);
    // A record of the chart substream that follows an OBJ.
    void AddTrailing(const TxBaseRecord& record);

    int32_t GetObjId() const override;
    void SetObjId(int32_t id) override;
    TClientType ClientKind() const override;
    std::unique_ptr<TBaseClientData> Clone() const override;
    void ArrangeCopy(int32_t rowOffset, int32_t colOffset) override;
    void SaveToStream(TEscherOutStream& stream) const override;
    int64_t TotalSize() const override;
    const std::vector<TRecordPtr<TxBaseRecord>>& Records() const { return records_; }
    // The record read: an OBJ's subrecords, or a TXO's text; nil for the
    // other kind.
    const TObjRecord* Obj() const { return obj_.get(); }
    const TTxo* Txo() const { return txo_.get(); }
    // A TXO that did not read: its text box has no text.
    bool TxoUnread() const { return txoUnread_; }
    // The OBJ read, to change in memory (the kept records stay as read).
    TObjRecord* EditObj()
    {
        NoteFormulaHolderChange();
        return obj_.get();
    }
    // The TXO read, to change in memory likewise.
    TTxo* EditTxo() { return txo_.get(); }
    // Never the same for two client data of the process, even once one is
    // freed: what is kept of it elsewhere (its chart) is found by it.
    uint64_t Serial() const { return serial_; }

private:
    static uint64_t NextSerial();

    uint64_t serial_ = NextSerial();
    std::vector<TRecordPtr<TxBaseRecord>> records_;
    std::unique_ptr<TObjRecord> obj_;
    std::unique_ptr<TTxo> txo_;
    bool txoUnread_ = false;
};

// A drawing cache bundle owned together with its tree; the records skip
// their unregistering when the whole tree goes.
struct TEscherTree {
    TEscherTree();
    ~TEscherTree();
    TEscherTree(const TEscherTree&) = delete;
    TEscherTree& operator=(const TEscherTree&) = delete;
    void Clear();

    std::unique_ptr<TEscherDwgCache> DwgCache;
    std::unique_ptr<TEscherContainerRecord> Root;
};

class TDrawingGroup {
public:
    static constexpr int32_t SheetGroupId = 0x00EB;
    static constexpr int32_t HeaderFooterGroupId = 0x0866;

    // 235 without header bytes, or 2150 with the 14-byte repeated header.
    TDrawingGroup(int32_t recordId, int32_t headerLength);
    ~TDrawingGroup();
    TDrawingGroup(const TDrawingGroup&) = delete;
    TDrawingGroup& operator=(const TDrawingGroup&) = delete;

    // Reads the tree from the carrier and, when it goes on, the source's
    // next records of the group's id. A group that holds a tree already, or
    // carrier data that ends before the tree: XlsErr 4.
    void Load(const TxBaseRecord& carrier, IEscherRecordSource* source);
    // The group's carrier records as the loader kept them; nothing when the
    // list is empty.
    void LoadFromRecords(const TMiscRecordList& records);

    TEscherContainerRecord* Root() const { return tree_.Root.get(); }
    TEscherBStoreRecord* GetBStore() const { return groupCache_->BStore; }
    TEscherDggRecord* GetDgg() const { return groupCache_->Dgg; }
    TEscherDwgGroupCache* GroupCache() const { return groupCache_.get(); }
    bool HasHeaderBytes() const { return !HeaderBytes.empty(); }
    // Builds DggContainer, Dgg, BStore and split-menu colours when missing.
    void EnsureDggContainer();
    // Writes the tree as carrier records cut at the record size limit.
    void SaveToStream(TEscherOutStream& stream) const;
    int64_t TotalSize() const;
    // Back to the freshly created state when no drawing is counted.
    void ClearIfEmpty();
    // Every entry of the blip store takes its 1-based position as its index.
    void RenumberBlips();
    // Frees the store entry (1-based) and renumbers the rest: entries after it
    // move down by one, and so must the shapes that name them. Nothing for an
    // index the store does not hold.
    void RemoveBlip(int32_t blipIndex);

    const int32_t RecordId;
    TBytes HeaderBytes;

private:
    TEscherTree tree_;
    std::unique_ptr<TEscherDwgGroupCache> groupCache_;
};

// Records the system builds, appended to a container as the loader reads
// them: their caches and their shape's links are set up, and the containers
// above count their bytes. A container is complete after its children with
// FinishEscherContainer.
TEscherRecord& AppendEscherRecord(TEscherContainerRecord& parent, const TEscherLoadContext& context, uint16_t pre,
                                  uint16_t id, TByteSpan body);
TEscherContainerRecord& AppendEscherContainer(TEscherContainerRecord& parent, const TEscherLoadContext& context,
                                              uint16_t id);
void FinishEscherContainer(TEscherContainerRecord& container);
// The lengths of the container and those above it after its children
// changed.
void RefreshEscherLengths(TEscherContainerRecord& container);
// The container and those above it grow (shrink) by the bytes, as when a
// child of known size joins (leaves) it: no child is measured again.
void ChangeEscherLengths(TEscherContainerRecord& container, int64_t change);
// The body of a shape atom (0xF00A): its id and flags.
TBytes ShapeAtomBody(uint32_t shapeId, uint32_t flags);

// The OfficeArt tree of one sheet's drawing (MSODRAWING with OBJ, TXO and
// chart substreams between its records) or of its header/footer pictures
// (HFPicture records).
class TEscherDrawingTree {
public:
    TEscherDrawingTree() = default;

    // Reads the drawing that starts at the first carrier of the list. The
    // group must outlive the tree. Damaged data: XlsErr 4, 14 or 20.
    void LoadFromRecords(const TMiscRecordList& records, TDrawingGroup& group, bool inChartSheet);
    void Load(const TxBaseRecord& first, IEscherRecordSource& source, TDrawingGroup& group, bool inChartSheet);

    // A copy of another drawing's tree, for a drawing of the group (a new
    // drawing id, new shape and object ids); anchors move by the offsets.
    void CopyFrom(const TEscherDrawingTree& source, TDrawingGroup& group, int32_t rowOffset, int32_t colOffset);

    // A new empty drawing of the group for a sheet that has none: its
    // drawing id and shape-id cluster from the group's header, and the
    // patriarch holding the first id. A tree already there: XlsErr 4.
    void CreateEmpty(TDrawingGroup& group);

    TEscherContainerRecord* Root() const { return tree_.Root.get(); }
    TEscherDwgCache* Cache() const { return tree_.DwgCache.get(); }
    // Reads one more shape container, given as its drawing records with its
    // OBJ and TXO between them, into the patriarch after its last child. A
    // tree without patriarch, or records that are no whole shape: XlsErr 4
    // or 20.
    void AppendShape(const TMiscRecordList& records);
    // Writes the tree as MSODRAWING (HFPicture) records with the client data's
    // records between them.
    void SaveToStream(TEscherOutStream& stream) const;

private:
    TEscherTree tree_;
    int32_t carrierId_ = 0;
    TBytes prefix_;
};

} // namespace zv
