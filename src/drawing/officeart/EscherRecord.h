#pragma once
// The OfficeArt record tree of a binary workbook's drawings: the 8-byte
// record header, the base record, containers and data atoms, the id switch
// that builds the tree, and the piecewise reading of a tree whose bytes are
// spread over several BIFF carrier records (MSODRAWINGGROUP, MSODRAWING,
// HFPicture) with their CONTINUE chains and the OBJ/TXO records between them.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "core/ByteArray.h"
#include "core/LiveSlots.h"
#include "model/BaseRecord.h"

namespace zv {

class TBaseClientData;
class TEscherRecord;
class TEscherContainerRecord;
class TEscherDwgCache;
class TEscherDwgGroupCache;
class TEscherOutStream;
class TBreakList;

struct TEscherRecordHeader {
    uint16_t Pre = 0;   // bits 0-3 version, 4-15 instance
    uint16_t Id = 0;
    int32_t Length = 0; // body bytes; a negative value is refused on reading
};

// Out-of-range values raise the run-time range error.
TEscherRecordHeader MakeEscherHeader(int64_t pre, int64_t id, int64_t length);
// From 8 bytes; a negative length: XlsErr 20.
TEscherRecordHeader ReadEscherHeader(TByteSpan bytes);

// Deepest nesting of containers a file may give; deeper: XlsErr 20.
constexpr int kMaxEscherDepth = 64;

// What a client-data record expects from the BIFF stream.
enum class TClientType : int32_t { None = 0, Text = 1, Object = 2 };

// The records the drawing reads on from, after the one it started in: the
// loader's stream, or a list of records kept in file order. Records handed
// out live as long as the source.
class IEscherRecordSource {
public:
    // Id of the next record; -1 when there is none.
    virtual int32_t NextRecordId() const = 0;
    // Takes the next record (its CONTINUE chain attached).
    virtual const TxBaseRecord* TakeRecord() = 0;

protected:
    ~IEscherRecordSource() = default;
};

// A read position in a carrier record and its CONTINUE chain. Bytes past
// the chain come from the source's next record when it has the carrier's
// id (HFPicture records skip their 14-byte repeated header).
class TEscherReadCursor {
public:
    // Starts at prefix bytes into the record.
    TEscherReadCursor(const TxBaseRecord& record, size_t prefix, IEscherRecordSource* source);

    // Bytes left in the current record's chain.
    size_t Available() const { return left_; }
    bool AtChainEnd() const { return left_ == 0; }
    // Copies count bytes, joining the source's next record of the same id
    // when the chain ends; running out: XlsErr 14.
    void Read(uint8_t* dest, size_t count);
    // The next count bytes, left unread; false when the chain holds fewer.
    bool Peek(uint8_t* dest, size_t count) const;
    // The chain holds fewer than count bytes and no carrier of its id comes
    // next to go on with them: a record there was cut with its carrier.
    bool RunsOutWithin(size_t count) const;
    // The current piece of the chain is read to its end.
    bool AtPieceEnd() const { return offset_ >= piece_->Data.size(); }
    // Leaves the rest of the chain unread.
    void SkipChain();
    // Goes on in another carrier record (after its prefix).
    void StartRecord(const TxBaseRecord& record);
    int32_t CarrierId() const { return id_; }
    size_t PrefixSize() const { return prefix_; }

private:
    void NextPiece();
    // Bytes of the record's chain from the offset on.
    static size_t ChainLeft(const TxBaseRecord& record, size_t offset);

    const TxBaseRecord* piece_;
    size_t left_;
    size_t offset_;
    size_t prefix_;
    int32_t id_;
    IEscherRecordSource* source_;
};

// One copy operation: the offsets of the target place and the copies made
// so far, by which rules find the copies of their shapes.
struct TEscherCopyContext {
    TEscherCopyContext();

    int32_t RowOffset = 0;
    int32_t ColOffset = 0;
    std::vector<std::pair<const TEscherRecord*, TEscherRecord*>> Copies;
    // Names this operation among all: a record copied in it remembers its
    // copy under this stamp.
    uint64_t Stamp;

