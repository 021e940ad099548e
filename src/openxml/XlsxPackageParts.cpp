/*
 * Gathers the parts that hang beside the workbook's sheets and stores them as raw bytes, XML text
 * or small records in the package extras and the workbook globals. Each loader first clears what
 * it fills, then asks for the relationships of one type, from the workbook part or from the
 * package itself, and reads the parts they name, so a package without such parts leaves the target
 * empty. Custom XML and custom data go one level deeper and follow the relationships of each item
 * to its property parts. CustomXmlPartOf works later on such a stored item alone and needs no
 * package.
 */
#include "openxml/XlsxPackageParts.h"

#include "containers/OpenXmlNamespaces.h"
#include "containers/PackageReader.h"
#include "core/ZuraVezException.h"
#include "model/PackageParts.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XmlChildren.h"
#include "platform/Stream.h"
#include "platform/Utf.h"

namespace zv {

namespace {

// These types are used as they stand, whichever namespace set the reader works with. The types
// that differ between the strict and transitional forms are looked up through reader.Namespaces()
// instead.
constexpr char16_t CustomDataPropsRel[] = u"http://schemas.microsoft.com/office/2007/relationships/customDataProps";
constexpr char16_t CustomDataRel[] = u"http://schemas.microsoft.com/office/2007/relationships/customData";
constexpr char16_t UserCustomizationRel[] =
    u"http://schemas.microsoft.com/office/2006/relationships/ui/userCustomization";
constexpr char16_t TaskPanesRel[] = u"http://schemas.microsoft.com/office/2011/relationships/webextensiontaskpanes";
constexpr char16_t VbaProjectRel[] = u"http://schemas.microsoft.com/office/2006/relationships/vbaProject";
constexpr char16_t CorePropertiesRelation[] =
    u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";

// The resolved part names of source's relationships of the type, external
// targets left out.
std::vector<std::u16string> RelatedParts(TOpenXmlReader& reader, std::u16string_view source,
                                         std::u16string_view type)
{
    std::vector<std::u16string> names;
    // A reader can work on a bare XML stream without a package. The empty list then makes the
    // loaders here find nothing.
    if (!reader.Package())
        return names;
    // A target may be relative to the part that holds the relationship, so it is resolved against
    // source. An external target lies outside the package and has no part to read.
    for (const TRelationship& rel : reader.Package()->GetRelationshipsByType(source, type))
        if (!rel.External)
            names.push_back(ResolvePartTarget(source, rel.Target));
    return names;
}

// The bytes of the part a relationship of relType names.
std::vector<uint8_t> PartBytes(TOpenXmlReader& reader, const std::u16string& name, std::u16string_view relType,
                               std::u16string* contentType = nullptr)
{
    std::vector<uint8_t> bytes;
    std::u16string type;
    // The content type is always received, but handed on only to callers that ask for it.
    reader.ReadPartBytes(name, type, bytes, relType);
    if (contentType)
        *contentType = std::move(type);
    return bytes;
}

// The first element of a part, whole, as XML text; empty without one.
std::u16string RootElementXml(TOpenXmlReader& reader, const std::u16string& name, std::u16string_view ns,
                              std::u16string_view relType)
{
    std::u16string xml;
    reader.OpenPartByName(name, ns, relType);
    // Moves to the first start tag and stops there, so whatever follows the root element is not
    // read. The part opened above has to be closed again before the next one is opened.
    while (reader.NextTag()) {
        if (!reader.IsEndTag()) {
            xml = reader.ReadOuterXml();
            break;
        }
    }
    reader.ClosePart();
    return xml;
}

// Every custom XML item hangs on the workbook part, and its property parts hang on the item
// itself, so the inner lookup uses the item's name as its source. The item is kept as bytes, its
// properties as XML text, which CustomXmlPartOf parses when the GUID is wanted.
void LoadCustomXml(TOpenXmlReader& reader, TPackageExtras& extras)
{
    const TOpenXmlNamespaces& ns = reader.Namespaces();
    extras.CustomXml.clear();
    for (const std::u16string& name : RelatedParts(reader, reader.MainPartName(), ns.Get(TOpenXmlUri::CustomXmlRel))) {
        TCustomDataStorage item;
        item.PartName = name;
        item.Bytes = PartBytes(reader, name, ns.Get(TOpenXmlUri::CustomXmlRel));
        for (const std::u16string& propName : RelatedParts(reader, name, ns.Get(TOpenXmlUri::CustomXmlPropsRel))) {
            TCustomDataStorageProp prop;
            prop.PartName = propName;
            prop.XmlText = RootElementXml(reader, propName, ns.Get(TOpenXmlUri::CustomXmlDataPropsNs),
                                          ns.Get(TOpenXmlUri::CustomXmlPropsRel));
            item.Properties.push_back(std::move(prop));
        }
        extras.CustomXml.push_back(std::move(item));
    }
}

// The same two-level walk as LoadCustomXml, except that the inner parts are kept as bytes together
// with their content type, since nothing here requires them to be XML.
void LoadCustomDataProps(TOpenXmlReader& reader, TPackageExtras& extras)
{
    extras.CustomDataProps.clear();
    for (const std::u16string& name : RelatedParts(reader, reader.MainPartName(), CustomDataPropsRel)) {
        TCustomDataStorage item;
        item.PartName = name;
        item.Bytes = PartBytes(reader, name, CustomDataPropsRel);
        for (const std::u16string& dataName : RelatedParts(reader, name, CustomDataRel)) {
            TCustomDataStorageProp prop;
            prop.PartName = dataName;
            prop.Bytes = PartBytes(reader, dataName, CustomDataRel, &prop.ContentType);
            item.Properties.push_back(std::move(prop));
        }
        extras.CustomDataProps.push_back(std::move(item));
    }
}

// The outer XML of the current element's first child element; the reader
// ends after the element.
std::u16string FirstChildXml(TOpenXmlReader& reader)
{
    std::u16string xml;
    // The callback has to consume every child it is given. Once the text is filled, the remaining
    // children are skipped and not appended.
    ForEachChild(reader, [&] {
        if (xml.empty())
            xml = reader.ReadOuterXml();
        else
            reader.SkipElement();
    });
    return xml;
}

// The attributes come first because ForEachChild moves the reader off the start tag. Missing ones
// read as empty text, 0 or false.
void ReadXmlMapMap(TOpenXmlReader& reader, TXmlMapMap& map)
{
    map.Id = reader.GetAttributeAsInt64(u"ID", 0);
    map.Name = reader.GetAttribute(u"Name");
    map.RootElement = reader.GetAttribute(u"RootElement");
    map.SchemaId = reader.GetAttribute(u"SchemaID");
    map.ShowImportExportValidationErrors = reader.GetAttributeAsBool(u"ShowImportExportValidationErrors", false);
    map.AutoFit = reader.GetAttributeAsBool(u"AutoFit", false);
    map.Append = reader.GetAttributeAsBool(u"Append", false);
    map.PreserveSortAFLayout = reader.GetAttributeAsBool(u"PreserveSortAFLayout", false);
    map.PreserveFormat = reader.GetAttributeAsBool(u"PreserveFormat", false);
    ForEachChild(reader, [&] {
        if (reader.GetLocalName() != u"DataBinding") {
            reader.SkipElement();
            return;
        }
        // The map holds one binding. A second DataBinding element would overwrite the fields set
        // here, so the last one counts.
        TXmlMapDataBinding& binding = map.DataBinding;
        binding.BindingName = reader.GetAttribute(u"DataBindingName");
        binding.FileBinding = reader.GetAttributeAsBool(u"FileBinding", false);
        binding.ConnectionId = reader.GetAttributeAsInt64(u"ConnectionID", 0);
        binding.FileBindingName = reader.GetAttribute(u"FileBindingName");
        binding.LoadMode = reader.GetAttributeAsInt(u"DataBindingLoadMode", 0);
        // Read last, because it consumes the DataBinding element and its attributes are gone
        // afterwards.
        binding.Xml = FirstChildXml(reader);
    });
}

// Appends schemas and maps in document order. A map points to its schema by SchemaId, the text of
// the schema's ID attribute; nothing here checks that such a schema exists.
void ReadMapInfo(TOpenXmlReader& reader, TXmlMap& xmlMap)
{
    xmlMap.SelectionNamespaces = reader.GetAttribute(u"SelectionNamespaces");
    ForEachNamedChild(reader, [&](std::u16string_view name) {
        if (name == u"Schema") {
            TXmlMapSchema& schema = xmlMap.Schemas.emplace_back();
            schema.Id = reader.GetAttribute(u"ID");
            schema.SchemaRef = reader.GetAttribute(u"SchemaRef");
            schema.Namespace = reader.GetAttribute(u"Namespace");
            schema.SchemaLanguage = reader.GetAttribute(u"SchemaLanguage");
            schema.Xml = FirstChildXml(reader);
        } else if (name == u"Map") {
            ReadXmlMapMap(reader, xmlMap.Maps.emplace_back());
        } else {
            reader.SkipElement();
        }
    });
}

} // namespace

void LoadXlsxCustomParts(TOpenXmlReader& reader, TWorkbookGlobals& globals, TPackageExtras& extras)
{
    LoadCustomXml(reader, extras);
    LoadCustomDataProps(reader, extras);
    globals.UserCustomization.clear();
    // An empty source name stands for the package itself, whereas the loaders above start from the
    // workbook part. Only the first user customisation part is kept.
    const std::vector<std::u16string> ui = RelatedParts(reader, u"", UserCustomizationRel);
    if (!ui.empty())
        globals.UserCustomization = PartBytes(reader, ui.front(), UserCustomizationRel);
    extras.TaskPanes = reader.KeepRelatedPartsOfType(u"", TaskPanesRel);

    const TOpenXmlNamespaces& ns = reader.Namespaces();
    // The relationship types that are not to be kept among the other parts. A package-level type
    // that gets its own loader belongs in this list as well, or its parts would be held twice.
    const std::vector<std::u16string> known = {
        ns.Get(TOpenXmlUri::OfficeDocumentRel), ns.Get(TOpenXmlUri::ExtendedPropertiesRel),
        ns.Get(TOpenXmlUri::CustomPropertiesRel), CorePropertiesRelation, CustomDataPropsRel, VbaProjectRel,
        UserCustomizationRel, ns.Get(TOpenXmlUri::ThumbnailRel), ns.Get(TOpenXmlUri::CustomXmlRel), TaskPanesRel};
    extras.OtherParts = reader.KeepOtherRelatedParts(u"", known);
}

void LoadXlsxConnections(TOpenXmlReader& reader, TWorkbookGlobals& globals)
{
    // Cleared before the lookup, so a package without a connections part does not leave the text
    // of an earlier load behind. When several relationships exist, only the first is read.
    globals.ConnectionsXml.clear();
    const TOpenXmlNamespaces& ns = reader.Namespaces();
    const std::vector<std::u16string> parts =
        RelatedParts(reader, reader.MainPartName(), ns.Get(TOpenXmlUri::ConnectionsRel));
    if (!parts.empty())
        globals.ConnectionsXml = RootElementXml(reader, parts.front(), ns.Get(TOpenXmlUri::SpreadsheetMain),
                                                ns.Get(TOpenXmlUri::ConnectionsRel));
}

void LoadXlsxXmlMaps(TOpenXmlReader& reader, TPackageExtras& extras)
{
    extras.XmlMap = TXmlMap();
    const TOpenXmlNamespaces& ns = reader.Namespaces();
    const std::vector<std::u16string> parts =
        RelatedParts(reader, reader.MainPartName(), ns.Get(TOpenXmlUri::XmlMapsRel));
    if (parts.empty())
        return;
    reader.OpenPartByName(parts.front(), ns.Get(TOpenXmlUri::SpreadsheetMain), ns.Get(TOpenXmlUri::XmlMapsRel));
    if (reader.NextTag()) {
        // This loop runs to the end of the part, not to a known end tag. ReadMapInfo and
        // SkipElement both leave the reader behind their element, so only an end tag needs an
        // explicit NextTag; calling it after them as well would lose a tag.
        while (!reader.Eof()) {
            if (reader.IsEndTag()) {
                if (!reader.NextTag())
                    break;
                continue;
            }
            if (reader.GetLocalName() == u"MapInfo")
                ReadMapInfo(reader, extras.XmlMap);
            else
                reader.SkipElement();
        }
    }
    reader.ClosePart();
}

void LoadXlsxVbaProject(TOpenXmlReader& reader, TWorkbookGlobals& globals, TPackageExtras& extras)
{
    extras.VbaProject.clear();
    const std::vector<std::u16string> parts = RelatedParts(reader, reader.MainPartName(), VbaProjectRel);
    if (!parts.empty())
        extras.VbaProject = PartBytes(reader, parts.front(), VbaProjectRel);
    // The flag is only ever set here. Loading a workbook without a project leaves it as it was.
    if (!extras.VbaProject.empty())
        globals.SetHasMacros(true);
}

// The result always carries the decoded XML. When the property text is missing, has another root
// or has no children, the part goes back with what was found so far, so callers have to expect an
// unset id or an empty schema list.
TCustomXmlPart CustomXmlPartOf(const TCustomDataStorage& item)
{
    TCustomXmlPart part;
    part.Xml = DecodeXmlBytes(TByteSpan(item.Bytes.data(), item.Bytes.size()));
    if (item.Properties.empty() || item.Properties.front().XmlText.empty())
        return part;
    // The property is stored as UTF-16 text while the reader takes a byte stream, so it is encoded
    // as UTF-8 first.
    const std::string utf8 = Utf16ToUtf8(item.Properties.front().XmlText);
    TMemoryStream stream(std::vector<uint8_t>(utf8.begin(), utf8.end()));
    std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateFromXmlStream(stream, false);
    // The stored item does not say which form of the format it came from, so each attribute is
    // looked up in the strict namespace first and in the transitional one if that gives nothing.
    const std::u16string strictNs(GetOpenXmlNamespaces(true).Get(TOpenXmlUri::CustomXmlNs));
    const std::u16string transitionalNs(GetOpenXmlNamespaces(false).Get(TOpenXmlUri::CustomXmlNs));
    auto attribute = [&](std::u16string_view name) {
        std::u16string value(reader->GetAttributeNS(name, strictNs));
        return value.empty() ? std::u16string(reader->GetAttributeNS(name, transitionalNs)) : value;
    };
    if (!reader->NextTag() || reader->GetLocalName() != u"datastoreItem")
        return part;
    // The result of the conversion is ignored on purpose of going on: an id that is no GUID does
    // not stop the schema references from being read.
    const std::u16string id = attribute(u"itemID");
    if (!id.empty())
        TryTextToGuid(id, part.ItemId);
    const std::u16string root(reader->GetRawTagName());
    if (!EnterChildren(*reader))
        return part;
    while (!reader->AtEndTag(root)) {
        if (reader->GetLocalName() != u"schemaRefs") {
            reader->SkipElement();
            continue;
        }
        const std::u16string refs(reader->GetRawTagName());
        // No skip is made before going on, so the loop counts on EnterChildren having passed a
        // schemaRefs element without children.
        if (!EnterChildren(*reader))
            continue;
        // URIs are kept in document order, duplicates included; a reference without a uri is
        // dropped.
        while (!reader->AtEndTag(refs)) {
            if (reader->GetLocalName() == u"schemaRef") {
                const std::u16string uri = attribute(u"uri");
                if (!uri.empty())
                    part.SchemaUris.push_back(uri);
            }
            reader->SkipElement();
        }
    }
    return part;
}

} // namespace zv
