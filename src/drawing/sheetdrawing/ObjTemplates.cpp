/*
 * Assembles the bytes of OBJ record bodies from fixed templates. A body opens with the common data
 * (type, id, flags), goes on with the subrecords of its kind and closes with an end subrecord,
 * unless list data closes it. Plain objects go straight into a byte array. Pictures that stand for
 * a control, an OLE object or a range of cells are parsed into a TObjRecord, given a picture
 * formula and saved again. The picture and autofilter bodies start with object id 0, which the
 * caller replaces.
 */
#include "drawing/sheetdrawing/ObjTemplates.h"

#include <algorithm>
#include <initializer_list>

#include "core/ZuraVezException.h"
#include "drawing/officeart/EscherBytes.h"
#include "drawing/sheetdrawing/ObjRecord.h"

namespace zv {

namespace {

using escherbytes::Put16;

// The length word is taken from the data, so the two cannot disagree: two data bytes append six
// bytes in all.
void Sub(TBytes& b, uint16_t ft, std::initializer_list<uint8_t> data)
{
    Put16(b, ft);
    Put16(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
}

// The bits are those BuildObjRecord sets one by one: 0x0001 locked, 0x0010 printed, 0x2000
// automatic fill, 0x4000 automatic line. So a button (0x4001) is not printed, and form controls
// (0x0011) have neither automatic fill nor line.
uint16_t CommonFlags(int32_t objType)
{
    switch (objType) {
    case TObjRecord::OtChart:
    case TObjRecord::OtComment: return 0x4011;
    case TObjRecord::OtButton: return 0x4001;
    case 11: case 12: case 14: case 16: case 17: case 18: case 19: case 20: return 0x0011;
    default: return 0x6011;
    }
}

// Value, minimum, maximum, increment, page, horizontal, arrow width, flags.
void ScrollBar(TBytes& b, uint8_t max, uint8_t page = 1)
{
    // Four zero bytes precede the value, which puts the maximum at offset 8 and the page at offset
    // 12. Only their low bytes are set, so neither can exceed 255.
    Sub(b, TObjRecord::FtScrollBar, {0, 0, 0, 0, 0, 0, 0, 0, max, 0, 1, 0, page, 0, 0, 0, 0x10, 0, 1, 0});
}

// The list data's length word is not its length: the subrecord runs to the
// end of the record, which it closes.
void ListData(TBytes& b, std::initializer_list<uint8_t> tail)
{
    // Written by hand because Sub would store the real length.
    Put16(b, TObjRecord::FtListData);
    Put16(b, 0x1FEE);
    Put16(b, 0);  // no list formula
    b.insert(b.end(), tail.begin(), tail.end());
}

void KindSubrecords(TBytes& b, int32_t objType)
{
    const std::initializer_list<uint8_t> flatCheck = {0, 0, 0, 0, 0, 0, 3, 0};
    switch (objType) {
    case TObjRecord::OtPicture:
        Sub(b, TObjRecord::FtClipboard, {0xFF, 0xFF});
        Sub(b, TObjRecord::FtPictureOptions, {1, 0});
        break;
    case TObjRecord::OtGroup: Sub(b, TObjRecord::FtGroup, {0, 0}); break;
    case TObjRecord::OtComment:
        Sub(b, TObjRecord::FtNote, {0x00, 0x12, 0x23, 0x8C, 0x6C, 0x50, 0x8B, 0x4D, 0xA8, 0xC5, 0x7B,
                                    0x64, 0xFF, 0xA8, 0xC5, 0xA3, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00});
        break;
    case 11:
        Sub(b, TObjRecord::FtCheckBoxLink, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        Sub(b, TObjRecord::FtCheckBoxData, flatCheck);
        break;
    case 12:
        Sub(b, TObjRecord::FtCheckBoxLink, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        Sub(b, TObjRecord::FtRadioButton, {0, 0, 0, 0, 0, 0});
        Sub(b, TObjRecord::FtCheckBoxData, flatCheck);
        Sub(b, TObjRecord::FtRadioData, {0, 0, 0, 0});
        break;
    case 19: Sub(b, TObjRecord::FtGroupBox, {0, 0, 0, 0, 0, 0}); break;
    case 16:
    case 17: ScrollBar(b, 100); break;
    case 18:
        ScrollBar(b, 0);
        ListData(b, {0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0});
        // Returns before the end subrecord: list data runs to the end of the record, so an end
        // marker would be read as part of it.
        return;
    case 20:
        ScrollBar(b, 0);
        ListData(b, {0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        return;
    default: break;
    }
    Put16(b, TObjRecord::FtEnd);
    Put16(b, 0);
}

} // namespace

TBytes NewObjBody(int32_t objType, int32_t objId)
{
    // The id field has 16 bits, so an id that does not fit raises instead of being cut.
    if (objId < 0 || objId > 0xFFFF)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    TBytes b;
    Put16(b, TObjRecord::FtCommon);
    // 0x12 is 18 bytes: type, id and flags at two bytes each, then twelve zeros.
    Put16(b, 0x12);
    Put16(b, static_cast<uint32_t>(objType));
    Put16(b, static_cast<uint32_t>(objId));
    Put16(b, CommonFlags(objType));
    b.insert(b.end(), 12, 0);
    KindSubrecords(b, objType);
    return b;
}

TBytes NewAutoFilterDropDownBody()
{
    // Locked and automatic fill are among these bits; the print bit 0x0010 is not.
    constexpr uint16_t kAutoFilterFlags = 0x2101;
    TBytes b;
    Put16(b, TObjRecord::FtCommon);
    Put16(b, 0x12);
    Put16(b, 20);
    Put16(b, 0);
    Put16(b, kAutoFilterFlags);
    b.insert(b.end(), 12, 0);
    ScrollBar(b, 100, 10);
    // As Excel writes its arrows: combo and list type 3 (the managed
    // autofilter list); a simple drop-down of 8 lines, 108 wide at least.
    ListData(b, {0, 0, 4, 0, 0x01, 0x03, 0, 0, 2, 0, 8, 0, 0x6C, 0, 0, 0, 0, 0});
    return b;
}

namespace {

// The common data of a picture object, its clipboard format and picture
// options, and the end.
TObjRecord PictureObject(uint16_t flags, uint8_t clipboard, uint16_t options)
{
    TBytes b;
    Put16(b, TObjRecord::FtCommon);
    Put16(b, 0x12);
    Put16(b, TObjRecord::OtPicture);
    Put16(b, 0);
    Put16(b, flags);
    b.insert(b.end(), 12, 0);
    // The format is a 16-bit word: 2 is stored as 0x0002, 0xFF as 0xFFFF.
    Sub(b, TObjRecord::FtClipboard, {clipboard, clipboard == 2 ? uint8_t{0} : uint8_t{0xFF}});
    Sub(b, TObjRecord::FtPictureOptions, {static_cast<uint8_t>(options), static_cast<uint8_t>(options >> 8)});
    Put16(b, TObjRecord::FtEnd);
    Put16(b, 0);
    // Parsed back so that callers can add a formula subrecord before saving.
    return TObjRecord::Read(b);
}

// A table token at row 0, column 0 carrying the embedded object's class:
// 3, the class's characters, 0, then the class as a string without its
// count, padded to an even length.
TObjFormula EmbeddedFormula(std::u16string_view className)
{
    TObjFormula f;
    f.Tokens = {0x02, 0, 0, 0, 0};
    if (className.empty())
        return f;
    // The length has to fit the single byte written below.
    if (className.size() > 0xFF)
        RaiseZuraVezError(ZvErr::InternalError);
    const bool wide = std::any_of(className.begin(), className.end(), [](char16_t c) { return c > 0xFF; });
    // One character above 0xFF makes the whole string two bytes per character. "AB" gives 03 02 00
    // 00 41 42, already even; "ABC" gives seven bytes and gets a zero added.
    f.Extra = {0x03, static_cast<uint8_t>(className.size()), 0x00, static_cast<uint8_t>(wide ? 1 : 0)};
    for (char16_t c : className) {
        f.Extra.push_back(static_cast<uint8_t>(c));
        if (wide)
            f.Extra.push_back(static_cast<uint8_t>(c >> 8));
    }
    if (f.Extra.size() & 1)
        f.Extra.push_back(0);
    return f;
}

// The tail holds the bytes after the formula: twelve for a control, four for an OLE object, none
// for a picture of cells.
TObjSubrecord PictureFormula(TObjFormula formula, TBytes tail)
{
    TObjSubrecord pict;
    pict.Ft = TObjRecord::FtPictureFormula;
    pict.Kind = TObjSubrecordKind::PictureFormula;
    pict.Formula = std::move(formula);
    pict.Tail = std::move(tail);
    return pict;
}

} // namespace

TBytes NewEmbeddedControlBody(std::u16string_view className, const TBytes& linkedCell, const TBytes& listFill)
{
    constexpr uint16_t ControlFlags = 0x2015;
    TObjRecord obj = PictureObject(ControlFlags, 2,
                                   TObjRecord::PioAutoPicture | TObjRecord::PioControl | TObjRecord::PioCtlStream);
    // Position and size in the control stream, and an empty key.
    TObjSubrecord pict = PictureFormula(EmbeddedFormula(className), TBytes(12, 0));
    // Set even when both token lists are empty.
    pict.HasLinks = true;
    pict.LinkedCell.Tokens = linkedCell;
    pict.FillRange.Tokens = listFill;
    obj.Add(std::move(pict));
    return obj.Save();
}

TBytes NewOleObjectBody(std::u16string_view className, bool showAsIcon, bool dde, bool autoLoad)
{
    const uint16_t options = TObjRecord::PioAutoPicture | (showAsIcon ? TObjRecord::PioIcon : 0) |
                             (dde ? TObjRecord::PioDde : 0) | (autoLoad ? TObjRecord::PioAutoLoad : 0);
    TObjRecord obj = PictureObject(0x6011, 0xFF, options);
    // The table token's position: the number of the object's storage.
    obj.Add(PictureFormula(EmbeddedFormula(className), TBytes(4, 0)));
    return obj.Save();
}

TBytes NewLinkedPictureBody(const TBytes& formula)
{
    TObjRecord obj = PictureObject(0x6011, 0xFF, 0);
    TObjFormula f;
    f.Tokens = formula;
    obj.Add(PictureFormula(std::move(f), {}));
    return obj.Save();
}

TBytes WithPictureFormula(TByteSpan body, const TBytes& formula)
{
    // The body has to be complete, as it is parsed whole.
    TObjRecord obj = TObjRecord::Read(body);
    TObjFormula f;
    f.Tokens = formula;
    obj.Add(PictureFormula(std::move(f), {}));
    return obj.Save();
}

} // namespace zv