    // The copy made of the record in this operation, or nil.
    TEscherRecord* GetCopy(const TEscherRecord* record) const;
};

// What one read took for other records than their headers say: records
// whose type is damaged, read as what their place and layout make them,
// and those kept as read where the container holds only known ones.
struct TEscherLoadRepairs {
    int32_t Recovered = 0;
    int32_t Unknown = 0;
    // Records whose length ran past their container, or the drawing's end.
    int32_t Cut = 0;
    // The container cut last: ended again where the next shape begins, it
    // is still one damaged record.
    const TEscherRecord* LastCut = nullptr;
    // Records of fixed size whose length said less, or more while a record
    // follows at their size (and none where the length ends), read at it.
    int32_t Resized = 0;
    // Shapes and blip stores too short for their records, read on to where
    // the next shape (or the group's options) begins.
    int32_t Grown = 0;
    // Option tables that do not read: their shapes keep no options.
    int32_t OptionsUnread = 0;
    // Carriers that end before the records they began (cut short), and the
    // OBJ and TXO records after them that no shape waited for, passed over.
    int32_t CarrierCuts = 0;
    int32_t ClientsPassed = 0;
    // The shape open where a carrier was cut: its length counts bytes that
    // went with the carrier, and so do its containers' lengths.
    const TEscherRecord* CutShape = nullptr;
};

// The drawing-wide settings of one read.
struct TEscherLoadContext {
    TEscherDwgCache* DwgCache = nullptr;
    TEscherDwgGroupCache* GroupCache = nullptr;
    bool InChartSheet = false;
    bool HeaderFooter = false;
    // The tree is a drawing group's: only there do a blip store and a
    // drawing-group header take their roles (and only elsewhere a drawing
    // header and a solver), so a damaged drawing cannot stand in for them.
    bool DrawingGroup = false;
    // Counts the records read for others; nil: not counted.
    TEscherLoadRepairs* Repairs = nullptr;
};

class TEscherRecord {
public:
    TEscherRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent, TEscherDwgCache* dwgCache,
                  TEscherDwgGroupCache* groupCache);
    virtual ~TEscherRecord() = default;
    TEscherRecord(const TEscherRecord&) = delete;
    TEscherRecord& operator=(const TEscherRecord&) = delete;

    int32_t GetInstance() const { return (Pre >> 4) & 0xFFF; }
    int32_t GetVersion() const { return Pre & 0xF; }
    TEscherRecordHeader Header() const { return {Pre, Id, Length}; }

    // Called once, when the body is complete.
    virtual void AfterLoad() {}
    // Appends one piece of the body (data records keep it).
    virtual void LoadBytes(TByteSpan piece);
    // The body as kept; empty for records that keep none.
    virtual TByteSpan GetData() const { return {}; }
    // Writes header and body, cut at the breaks of the list (nil: in one block).
    virtual void SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const;
    // Computes where the written stream must be cut into carrier records.
    virtual void SplitRecords(TBreakList& breaks) const;
    // Header and body as one block.
    virtual int64_t TotalSizeNoSplit() const { return 8; }
    // Loaded above Length: XlsErr 0.
    bool IsLoaded() const;
    virtual TClientType WaitingClientData() const { return TClientType::None; }
    // Records that take no client data: XlsErr 20.
    virtual void AssignClientData(std::unique_ptr<TBaseClientData> data);
    // -1/0/1 by Id, Pre, Length.
    virtual int32_t CompareRec(const TEscherRecord& other) const;
    virtual bool IsContainer() const { return false; }
    // A deep copy for the caches given (another drawing, or the same one),
    // its container's children copied too; nesting beyond the load limit:
    // XlsErr 20.
    std::unique_ptr<TEscherRecord> CopyTo(TEscherCopyContext& context, TEscherContainerRecord* parent,
                                          TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache,
                                          int depth = 0) const;
    // The ancestor whose parent is the drawing's patriarch; the record itself
    // without a drawing cache.
    TEscherRecord* GetTopShape();
    const TEscherRecord* GetTopShape() const { return const_cast<TEscherRecord*>(this)->GetTopShape(); }

    // The first copy made of the record in the copy operation of the stamp,
    // so that finding a copy does not look through the copies made.
    mutable TEscherRecord* CopiedTo = nullptr;
    mutable uint64_t CopyStamp = 0;
    // The record's slot in the list that owns it, kept by that list, so
    // that the list finds a record's position without searching.
    size_t ListSlot = SIZE_MAX;
    TEscherContainerRecord* Parent;
    TEscherDwgCache* DwgCache;
    TEscherDwgGroupCache* DwgGroupCache;
    uint16_t Pre;
    uint16_t Id;
    int32_t Length;
    int32_t Loaded = 0;

protected:
    // Adjusts a fresh copy of source before it is complete: new ids, offsets.
    virtual void AfterCopy(const TEscherRecord& /*source*/, TEscherCopyContext& /*context*/) {}
    // The settings the id switch needs to build a record of this class.
    virtual TEscherLoadContext CopyLoadContext(TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache) const;

