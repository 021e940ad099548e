#pragma once
// The OBJ record of a binary sheet's drawing object: its subrecords in
// their order, the common object data (type, id, flags) and the formulas
// that link a control to cells, kept as their BIFF8 token bytes. Every
// length read from the record is clamped to its body: bytes that do not
// form a subrecord are kept raw, never read past.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "containers/PackagePartsAndRelationships.h"
#include "core/ByteArray.h"
#include "core/CellAddressRange.h"
#include "model/FormulaHolderChanges.h"

namespace zv {

class TXlsxObjectExtension;

// An object formula: cbFmla, then cce (15 bits), 4 unused bytes, the
// tokens and whatever else cbFmla covers.
struct TObjFormula {
    TBytes Tokens;
    TBytes Extra;

    bool IsEmpty() const { return Tokens.empty() && Extra.empty(); }
    // Reads at pos and moves it past the formula, never past the body.
    static TObjFormula Read(TByteSpan body, size_t& pos);
    // Length word and the parts, padded to an even length.
    void WriteTo(TBytes& out) const;
    size_t TotalSize() const;
};

enum class TObjSubrecordKind { Raw, Formula, PictureFormula, ListData };

struct TObjSubrecord {
    uint16_t Ft = 0;
    TObjSubrecordKind Kind = TObjSubrecordKind::Raw;
    // Raw: the whole subrecord (ft, cb, body). Others: the bytes between the
    // ft word and the formula, and those after it.
    TBytes Data;
    TBytes Head;
    TObjFormula Formula;
    TBytes Tail;
    // A control's picture formula: linked cell and list fill.
    bool HasLinks = false;
    TObjFormula LinkedCell;
    TObjFormula FillRange;
    // The parts an embedded control or object brings along (its control or
    // object part with what hangs from it); nil for one read from a binary
    // file, whose data lies in the workbook's own streams.
    std::shared_ptr<const TPartsAndRelationships> Relationships;

    // A word of a raw subrecord (offset from its ft), 0 beyond it.
    uint16_t WordAt(size_t offset) const;
    void SetWordAt(size_t offset, uint16_t value);
    void WriteTo(TBytes& out) const;
};

class TObjRecord {
public:
    // Subrecord types the record tells apart.
    enum : uint16_t {
        FtEnd = 0x00, FtMacro = 0x04, FtGroup = 0x06, FtClipboard = 0x07, FtPictureOptions = 0x08,
        FtPictureFormula = 0x09, FtCheckBoxLink = 0x0A, FtRadioButton = 0x0B, FtScrollBar = 0x0C, FtNote = 0x0D,
        FtScrollFormula = 0x0E, FtGroupBox = 0x0F, FtEdit = 0x10, FtRadioData = 0x11, FtCheckBoxData = 0x12,
        FtListData = 0x13, FtCheckBoxFormula = 0x14, FtCommon = 0x15
    };
    // Object types (ot) of the common object data.
    enum : int32_t { OtGroup = 0, OtChart = 5, OtButton = 7, OtPicture = 8, OtComment = 25, OtShape = 30 };
    // Bits of the picture options word.
    enum : uint16_t {
        PioAutoPicture = 0x0001, PioDde = 0x0002, PioIcon = 0x0008, PioControl = 0x0010, PioCtlStream = 0x0020,
        PioAutoLoad = 0x0200
    };

    TObjRecord() = default;
    // Never fails: a damaged body keeps what reads and the rest raw.
    static TObjRecord Read(TByteSpan body);

    const std::vector<TObjSubrecord>& Subrecords() const { return items_; }
    // Subrecords of a type already read, and bytes after a damaged one:
    // written back after the others, not interpreted.
    const std::vector<TBytes>& Unread() const { return unread_; }
    const TObjSubrecord* Find(uint16_t ft) const;
    // Every change of the record goes through here, Add, RemoveFormula or
    // ForEachFormula: each moves the count of formula holder changes.
    TObjSubrecord* FindToEdit(uint16_t ft)
    {
        NoteFormulaHolderChange();
        return const_cast<TObjSubrecord*>(Find(ft));
    }
    // Adds in rank order; a type already held is refused (false).
    bool Add(TObjSubrecord subrecord);

