#pragma once
// The reader through which every Open XML part reader sees a workbook
// package: it opens parts by relationship and name, keeps a stack of parts
// so that a reader can step into a related part and back, hands out part
// bytes and kept part trees, and reads the tags and attributes of the open
// part. mc:AlternateContent is resolved while stepping from tag to tag, so a
// part reader sees the content of the chosen branch in its place.
//
// A second form reads one bare XML stream with no package around it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "containers/OpenXmlNamespaces.h"
#include "containers/PackagePartsAndRelationships.h"
#include "containers/PackageReader.h"
#include "containers/XmlReader.h"
#include "core/CellAddress.h"
#include "core/ColumnBlock.h"
#include "core/XlsCellRange.h"
#include "model/BaseRecord.h"

namespace zv {

class TStream;


// The workbook object's error actions: a part named by a relationship but
// missing from the package raises.
constexpr uint8_t ErrorActionMissingPart = 0x10;
// A chart formula that does not read raises.
constexpr uint8_t ErrorActionInvalidChartFormula = 0x20;
// A hyperlink without its relationship id raises.
constexpr uint8_t ErrorActionInvalidHyperlink = 0x40;

// "1", "true", "on" / "0", "false", "off", exactly; anything else ZvErr 1.
bool ParseXmlBoolean(std::u16string_view text);
// The same, false (value untouched) for any other text.
bool TryParseXmlBoolean(std::u16string_view text, bool& value);
// A DrawingML length: a number with one of the units cm, mm, in, pt, pc, pi
// (lower case) or a plain integer of EMU. Bad text: EConvertError.
int64_t ParseXmlCoordinate(std::u16string_view text);

class TOpenXmlReader final : public TOpenXmlManager {
public:
    // Deepest nesting of taken AlternateContent branches.
    static constexpr int32_t MaxAlternateContentDepth = 100;
    // Longest chain of related parts kept as one tree.
    static constexpr int32_t MaxKeptTreeDepth = 64;

    // A reader over a zip package. With checkSignature, a stream that does
    // not start with a zip header gives a reader whose NotAPackage() is true.
    // With findMainPart the officeDocument relationship names the main part
    // (transitional first, then strict; isStrict tells which; a missing one
    // gives way to the workbook part the package holds); neither:
    // XlsErr 4. An encrypted package needs decrypting first: XlsErr 52.
    static std::unique_ptr<TOpenXmlReader> CreateFromPackage(TStream& stream, bool checkSignature,
                                                             std::u16string fileName, uint8_t errorActions,
                                                             uint8_t errorOverride, bool findMainPart,
                                                             bool& isStrict);
    // A reader over a package an opening has already read, with the main
    // document it found there (FindWorkbookPart).
    static std::unique_ptr<TOpenXmlReader> CreateFromPackageReader(std::unique_ptr<TPackageReader> package,
                                                                   std::u16string mainPart, bool strict,
                                                                   std::u16string fileName, uint8_t errorActions,
                                                                   uint8_t errorOverride);
    // A reader over one XML stream; only tag and attribute reading applies.
    static std::unique_ptr<TOpenXmlReader> CreateFromXmlStream(TStream& stream, bool strict);

    ~TOpenXmlReader();
    TOpenXmlReader(const TOpenXmlReader&) = delete;
    TOpenXmlReader& operator=(const TOpenXmlReader&) = delete;

    bool NotAPackage() const { return notAPackage_; }
    const std::u16string& MainPartName() const { return mainPart_; }
    const std::u16string& FileName() const { return fileName_; }
    // The workbook object asked that this problem raise (and no override
    // says otherwise); otherwise it is reported and the load goes on.
    bool Raises(uint8_t errorAction) const { return errorOverride_ == 0 && (errorActions_ & errorAction) != 0; }
    TPackageReader* Package() const { return package_.get(); }

    // --- Opening parts ----------------------------------------------------------
    // Each replaces the open part. When nothing is found no part is open and
    // NextTag answers false at once.