    // length: the body length written (containers give their children's).
    void SaveHeader(TEscherOutStream& stream, TBreakList* breaks, int64_t length) const;
};

// Owning list of records with a lazily sorted view.
class TEscherRecordList {
public:
    // Walks the records in order, over the room deletions left among them.
    class TIterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::unique_ptr<TEscherRecord>;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::unique_ptr<TEscherRecord>*;
        using reference = const std::unique_ptr<TEscherRecord>&;

        TIterator() = default;
        TIterator(const TEscherRecordList* list, difference_type index) : list_(list), index_(index) {}
        reference operator*() const
        {
            if (slot_ == SIZE_MAX)
                slot_ = list_->SlotOf(index_);
            return list_->items_[slot_];
        }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }
        // A step forward goes to the next live slot from the one read, so
        // that a walk of a list with room in it costs no search per record.
        TIterator& operator++()
        {
            ++index_;
            if (slot_ != SIZE_MAX)
                slot_ = list_->slots_.NextLive(slot_ + 1);
            return *this;
        }
        TIterator operator++(int) { TIterator was = *this; ++*this; return was; }
        TIterator& operator--() { --index_; slot_ = SIZE_MAX; return *this; }
        TIterator operator--(int) { TIterator was = *this; --*this; return was; }
        TIterator& operator+=(difference_type n) { index_ += n; slot_ = SIZE_MAX; return *this; }
        TIterator& operator-=(difference_type n) { index_ -= n; slot_ = SIZE_MAX; return *this; }
        friend TIterator operator+(TIterator it, difference_type n) { return it += n; }
        friend TIterator operator+(difference_type n, TIterator it) { return it += n; }
        friend TIterator operator-(TIterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const TIterator& a, const TIterator& b) { return a.index_ - b.index_; }
        friend bool operator==(const TIterator& a, const TIterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const TIterator& a, const TIterator& b) { return a.index_ <=> b.index_; }

    private:
        const TEscherRecordList* list_ = nullptr;
        difference_type index_ = 0;
        // The slot of the record at the index once read; SIZE_MAX unknown.
        mutable size_t slot_ = SIZE_MAX;
    };

    int32_t Count() const { return static_cast<int32_t>(slots_.LiveCount()); }
    // Outside 0..Count-1: XlsErr 20.
    TEscherRecord* GetItem(int32_t index) const;
    TEscherRecord* operator[](int32_t index) const { return GetItem(index); }
    void Add(std::unique_ptr<TEscherRecord> record);
    void Insert(int32_t index, std::unique_ptr<TEscherRecord> record);
    void Delete(int32_t index);
    // Swaps two records in place; outside 0..Count-1: XlsErr 20.
    void Exchange(int32_t a, int32_t b);
    // The record at from takes the place to, those between moving one place
    // toward from; only that span moves. Outside 0..Count-1: XlsErr 20.
    void Move(int32_t from, int32_t to);
    int32_t IndexOf(const TEscherRecord* record) const;
    bool Sorted() const { return sorted_; }
    void Sort();
    // True with the index of an equal record, or false with the insertion
    // point (sorted list; binary search) or Count (unsorted; linear search).
    // The list is not reordered here: a container's children keep their
    // order, which gives blip store entries their numbers.
    bool Find(const TEscherRecord& key, int32_t& index) const;
    int64_t TotalSize() const;
    // Frees the records last to first (children before their container is
    // gone, so that their caches still exist).
    void Clear();

    TIterator begin() const { return TIterator(this, 0); }
    TIterator end() const { return TIterator(this, Count()); }
    // Changes at every addition, removal or move: an index of the list tells
    // by it whether it still matches.
    uint64_t Version() const { return version_; }

private:
    // The slot of the record at the index.
    size_t SlotOf(std::ptrdiff_t index) const { return slots_.Slot(static_cast<size_t>(index)); }
    void Append(std::unique_ptr<TEscherRecord> record);
    // Tells the records from the slot on where they stand.
    void Renumber(size_t from);
    // Takes out the slots of deleted records.
    void Compact();

    // A deletion other than of the last record marks its slot, and the
    // live slots find a record by its position: records deleted one by one
    // in any order move none of the rest. The marked slots go once they
    // outnumber the records left, or before an insertion needs room.
    std::vector<std::unique_ptr<TEscherRecord>> items_;
    TLiveSlots slots_;
    bool sorted_ = false;
    uint64_t version_ = 0;
};

