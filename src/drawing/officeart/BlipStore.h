#pragma once
// The pictures of a binary workbook: the blip store and its entries, the
// drawing-group and drawing headers that hand out shape ids, the picture
// kinds and their detection from bytes, and the conversions that give a
// stored picture back as a file (DIBs with a BMP file header, WMFs with a
// placeable header, metafiles inflated).
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/ByteArray.h"
#include "drawing/officeart/EscherRecord.h"

namespace zv {

enum class TXlsImgType : int32_t { Emf = 0, Wmf = 1, Jpeg = 2, Png = 3, Bmp = 4, Pict = 5, Tiff = 6, Gif = 7, Unknown = 8 };

// The Windows blip type byte of an entry: 2 EMF, 3 WMF, 5 JPEG, 6 PNG, 7 DIB.
TXlsImgType BlipTypeToImageType(uint8_t blipType);
uint8_t ImageTypeToBlipType(TXlsImgType kind);
int32_t ImageTypeToBlipRecordId(TXlsImgType kind);
// The blip instance with one UID (0 for kinds the format does not store).
int32_t ImageTypeToBlipInstance(TXlsImgType kind);

// The kind of picture bytes by their signature; unknown when none fits.
TXlsImgType GetImageTypeAt(TByteSpan bytes, size_t offset);
inline TXlsImgType GetImageType(TByteSpan bytes) { return GetImageTypeAt(bytes, 0); }

// 0 when a JPEG is shown as stored; 1-7 for EXIF orientations 2-8.
int32_t GetJpegExifOrientation(TByteSpan bytes);

// The placeable header of a WMF: key, bounds, 96 units per inch, checksum.
TBytes MakeWmfPlaceableHeader(int16_t left, int16_t top, int16_t right, int16_t bottom);

// A zlib stream (2-byte header, 4-byte checksum trailer) inflated into out,
// at most limit bytes (the rest is dropped). A damaged stream: XlsErr 20.
void InflateZlib(TByteSpan data, TBytes& out, size_t limit);
// The zlib stream of bytes: header 78 9C, raw deflate, Adler-32 (big-endian).
TBytes DeflateZlib(TByteSpan bytes);

// The 14-byte BMP file header for a DIB (header size, bit count,
// compression and colours used give the pixel offset); a DIB too short for
// its header fields gives false.
bool MakeBmpFileHeader(TByteSpan dib, TBytes& header);

// The picture of an entry body whose blip record starts at blipOffset,
// appended to out as a file of its kind (out nil: the kind only). A body
// too short for its blip gives unknown and no bytes; a metafile whose header
// runs past the body: XlsErr 20.
TXlsImgType SaveBlipBytes(TByteSpan body, size_t blipOffset, TBytes* out);

// Blip store entry (0xF007): the picture with its UID and reference count.
class TEscherBSERecord : public TEscherDataRecord {
public:
    using TEscherDataRecord::TEscherDataRecord;

    TXlsImgType SaveBlip(TBytes* out) const;
    TXlsImgType GetImageType() const { return SaveBlip(nullptr); }
    uint32_t GetRefCount() const { return U32At(24); }
    void AddRef();
    // Down by one; at 0 the blip store frees the entry (the caller must not
    // use it afterwards).
    void Release();
    // Then by the UID, then the bytes after the name: entries differing
    // only in their names are equal.
    int32_t CompareRec(const TEscherRecord& other) const override;

    int32_t BlipIndex = 0;  // 1-based position in the store
    // No drawing names the entry any more and it leaves the store at the
    // next settling: a picture stored meanwhile does not take it up.
    bool Leaving = false;

protected:
    // The shapes that use the copy count it up.
    void AfterCopy(const TEscherRecord& source, TEscherCopyContext& context) override;
};

// Blip store (0xF001): the entries, in the order shapes count them.
class TEscherBStoreRecord : public TEscherContainerRecord {
public:
    // A second store in one drawing group: XlsErr 21.
    TEscherBStoreRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent, TEscherDwgCache* dwgCache,
                        TEscherDwgGroupCache* groupCache);
    ~TEscherBStoreRecord() override;

    int32_t GetCount() const { return Children.Count(); }
    // The entry a shape names by its 1-based index; nil when there is none.
    TEscherBSERecord* GetEntry(int32_t blipIndex) const;
    void Renumber();
    // The position (0-based) of the first entry equal to this one
    // (CompareRec) that is not leaving, or -1: through an index of the
    // entries by size and identifier, read again only when the entries
    // changed otherwise than through AddEntry and RemoveEntries, so that
    // storing pictures one by one does not compare each with all.
    int32_t FindEqual(const TEscherBSERecord& entry);
    // Appends the entry, numbered by its position, and indexes it.
    TEscherBSERecord& AddEntry(std::unique_ptr<TEscherBSERecord> entry);
    // The entries (1-based, ascending, distinct) leave in one pass; the
    // others keep their order and are numbered again. Numbers past the
    // store, or of records that are no entries, are passed over. Answers
    // whether any left.
    bool RemoveEntries(const std::vector<int32_t>& removed);

protected:
    TEscherLoadContext CopyLoadContext(TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache) const override
    {
        return {dwgCache, groupCache, false, false, true};
    }

private:
    // By key, the entries themselves: removals leave the others' places
    // in the index as they are.
    std::unordered_multimap<uint64_t, const TEscherBSERecord*> byKey_;
    uint64_t indexedVersion_ = UINT64_MAX;
};

