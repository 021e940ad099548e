// Pictures of a binary workbook changed in memory: every sheet's pictures
// read (bytes, linked cells, anchors, by index and by path), the first one
// deleted, a picture added (making a drawing where there is none) and
// moved, pictures standing for an ActiveX control, an OLE object and cells
// added with a hyperlink on the first object, a background set and read
// back. A damaged drawing must answer with a coded error, never with a
// broken tree.
#include "FuzzSupport.h"

#include "drawingmodel/shapes/ObjectProperties.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"

namespace {

const std::vector<uint8_t>& Png()
{
    static const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H',
                                             'D',  'R', 0,   0,   0,    1,    0,    0,    0, 1, 8, 6, 0, 0, 0};
    return png;
}

// A picture linked to cells apart from it would be drawn by the render
// engine, which is not there: that plain exception is an answer too.
void ReadPicture(zv::TXlsFile& file, int32_t index, std::u16string_view path, bool usePath)
{
    std::vector<uint8_t> bytes;
    zv::TXlsImgType type = zv::TXlsImgType::Unknown;
    try {
        file.GetImageData(index, path, type, bytes, usePath);
    } catch (const zvfuzz::ECoded&) {
    } catch (const zv::Exception& e) {
        if (e.Message().find(u"render engine") == std::u16string::npos)
            throw;
    }
}

void EditSheet(zv::TXlsFile& file)
{
    std::vector<uint8_t> bytes;
    zv::TXlsImgType type = zv::TXlsImgType::Unknown;
    for (int32_t i = 1; i <= file.GetImageCount(); ++i) {
        ReadPicture(file, i, u"", false);
        file.GetImageAnchor(i);
    }
    if (file.GetObjectCount() > 0) {
        ReadPicture(file, 0, u"\\1", true);
        file.SetObjectAnchor(1, u"", file.GetObjectAnchor(1));
    }
    if (file.GetImageCount() > 0)
        file.DeleteImage(1);
    zv::TImageProperties properties;
    properties.Anchor = zv::TClientAnchor::Create(zv::TZvAnchorType::MoveAndResize, 1, 0, 1, 0, 3, 0, 3, 0);
    file.AddImage(Png(), zv::TXlsImgType::Png, properties);
    ReadPicture(file, file.GetImageCount(), u"", false);
    zv::AddEmbeddedControl(file, Png(), zv::TXlsImgType::Png, properties, u"Forms.CommandButton.1",
                           std::make_shared<zv::TPartsAndRelationships>(), u"$A$1", u"$B$1:$B$3");
    zv::TObjectProperties ole;
    ole.Anchor = properties.Anchor;
    ole.ProgId = u"Package";
    ole.ShowAsIcon = true;
    zv::AddOleObject(file, Png(), zv::TXlsImgType::Png, ole, nullptr);
    zv::AddLinkedPictureControl(file, Png(), zv::TXlsImgType::Png, properties, u"$A$1:$C$3");
    zv::TDrawingHyperlink link;
    link.Target = u"https://example.com/";
    link.Tooltip = u"tip";
    zv::SetObjectHyperlink(file, 1, u"", link);
    for (const zv::TSheetControl& c : zv::GetSheetControls(file))
        c.KindName();
    zv::GetObjectFormulaText(file, file.GetObjectCount());
    file.SetBackgroundImage(Png());
    file.GetBackgroundImage(type, bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TMemoryStream source(zvfuzz::Bytes(data, size));
    zv::TXlsFile file;
    try {
        file.OpenStream(source, zv::FileFormatXls);
    } catch (const zvfuzz::ECoded&) {
        return 0;
    }
    for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
        file.SetActiveSheetIndex(sheet);
        try {
            EditSheet(file);
        } catch (const zvfuzz::ECoded&) {
        }
    }
    return 0;
}