class TEscherContainerRecord : public TEscherRecord {
public:
    using TEscherRecord::TEscherRecord;
    ~TEscherContainerRecord() override;

    // XlsErr 20 when empty.
    TEscherRecord* LastChild() const;
    void LoadBytes(TByteSpan) override {}
    void SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const override;
    void SplitRecords(TBreakList& breaks) const override;
    int64_t TotalSizeNoSplit() const override { return 8 + Children.TotalSize(); }
    TClientType WaitingClientData() const override;
    void AssignClientData(std::unique_ptr<TBaseClientData> data) override;
    // The record of the last shape that waits for client data of the kind,
    // the first such in its order; nil for none. A carrier that holds two
    // client records of a shape (its OBJ's and its text box's) leaves the
    // first waiting under the second.
    TEscherRecord* WaitingClientRecord(TClientType kind) const;
    bool IsContainer() const override { return true; }
    // The first child of the class, or nil.
    template <class T>
    T* FindChild() const
    {
        for (const auto& c : Children)
            if (auto* r = dynamic_cast<T*>(c.get()))
                return r;
        return nullptr;
    }

    TEscherRecordList Children;
};

// An atom whose body is kept as bytes. The array grows as pieces arrive,
// so a length from a damaged header never sizes an allocation.
class TEscherDataRecord : public TEscherRecord {
public:
    TEscherDataRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent, TEscherDwgCache* dwgCache,
                      TEscherDwgGroupCache* groupCache);
    // A complete record built by the system.
    TEscherDataRecord(const TEscherRecordHeader& header, TBytes body, TEscherContainerRecord* parent,
                      TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache);

    void LoadBytes(TByteSpan piece) override;
    TByteSpan GetData() const override { return Data; }
    void SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const override;
    void SplitRecords(TBreakList& breaks) const override;
    int64_t TotalSizeNoSplit() const override { return 8 + static_cast<int64_t>(Data.size()); }
    // Then the bytes, unsigned, the first difference deciding.
    int32_t CompareRec(const TEscherRecord& other) const override;
    // Replaces the body; Length and Loaded follow.
    void SetBody(TBytes body);

    // Bounded reads of the body: 0 when it is too short.
    uint32_t U32At(size_t offset) const;
    uint16_t U16At(size_t offset) const;

    TBytes Data;
};

// The record of the class the id switch gives for a header.
std::unique_ptr<TEscherRecord> CreateEscherRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                                                  const TEscherLoadContext& context);

// Ends the containers still open at what they hold (an atom cut short is
// dropped); false when the tree is complete.
// The containers still open from the root down, the root first. An atom
// cut short at the end of that path holds no whole body: it is dropped.
std::vector<TEscherContainerRecord*> OpenEscherPath(TEscherContainerRecord& root);
bool CloseEscherTreeEarly(TEscherContainerRecord& root);
// Reads as many records into the container (and its open descendants) as
// the cursor's chain holds; stops at the chain's end, leaving the last
// child open when its bytes go on in a later carrier record. A record whose
// type is damaged is read as the one its place and layout make it (a shape
// or group container by its first child; a shape's atoms, a blip store's
// entries and the drawing group's header by their versions and sizes). A
// record whose length runs past its container ends with it (an atom of
// fixed size takes its size), counted as cut; a container ends early where
// a record only its parent holds begins (the next shape, the group's
// options after its blip store); an atom of fixed size whose length says
// less takes its size when a record follows there.
void LoadEscherChildren(TEscherContainerRecord& container, TEscherReadCursor& cursor,
                        const TEscherLoadContext& context, int depth = 0);
// The type a damaged header stands for as the first record of a drawing
// (MSODRAWING) or drawing group: its container's, counted in the context's
// repairs. Other types are left.
void RepairEscherRootHeader(TEscherRecordHeader& header, const TEscherLoadContext& context);
// The next piece of an atom's body; what the chain holds, at most what the
// record still lacks.
void LoadEscherBody(TEscherRecord& atom, TEscherReadCursor& cursor);

} // namespace zv

#include <functional>

namespace zv {

// Visits the record and its descendants in file order, with their depth.
void ForEachEscherRecord(const TEscherRecord& root, const std::function<void(const TEscherRecord&, int)>& visit,
                         int depth = 0);

} // namespace zv