    // The main part; flags from its content type.
    void OpenMainPart(bool& macroEnabled, bool& isTemplate);
    // The first relationship of the main part of the type.
    void OpenMainRelatedPart(std::u16string_view relType, std::u16string_view defaultNamespace);
    // An external target opens nothing; an unknown id or a missing part is
    // reported as a missing part (ReportMissingPart).
    void OpenMainRelatedPartById(std::u16string_view id, std::u16string_view defaultNamespace,
                                 bool required = false);
    // The first package-level relationship of the type.
    void OpenPackagePart(std::u16string_view relType, std::u16string_view defaultNamespace);
    // An empty name opens nothing; a missing part is reported. relType is
    // the type of the relationship that named the part.
    void OpenPartByName(std::u16string_view name, std::u16string_view defaultNamespace, std::u16string_view relType);
    void OpenSharedStringsPart();
    void OpenStylesPart();
    void OpenThemePart();
    void ClosePart();

    // --- Relationships ------------------------------------------------------------

    // "/" put in front; empty when there is none.
    std::u16string GetPackageRelationshipTarget(std::u16string_view relType);
    bool HasMainRelatedPart(std::u16string_view relType);
    // Resolved names of the open part's relationships of the type (not the
    // external ones).
    std::vector<std::u16string> GetRelatedPartNames(std::u16string_view relType) const;
    const TRelationship& GetRelationship(std::u16string_view id) const;
    // The open part's relationship of the id; nil when there is none.
    const TRelationship* FindRelationship(std::u16string_view id) const;
    std::u16string GetRelationshipTarget(std::u16string_view id) const { return GetRelationship(id).Target; }
    std::u16string GetRelationshipType(std::u16string_view id) const { return GetRelationship(id).Type; }
    // The name of the open part; empty when none is open.
    std::u16string CurrentPartName() const;
    bool Eof() const;

    // --- The part stack -------------------------------------------------------------

    void SavePartState();
    // Steps into the open part's related part of the id; PopPart comes back
    // to the tag that was current.
    void PushRelatedPart(std::u16string_view id, std::u16string_view defaultNamespace);
    // No saved state: "Index out of bounds".
    void PopPart();
    size_t SavedPartCount() const { return states_.size(); }

    // --- Part bytes and kept parts ------------------------------------------------

    // The part at target (resolved against source when given): gap zero
    // bytes, then its bytes from offset. A missing part is reported; so is
    // one the content types give no type, which is left out unless relType
    // (the relationship that named it) is of a kind known.
    void ReadTargetBytes(int32_t gap, int32_t offset, std::vector<uint8_t>& bytes, std::u16string& contentType,
                         std::u16string_view target, std::u16string_view source, std::u16string_view relType = {});
    void ReadPartBytes(std::u16string_view name, std::u16string& contentType, std::vector<uint8_t>& bytes,
                       std::u16string_view relType = {});
    // The open part's relationship of the id and the parts hanging from it.
    std::unique_ptr<TPartsAndRelationships> KeepRelatedPartById(std::u16string_view id);
    // Every relationship of the source (the package when empty) of the type,
    // or of any type but the excluded ones.
    std::vector<std::unique_ptr<TPartsAndRelationships>> KeepRelatedPartsOfType(std::u16string_view sourcePart,
                                                                                std::u16string_view relType);
    std::vector<std::unique_ptr<TPartsAndRelationships>> KeepOtherRelatedParts(
        std::u16string_view sourcePart, const std::vector<std::u16string>& excludedTypes);
    // Nil for a part left out (it has no content type and the relationship
    // is of no known type).
    std::unique_ptr<TPartsAndRelationships> KeepPackagePart(const TRelationship& relationship);
    // A part the cells cannot be read without (the workbook part, a sheet
    // part) is required: with the error actions' bit 0x10 and no override,
    // XlsErr 88. Any other missing part (theme, styles, shared strings,
    // properties, connections, printer settings, pictures...) and a required
    // one under other actions: a TXlsxMissingPartError report, and reading
    // goes on as if the part were empty.
    void ReportMissingPart(std::u16string_view partName, bool required = false);
    // A number (or, with kind u"a boolean", a boolean) attribute holding
    // something else: reported; the caller uses its default.
    void ReportInvalidAttribute(std::u16string_view name, std::u16string_view value,
                                std::u16string_view kind = u"a number");

