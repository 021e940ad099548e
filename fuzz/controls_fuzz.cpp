// The form-control readers on their own: an OBJ record's control
// subrecords (read, a state stored back, built again from what was read
// and read back), a control properties part (formControlPr), and a
// worksheet's controls or oleObjects list; an object formula's tokens
// moved by a range edit.
// Input: one selector byte, then the record body or the part's XML.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "drawing/sheetdrawing/ControlLinks.h"
#include "drawing/sheetdrawing/FormControls.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxControls.h"
#include "openxml/XlsxSheetObjects.h"

namespace {

void Obj(const std::vector<uint8_t>& body)
{
    zv::TObjRecord read = zv::TObjRecord::Read(body);
    zv::TFormControlData c = zv::ReadFormControl(read);
    // A state stored back stays inside the record.
    c.Selected += 1;
    c.Spin.Value = -c.Spin.Value;
    zv::StoreFormControlState(read, c);
    zv::TObjRecord::Read(read.Save());
    std::vector<uint8_t> built{0x15, 0, 0x12, 0, static_cast<uint8_t>(c.ObjType), 0};
    built.resize(22, 0);
    zv::AppendFormControlSubrecords(c, built);
    built.insert(built.end(), 4, 0);
    zv::ReadFormControl(zv::TObjRecord::Read(built));
    // The link formulas follow an edit taken from the first bytes.
    if (body.size() >= 3) {
        const int32_t at = body[0], count = static_cast<int8_t>(body[1]);
        const zv::TLinkEdit edit{body[2] & 1 ? zv::TLinkEdit::Move : zv::TLinkEdit::Insert,
                                 zv::TXlsCellRange::Create(at, at, at + 3, at + 3), count, -count, at + count, at};
        for (uint16_t ft : {zv::TObjRecord::FtCheckBoxFormula, zv::TObjRecord::FtScrollFormula,
                            zv::TObjRecord::FtListData})
            if (zv::TObjSubrecord* sub = read.FindToEdit(ft))
                zv::ArrangeLinkTokens(sub->Formula.Tokens, edit, [](int32_t sheet) { return sheet == 0; });
        zv::TObjRecord::Read(read.Save());
    }
    std::vector<zv::TRadioRingEntry> ring;
    for (size_t i = 0; i + 2 < body.size() && ring.size() < 64; i += 3)
        ring.push_back({body[i], body[i + 1], (body[i + 2] & 1) != 0});
    if (!ring.empty()) {
        zv::RadioGroupPosition(ring, ring.back().ObjId);
        zv::RadioGroupFirst(ring, ring.front().ObjId);
    }
}

void Xml(const std::vector<uint8_t>& bytes, bool list)
{
    zv::TMemoryStream stream(bytes);
    try {
        std::unique_ptr<zv::TOpenXmlReader> reader = zv::TOpenXmlReader::CreateFromXmlStream(stream, false);
        if (list) {
            zv::TXlsxControlDefinitions definitions;
            zv::ForEachXlsxRoot(*reader, u"controls", [&] { zv::ReadXlsxControlList(*reader, definitions); });
        } else {
            zv::TXlsxControlDefinition definition;
            zv::ReadXlsxFormControlPr(*reader, definition);
        }
    } catch (const zv::Exception&) {
        // A part that does not read is reported by the sheet loader.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::vector<uint8_t> body(data + 1, data + size);
    switch (data[0] % 3) {
    case 0:
        Obj(body);
        break;
    case 1:
        Xml(body, false);
        break;
    default:
        Xml(body, true);
        break;
    }
    return 0;
}
