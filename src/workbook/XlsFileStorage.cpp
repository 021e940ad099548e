// What a workbook keeps beside its sheets, through the workbook object:
// the custom XML items, the connections, the XML map and the other parts of
// an Open XML package, the macro project and the shared-workbook streams of
// the kept compound file, and the pictures of OfficeArt blip records.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "containers/OpenXmlNamespaces.h"
#include "containers/Ole2File.h"
#include "core/ParameterNames.h"
#include "core/ZuraVezException.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/XlsxConnections.h"
#include "openxml/XlsxPackageParts.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// Makes one pass over the input, so the ampersand of an inserted entity is not escaped again: a&b
// grows from three to seven characters. An apostrophe goes through unchanged, which is enough
// because ItemProperties puts the results in double-quoted attributes.
std::u16string Escaped(std::u16string_view text)
{
    std::u16string out;
    for (const char16_t c : text) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// The root element of an item's properties part.
std::u16string ItemProperties(const TCustomXmlPart& part, bool strict)
{
    // The strict flag picks the namespace text, so the properties part has to be built with the
    // setting the workbook has at that moment.
    const std::u16string ns(GetOpenXmlNamespaces(strict).Get(TOpenXmlUri::CustomXmlNs));
    std::u16string xml = u"<ds:datastoreItem ds:itemID=\"" + GuidToBracedText(part.ItemId) + u"\" xmlns:ds=\"" +
                         Escaped(ns) + u"\"><ds:schemaRefs>";
    // With no schema URIs the loop adds nothing and the schemaRefs element is written empty.
    for (const std::u16string& uri : part.SchemaUris)
        xml += u"<ds:schemaRef ds:uri=\"" + Escaped(uri) + u"\"/>";
    return xml + u"</ds:schemaRefs></ds:datastoreItem>";
}

// RemoveMacros drops both of these root entries from the kept compound file, whichever of them it
// holds.
const std::u16string_view kMacroStorages[] = {u"_VBA_PROJECT_CUR", u"_VBA_PROJECT"};
constexpr std::u16string_view kUserNames = u"User Names", kRevisionLog = u"Revision Log";

} // namespace

// The index is 1-based. With no items the allowed range is 1 to 0, so any index raises.
TCustomXmlPart TXlsFile::GetCustomXml(int32_t index) const
{
    CheckOpen();
    const TCustomXmlItems& items = workbook_->Globals->Package.CustomXml;
    CheckRange(index, 1, static_cast<int32_t>(items.size()), TParameterKind::Index);
    return CustomXmlPartOf(items[static_cast<size_t>(index - 1)]);
}

// Reads the same list as GetCustomXml; a bad value is reported as a position instead of an index.
TCustomXmlPart TXlsFile::GetCustomData(int32_t position) const
{
    CheckOpen();
    const TCustomXmlItems& items = workbook_->Globals->Package.CustomXml;
    CheckRange(position, 1, static_cast<int32_t>(items.size()), TParameterKind::Position);
    return CustomXmlPartOf(items[static_cast<size_t>(position - 1)]);
}

void TXlsFile::AddCustomData(const TCustomXmlPart& part)
{
    TCustomXmlItems& items = workbook_->Globals->Package.CustomXml;
    // The free number is taken before the item joins the list, and the data part and its
    // properties part share it: number 3 gives item3.xml and itemProps3.xml.
    const std::u16string n = Utf8ToUtf16(std::to_string(items.FreeItemNumber()));
    TCustomDataStorage item;
    // The data part is kept as UTF-8 bytes, while the properties part below stays UTF-16 text.
    const std::string utf8 = Utf16ToUtf8(part.Xml);
    item.Bytes.assign(utf8.begin(), utf8.end());
    item.PartName = u"/customXml/item" + n + u".xml";
    TCustomDataStorageProp properties;
    properties.PartName = u"/customXml/itemProps" + n + u".xml";
    properties.XmlText = ItemProperties(part, GetStrictOpenXml());
    item.Properties.push_back(std::move(properties));
    items.push_back(std::move(item));
}