    // --- Tags -------------------------------------------------------------------------

    bool NextTag();
    bool IsEndTag() const;
    bool IsEmptyElement() const;
    // The loop test of an element's children: true (and moved past it) at
    // the element's end tag, false at a start tag. Another end tag: XlsErr 4.
    bool AtEndTag(std::u16string_view rawName);
    // As AtEndTag, but the reader stays on the end tag.
    bool OnEndTag(std::u16string_view rawName);
    // As AtEndTag, restoring the saved file-format level at the end tag.
    bool AtEndTagPopFormat(std::u16string_view rawName);
    // The local name in the default namespace, else "namespace:local". The
    // text is valid until the reader moves on.
    std::u16string_view GetTagName();
    // The vocabulary token of GetTagName.
    int32_t TagToken();
    std::u16string_view GetRawTagName() const;
    std::u16string_view GetLocalName() const;
    std::u16string_view GetPrefix() const;
    std::u16string_view GetNamespaceURI();
    char16_t GetSingleLetterName() const;
    const std::u16string& DefaultNamespace() const { return defaultNamespace_; }
    void SetDefaultNamespace(std::u16string ns) { defaultNamespace_ = std::move(ns); }

    // For an element without children.
    void SkipLeafElement();
    // The element with all its content; nested elements of the same name
    // are counted.
    void SkipElement();
    // The element as standalone XML; then the next tag.
    std::u16string ReadOuterXml();
    std::u16string ReadInnerXml(bool& hasNext);
    // The element's decoded text; then the tag after its end tag.
    std::u16string ReadValue();
    // As ReadValue, the text valid until the reader moves on.
    std::u16string_view ReadValueView();
    // The text of an element that may hold children: true when its end tag
    // comes first, the reader then on that end tag (an empty element gives
    // the empty text and stays current). When a child start tag comes first
    // the text so far is dropped and the reader moves to the child with
    // NextTag, whose answer this is. False with no part open.
    bool TryReadText(std::u16string& text);
    int32_t ReadValueAsInt();
    double ReadValueAsDouble();

    // --- File-format level and AlternateContent ------------------------------------

    void PushFileFormat(TExcelFileFormat level);
    void PopFileFormat();
    // Choices that require a namespace ending in the text are passed over,
    // whatever the level, while it is set (empty: none).
    void SetDeclinedNamespace(std::u16string tail) { declined_ = std::move(tail); }
    TExcelFileFormat FileFormat() const { return level_; }
    std::u16string CurrentChoiceNamespace() const;
    int32_t AlternateContentDepth() const { return acDepth_; }

    // --- Attributes -------------------------------------------------------------------

    std::u16string_view GetAttribute(std::u16string_view name);
    std::u16string_view GetAttributeNS(std::u16string_view name, std::u16string_view ns);
    std::u16string_view GetRelAttribute(std::u16string_view name);
    bool HasAttribute(std::u16string_view name) { return !GetAttribute(name).empty(); }
    std::vector<TXlsxAttribute> GetAttributes();

