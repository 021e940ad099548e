#pragma once
// Reader of Open Packaging Conventions packages stored in a zip archive:
// parts by name, their content types, and the relationships that link a part
// (or the package itself) to other parts. Content types and relationship
// parts are read on first use and then kept.
#include "containers/ZippyReader.h"
#include "core/StringComparer.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zv {

class TXmlReader;

struct TRelationship {
    std::u16string Id;
    std::u16string Target;  // as written in the file
    std::u16string Type;
    bool External = false;  // TargetMode is exactly "External"
};

// Ordinal order of the Ids.
bool RelationshipIdLess(const TRelationship& a, const TRelationship& b);

// The relationships of one part, by Id (letter case counts) and in the order
// they were read.
class TRelationshipList {
public:
    // Raises "Duplicated key in uDictionary" for an Id already present.
    void Add(TRelationship rel);
    const TRelationship* Find(std::u16string_view id) const;
    const std::vector<TRelationship>& Items() const { return items_; }

private:
    std::vector<TRelationship> items_;
    std::unordered_map<std::u16string, size_t> byId_;
};

// "[Content_Types].xml": content types by extension and by part name, both
// looked up ignoring letter case.
class TContentTypes {
public:
    void Load(TXmlReader& reader);
    // The override for the part, else the default for its extension; raises
    // "File doesn't have a valid content-type" when neither gives one (an
    // empty type gives none).
    std::u16string Get(std::u16string_view partName) const;
    // The same, nil for no type.
    const std::u16string* Find(std::u16string_view partName) const;
    const std::vector<std::pair<std::u16string, std::u16string>>& Defaults() const { return defaults_; }
    const std::vector<std::pair<std::u16string, std::u16string>>& Overrides() const { return overrides_; }

private:
    using TIndex = std::unordered_map<std::u16string, size_t, TIgnoreCaseHash, TIgnoreCaseEqual>;
    // A key given twice keeps the later type, reported.
    static void Put(std::vector<std::pair<std::u16string, std::u16string>>& list, TIndex& index, std::u16string key,
                    std::u16string value, std::u16string_view what);

    std::vector<std::pair<std::u16string, std::u16string>> defaults_;
    std::vector<std::pair<std::u16string, std::u16string>> overrides_;
    TIndex defaultIndex_;   // by extension
    TIndex overrideIndex_;  // by absolute part name
};

// One opened part. Its relationships belong to the package reader, so a
// part reader must be freed before the package reader.
class TPackagePartReader {
public:
    TPackagePartReader(std::unique_ptr<TStream> stream, const TRelationshipList& relationships,
                       std::u16string contentType, std::u16string partName);

    TStream& GetStream() { return *stream_; }
    // An unknown Id raises "Key not found in uDictionary".
    const TRelationship& GetRelationshipById(std::u16string_view id) const;
    std::vector<TRelationship> GetRelationshipsByType(std::u16string_view type) const;
    // Sorted by Id.
    std::vector<TRelationship> GetRelationships() const;
    const std::u16string& ContentType() const { return contentType_; }
    const std::u16string& PartName() const { return partName_; }

private:
    std::unique_ptr<TStream> stream_;
    const TRelationshipList& relationships_;
    std::u16string contentType_;
    std::u16string partName_;
};

class TPackageReader {
public:
    // Opens the zip archive at once ("Invalid zip file." when it is none).
    // The stream is not owned and must outlive the reader.
    explicit TPackageReader(TStream& stream);
    ~TPackageReader();
    TPackageReader(const TPackageReader&) = delete;
    TPackageReader& operator=(const TPackageReader&) = delete;

    // A part missing from the package, or a package without
    // "[Content_Types].xml", raises "Key not found in uDictionary".
    std::unique_ptr<TPackagePartReader> GetPart(std::u16string_view partName);
    // The part, reached by a relationship of relType. When the content types
    // give it no type (their table damaged), a relationship of a known type
    // says what the part is: it opens with an empty content type, reported.
    // Of an unknown type it raises as GetPart does. A package without
    // content types at all gives every part none (reported once).
    std::unique_ptr<TPackagePartReader> GetRelatedPart(std::u16string_view partName, std::u16string_view relType);
    bool PartExists(std::u16string_view partName) const;
    // Relationships of a part; the empty name means the package's own.
    std::vector<TRelationship> GetRelationshipsByType(std::u16string_view partName, std::u16string_view type);
    TRelationship GetRelationshipById(std::u16string_view partName, std::u16string_view id);
    const TRelationshipList& Relationships(std::u16string_view partName);
    // The absolute target of the first package relationship of the type;
    // empty when there is none.
    std::u16string GetPackageTarget(std::u16string_view type);
    const TContentTypes& ContentTypes();
    const TZippyReader& Zip() const { return zip_; }

private:
    void LoadContentTypes();

    TZippyReader zip_;
    std::unique_ptr<TContentTypes> contentTypes_;
    bool typesMissingReported_ = false;
    // By part name as the caller spelt it.
    std::map<std::u16string, std::unique_ptr<TRelationshipList>, std::less<>> relationships_;
};

// A content type of a workbook part (plain, template, with macros, add-in).
bool IsWorkbookContentType(std::u16string_view type);
// A relationship type of a part kind the workbook reader reads or keeps
// (either form of the standard, or Microsoft's own kinds).
bool IsKnownRelationshipType(std::u16string_view type);

// The zip entry of a part: one leading "/" removed.
std::u16string PackageZipName(std::u16string_view partName);
// A "/" put in front when missing.
std::u16string PackageAbsoluteName(std::u16string_view name);
// The text after the last "." (the whole name when there is none).
std::u16string PackageExtension(std::u16string_view name);
// The relationship part of a part ("_rels/.rels" for the package itself).
std::u16string PackageRelsName(std::u16string_view partName);
// A relationship target made absolute against the part it comes from.
std::u16string ResolvePartTarget(std::u16string_view sourcePart, std::u16string_view target);
// The main document a package names through its internal officeDocument
// relationship, transitional first, then strict (strict tells which); empty
// when it names none.
std::u16string FindMainDocument(TPackageReader& package, bool& strict);
// The first part the package holds whose content type (an override, any
// letter case) is type; empty when there is none.
std::u16string FindPartByContentType(TPackageReader& package, std::u16string_view type);
// The workbook part to read: the main document when the package holds it;
// when it names a part the package lacks, another internal officeDocument
// relationship's part, or the part whose content type is a workbook's, is
// read (reported). Without any, the named part (its load then fails as
// missing) or, when none is named, empty.
std::u16string FindWorkbookPart(TPackageReader& package, bool& strict);

} // namespace zv