void TXlsFile::DeleteCustomData(int32_t position)
{
    CheckOpen();
    TCustomXmlItems& items = workbook_->Globals->Package.CustomXml;
    CheckRange(position, 1, static_cast<int32_t>(items.size()), TParameterKind::Position);
    items.Erase(static_cast<size_t>(position - 1));
}

IDataConnections TXlsFile::GetDataConnections() const
{
    return ReadDataConnections(workbook_->Globals->ConnectionsXml);
}

// A null argument clears the connections by storing empty text.
void TXlsFile::SetDataConnections(const IDataConnections& connections)
{
    workbook_->Globals->ConnectionsXml = connections ? WriteDataConnections(*connections) : std::u16string();
}

TXmlMap TXlsFile::GetXmlMap() const
{
    CheckOpen();
    return workbook_->Globals->Package.XmlMap;
}

// The workbook takes its own copy of the map. A null pointer resets it to a default-constructed
// map.
void TXlsFile::SetXmlMap(const TXmlMap* map)
{
    CheckOpen();
    workbook_->Globals->Package.XmlMap = map ? *map : TXmlMap();
}

bool TXlsFile::HasMacros() const
{
    CheckOpen();
    return workbook_->Globals->HasMacros();
}

// Macro state sits in several places: the flag, the package's project, the macro bytes and the
// storages of the kept compound file. All are cleared together, so that none of them still carries
// the project.
void TXlsFile::RemoveMacros()
{
    CheckOpen();
    workbook_->Globals->SetHasMacros(false);
    workbook_->Globals->Package.VbaProject.clear();
    macroBytes_.clear();
    if (keptContainer_.empty())
        return;
    TMemoryStream stream(keptContainer_);
    // Bytes that do not open as a compound file are left as they were. Otherwise the kept file is
    // replaced by a copy without the macro storages.
    if (const std::unique_ptr<TOle2File> container = TOle2File::TryOpen(stream))
        keptContainer_ = container->CopyWithoutRootEntries({kMacroStorages[0], kMacroStorages[1]});
}

// Sharing is read from the kept compound file, by the presence of its user names stream. With no
// kept bytes, or bytes that do not open, the answer is false.
bool TXlsFile::IsSharedWorkbook() const
{
    CheckOpen();
    if (keptContainer_.empty())
        return false;
    TMemoryStream stream(keptContainer_);
    const std::unique_ptr<TOle2File> container = TOle2File::TryOpen(stream);
    return container && container->SelectStream(kUserNames, true);
}

void TXlsFile::RemoveSharedWorkbookStreams()
{
    CheckOpen();
    if (keptContainer_.empty())
        return;
    TMemoryStream stream(keptContainer_);
    // The user names stream is the one IsSharedWorkbook looks for, so it has to go together with
    // the revision log.
    if (const std::unique_ptr<TOle2File> container = TOle2File::TryOpen(stream))
        keptContainer_ = container->CopyWithoutRootEntries({kUserNames, kRevisionLog});
}

bool TXlsFile::HasKeptPackageParts() const
{
    CheckOpen();
    return !workbook_->Globals->Package.OtherParts.empty();
}

void TXlsFile::ClearKeptPackageParts()
{
    CheckOpen();
    workbook_->Globals->ClearPartsAndRelationships();
}

// Collects the picture in a buffer first, so the target is written to only when there are bytes.
TXlsImgType TXlsFile::ExtractPictureData(TByteSpan bytes, size_t offset, TStream& target)
{
    TBytes picture;
    const TXlsImgType kind = SaveBlipBytes(bytes, offset, &picture);
    if (!picture.empty())
        target.Write(picture.data(), static_cast<int64_t>(picture.size()));
    // A blip without picture bytes is reported as Unknown, whatever kind was read from its record.
    return picture.empty() ? TXlsImgType::Unknown : kind;
}

} // namespace zv
