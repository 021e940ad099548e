/*
 * Finds and opens the parts of a zip-stored Open XML package and decides which one is the
 * workbook. A part name is turned into its zip entry, content type and relationships; the content
 * type table and the relationship lists are read on first use and kept in the package reader.
 * Damage in those tables is mostly reported through ReportInvalidValue and read past, while a
 * missing part or Id raises. The free functions at the end build on this: they try the package's
 * own relationships first and fall back to the content type overrides.
 */
#include "containers/PackageReader.h"

#include "containers/OpenXmlNamespaces.h"
#include "containers/PackageException.h"
#include "containers/XmlReader.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "platform/Exception.h"

#include <algorithm>

namespace zv {

namespace {

// Spelt without a leading slash, because it goes to zip_ directly and not through PackageZipName.
constexpr std::u16string_view kContentTypesEntry = u"[Content_Types].xml";

// Moves from a child element to the tag after it.
void PassElement(TXmlReader& r)
{
    // Both branches must leave the reader on the tag after the child, since the calling loops test
    // that tag for the closing tag of their root.
    if (r.IsEmptyElement())
        r.NextTag();
    else
        r.SkipElement();
}

} // namespace

bool RelationshipIdLess(const TRelationship& a, const TRelationship& b)
{
    // Compares UTF-16 code units, not numbers, so "rId10" sorts before "rId2".
    return a.Id < b.Id;
}

void TRelationshipList::Add(TRelationship rel)
{
    // The index stores the position the item is about to take, so it must be filled before the
    // push. The Id is copied into the map because rel is moved afterwards. On a repeated Id
    // emplace changes nothing, so the raise leaves the index and the items in step.
    if (!byId_.emplace(rel.Id, items_.size()).second)
        RaisePackageError(PackageErr::DuplicatedKey);
    items_.push_back(std::move(rel));
}

const TRelationship* TRelationshipList::Find(std::u16string_view id) const
{
    // The pointer returned points into items_, so a later Add that makes the vector grow leaves it
    // dangling. Look up again after adding.
    const auto it = byId_.find(std::u16string(id));
    return it == byId_.end() ? nullptr : &items_[it->second];
}

void TContentTypes::Put(std::vector<std::pair<std::u16string, std::u16string>>& list, TIndex& index,
                        std::u16string key, std::u16string value, std::u16string_view what)
{
    // The index holds the position in the list, which keeps the order of the file. The key is
    // copied here, so it can still be moved into the list or quoted in the report. As the index
    // ignores letter case, "PNG" finds the entry made for "png".
    const auto [at, added] = index.emplace(key, list.size());
    if (added) {
        list.emplace_back(std::move(key), std::move(value));
        return;
    }
    // A table that gives one key two types is damaged: the later entry
    // wins, as a tool that appends an entry for a part means it to.
    std::u16string& kept = list[at->second].second;
    // Types are compared exactly here, so two that differ only in letter case are reported as
    // well. Repeating the same type is silent. Only the type is replaced: the entry keeps its
    // place and the first spelling of its key.
    if (kept != value)
        ReportInvalidValue(u"[Content_Types].xml gives " + std::u16string(what) + u" \"" + key +
                           u"\" two content types, \"" + kept + u"\" and \"" + value + u"\"; the later one is used.");
    kept = std::move(value);
}

void TContentTypes::Load(TXmlReader& r)
{
    // The root must be an opening "Types" tag; anything else raises before an entry is stored.
    if (!r.NextTag() || r.IsEndTag() || r.LocalName() != u"Types")
        RaisePackageError(PackageErr::InvalidFile);
    // An empty root has no closing tag for the loop below to stop at. Both tables stay empty, and
    // Find then gives null for every name.
    if (r.IsEmptyElement())
        return;
    r.NextTag();
    // A part that ends before "</Types>" makes NextTag raise.
    while (!(r.IsEndTag() && r.LocalName() == u"Types")) {
        // The end tag of some other element carries no entry and is only stepped over.
        if (r.IsEndTag()) {
            r.NextTag();
            continue;
        }
        const std::u16string_view local = r.LocalName();
        // Extensions are stored as written, but part names are made absolute, so "xl/workbook.xml"
        // and "/xl/workbook.xml" become one key. An element of any other name raises.
        if (local == u"Default")
            Put(defaults_, defaultIndex_, std::u16string(r.GetAttribute(u"Extension")),
                std::u16string(r.GetAttribute(u"ContentType")), u"the extension");
        else if (local == u"Override")
            Put(overrides_, overrideIndex_, PackageAbsoluteName(r.GetAttribute(u"PartName")),
                std::u16string(r.GetAttribute(u"ContentType")), u"the part");
        else
            RaisePackageError(PackageErr::InvalidFile);
        PassElement(r);
    }
}

const std::u16string* TContentTypes::Find(std::u16string_view partName) const
{
    // A blank type is none: an override without one gives way to the
    // default for the extension.
    const auto given = [](const std::u16string& type) {
        return type.find_first_not_of(u" \t\r\n") != std::u16string::npos;
    };
    // The override keys begin with "/", so partName must be absolute already; callers pass it
    // through PackageAbsoluteName.
    if (const auto o = overrideIndex_.find(partName); o != overrideIndex_.end() && given(overrides_[o->second].second))
        return &overrides_[o->second].second;
    // With no usable override, "/xl/media/image1.png" is looked up here as "png".
    if (const auto d = defaultIndex_.find(PackageExtension(partName)); d != defaultIndex_.end() &&
                                                                       given(defaults_[d->second].second))
        return &defaults_[d->second].second;
    return nullptr;
}

std::u16string TContentTypes::Get(std::u16string_view partName) const
{
    if (const std::u16string* type = Find(partName))
        return *type;
    RaiseZuraVezError(ZvErr::InvalidContentType);  // "File doesn't have a valid content-type"
}

TPackagePartReader::TPackagePartReader(std::unique_ptr<TStream> stream, const TRelationshipList& relationships,
                                       std::u16string contentType, std::u16string partName)
    : stream_(std::move(stream)),
      relationships_(relationships),
      contentType_(std::move(contentType)),
      partName_(std::move(partName))
{
}

const TRelationship& TPackagePartReader::GetRelationshipById(std::u16string_view id) const
{
    // The reference returned lies in the package reader's list, not in this object, so it outlives
    // the part reader but not the package reader.
    const TRelationship* rel = relationships_.Find(id);
    if (!rel)
        RaisePackageError(PackageErr::KeyNotFound);
    return *rel;
}

std::vector<TRelationship> TPackagePartReader::GetRelationshipsByType(std::u16string_view type) const
{
    std::vector<TRelationship> out;
    // Types are compared exactly, letter case included, and the matches are copied in the order of
    // the file.
    for (const TRelationship& rel : relationships_.Items())
        if (rel.Type == type)
            out.push_back(rel);
    return out;
}

std::vector<TRelationship> TPackagePartReader::GetRelationships() const
{
    // Sorts a copy: the list itself must keep its order, because its Id index holds positions in
    // it.
    std::vector<TRelationship> out = relationships_.Items();
    std::stable_sort(out.begin(), out.end(), RelationshipIdLess);
    return out;
}

TPackageReader::TPackageReader(TStream& stream) : zip_(true)
{
    zip_.Open(&stream, false);
}

TPackageReader::~TPackageReader() = default;

void TPackageReader::LoadContentTypes()
{
    if (contentTypes_)
        return;
    std::unique_ptr<TStream> entry = zip_.OpenEntry(kContentTypesEntry);
    auto types = std::make_unique<TContentTypes>();
    TXmlReader reader(*entry);
    types->Load(reader);
    // Assigned only after Load has returned. If Load raises, contentTypes_ stays null, so the next
    // call reads the table again instead of using half of it.
    contentTypes_ = std::move(types);
}

const TContentTypes& TPackageReader::ContentTypes()
{
    LoadContentTypes();
    // The table is set once and not replaced, so the reference is good for as long as the reader
    // lives.
    return *contentTypes_;
}

std::unique_ptr<TPackagePartReader> TPackageReader::GetPart(std::u16string_view partName)
{
    const std::u16string zipName = PackageZipName(partName);
    LoadContentTypes();
    // Opened before the content type is looked up, so a part missing from the zip raises as a
    // missing key and not as a part without a valid type.
    std::unique_ptr<TStream> stream = zip_.OpenEntry(zipName);
    std::u16string contentType = contentTypes_->Get(PackageAbsoluteName(partName));
    const TRelationshipList& rels = Relationships(partName);
    return std::make_unique<TPackagePartReader>(std::move(stream), rels, std::move(contentType),
                                                std::u16string(partName));
}

std::unique_ptr<TPackagePartReader> TPackageReader::GetRelatedPart(std::u16string_view partName,
                                                                   std::u16string_view relType)
{
    // A package without its content types has none for any part: it is
    // reported once, and each part read as its relationship says.
    const bool noTypes = !contentTypes_ && !zip_.Contains(kContentTypesEntry);
    // The flag lives in the reader, so the loss of the table is reported for the first part only,
    // though this path runs for each part.
    if (noTypes && !typesMissingReported_) {
        typesMissingReported_ = true;
        ReportInvalidValue(u"The package has no [Content_Types].xml; its parts are read as their relationships say.");
    }
    if (!noTypes) {
        LoadContentTypes();
        // GetPart serves two cases here: a part with a type opens normally, and a part with
        // neither a type nor a known relationship raises in its Get call. Only an untyped part
        // reached by a known relationship goes on below.
        if (contentTypes_->Find(PackageAbsoluteName(partName)) || !IsKnownRelationshipType(relType))
            return GetPart(partName);
    } else if (!IsKnownRelationshipType(relType)) {
        // The same error GetPart raises for an untyped part. Calling GetPart here would instead
        // raise for the missing table.
        RaiseZuraVezError(ZvErr::InvalidContentType);
    }
    // Opening comes before the report, so a part that is not in the zip raises without first being
    // reported as untyped.
    std::unique_ptr<TStream> stream = zip_.OpenEntry(PackageZipName(partName));
    if (!noTypes)
        ReportInvalidValue(u"The part \"" + PackageAbsoluteName(partName) +
                           u"\" has no content type; it is read as its relationship says (" + std::u16string(relType) +
                           u").");
    const TRelationshipList& rels = Relationships(partName);
    // The empty content type tells the caller that the type was not given and that the
    // relationship has to say what the part is.
    return std::make_unique<TPackagePartReader>(std::move(stream), rels, std::u16string(), std::u16string(partName));
}

bool TPackageReader::PartExists(std::u16string_view partName) const
{
    return zip_.Contains(PackageZipName(partName));
}

const TRelationshipList& TPackageReader::Relationships(std::u16string_view partName)
{
    // The key is the name as passed, so "/xl/a.xml" and "xl/a.xml" are cached as two lists read
    // from the same entry.
    const auto found = relationships_.find(partName);
    if (found != relationships_.end())
        return *found->second;
    auto list = std::make_unique<TRelationshipList>();
    const std::u16string relsName = PackageRelsName(partName);
    // A part without a relationships entry is normal and gets an empty list. The entry is opened
    // outside the try, so a failure to open it reaches the caller and nothing is cached.
    if (zip_.Contains(relsName)) {
        std::unique_ptr<TStream> entry = zip_.OpenEntry(relsName);
        // A relationships part that does not read to its end keeps the
        // relationships before the fault: what the others led to is lost,
        // and reported, as a part they name that is missing would be.
        try {
            TXmlReader r(*entry);
            // A wrong root raises into the catch below, so it ends as a report with 0
            // relationships kept, not as a failed load.
            if (!r.NextTag() || r.IsEndTag() || r.LocalName() != u"Relationships")
                RaisePackageError(PackageErr::InvalidFile);
            if (!r.IsEmptyElement()) {
                r.NextTag();
                while (!(r.IsEndTag() && r.LocalName() == u"Relationships")) {
                    if (r.IsEndTag()) {
                        r.NextTag();
                        continue;
                    }
                    // A foreign element ends the reading in the same way: the relationships
                    // already added stay, and those after it are not read.
                    if (r.LocalName() != u"Relationship")
                        RaisePackageError(PackageErr::InvalidFile);
                    TRelationship rel;
                    rel.Id = r.GetAttributeNS(u"Id", u"");
                    rel.Target = r.GetAttributeNS(u"Target", u"");
                    rel.External = r.GetAttributeNS(u"TargetMode", u"") == u"External";
                    // The checks below look for a repeated Id before calling Add. Add raises on
                    // one, and the catch would then give up the rest of the entry instead of a
                    // single relationship.
                    rel.Type = r.GetAttributeNS(u"Type", u"");
                    // Skipped, as relationships go by their Id; what it led to
                    // is lost, so it is reported. Of two with one Id the first
                    // is the one found.
                    if (rel.Id.empty())
                        ReportInvalidValue(u"A relationship of " + relsName + u" to \"" + rel.Target +
                                           u"\" has no Id; it was skipped.");
                    else if (!r.HasAttribute(u"Target"))
                        ReportInvalidValue(u"The relationship \"" + rel.Id + u"\" of " + relsName +
                                           u" has no Target; it was skipped.");
                    else if (list->Find(rel.Id))
                        ReportInvalidValue(u"A relationship of " + relsName + u" to \"" + rel.Target +
                                           u"\" repeats the Id \"" + rel.Id + u"\"; it was skipped.");
                    else
                        list->Add(std::move(rel));
                    // Reached by kept and skipped relationships alike; without it the loop would
                    // meet the same tag again.
                    PassElement(r);
                }
            }
        } catch (const Exception& e) {
            // Only Exception and what derives from it is absorbed; anything else passes to the
            // caller before the list is cached. After a report the shortened list is cached, so
            // asking again under the same name does not repeat it.
            ReportInvalidValue(u"The relationships " + relsName + u" do not read (" + e.Message() + u"); the " +
                               IntToStr(static_cast<int64_t>(list->Items().size())) + u" before the fault are kept.");
        }
    }
    // Cached even when empty: a part without relationships is asked once.
    const TRelationshipList& result = *list;
    // Moving the pointer leaves the list where it is, so result stays valid. Lists are held by
    // pointer and not removed or replaced, which is what lets each TPackagePartReader keep a plain
    // reference to one.
    relationships_.emplace(std::u16string(partName), std::move(list));
    return result;
}

std::vector<TRelationship> TPackageReader::GetRelationshipsByType(std::u16string_view partName,
                                                                  std::u16string_view type)
{
    std::vector<TRelationship> out;
    for (const TRelationship& rel : Relationships(partName).Items())
        if (rel.Type == type)
            out.push_back(rel);
    return out;
}

TRelationship TPackageReader::GetRelationshipById(std::u16string_view partName, std::u16string_view id)
{
    const TRelationship* rel = Relationships(partName).Find(id);
    if (!rel)
        RaisePackageError(PackageErr::KeyNotFound);
    // Returns a copy, unlike the method of the same name in TPackagePartReader.
    return *rel;
}

std::u16string TPackageReader::GetPackageTarget(std::u16string_view type)
{
    // The package's own targets start from the root, so putting "/" in front is enough:
    // "xl/workbook.xml" becomes "/xl/workbook.xml".
    for (const TRelationship& rel : Relationships(u"").Items())
        if (rel.Type == type)
            return PackageAbsoluteName(rel.Target);
    return {};
}

bool IsWorkbookContentType(std::u16string_view type)
{
    // Both tests are needed. A worksheet's type holds "spreadsheetml" but ends in
    // ".worksheet+xml", and a word processing document's type ends in ".main+xml" but names
    // neither spreadsheet family. Letter case counts.
    return type.ends_with(u".main+xml") &&
           (type.find(u"spreadsheetml") != std::u16string_view::npos || type.find(u"ms-excel") != std::u16string_view::npos);
}

bool IsKnownRelationshipType(std::u16string_view type)
{
    static constexpr std::u16string_view kBases[] = {u"http://schemas.openxmlformats.org/",
                                                     u"http://purl.oclc.org/ooxml/",
                                                     u"http://schemas.microsoft.com/office/"};
    // The last segment names the kind; the forms differ only in the base.
    static constexpr std::u16string_view kKinds[] = {
        u"officeDocument", u"sharedStrings", u"styles", u"theme", u"worksheet", u"chartsheet", u"dialogsheet",
        u"xlMacrosheet", u"xlIntlMacrosheet", u"drawing", u"chart", u"chartUserShapes", u"chartStyle",
        u"chartColorStyle", u"comments", u"threadedComment", u"person", u"table", u"vmlDrawing", u"externalLink",
        u"pivotTable", u"pivotCacheDefinition", u"pivotCacheRecords", u"queryTable", u"connections", u"xmlMaps",
        u"calcChain", u"volatileDependencies", u"tableSingleCells", u"revisionHeaders", u"revisionLog", u"usernames",
        u"core-properties", u"extended-properties", u"extendedProperties", u"custom-properties",
        u"customProperties", u"customXml", u"customXmlProps", u"customData", u"customDataProps", u"ctrlProp",
        u"control", u"diagramData", u"diagramLayout", u"diagramQuickStyle", u"diagramColors", u"diagramDrawing",
        u"slicer", u"slicerCache", u"timeline", u"timelineCache", u"webextension", u"webextensiontaskpanes",
        u"sheetMetadata", u"shapeXml", u"pictureXml", u"vbaProject", u"userCustomization"};
    // This must come before the kind is taken: the bases keep web addresses of other origin out,
    // however they end.
    if (std::none_of(std::begin(kBases), std::end(kBases),
                     [type](std::u16string_view base) { return type.starts_with(base); }))
        return false;
    // Each base ends in "/", so rfind finds one here. A type ending in "/relationships/styles"
    // gives "styles", which must match an entry whole and in the same letter case.
    const std::u16string_view kind = type.substr(type.rfind(u'/') + 1);
    return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

std::u16string PackageZipName(std::u16string_view partName)
{
    // Only one slash is removed, and the empty name, which stands for the package, stays empty.
    if (!partName.empty() && partName.front() == u'/')
        partName.remove_prefix(1);
    return std::u16string(partName);
}

std::u16string PackageAbsoluteName(std::u16string_view name)
{
    // An empty name comes out as "/", so the result is never empty.
    if (!name.empty() && name.front() == u'/')
        return std::u16string(name);
    std::u16string out;
    out.reserve(name.size() + 1);
    out.push_back(u'/');
    out.append(name);
    return out;
}

std::u16string PackageExtension(std::u16string_view name)
{
    // "/xl/workbook.xml" gives "xml". A name ending in a dot gives an empty text.
    const size_t dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos ? name : name.substr(dot + 1));
}

std::u16string PackageRelsName(std::u16string_view partName)
{
    // For "/xl/workbook.xml" the zip name is "xl/workbook.xml", the last slash is at 2 and the
    // file starts at 3, which gives "xl/_rels/workbook.xml.rels". With the empty name both
    // substrings are empty and "_rels/.rels" is left.
    const std::u16string zipName = PackageZipName(partName);
    const size_t slash = zipName.rfind(u'/');
    const size_t fileStart = slash == std::u16string::npos ? 0 : slash + 1;
    return zipName.substr(0, fileStart) + u"_rels/" + zipName.substr(fileStart) + u".rels";
}

std::u16string ResolvePartTarget(std::u16string_view sourcePart, std::u16string_view target)
{
    if (!target.empty() && target.front() == u'/')
        return std::u16string(target);
    // The package itself counts as a source in the root folder, so its target "xl/workbook.xml"
    // becomes "/xl/workbook.xml".
    const std::u16string_view source = sourcePart.empty() ? std::u16string_view(u"/") : sourcePart;
    const size_t slash = source.rfind(u'/');
    std::u16string result(slash == std::u16string_view::npos ? std::u16string_view() : source.substr(0, slash));
    result += u'/';
    result += target;
    // Each "/../" takes the segment before it away; the text gets shorter
    // every time, so this ends.
    for (size_t up = result.find(u"/../"); up != std::u16string::npos; up = result.find(u"/../")) {
        if (up == 0) {
            result.erase(0, 4);
            continue;
        }
        // From "/xl/worksheets/sheet1.xml", the target "../media/image1.png" first gives
        // "/xl/worksheets/../media/image1.png". Here up is 14, segment 3 and keep 4, so 14
        // characters go, "worksheets/../", and "/xl/media/image1.png" is left.
        const size_t segment = result.rfind(u'/', up - 1);
        const size_t keep = segment == std::u16string::npos ? 0 : segment + 1;
        result.erase(keep, up + 4 - keep);
    }
    return result;
}

namespace {

// The part whose content type is a workbook's, when the package holds it;
// strict when its relationships are.
std::u16string WorkbookPartByContentType(TPackageReader& package, bool& strict)
{
    // Cleared first, so strict is false whenever nothing is found.
    strict = false;
    const TContentTypes* types = nullptr;
    try {
        // A content type table that is missing or damaged means no answer here, not a failed load.
        types = &package.ContentTypes();
    } catch (const Exception&) {
        return {};
    }
    for (const auto& [name, type] : types->Overrides()) {
        // An override may name a part the zip lacks, so the search goes on until one fits and
        // exists. Defaults are not searched, as they name no part.
        if (!IsWorkbookContentType(type) || !package.PartExists(name))
            continue;
        // A content type does not tell the two forms apart, so the part's own relationships
        // decide: one of the strict form is enough.
        for (const TRelationship& rel : package.Relationships(name).Items())
            strict = strict || rel.Type.starts_with(u"http://purl.oclc.org/ooxml/");
        return name;
    }
    return {};
}

// The part of the first internal officeDocument relationship (transitional
// first) whose part `accept` takes; strict when that relationship is.
template <class Accept>
std::u16string OfficeDocumentPart(TPackageReader& package, bool& strict, Accept accept)
{
    // The whole list is searched for the transitional type before the strict one, so a
    // transitional relationship wins even when a strict one stands earlier in the file. When
    // nothing is accepted, strict is left as it was.
    for (bool s : {false, true}) {
        const std::u16string_view type = GetOpenXmlNamespaces(s).Get(TOpenXmlUri::OfficeDocumentRel);
        for (const TRelationship& rel : package.GetRelationshipsByType(u"", type)) {
            if (rel.External)
                continue;
            std::u16string name = PackageAbsoluteName(rel.Target);
            if (!accept(name))
                continue;
            strict = s;
            return name;
        }
    }
    return {};
}

} // namespace

std::u16string FindPartByContentType(TPackageReader& package, std::u16string_view type)
{
    const TContentTypes* types = nullptr;
    try {
        types = &package.ContentTypes();
    } catch (const Exception&) {
        return {};
    }
    // The whole type must match, letter case aside, and an override for a part the zip lacks is
    // passed over.
    const TIgnoreCaseEqual same;
    for (const auto& [name, partType] : types->Overrides())
        if (same(partType, type) && package.PartExists(name))
            return name;
    return {};
}

std::u16string FindMainDocument(TPackageReader& package, bool& strict)
{
    // Accepts whatever the relationship names, even a part the zip lacks. FindWorkbookPart relies
    // on that to tell a missing part from one that was not named.
    if (std::u16string named = OfficeDocumentPart(package, strict, [](const std::u16string&) { return true; });
        !named.empty())
        return named;
    // Without the relationship that names it, the workbook part is the one
    // whose content type is a workbook's.
    std::u16string name = WorkbookPartByContentType(package, strict);
    if (!name.empty())
        ReportInvalidValue(u"The package names no workbook part; the part \"" + name +
                           u"\", whose content type is a workbook's, is read.");
    return name;
}

std::u16string FindWorkbookPart(TPackageReader& package, bool& strict)
{
    std::u16string named = FindMainDocument(package, strict);
    if (named.empty() || package.PartExists(named))
        return named;
    // The part the relationship names is missing: another relationship's,
    // or the part whose content type is a workbook's, is read instead.
    bool otherStrict = false;
    // The search starts again from the first relationship, and the PartExists test now turns down
    // the missing part. otherStrict is kept apart so that strict still describes the named part if
    // nothing else is found.
    std::u16string other =
        OfficeDocumentPart(package, otherStrict, [&package](const std::u16string& name) { return package.PartExists(name); });
    // Noted before the fallback overwrites other, because the report has to say how the part was
    // found.
    const bool byRelationship = !other.empty();
    if (!byRelationship)
        other = WorkbookPartByContentType(package, otherStrict);
    // Nothing else to read: the missing part fails the load, as named.
    if (other.empty())
        return named;
    ReportInvalidValue(u"The package's workbook part \"" + named + u"\" is missing; the part \"" + other +
                       (byRelationship ? u"\", which another of its relationships names, is read."
                                       : u"\", whose content type is a workbook's, is read."));
    // The form must follow the part really read, which may differ from that of the missing one.
    strict = otherStrict;
    return other;
}

} // namespace zv
