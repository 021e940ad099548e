/*
 * Fills a workbook's core, extended and custom property holders from the three property parts of
 * its package. The load function makes fresh holders, then runs one reader function per part; each
 * opens its part on the shared reader, walks the root element and closes the part again. A part is
 * looked up by its package relationship first and by content type when that names nothing. The
 * application name is stored with the core properties although it is read from the extended part.
 * An EZuraVezException in one part is reported and clears that part's holder, and the next part is
 * still read.
 */
#include "openxml/XlsxDocumentProperties.h"

#include <string>

#include "containers/PackageReader.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "model/FileProps.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

// The core relationship type is one fixed string, while those of the other two parts are looked up
// in the reader's namespace table.
constexpr char16_t CorePropertiesRel[] =
    u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";

// Runs read on every top-level element of the open part named local (the
// reader then stands on the tag after it); other elements are passed over.
template <class TRead>
void ForEachRootElement(TOpenXmlReader& reader, std::u16string_view local, TRead read)
{
    if (!reader.NextTag())
        return;
    while (!reader.Eof()) {
        // The previous read or skip may have left the reader on a closing tag, which is neither an
        // element to read nor one to skip, so it is stepped over here.
        if (reader.IsEndTag()) {
            if (!reader.NextTag())
                return;
            continue;
        }
        if (reader.GetLocalName() == local)
            read();
        else
            reader.SkipElement();
    }
}

// The children of the current element: field(local name) gives where the
// text of a child goes, or nullptr to pass it over.
template <class TField>
void ReadTextChildren(TOpenXmlReader& reader, TField field)
{
    // Both branches move past the child, as the loop needs. A child that occurs twice overwrites
    // its target, so the last one counts.
    ForEachChild(reader, [&] {
        if (std::u16string* target = field(reader.GetLocalName()))
            *target = reader.ReadValue();
        else
            reader.SkipElement();
    });
}

// Gives a pointer into core, so the holder must not be replaced while its part is read. Several
// fields go by another name than their element: creator fills Author, description fills Comments
// and lastModifiedBy fills LastSavedBy.
std::u16string* CoreField(TCoreFileProps& core, std::u16string_view name)
{
    if (name == u"category") return &core.Category;
    if (name == u"contentStatus") return &core.ContentStatus;
    if (name == u"keywords") return &core.Keywords;
    if (name == u"lastModifiedBy") return &core.LastSavedBy;
    if (name == u"lastPrinted") return &core.LastPrinted;
    if (name == u"revision") return &core.Revision;
    if (name == u"version") return &core.Version;
    if (name == u"creator") return &core.Author;
    if (name == u"description") return &core.Comments;
    if (name == u"subject") return &core.Subject;
    if (name == u"title") return &core.Title;
    if (name == u"created") return &core.Created;
    if (name == u"modified") return &core.Modified;
    return nullptr;
}

// The part the package relationship of relType names; without one (its
// Type damaged, say) the part whose content type is contentType is read,
// and the error event hears of it.
void OpenPropertiesPart(TOpenXmlReader& reader, std::u16string_view relType, std::u16string_view contentType,
                        std::u16string_view ns, std::u16string_view what)
{
    // Without a package there is nothing to search by content type, so that case takes the
    // relationship route too.
    if (!reader.Package() || !reader.GetPackageRelationshipTarget(relType).empty()) {
        reader.OpenPackagePart(relType, ns);
        return;
    }
    // Closed before the search, so that returning without a match leaves no earlier part open for
    // the caller's walk.
    reader.ClosePart();
    const std::u16string name = FindPartByContentType(*reader.Package(), contentType);
    if (name.empty())
        return;
    // Reported before the part is opened, so the message goes out even when opening it throws.
    ReportInvalidValue(u"The package names no " + std::u16string(what) + u" document properties part; the part \"" +
                       name + u"\", whose content type is theirs, is read.");
    reader.OpenPartByName(name, ns, relType);
}

void ReadCore(TOpenXmlReader& reader, TCoreFileProps& core)
{
    OpenPropertiesPart(reader, CorePropertiesRel, u"application/vnd.openxmlformats-package.core-properties+xml", u"",
                       u"core");
    ForEachRootElement(reader, u"coreProperties",
                       [&] { ReadTextChildren(reader, [&](std::u16string_view n) { return CoreField(core, n); }); });
    // Not reached when reading throws; the handler in LoadXlsxDocumentProperties closes the part
    // then.
    reader.ClosePart();
}

void ReadExtended(TOpenXmlReader& reader, TCoreFileProps& core, TExtendedFileProps& extended)
{
    const TOpenXmlNamespaces& ns = reader.Namespaces();
    OpenPropertiesPart(reader, ns.Get(TOpenXmlUri::ExtendedPropertiesRel),
                       u"application/vnd.openxmlformats-officedocument.extended-properties+xml",
                       ns.Get(TOpenXmlUri::ExtendedPropertiesNs), u"extended");
    ForEachRootElement(reader, u"Properties", [&] {
        ReadTextChildren(reader, [&](std::u16string_view name) -> std::u16string* {
            if (name == u"Application") return &core.Application;
            if (name == u"Company") return &extended.Company;
            if (name == u"Manager") return &extended.Manager;
            if (name == u"Template") return &extended.Template;
            return nullptr;
        });
    });
    reader.ClosePart();
}

