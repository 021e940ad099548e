#pragma once
// The OBJ records the drawing gives the objects it creates itself: the
// common object data (object type, id, flags) and the fixed subrecords each
// kind of object starts with, as the spreadsheet writes them for a new
// object.
#include <cstdint>
#include <string_view>

#include "core/ByteArray.h"

namespace zv {

// The whole OBJ body, end subrecord included, for the object types of
// shapes (30), groups (0), pictures (8), comment boxes (25), buttons (7),
// check boxes (11), option buttons (12), labels (14), spinners (16), scroll
// bars (17), list boxes (18), group boxes (19) and drop-downs (20). Another
// type gets the common data alone. Ids above 0xFFFF: XlsErr 20.
TBytes NewObjBody(int32_t objType, int32_t objId);
// The OBJ body of an autofilter arrow: a drop-down (type 20) the spreadsheet
// draws and fills itself (list type 3), as the spreadsheet writes one; its
// id is set when the shape is written.
TBytes NewAutoFilterDropDownBody();

// The OBJ bodies of pictures that stand for something else (object type 8),
// with a picture formula as the spreadsheet writes one. Links are BIFF8
// tokens, empty for none.
// An ActiveX control: a control's picture formula (a table token carrying
// the class name, the position, size and key of its data, the linked cell
// and list fill); without the data stream of a binary file, its parts come
// with it. A class name over 255 characters: ZvErr 0.
TBytes NewEmbeddedControlBody(std::u16string_view className, const TBytes& linkedCell, const TBytes& listFill);
// An embedded or linked OLE object: its class name, shown as an icon, a
// DDE link, loaded automatically.
TBytes NewOleObjectBody(std::u16string_view className, bool showAsIcon, bool dde, bool autoLoad);
// A picture of cells: the formula of the range it shows.
TBytes NewLinkedPictureBody(const TBytes& formula);
// The body with a picture formula of those tokens added (a body that has
// one already keeps it).
TBytes WithPictureFormula(TByteSpan body, const TBytes& formula);

} // namespace zv
