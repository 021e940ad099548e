#include "drawing/sheetdrawing/ObjTemplates.h"

#include <initializer_list>

#include "core/ZuraVezException.h"
#include "drawing/sheetdrawing/ObjRecord.h"

namespace zv {

namespace {

void Put16(TBytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Sub(TBytes& b, uint16_t ft, std::initializer_list<uint8_t> data)
{
    Put16(b, ft);
    Put16(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
}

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
void ScrollBar(TBytes& b, uint8_t max)
{
    Sub(b, TObjRecord::FtScrollBar, {0, 0, 0, 0, 0, 0, 0, 0, max, 0, 1, 0, 1, 0, 0, 0, 0x10, 0, 1, 0});
}

// The list data's length word is not its length: the subrecord runs to the
// end of the record, which it closes.
void ListData(TBytes& b, std::initializer_list<uint8_t> tail)
{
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
    if (objId < 0 || objId > 0xFFFF)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    TBytes b;
    Put16(b, TObjRecord::FtCommon);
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
    constexpr uint16_t kAutoFilterFlags = 0x2101;
    TBytes b;
    Put16(b, TObjRecord::FtCommon);
    Put16(b, 0x12);
    Put16(b, 20);
    Put16(b, 0);
    Put16(b, kAutoFilterFlags);
    b.insert(b.end(), 12, 0);
    ScrollBar(b, 0);
    // No lines or selection yet; combo and list type 3 (the managed
    // autofilter list); a simple drop-down of 20 lines.
    ListData(b, {0, 0, 0, 0, 0x01, 0x03, 0, 0, 2, 0, 20, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

} // namespace zv