// Sets kind on both outcomes: "i4" gives Integer and true, while a name outside the table, such as
// "i8", gives Other and false.
bool ValueKind(std::u16string_view name, TCustomPropertyKind& kind)
{
    static constexpr struct {
        std::u16string_view Name;
        TCustomPropertyKind Kind;
    } kinds[] = {{u"lpwstr", TCustomPropertyKind::Text},   {u"r8", TCustomPropertyKind::Number},
                 {u"i4", TCustomPropertyKind::Integer},    {u"bool", TCustomPropertyKind::Boolean},
                 {u"filetime", TCustomPropertyKind::DateTime}};
    for (const auto& k : kinds)
        if (k.Name == name) {
            kind = k.Kind;
            return true;
        }
    kind = TCustomPropertyKind::Other;
    return false;
}

void ReadCustomProperty(TOpenXmlReader& reader, TCustomFileProps& custom)
{
    // The attributes are copied before ForEachChild moves the reader off the property tag, because
    // every value child needs them.
    const std::u16string name(reader.GetAttribute(u"name"));
    const std::u16string fmtId(reader.GetAttribute(u"fmtid"));
    const int32_t id = reader.GetAttributeAsInt(u"pid", 0);
    const std::u16string link(reader.GetAttribute(u"linkTarget"));
    // A property is added per value child, so an element without children adds none.
    ForEachChild(reader, [&] {
        // Copied because ReadValue moves the reader on and the name is still needed for
        // AddProperty.
        const std::u16string local(reader.GetLocalName());
        TCustomPropertyKind kind = TCustomPropertyKind::Other;
        const std::u16string_view ns = reader.GetNamespaceURI();
        // Either form of the variant-types namespace: writers mix them.
        const bool known = ValueKind(local, kind) &&
                           (ns == GetOpenXmlNamespaces(false).Get(TOpenXmlUri::DocPropsVTypesNs) ||
                            ns == GetOpenXmlNamespaces(true).Get(TOpenXmlUri::DocPropsVTypesNs));
        // ValueKind may have matched the name although the namespace is a foreign one, so the kind
        // is set back.
        if (!known)
            kind = TCustomPropertyKind::Other;
        std::u16string value = reader.ReadValue();
        // The element name goes along only for a value of unknown kind: "lpwstr" passes Text with
        // an empty name, "i8" passes Other with "i8".
        custom.AddProperty(name, fmtId, std::move(value), kind, link, id, known ? std::u16string() : local);
    });
}

void ReadCustom(TOpenXmlReader& reader, TCustomFileProps& custom)
{
    const TOpenXmlNamespaces& ns = reader.Namespaces();
    OpenPropertiesPart(reader, ns.Get(TOpenXmlUri::CustomPropertiesRel),
                       u"application/vnd.openxmlformats-officedocument.custom-properties+xml",
                       ns.Get(TOpenXmlUri::CustomPropertiesNs), u"custom");
    ForEachRootElement(reader, u"Properties", [&] {
        // The raw tag name is kept to recognise the matching end tag once the reader is among the
        // children.
        const std::u16string raw(reader.GetRawTagName());
        if (!EnterChildren(reader))
            return;
        while (!reader.AtEndTag(raw)) {
            if (reader.GetLocalName() == u"property")
                ReadCustomProperty(reader, custom);
            else
                reader.SkipElement();
        }
    });
    reader.ClosePart();
}

} // namespace

void LoadXlsxDocumentProperties(TOpenXmlReader& reader, TFileProps& props)
{
    // All three holders exist before any part is read, since the lambdas below dereference them.
    props.Core = std::make_unique<TCoreFileProps>();
    props.Extended = std::make_unique<TExtendedFileProps>();
    props.Custom = std::make_unique<TCustomFileProps>();
    // A properties part that does not read costs only what it holds: the
    // workbook loads without those properties.
    const auto guarded = [&reader](std::u16string_view what, auto read, auto clear) {
        // Only EZuraVezException is absorbed; an exception of another type leaves the load.
        try {
            read();
        } catch (const EZuraVezException& e) {
            reader.ClosePart();
            clear();
            ReportInvalidValue(u"The " + std::u16string(what) + u" document properties do not read (" + e.Message() +
                               u"); they are left out.");
        }
    };
    guarded(
        u"core", [&] { ReadCore(reader, *props.Core); },
        [&] {
            // The application name belongs to the extended part, so a failure of the core part
            // carries it over to the fresh holder.
            const std::u16string application = props.Core->Application;
            props.Core = std::make_unique<TCoreFileProps>();
            props.Core->Application = application;
        });
    // Clearing replaces the extended holder alone; an application name read before the failure
    // stays in the core holder.
    guarded(
        u"extended", [&] { ReadExtended(reader, *props.Core, *props.Extended); },
        [&] { props.Extended = std::make_unique<TExtendedFileProps>(); });
    guarded(
        u"custom", [&] { ReadCustom(reader, *props.Custom); }, [&] { props.Custom = std::make_unique<TCustomFileProps>(); });
}

} // namespace zv
