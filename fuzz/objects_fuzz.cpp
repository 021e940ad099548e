// The records of a binary sheet's drawing objects on their own: an OBJ
// record's subrecords, a TXO record with its CONTINUE records, a NOTE
// record, an OPT property table (with its fill, line and option list), a BITMAP/IMDATA picture converted to
// PNG, and a BIFF5 picture (OBJ and IMDATA); each read, queried and written
// back.
// Input: one selector byte, then for a TXO or a picture the record body and
// CONTINUE bodies separated by the two bytes 0xFE 0xFF (a BIFF5 picture:
// the OBJ body first); otherwise the body whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "biff/NoteRecords.h"
#include "drawing/officeart/OptFillLine.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/sheetdrawing/Biff5Pictures.h"
#include "drawing/sheetdrawing/ImageDataRecord.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "model/BaseRecord.h"

namespace {

void Obj(const std::vector<uint8_t>& body)
{
    const zv::TObjRecord obj = zv::TObjRecord::Read(body);
    obj.GetObjType();
    obj.GetCheckState();
    obj.GetPioGrbitFlag(0x10);
    obj.IsSpecialObject();
    obj.IsEmbeddedControl();
    if (const zv::TObjSubrecord* pict = obj.Find(zv::TObjRecord::FtPictureFormula))
        zv::ObjFormulaRange(pict->Formula.Tokens, [](int32_t) { return std::u16string(u"Sheet1"); },
                            [](int32_t index) {
                                const zv::TCellAddress cell = zv::TCellAddress::CreateWithSheet(u"Sheet1", index, 1, false, false);
                                return zv::TCellAddressRange{cell, cell};
                            });
    // What is written back reads again.
    zv::TObjRecord::Read(obj.Save()).GetObjId();
}

zv::TRecordPtr<zv::TxBaseRecord> Chain(int32_t id, const std::vector<uint8_t>& input)
{
    std::vector<std::vector<uint8_t>> pieces(1);
    for (size_t i = 0; i < input.size(); ++i) {
        if (i + 1 < input.size() && input[i] == 0xFE && input[i + 1] == 0xFF) {
            pieces.emplace_back();
            ++i;
            continue;
        }
        pieces.back().push_back(input[i]);
    }
    auto record = zv::MakeRecord<zv::TxBaseRecord>(id, pieces[0]);
    zv::TxBaseRecord* last = record.get();
    for (size_t i = 1; i < pieces.size(); ++i) {
        auto link = zv::MakeRecord<zv::TContinueRecord>(pieces[i]);
        zv::TContinueRecord* next = link.get();
        last->AddContinue(std::move(link));
        last = next;
    }
    return record;
}

void Picture(const std::vector<uint8_t>& input)
{
    zv::TImageData image;
    if (!zv::TImageData::Read(*Chain(0x00E9, input), image))
        return;
    zv::TBytes png;
    int32_t width = 0, height = 0;
    image.Format = zv::TImageData::FormatBitmap;
    image.ToPng(png, width, height);
}

void Biff5Picture(const std::vector<uint8_t>& input)
{
    size_t split = 0;
    while (split + 1 < input.size() && !(input[split] == 0xFE && input[split + 1] == 0xFF))
        ++split;
    const std::vector<uint8_t> obj(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(split));
    const std::vector<uint8_t> rest(input.begin() + static_cast<std::ptrdiff_t>(std::min(split + 2, input.size())),
                                    input.end());
    zv::TBiff5Picture picture;
    if (!zv::TBiff5Picture::Read(obj, *Chain(0x007F, rest), picture) || !picture.IsListed())
        return;
    zv::TBytes bytes;
    picture.GetBytes(bytes);
    try {
        picture.GetProperties();
    } catch (const zvfuzz::ECoded&) {
    }
}

void Txo(const std::vector<uint8_t>& input)
{
    const auto record = Chain(0x01B6, input);
    try {
        const zv::TTxo txo = zv::TTxo::Read(*record);
        txo.GetHAlignment();
        zv::TTxo::OwnPieces(*record);
    } catch (const zvfuzz::ECoded&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::vector<uint8_t> body(data + 1, data + size);
    switch (data[0] % 6) {
    case 0:
        Obj(body);
        break;
    case 1:
        Txo(body);
        break;
    case 2:
        try {
            zv::TNoteRecord::CreateFromBody(body);
        } catch (const zvfuzz::ECoded&) {
        }
        break;
    case 4:
        Picture(body);
        break;
    case 5:
        Biff5Picture(body);
        break;
    default:
        try {
            const zv::TShapeOptions t = zv::TShapeOptions::Decode(body, body.empty() ? 0 : body[0] % 64);
            t.PictureBlipIndex();
            t.GetString(zv::TShapeOptions::WzName);
            t.GetString(193);
            t.GetString(780);
            // The table as the drawing model reads it.
            const zv::TOptFillLine converted(t, nullptr, nullptr);
            converted.GetFill(true, zv::TBytes(body.begin(), body.begin() + std::min<size_t>(body.size(), 3)));
            converted.GetLineWith(true, 2, true, true);
            zv::OptToShapeOptionList(t, 1)->Clone();
        } catch (const zvfuzz::ECoded&) {
        }
        break;
    }
    return 0;
}