    // The common object data; without it type -1, id 0, flags 0.
    int32_t GetObjType() const;
    int32_t GetObjId() const;
    void SetObjId(int32_t id);
    int32_t GetCmoFlags() const;
    // Picture options word; false without the subrecord.
    bool GetPioGrbitFlag(uint16_t mask) const;
    // Check-box data: 0, 1, or 2 for a mixed, unknown or absent state.
    int32_t GetCheckState() const;
    bool HasPictureFormula() const { return Find(FtPictureFormula) != nullptr; }
    // Drawn in 3-D: the first of check-box data, group-box data, list-box
    // data and scroll bar that the record holds says so (a flat flag
    // clear); true with none. Setting changes every one held.
    bool GetIs3D() const;
    void SetIs3D(bool value);
    // List-box data of a drop-down the sheet manages: an autofilter arrow
    // (list type 3), or any drop-down of the sheet (a list type at all).
    bool IsAutoFilterDropDown() const;
    bool IsBuiltInDropDown() const;
    // A picture showing cells: picture options neither DDE nor control, and
    // a picture formula of one reference, area or name token.
    bool IsLinkedPicture() const;
    // A picture formula that is no linked picture, with picture options
    // that do not make it a control.
    bool IsOleObject() const;
    // Picture options: shown as an icon, a DDE link, loaded automatically.
    bool GetShowAsIcon() const { return GetPioGrbitFlag(PioIcon); }
    bool GetDde() const { return GetPioGrbitFlag(PioDde); }
    bool GetAutoLoad() const { return GetPioGrbitFlag(PioAutoLoad); }
    // A picture formula whose options make it a control's.
    bool IsControl() const { return HasPictureFormula() && GetPioGrbitFlag(PioControl); }
    // Buttons, check boxes, option buttons, labels, spinners, scroll bars,
    // lists, group boxes, and drop-downs other than those the sheet draws
    // itself.
    bool IsFormControl() const;
    // A control that brings its parts along.
    bool IsEmbeddedControl() const;
    // An OLE object with its parts, or a DDE link.
    bool IsOleObjectWithData() const;
    bool IsControlOrFormControl() const { return IsEmbeddedControl() || IsFormControl(); }
    bool IsControlOrOle() const { return IsControlOrFormControl() || IsOleObjectWithData(); }
    bool IsSpecialObject() const { return IsControlOrOle() || IsLinkedPicture(); }
    // The parts of the picture formula; nil without.
    const TPartsAndRelationships* GetRelationships() const;
    // The formula subrecord goes; one with head or tail bytes of its own
    // only loses its tokens.
    void RemoveFormula(uint16_t ft);
    // Every formula the record holds, so that edits reach them all: the
    // macro, the cell links, the list range and the picture formula with a
    // control's linked cell and list fill.
    void ForEachFormula(const std::function<void(TObjFormula&)>& visit);
    // The same formulas, for reading only.
    void ForEachFormulaToRead(const std::function<void(const TObjFormula&)>& visit) const;

    // The body as written back.
    TBytes Save() const;

    // The Open XML object the shape stands for and this format cannot hold
    // (a slicer, a timeline, a web extension); its copies share it.
    std::shared_ptr<const TXlsxObjectExtension> Extension;
    // Such an object given with its XML.
    bool HasExtensionXml() const;
    // The common flag; never for a shape that only stands for another object.
    bool GetPrint() const;

private:
    std::vector<TObjSubrecord> items_;
    std::vector<TBytes> unread_;
    TFormulaHolderMark holderMark_;
};

// The last token of a BIFF8 formula, which names what an object formula
// points at; empty when the bytes do not walk to a whole last token.
TByteSpan LastObjToken(TByteSpan tokens);

// The range of a defined name by its 1-based index (relative cells, with
// the sheet of the name's reference); empty when it names no range.
using TObjNameRange = std::function<TCellAddressRange(int32_t nameIndex)>;

// The cells an object formula points at by its last token, 1-based: a
// reference or area with its absolute flags, a 3-D one on the sheet that
// externSheet gives for its extern sheet (none, or an empty name: the empty
// range), a defined name as nameRange gives it (none: the empty range).
// Any other last token: the empty range.
TCellAddressRange ObjFormulaRange(TByteSpan tokens, const std::function<std::u16string(int32_t)>& externSheet,
                                  const TObjNameRange& nameRange = {});

} // namespace zv