    // The number accessors answer the default for an absent attribute; Int,
    // Int64 and Double also for one holding no number, after a report.
    bool GetAttributeAsBool(std::u16string_view name, bool defaultValue);
    int32_t GetAttributeAsInt(std::u16string_view name, int32_t defaultValue);
    int64_t GetAttributeAsInt64(std::u16string_view name, int32_t defaultValue);
    int64_t GetAttributeAsHex(std::u16string_view name, int64_t defaultValue);
    double GetAttributeAsDouble(std::u16string_view name, double defaultValue);
    double GetAttributeAsAngle(std::u16string_view name, int32_t defaultValue);
    double GetAttributeAsPercent(std::u16string_view name, double defaultValue);
    int64_t GetAttributeAsCoordinate(std::u16string_view name, int64_t defaultValue);
    TCellAddress GetAttributeAsCellAddress(std::u16string_view name);
    TXlsCellRange GetAttributeAsRange(std::u16string_view name, bool keepOneBased);
    std::vector<TXlsCellRange> GetAttributeAsRangeList(std::u16string_view name, bool keepOneBased);
    // As the three above, but a text that does not read is reported
    // (ReportInvalidAttribute) and read as absent: for what costs only
    // itself.
    TCellAddress ReadAttributeAsCellAddress(std::u16string_view name);
    TXlsCellRange ReadAttributeAsRange(std::u16string_view name, bool keepOneBased);
    std::vector<TXlsCellRange> ReadAttributeAsRangeList(std::u16string_view name, bool keepOneBased);

    // The plain reader of the open part; nil when none is open.
    TXmlReader* Xml() const { return xml_.get(); }

private:
    // As OpenMainRelatedPart; without a relationship of the type, the part
    // whose content type is contentType (what names it in the report).
    void OpenMainRelatedPartOrTyped(std::u16string_view relType, std::u16string_view contentType,
                                    std::u16string_view defaultNamespace, std::u16string_view what);
    TOpenXmlReader();

    // The main part from the officeDocument relationship, transitional first.
    void FindMainPart(bool& isStrict);
    void SetMainPart(std::u16string mainPart, bool strict);
    void SetPart(std::unique_ptr<TPackagePartReader> part, std::u16string_view defaultNamespace);
    // The part at name, reached by a relationship of relType.
    void OpenResolved(const std::u16string& name, std::u16string_view defaultNamespace, std::u16string_view relType,
                      bool required = false);
    // The part a relationship of relType leads to; nil, reported, when the
    // content types give it no type and relType is of no kind known.
    std::unique_ptr<TPackagePartReader> OpenPartReader(const std::u16string& name, std::u16string_view relType);
    // Resolves AlternateContent at the current tag: false at the end of the part.
    bool Settle();
    bool EnterAlternateContent();
    bool LeaveBranch();
    bool RequiresUnderstood(std::u16string_view required);
    bool IsMceTag(std::u16string_view localName);
    // The plain reader's skip, failing when the part ends.
    void PlainSkip();
    void PlainNext();
    // Nil when the part is left out; so is a related part, from its tree.
    std::unique_ptr<TPartsAndRelationships> KeepPartTree(const std::u16string& partName,
                                                         const TRelationship& relationship, bool silent,
                                                         std::vector<std::u16string>& visiting);

    std::unique_ptr<TPackagePartReader> part_;
    std::unique_ptr<TPackageReader> package_;
    std::u16string fileName_;
    uint8_t errorActions_ = 0;
    uint8_t errorOverride_ = 0;
    std::u16string mainPart_;
    std::unique_ptr<TXmlReader> xml_;
    std::vector<TXlState> states_;
    std::vector<TExcelFileFormat> savedLevels_;
    TExcelFileFormat level_ = TExcelFileFormat::v2007;
    std::u16string declined_;
    int32_t acDepth_ = 0;
    std::vector<std::u16string> choiceNamespaces_;
    bool notAPackage_ = false;
    bool eof_ = true;
    std::u16string defaultNamespace_;
    // The default namespace in the other form of the standard (strict for
    // transitional and back), for defaultNamespace_ as it was when found.
    std::u16string_view AlternateDefaultNamespace();
    std::u16string alternateFor_;
    std::u16string_view alternate_;
    std::u16string tagName_;
    // A bare stream read without package.
    TStream* bareStream_ = nullptr;
};

} // namespace zv
