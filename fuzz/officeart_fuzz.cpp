// The OfficeArt reader: a drawing group and a sheet drawing read from BIFF
// carrier records (with OBJ, TXO, CONTINUE and chart substreams between
// them), every picture given out, the pictures listed with their
// properties (the pictures of a header/footer drawing by their places),
// the shapes' property tables edited, the objects looked up by
// id with their texts (and the DrawingML their Open XML shape records
// keep), both trees written in pieces and the drawing copied.
// Input: one flag byte (bit 0: the sheet drawing is a chart sheet's, bit 1:
// the group and drawing are header/footer ones), then records as a workbook
// stream holds them (id, size, body). MSODRAWINGGROUP records and HFPicture
// records with the group flag go to the group, every other record to the
// sheet's drawing list; a CONTINUE joins the record before it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/EscherWriting.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/ShapePropertiesBuilder.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "drawing/sheetdrawing/DrawingPictures.h"
#include "drawing/sheetdrawing/HeaderFooterPictures.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "openxml/XlsxShapeProperties.h"
#include "openxml/XlsxShapeXmlPackage.h"
#include "platform/Exception.h"

namespace {

void AddRecord(zv::TMiscRecordList& list, zv::TxBaseRecord*& last, int32_t id, std::vector<uint8_t> body)
{
    if (id == 0x3C && last) {
        zv::TxBaseRecord* tail = last;
        while (tail->GetContinue())
            tail = tail->GetContinue();
        tail->AddContinue(zv::MakeRecord<zv::TContinueRecord>(std::move(body)));
        return;
    }
    auto record = zv::MakeRecord<zv::TxBaseRecord>(id, std::move(body));
    last = record.get();
    list.Add(std::move(record));
}

// The accessors that look into the shape's container.
void ProbeShapeAccessors(const zv::TEscherOPTRecord& opt)
{
    zv::TGroupRect rect;
    opt.GetAnchor(rect);
    opt.GetAnchor(rect);
    opt.GetHeaderAnchor();
    opt.GetClientData();
    opt.GetTextObject();
    opt.GetConnectorRule();
    opt.GetClickHyperlink();
    opt.GetGeometry(nullptr, nullptr);
    opt.ArrowAdjustOverrides(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool chartSheet = data[0] & 1;
    const bool headerFooter = data[0] & 2;
    zv::TMiscRecordList groupRecords, sheetRecords;
    zv::TxBaseRecord* lastGroup = nullptr;
    zv::TxBaseRecord* lastSheet = nullptr;
    bool inGroup = false;
    for (size_t pos = 1; pos + 4 <= size;) {
        const int32_t id = data[pos] | (data[pos + 1] << 8);
        const size_t length = std::min<size_t>(data[pos + 2] | (data[pos + 3] << 8), size - pos - 4);
        std::vector<uint8_t> body(data + pos + 4, data + pos + 4 + length);
        pos += 4 + length;
        if (id != 0x3C)
            inGroup = id == 0xEB || (id == 0x866 && body.size() > 12 && (body[12] & 2));
        if (inGroup)
            AddRecord(groupRecords, lastGroup, id, std::move(body));
        else
            AddRecord(sheetRecords, lastSheet, id, std::move(body));
    }

    zv::TDrawingGroup group(headerFooter ? zv::TDrawingGroup::HeaderFooterGroupId : zv::TDrawingGroup::SheetGroupId,
                            headerFooter ? 14 : 0);
    try {
        group.LoadFromRecords(groupRecords);
    } catch (const zv::Exception&) {
    }
    if (zv::TEscherBStoreRecord* store = group.GetBStore())
        for (int32_t i = 1; i <= store->GetCount(); ++i) {
            zv::TBytes picture;
            try {
                if (zv::TEscherBSERecord* entry = store->GetEntry(i)) {
                    const zv::TXlsImgType kind = entry->SaveBlip(&picture);
                    if (kind == zv::TXlsImgType::Jpeg)
                        zv::GetJpegExifOrientation(picture);
                    zv::GetImageType(picture);
                }
            } catch (const zv::Exception&) {
            }
        }
    try {
        zv::TEscherMemoryStream out;
        group.SaveToStream(out);
    } catch (const zv::Exception&) {
    }

    // A header/footer drawing's pictures, as a sheet's load reads them.
    if (headerFooter) {
        try {
            for (const auto& picture : zv::ReadHeaderFooterDrawing(sheetRecords, group))
                if (picture->Bytes.empty() || !zv::IsHeaderFooterSection(static_cast<int32_t>(picture->Section)))
                    __builtin_trap();
        } catch (const zv::Exception&) {
        }
    }
    zv::TEscherDrawingTree tree;
    try {
        tree.LoadFromRecords(sheetRecords, group, chartSheet);
    } catch (const zv::Exception&) {
    }
    if (!tree.Root())
        return 0;
    try {
        for (const zv::TDrawingPicture& picture : zv::ListDrawingPictures(*tree.Root())) {
            if (picture.Anchor)
                picture.Anchor->GetAnchor();
            zv::GetPictureProperties(picture);
        }
    } catch (const zv::Exception&) {
    }
    // Every property table edited: the sizes must stay those of the body.
    try {
        zv::ForEachEscherRecord(*tree.Root(), [](const zv::TEscherRecord& r, int) {
            auto* opt = const_cast<zv::TEscherOPTRecord*>(dynamic_cast<const zv::TEscherOPTRecord*>(&r));
            if (!opt)
                return;
            opt->GetShapeOptions(1);
            ProbeShapeAccessors(*opt);
            // Fill and line read, written back and read again.
            const zv::IShapeFill fill = opt->GetFill(nullptr, true);
            const zv::IShapeLine line = opt->GetLineWith(nullptr, true, 2, true, true);
            opt->SetFill(nullptr, fill, true);
            opt->SetLine(nullptr, line);
            opt->SetFillCache(nullptr);
            opt->SetLineCache(nullptr);
            opt->GetFill(nullptr, false);
            opt->GetLine(nullptr);
            opt->SetString(896, u"fuzz");
            opt->SetBlip(390, 2);
            opt->SetBlip(390, 1);
            opt->SetFlag(959, 0x02, true);
            opt->Remove(385);
            if (opt->BuildData().size() != static_cast<size_t>(opt->Length))
                __builtin_trap();
        });
    } catch (const zv::Exception&) {
    }
    // Every object's shape-properties tree, over the sheet's objects.
    try {
        const std::vector<zv::TDrawingPicture> pictures = zv::ListDrawingPictures(*tree.Root());
        const zv::TSheetObjects objects(tree.Root(), pictures);
        // With the readers of the DrawingML an Open XML shape record keeps
        // (a package of a binary file's, or our own properties).
        zv::TKeptDrawingMLReaders readers;
        readers.WithGeometry = true;
        readers.ShapeXmlPackage = [](zv::TByteSpan package) { return zv::LoadShapeXmlPackage(package); };
        readers.Geometry = [](const std::u16string& xml) { return zv::ReadShapeGeomXml(xml); };
        readers.Font = [](const std::u16string& xml) { return zv::ReadShapeFontXml(xml); };
        for (int32_t i = 0; i < objects.Count(); ++i) {
            zv::BuildShapeProperties(objects.FindContainer(i, {}), u"\\1")->GetEffectiveAnchor();
            try {
                zv::BuildShapeProperties(objects.FindContainer(i, {}), u"\\1", {}, readers);
            } catch (const zv::Exception&) {
            }
        }
    } catch (const zv::Exception&) {
    }
    // The objects by id, as the notes find their boxes, and their texts.
    const zv::TObjectIdIndex ids(tree.Root());
    for (int32_t id = 0; id < 8; ++id)
        if (const zv::TEscherClientDataRecord* shape = ids.Find(id))
            if (const zv::TTxo* txo = zv::TextOf(*shape))
                (void)txo->Text.size();
    try {
        zv::TEscherMemoryStream out;
        tree.SaveToStream(out);
    } catch (const zv::Exception&) {
    }
    try {
        zv::TEscherDrawingTree copy;
        copy.CopyFrom(tree, group, 3, 2);
    } catch (const zv::Exception&) {
    }
    return 0;
}