// Drawing-group header (0xF006): shape-id clusters of 1024 ids.
class TEscherDggRecord : public TEscherDataRecord {
public:
    // A second one in one drawing group: XlsErr 23.
    TEscherDggRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent, TEscherDwgCache* dwgCache,
                     TEscherDwgGroupCache* groupCache);
    TEscherDggRecord(TBytes body, TEscherDwgGroupCache* groupCache);
    ~TEscherDggRecord() override;
    // Maximum shape id 2, one cluster slot counted, no drawings.
    static std::unique_ptr<TEscherDggRecord> CreateDefault(TEscherDwgGroupCache* groupCache);

    uint32_t MaxShapeId() const { return U32At(0); }
    // Clusters the body really holds (the stored count is not trusted).
    int32_t ClusterCount() const;
    uint32_t SavedShapes() const { return U32At(8); }
    uint32_t SavedDrawings() const { return U32At(12); }
    uint32_t ClusterDrawing(int32_t i) const { return U32At(16 + 8 * static_cast<size_t>(i)); }
    uint32_t ClusterUsed(int32_t i) const { return U32At(20 + 8 * static_cast<size_t>(i)); }

    void NewDrawing(uint32_t& drawingId, uint32_t& firstShapeId);
    uint32_t NewShapeId(uint32_t drawingId, uint32_t lastShapeId);
    void RemoveDrawing(uint32_t drawingId);
    void ShapeRemoved();
    bool HasNoDrawings() const { return SavedDrawings() == 0; }

protected:
    TEscherLoadContext CopyLoadContext(TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache) const override
    {
        return {dwgCache, groupCache, false, false, true};
    }

private:
    int32_t AddCluster(uint32_t drawingId, uint32_t used);
    void Set32(size_t offset, uint32_t value);
};

// Drawing header (0xF008): instance = drawing id; shape count, last id.
class TEscherDgRecord : public TEscherDataRecord {
public:
    // A second one in one drawing: XlsErr 22.
    TEscherDgRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent, TEscherDwgCache* dwgCache,
                    TEscherDwgGroupCache* groupCache);
    ~TEscherDgRecord() override;

    // A complete header for a new drawing.
    static std::unique_ptr<TEscherDgRecord> CreateNew(uint32_t drawingId, uint32_t shapeCount, uint32_t lastShapeId,
                                                      TEscherContainerRecord* parent, TEscherDwgCache* dwgCache,
                                                      TEscherDwgGroupCache* groupCache);

    uint32_t DrawingId() const { return static_cast<uint32_t>(GetInstance()); }
    uint32_t ShapeCount() const { return U32At(0); }
    uint32_t LastShapeId() const { return U32At(4); }
    // Counts a new shape and hands out its id from the group's clusters
    // (XlsErr 20 without a drawing-group header).
    uint32_t NewShapeId();
    void ShapeRemoved();

protected:
    // A copy is a new drawing of the group, with no shapes counted yet.
    void AfterCopy(const TEscherRecord& source, TEscherCopyContext& context) override;
};

} // namespace zv

namespace zv {

// The 14-byte BMP file header in front of a DIB found at the offset (header
// size read as 32 bits); false when the DIB is too short.
bool DibToBmp(TByteSpan bytes, size_t offset, TBytes& bmp);
// A BMP's DIB header rewritten as a 12-byte core header; false for an info
// header shorter than 12 bytes or a size a core header cannot hold.
bool BmpToCoreDib(TByteSpan bmp, TBytes& dib);
// The bit count of a DIB, after an optional BMP file header, is above 24.
bool BmpHasMoreThan24Bits(TByteSpan bytes);
// A metafile deflated as a zlib stream; a WMF's placeable header is left
// out unless isEmf, or the bytes are too short or lack its key.
TBytes CompressMetafile(TByteSpan bytes, bool isEmf);

// The value of a shape property as the property table decodes it.
class TEscherSubRecordValue {
public:
    enum class TKind : int32_t { Empty = 0, Number = 1, BSE = 2, ComplexData = 3, EmptyBlip = 4 };

    static TEscherSubRecordValue CreateEmpty(bool emptyBlip = false);
    static TEscherSubRecordValue CreateNumber(uint32_t number);
    static TEscherSubRecordValue CreateBSE(TEscherBSERecord* bse);
    static TEscherSubRecordValue CreateComplex(bool isBlip, TBytes bytes);

    TKind Kind() const { return kind_; }
    bool IsEmpty() const { return kind_ == TKind::Empty; }
    bool IsNumber() const { return kind_ == TKind::Number; }
    bool IsBSE() const { return kind_ == TKind::BSE; }
    bool IsComplex() const { return kind_ == TKind::ComplexData; }
    bool IsEmptyBlip() const { return kind_ == TKind::EmptyBlip; }
    // Read as another kind: ZvErr 191 naming the kind held and the kind asked.
    uint32_t GetNumber() const;
    TEscherBSERecord* GetBSE() const;
    const TBytes& GetBytes() const;
    bool GetIsBlip() const;
    static const char16_t* KindName(TKind kind);

private:
    void CheckKind(TKind wanted) const;

    TKind kind_ = TKind::Empty;
    uint32_t number_ = 0;
    TBytes bytes_;
    TEscherBSERecord* bse_ = nullptr;
};

} // namespace zv
