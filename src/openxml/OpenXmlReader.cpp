/*
 * Opens the parts of an Office Open XML workbook one at a time and walks their XML tag by tag,
 * turning attributes and text into typed values. A factory method settles the main part and the
 * namespaces; an Open method then sets part_, xml_ and eof_ together, and NextTag, the value
 * readers and the skippers move through the part. Settle follows those moves to hide
 * AlternateContent, choosing a branch by level_. PushRelatedPart and PopPart go in pairs, putting
 * the open part aside on a stack and bringing it back. Other parts can be read as bytes or kept as
 * trees without disturbing the open one.
 */
#include "openxml/OpenXmlReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "containers/Ole2File.h"
#include "containers/PackageException.h"
#include "core/QuotedText.h"
#include "core/StringComparer.h"
#include "core/NumberConversions.h"
#include "core/StrUtils.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "openxml/XmlNames.h"
#include "platform/Exception.h"

namespace zv {

namespace {

// Choice and Fallback are recognized by this namespace and their local name, whatever prefix the
// document gives them.
constexpr std::u16string_view MceNamespace = u"http://schemas.openxmlformats.org/markup-compatibility/2006";

[[noreturn]] void RaiseInvalid() { RaiseXlsAdapterError(XlsErr::InvalidFile); }

[[noreturn]] void RaiseConvert(std::u16string_view text)
{
    throw EConvertError(u"'" + std::u16string(text) + u"' is not a valid value");
}

// Namespaces whose choices a level understands, by the end of their URI.
bool UnderstoodAt(TExcelFileFormat level, std::u16string_view ns)
{
    // Compared with StrEndsWith, so the scheme and host of the namespace do not take part in the
    // match.
    static constexpr std::array<std::u16string_view, 2> Level2010 = {
        u"/office/drawing/2010/main", u"/office/spreadsheetml/2009/9/main"};
    static constexpr std::array<std::u16string_view, 4> Level2013 = {
        u"/office/spreadsheetml/2010/11/main", u"/office/drawing/2012/timeslicer",
        u"/office/webextensions/webextension/2010/11", u"/office/drawing/2012/slicer"};
    // An empty namespace is what an undeclared prefix leaves, and it is never understood. At the
    // 2007 level no Choice is taken, which leads the reader to the Fallback.
    if (level <= TExcelFileFormat::v2007 || ns.empty())
        return false;
    for (std::u16string_view path : Level2010)
        if (StrEndsWith(ns, path))
            return true;
    // Levels add up: a 2013 reader has already been tried against the 2010 list above and now gets
    // its own as well.
    if (level < TExcelFileFormat::v2013)
        return false;
    for (std::u16string_view path : Level2013)
        if (StrEndsWith(ns, path))
            return true;
    return false;
}

// Reads in chunks until Read returns zero or less, so the length of the stream need not be known
// beforehand. Reading starts at the current position of the stream.
std::vector<uint8_t> ReadAll(TStream& stream)
{
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 65536> chunk;
    for (;;) {
        const int64_t n = stream.Read(chunk.data(), static_cast<int64_t>(chunk.size()));
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    return bytes;
}

// Returns a part of the given view without copying, so the text behind it must outlive the result.
std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && CharIsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && CharIsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

// --- Value conversions ----------------------------------------------------------

bool TryParseXmlBoolean(std::u16string_view text, bool& value)
{
    // The value is written only when the text is one of the six accepted forms; on a false result
    // the caller's variable keeps what it held.
    switch (SmallNameToken(text)) {
    case xs::n1:
    case xs::on:
    case xs::true_:
        value = true;
        return true;
    case xs::n0:
    case xs::off:
    case xs::false_:
        value = false;
        return true;
    default:
        return false;
    }
}

// The strict form of TryParseXmlBoolean: text that is no boolean raises InvalidCellValue with the
// text in the message. GetAttributeAsBool turns that error into the default.
bool ParseXmlBoolean(std::u16string_view text)
{
    bool value = false;
    if (!TryParseXmlBoolean(text, value))
        RaiseZuraVezError(ZvErr::InvalidCellValue, {std::u16string(text)});
    return value;
}

// Gives a length in EMU. A number with a unit is multiplied by the factor of the unit, so "2.5cm"
// becomes 2.5 * 360000 = 900000 and "72pt" becomes 914400, the same as "1in". Without a known unit
// the whole text must be an integer, taken as EMU already.
int64_t ParseXmlCoordinate(std::u16string_view text)
{
    struct TUnit {
        std::u16string_view Name;
        double Emu;
    };
    static constexpr std::array<TUnit, 6> Units = {
        TUnit{u"cm", 360000}, {u"mm", 36000}, {u"in", 914400}, {u"pt", 12700}, {u"pc", 152400}, {u"pi", 152400}};
    // Three characters are the least that can hold a digit and a two-letter unit. Units match in
    // lower case only; other endings go on to the integer parse below.
    if (text.size() >= 3) {
        const std::u16string_view unit = text.substr(text.size() - 2);
        for (const TUnit& u : Units) {
            if (unit == u.Name) {
                const double emu = StrToFloatInvariant(text.substr(0, text.size() - 2)) * u.Emu;
                // The limit lies just under the largest int64_t, about 9.22e18. Converting a
                // double beyond that range, or one that is not finite, is undefined in C++, so the
                // check must stay ahead of the cast.
                if (!std::isfinite(emu) || std::fabs(emu) > 9.2e18)
                    RaiseConvert(text);
                return static_cast<int64_t>(std::nearbyint(emu));
            }
        }
    }
    return ParseInt64WithCulture(text);
}

// --- Creation -------------------------------------------------------------------------

TOpenXmlReader::TOpenXmlReader() : TOpenXmlManager(GetOpenXmlNamespaces(false)) {}

// The package itself is a member and goes after this body has run, once nothing stands on it any
// more.
TOpenXmlReader::~TOpenXmlReader()
{
    // Saved readers stand on parts of the package: free them before it.
    states_.clear();
    // The XML reader was built on the stream of the part, so it is freed before the part.
    xml_.reset();
    part_.reset();
}

// Probes the stream for an encrypted file, then for the ZIP signature if asked, and only then
// builds the package reader. When the signature is wrong the result is a reader with notAPackage_
// set and no package, so callers must test that before going on. isStrict is written only when
// findMainPart is true.
std::unique_ptr<TOpenXmlReader> TOpenXmlReader::CreateFromPackage(TStream& stream, bool checkSignature,
                                                                  std::u16string fileName, uint8_t errorActions,
                                                                  uint8_t errorOverride, bool findMainPart,
                                                                  bool& isStrict)
{
    std::unique_ptr<TOpenXmlReader> r(new TOpenXmlReader());
    r->errorActions_ = errorActions;
    r->errorOverride_ = errorOverride;
    r->fileName_ = std::move(fileName);
    // The package may begin anywhere in the stream, so each probe returns to this position and not
    // to zero.
    const int64_t start = stream.Position();
    {
        // Decrypting happens before a package reader is made.
        std::unique_ptr<TOle2File> ole2 = TOle2File::TryOpen(stream);
        stream.SetPosition(start);
        // An encrypted workbook is an OLE2 container holding both of these streams. Both are asked
        // for, so that another kind of OLE2 file is not reported as needing a password.
        if (ole2 && ole2->SelectStream(u"EncryptedPackage", true) && ole2->SelectStream(u"EncryptionInfo", true))
            RaiseXlsAdapterError(XlsErr::InvalidPassword);
    }
    if (checkSignature) {
        std::array<uint8_t, 4> head{};
        const int64_t read = stream.Read(head.data(), 4);
        stream.SetPosition(start);
        // The bytes "PK", 3, 4 open the first local file header of a ZIP archive. Fewer than four
        // bytes read counts as no package too.
        if (read != 4 || head[0] != 0x50 || head[1] != 0x4B || head[2] != 0x03 || head[3] != 0x04) {
            r->notAPackage_ = true;
            return r;
        }
    }
    r->package_ = std::make_unique<TPackageReader>(stream);
    if (findMainPart)
        r->FindMainPart(isStrict);
    return r;
}

// For a caller that has already opened the package and knows its main part: there is no probing
// and no search, and the reader takes over ownership of the package.
std::unique_ptr<TOpenXmlReader> TOpenXmlReader::CreateFromPackageReader(std::unique_ptr<TPackageReader> package,
                                                                        std::u16string mainPart, bool strict,
                                                                        std::u16string fileName, uint8_t errorActions,
                                                                        uint8_t errorOverride)
{
    std::unique_ptr<TOpenXmlReader> r(new TOpenXmlReader());
    r->errorActions_ = errorActions;
    r->errorOverride_ = errorOverride;
    r->fileName_ = std::move(fileName);
    r->package_ = std::move(package);
    r->SetMainPart(std::move(mainPart), strict);
    return r;
}

// Needs package_ to be set. A package in which no workbook part is found raises InvalidFile, so
// mainPart_ is not left empty by this path.
void TOpenXmlReader::FindMainPart(bool& isStrict)
{
    std::u16string mainPart = FindWorkbookPart(*package_, isStrict);
    if (mainPart.empty())
        RaiseInvalid();
    SetMainPart(std::move(mainPart), isStrict);
}

// The constructor starts with the transitional namespaces, so only a strict workbook needs a
// change here. This has to come before parts are opened, as their relationship types and default
// namespaces are taken from Namespaces().
void TOpenXmlReader::SetMainPart(std::u16string mainPart, bool strict)
{
    mainPart_ = std::move(mainPart);
    if (strict)
        SetNamespaces(GetOpenXmlNamespaces(true));
}

// Reads a single XML stream with no package behind it, so methods that look for parts or
// relationships find none. The stream is kept by pointer and must outlive the reader.
std::unique_ptr<TOpenXmlReader> TOpenXmlReader::CreateFromXmlStream(TStream& stream, bool strict)
{
    std::unique_ptr<TOpenXmlReader> r(new TOpenXmlReader());
    r->SetNamespaces(GetOpenXmlNamespaces(strict));
    r->bareStream_ = &stream;
    r->xml_ = std::make_unique<TXmlReader>(stream);
    // Set by hand because SetPart, which does this for a package part, is not used here. With eof_
    // left true NextTag would return false at once.
    r->eof_ = false;
    return r;
}

// --- Opening parts --------------------------------------------------------------------

void TOpenXmlReader::ClosePart()
{
    // The XML reader goes before the part whose stream it reads. With eof_ set, the tag and
    // attribute methods answer as at the end of a document instead of failing on a null reader.
    xml_.reset();
    part_.reset();
    eof_ = true;
}

// The part is stored before the XML reader is made, because the reader works on the stream of the
// part that part_ owns. The XML reader and the part are always replaced together.
void TOpenXmlReader::SetPart(std::unique_ptr<TPackagePartReader> part, std::u16string_view defaultNamespace)
{
    ClosePart();
    part_ = std::move(part);
    xml_ = std::make_unique<TXmlReader>(part_->GetStream());
    defaultNamespace_ = defaultNamespace;
    eof_ = false;
}

// Returns null only for a part without a usable type, after reporting it; other errors go on to
// the caller. Callers therefore have to test the result before using it.
std::unique_ptr<TPackagePartReader> TOpenXmlReader::OpenPartReader(const std::u16string& name,
                                                                   std::u16string_view relType)
{
    try {
        return package_->GetRelatedPart(name, relType);
    } catch (const EZuraVezCoreException& e) {
        // Neither the content types nor the relationship say what the part
        // is: it is not read as anything.
        if (e.ErrorCode() != ZvErr::InvalidContentType)
            throw;
        ReportInvalidValue(u"The part \"" + name + u"\" has no content type and its relationship's type (\"" +
                               std::u16string(relType) + u"\") is unknown: it is left out.",
                           fileName_);
        return nullptr;
    }
}

// The common end of the Open methods. The previous part is closed first, so on a missing name, a
// missing part or an untyped one nothing is open, and Eof() is how the caller finds out. An empty
// name means there was nothing to open and is not reported.
void TOpenXmlReader::OpenResolved(const std::u16string& name, std::u16string_view defaultNamespace,
                                  std::u16string_view relType, bool required)
{
    ClosePart();
    if (!package_ || name.empty())
        return;
    if (!package_->PartExists(name)) {
        ReportMissingPart(name, required);
        return;
    }
    if (std::unique_ptr<TPackagePartReader> part = OpenPartReader(name, relType))
        SetPart(std::move(part), defaultNamespace);
}

// Opens the workbook part and works out from its content type whether it has macros and whether it
// is a template. The part is required, so its absence may raise an error, depending on the error
// settings.
void TOpenXmlReader::OpenMainPart(bool& macroEnabled, bool& isTemplate)
{
    OpenResolved(mainPart_, Namespaces().Get(TOpenXmlUri::SpreadsheetMain), Namespaces().Get(TOpenXmlUri::OfficeDocumentRel),
                 true);
    // Cleared before the early return, so the flags have a value even when no part could be
    // opened.
    macroEnabled = false;
    isTemplate = false;
    if (!part_)
        return;
    const std::u16string& type = part_->ContentType();
    if (!IsWorkbookContentType(type)) {
        // Read as a workbook, as its relationship says: a workbook holding
        // a VBA project is one with macros, and the file's name tells a
        // template. (No type at all was reported already.)
        if (!type.empty())
            ReportInvalidValue(u"The workbook part \"" + mainPart_ + u"\" has the content type \"" + type +
                                   u"\", no workbook's; it is read as a workbook.",
                               fileName_);
        for (const TRelationship& rel : package_->Relationships(mainPart_).Items())
            macroEnabled = macroEnabled || rel.Type == u"http://schemas.microsoft.com/office/2006/relationships/vbaProject";
        // Lowercased so that "Book.XLTX" counts as a template as well. Only the file name decides
        // here, since the content type has proved useless.
        const std::u16string extension = StrToLowerInvariant(PackageExtension(fileName_));
        isTemplate = extension == u"xltx" || extension == u"xltm";
        return;
    }
    // The macro-enabled template type appears in both tests, so such a file sets both flags. A
    // plain workbook type sets neither.
    macroEnabled = type == u"application/vnd.ms-excel.sheet.macroEnabled.main+xml" ||
                   type == u"application/vnd.ms-excel.template.macroEnabled.main+xml";
    isTemplate = type == u"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml" ||
                 type == u"application/vnd.ms-excel.template.macroEnabled.main+xml";
}

// Opens the first relationship of the type that points inside the package; later ones are not
// looked at, even if that part turns out to be missing. If there is none, nothing is open and
// nothing is reported.
void TOpenXmlReader::OpenMainRelatedPart(std::u16string_view relType, std::u16string_view defaultNamespace)
{
    ClosePart();
    if (!package_)
        return;
    for (const TRelationship& rel : package_->GetRelationshipsByType(mainPart_, relType)) {
        if (rel.External)
            continue;
        OpenResolved(ResolvePartTarget(mainPart_, rel.Target), defaultNamespace, relType);
        return;
    }
}

// Finds the part by relationship id, so the type used to open it comes from the relationship and
// not from the caller. An empty defaultNamespace stands for the main spreadsheet namespace.
void TOpenXmlReader::OpenMainRelatedPartById(std::u16string_view id, std::u16string_view defaultNamespace,
                                             bool required)
{
    ClosePart();
    if (!package_)
        return;
    const TRelationship* rel = package_->Relationships(mainPart_).Find(id);
    // There is no part name to report here, so the message gets the main part and the id joined by
    // "#".
    if (!rel) {
        // An id the part's relationships lack names no part at all.
        ReportMissingPart(mainPart_ + u"#" + std::u16string(id), required);
        return;
    }
    // An external target is no part of the package, so it leaves nothing open and is not reported,
    // even when the part is required.
    if (rel->External)
        return;
    OpenResolved(ResolvePartTarget(mainPart_, rel->Target),
                 defaultNamespace.empty() ? std::u16string_view(Namespaces().Get(TOpenXmlUri::SpreadsheetMain))
                                          : defaultNamespace,
                 rel->Type, required);
}

// Follows a relationship of the package itself, not of the workbook part. Without one the target
// is empty, and OpenResolved then leaves everything closed without a report.
void TOpenXmlReader::OpenPackagePart(std::u16string_view relType, std::u16string_view defaultNamespace)
{
    ClosePart();
    OpenResolved(GetPackageRelationshipTarget(relType), defaultNamespace, relType);
}

void TOpenXmlReader::OpenPartByName(std::u16string_view name, std::u16string_view defaultNamespace,
                                    std::u16string_view relType)
{
    OpenResolved(std::u16string(name), defaultNamespace, relType);
}

// Prefers the relationship and falls back on a search by content type. The fallback runs only when
// no internal relationship of the type exists; one that names a missing part is reported as
// missing and not replaced by a search.
void TOpenXmlReader::OpenMainRelatedPartOrTyped(std::u16string_view relType, std::u16string_view contentType,
                                                std::u16string_view defaultNamespace, std::u16string_view what)
{
    ClosePart();
    if (!package_)
        return;
    // The loop only asks whether an internal relationship exists. OpenMainRelatedPart then repeats
    // the lookup and picks that same first one.
    for (const TRelationship& rel : package_->GetRelationshipsByType(mainPart_, relType))
        if (!rel.External) {
            OpenMainRelatedPart(relType, defaultNamespace);
            return;
        }
    // Without the relationship (its Type damaged, say), the part whose
    // content type is the one sought is read, reported.
    const std::u16string name = FindPartByContentType(*package_, contentType);
    if (name.empty())
        return;
    ReportInvalidValue(u"The workbook names no " + std::u16string(what) + u" part; the part \"" + name +
                           u"\", whose content type is one, is read.",
                       fileName_);
    OpenResolved(name, defaultNamespace, relType);
}

void TOpenXmlReader::OpenSharedStringsPart()
{
    OpenMainRelatedPartOrTyped(Namespaces().Get(TOpenXmlUri::SharedStringsRel),
                               u"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml",
                               Namespaces().Get(TOpenXmlUri::SpreadsheetMain), u"shared strings");
}

void TOpenXmlReader::OpenStylesPart()
{
    OpenMainRelatedPartOrTyped(Namespaces().Get(TOpenXmlUri::StylesRel),
                               u"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml",
                               Namespaces().Get(TOpenXmlUri::SpreadsheetMain), u"styles");
}

// Found like the shared strings and the styles, but its elements belong to the drawing namespace,
// so that one becomes the default for GetTagName.
void TOpenXmlReader::OpenThemePart()
{
    OpenMainRelatedPartOrTyped(Namespaces().Get(TOpenXmlUri::ThemeRel),
                               u"application/vnd.openxmlformats-officedocument.theme+xml",
                               Namespaces().Get(TOpenXmlUri::DrawingMain), u"theme");
}

// --- Relationships ----------------------------------------------------------------------

std::u16string TOpenXmlReader::GetPackageRelationshipTarget(std::u16string_view relType)
{
    if (!package_)
        return {};
    // An empty source name asks for the relationships of the package itself. The first internal
    // one wins, and its target is taken from the package root.
    for (const TRelationship& rel : package_->GetRelationshipsByType(u"", relType)) {
        if (rel.External)
            continue;
        return PackageAbsoluteName(rel.Target);
    }
    return {};
}

// Looks at the first internal relationship only, which is the one OpenMainRelatedPart would open.
// The answer is thus about that part and not about later relationships of the same type.
bool TOpenXmlReader::HasMainRelatedPart(std::u16string_view relType)
{
    if (!package_)
        return false;
    for (const TRelationship& rel : package_->GetRelationshipsByType(mainPart_, relType))
        if (!rel.External)
            return package_->PartExists(ResolvePartTarget(mainPart_, rel.Target));
    return false;
}

// Names come in the order of the relationships of the open part, resolved against its own name.
// Whether the parts exist is not checked here.
std::vector<std::u16string> TOpenXmlReader::GetRelatedPartNames(std::u16string_view relType) const
{
    std::vector<std::u16string> names;
    if (!part_)
        return names;
    for (const TRelationship& rel : part_->GetRelationshipsByType(relType))
        if (!rel.External)
            names.push_back(ResolvePartTarget(part_->PartName(), rel.Target));
    return names;
}

// For callers that cannot go on without the relationship: with no open part it raises KeyNotFound.
// FindRelationship is the form that answers null instead.
const TRelationship& TOpenXmlReader::GetRelationship(std::u16string_view id) const
{
    if (!part_)
        RaisePackageError(PackageErr::KeyNotFound);
    return part_->GetRelationshipById(id);
}

const TRelationship* TOpenXmlReader::FindRelationship(std::u16string_view id) const
{
    return part_ && package_ ? package_->Relationships(part_->PartName()).Find(id) : nullptr;
}

std::u16string TOpenXmlReader::CurrentPartName() const { return part_ ? part_->PartName() : std::u16string(); }

// True before a part is opened and after ClosePart, as well as after the last tag.
bool TOpenXmlReader::Eof() const { return !xml_ || eof_; }

// --- The part stack -----------------------------------------------------------------------

void TOpenXmlReader::SavePartState()
{
    // Moving a string leaves its content unspecified, so the default namespace is cleared below.
    // The AlternateContent depth and the format level are not saved: they carry on into the part
    // opened next.
    states_.emplace_back(std::move(xml_), std::move(part_), std::move(defaultNamespace_));
    xml_.reset();
    part_.reset();
    defaultNamespace_.clear();
    eof_ = true;
}

// Puts the open part aside and opens one related to it. The state is saved even if nothing can
// then be opened, as with an external target, so the caller calls PopPart in that case too and
// sees Eof() in between.
void TOpenXmlReader::PushRelatedPart(std::u16string_view id, std::u16string_view defaultNamespace)
{
    // Looked up before SavePartState, which empties part_. The reference can still be used
    // afterwards because the saved part is moved to the stack and not freed.
    const TRelationship& rel = GetRelationship(id);
    const std::u16string name = rel.External ? std::u16string() : ResolvePartTarget(part_->PartName(), rel.Target);
    SavePartState();
    if (name.empty())
        return;
    if (std::unique_ptr<TPackagePartReader> part = OpenPartReader(name, rel.Type))
        SetPart(std::move(part), defaultNamespace);
}

// Brings back the part that was open before the matching push, freeing the current one first. A
// pop without a push raises an error.
void TOpenXmlReader::PopPart()
{
    if (states_.empty())
        throw EArgumentOutOfRangeException(u"Index out of bounds");
    ClosePart();
    TXlState state = std::move(states_.back());
    states_.pop_back();
    xml_ = std::move(state.Reader);
    part_ = std::move(state.Part);
    defaultNamespace_ = std::move(state.DefaultNamespace);
    // A part saved after its root ended (a table's query table is read
    // then) stays at its end.
    eof_ = !xml_ || xml_->Eof();
}

// --- Part bytes and kept parts ----------------------------------------------------------------

void TOpenXmlReader::ReportMissingPart(std::u16string_view partName, bool required)
{
    // Raises only if the part is required, no override is set and the action bit for missing parts
    // is on. Otherwise the loss is at most notified, and the caller goes on without the part.
    if (required && errorOverride_ == 0 && (errorActions_ & ErrorActionMissingPart) != 0)
        RaiseXlsAdapterError(XlsErr::MissingPart, {fileName_, std::u16string(partName)});
    if (IsZuraVezTraceActive())
    {
        const std::array<TFormatArg, 2> args = {TFormatArg(fileName_), TFormatArg(std::u16string(partName))};
        TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TXlsxMissingPartError>(
            GetXlsAdapterErrorText(XlsErr::MissingPart, args), fileName_, std::u16string(partName)));
    }
}

// Reads a part into bytes without touching the open one. The result starts with gap zero bytes,
// followed by the data without its first offset bytes: with gap 2, offset 3 and a part of 10 bytes
// the result has 2 + 7 = 9.
void TOpenXmlReader::ReadTargetBytes(int32_t gap, int32_t offset, std::vector<uint8_t>& bytes,
                                     std::u16string& contentType, std::u16string_view target,
                                     std::u16string_view source, std::u16string_view relType)
{
    // Emptied first, so a missing or untyped part gives empty results and not those of an earlier
    // call.
    bytes.clear();
    contentType.clear();
    // An empty source means that the target is already a name from the package root; otherwise it
    // is relative to the source part.
    const std::u16string name = source.empty() ? PackageAbsoluteName(target) : ResolvePartTarget(source, target);
    if (!package_ || !package_->PartExists(name)) {
        ReportMissingPart(name);
        return;
    }
    std::unique_ptr<TPackagePartReader> part;
    try {
        part = package_->GetRelatedPart(name, relType);
    } catch (const EZuraVezCoreException& e) {
        // A part the content types leave untyped (their table damaged)
        // costs only itself: a picture or printer settings go, not the
        // workbook.
        if (e.ErrorCode() != ZvErr::InvalidContentType)
            throw;
        ReportInvalidValue(u"The part \"" + name + u"\" has no content type: it is left out.", fileName_);
        return;
    }
    contentType = part->ContentType();
    std::vector<uint8_t> data = ReadAll(part->GetStream());
    // Limited to the size of the data: an offset of 12 into 10 bytes leaves just the gap. Negative
    // values of either argument count as zero.
    const size_t from = std::min(data.size(), static_cast<size_t>(std::max(offset, 0)));
    bytes.assign(static_cast<size_t>(std::max(gap, 0)), 0);
    bytes.insert(bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(from), data.end());
}

void TOpenXmlReader::ReadPartBytes(std::u16string_view name, std::u16string& contentType, std::vector<uint8_t>& bytes,
                                   std::u16string_view relType)
{
    // The empty source makes the name count from the package root, and the two zeros ask for the
    // whole part with nothing put before it.
    ReadTargetBytes(0, 0, bytes, contentType, name, u"", relType);
}

// Copies a part and, depth first, the parts it refers to into a tree of nodes. If a sheet leads to
// a drawing and the drawing refers back to the sheet, that second link is dropped, since the sheet
// is already in the kept set. The result is null if the first part has no usable type.
std::unique_ptr<TPartsAndRelationships> TOpenXmlReader::KeepPartTree(const std::u16string& partName,
                                                                      const TRelationship& relationship, bool silent,
                                                                      std::vector<std::u16string>& visiting)
{
    // Each part is kept once in a tree: a relationship to a part kept
    // already (an ancestor, or a part reached on another path) is cut, so
    // that parts naming each other twice cannot make copies without end.
    // Names compare as the package finds them: without the leading "/",
    // ignoring case. The parts given (the source part) count as kept.
    std::unordered_set<std::u16string, TIgnoreCaseHash, TIgnoreCaseEqual> kept;
    for (const std::u16string& name : visiting)
        kept.insert(PackageZipName(name));
    // A lambda cannot name itself, so it is handed in as self for the recursion. Depth counts the
    // source part, if there is one, as a level.
    const auto keep = [&](const auto& self, const std::u16string& name, const TRelationship& reachedBy,
                          size_t depth) -> std::unique_ptr<TPartsAndRelationships> {
        std::unique_ptr<TPackagePartReader> part = OpenPartReader(name, reachedBy.Type);
        if (!part)
            return nullptr;
        auto node = std::make_unique<TPartsAndRelationships>(ReadAll(part->GetStream()), part->ContentType(),
                                                             reachedBy);
        // The relationships are copied out and the part is closed before going down, so a deep
        // tree does not hold a stream open for each of its levels.
        const std::vector<TRelationship> rels = part->GetRelationships();
        part.reset();
        // Entered before the children are visited; otherwise a part that refers to itself, or a
        // child that refers back, would be followed again.
        kept.insert(PackageZipName(name));
        for (const TRelationship& rel : rels) {
            // An external target is a link, not a part of the package.
            if (rel.External)
                continue;
            const std::u16string target = ResolvePartTarget(name, rel.Target);
            if (kept.contains(PackageZipName(target)))
                continue;
            if (!package_->PartExists(target)) {
                if (!silent)
                    ReportMissingPart(target);
                continue;
            }
            // A limit on the recursion itself: the kept set ends cycles, but a long chain of
            // different parts could still exhaust the stack. Reaching the limit raises InvalidFile
            // and does not merely cut the branch.
            if (depth + 1 >= static_cast<size_t>(MaxKeptTreeDepth))
                RaiseInvalid();
            // A child without a usable type gives null and is left out, while its siblings are
            // still kept.
            if (std::unique_ptr<TPartsAndRelationships> child = self(self, target, rel, depth + 1))
                node->Children->push_back(std::move(child));
        }
        return node;
    };
    // Starts at the number of names already given: 1 when called for the open part, 0 for a
    // package relationship.
    return keep(keep, partName, relationship, visiting.size());
}

// Never returns null: an external, missing or untyped target gives an empty node. GetRelationship
// raises when no part is open, so part_ can be used after it.
std::unique_ptr<TPartsAndRelationships> TOpenXmlReader::KeepRelatedPartById(std::u16string_view id)
{
    const TRelationship rel = GetRelationship(id);
    if (rel.External)
        return std::make_unique<TPartsAndRelationships>();
    const std::u16string name = ResolvePartTarget(part_->PartName(), rel.Target);
    if (!package_->PartExists(name)) {
        ReportMissingPart(name);
        return std::make_unique<TPartsAndRelationships>();
    }
    // The open part counts as kept, so links from the tree back to it are cut.
    std::vector<std::u16string> visiting{part_->PartName()};
    // A part left out keeps nothing, as a missing one.
    std::unique_ptr<TPartsAndRelationships> kept = KeepPartTree(name, rel, false, visiting);
    return kept ? std::move(kept) : std::make_unique<TPartsAndRelationships>();
}

// Takes the target from the package root and leaves missing parts unreported. An external or
// missing target gives an empty node, but a part without a usable type gives null, which the two
// list methods below leave out.
std::unique_ptr<TPartsAndRelationships> TOpenXmlReader::KeepPackagePart(const TRelationship& relationship)
{
    if (relationship.External || !package_)
        return std::make_unique<TPartsAndRelationships>();
    const std::u16string name = PackageAbsoluteName(relationship.Target);
    if (!package_->PartExists(name))
        return std::make_unique<TPartsAndRelationships>();
    std::vector<std::u16string> visiting;
    return KeepPartTree(name, relationship, true, visiting);
}

std::vector<std::unique_ptr<TPartsAndRelationships>> TOpenXmlReader::KeepRelatedPartsOfType(
    std::u16string_view sourcePart, std::u16string_view relType)
{
    std::vector<std::unique_ptr<TPartsAndRelationships>> kept;
    if (!package_)
        return kept;
    for (const TRelationship& rel : package_->GetRelationshipsByType(sourcePart, relType))
        if (std::unique_ptr<TPartsAndRelationships> node = KeepPackagePart(rel))
            kept.push_back(std::move(node));
    return kept;
}

std::vector<std::unique_ptr<TPartsAndRelationships>> TOpenXmlReader::KeepOtherRelatedParts(
    std::u16string_view sourcePart, const std::vector<std::u16string>& excludedTypes)
{
    std::vector<std::unique_ptr<TPartsAndRelationships>> kept;
    if (!package_)
        return kept;
    for (const TRelationship& rel : package_->Relationships(sourcePart).Items()) {
        // Types are compared exactly, including case, so the excluded list must use the same form
        // of the URI as the package.
        if (std::find(excludedTypes.begin(), excludedTypes.end(), rel.Type) != excludedTypes.end())
            continue;
        if (std::unique_ptr<TPartsAndRelationships> node = KeepPackagePart(rel))
            kept.push_back(std::move(node));
    }
    return kept;
}

// --- Tags ------------------------------------------------------------------------------------

bool TOpenXmlReader::IsMceTag(std::u16string_view localName)
{
    return xml_->LocalName() == localName && xml_->NamespaceURI() == MceNamespace;
}

// The raw move under NextTag, without Settle. Code that handles AlternateContent uses it to see
// the wrapper tags themselves; the end of the document there means a cut-off file and raises
// InvalidFile.
void TOpenXmlReader::PlainNext()
{
    if (!xml_->NextTag())
        RaiseInvalid();
}

// Passes over the whole current element without settling, so AlternateContent inside skipped
// content is not examined.
void TOpenXmlReader::PlainSkip()
{
    if (!xml_->SkipElement())
        RaiseInvalid();
}

// Moves to the next tag a caller should see. False means the document has ended; eof_ is then set,
// and later calls return false without touching the XML reader.
bool TOpenXmlReader::NextTag()
{
    if (!xml_ || eof_)
        return false;
    if (!xml_->NextTag()) {
        eof_ = true;
        return false;
    }
    return Settle();
}

// Moves on while the current tag belongs to an AlternateContent wrapper. On an ordinary tag it
// does nothing and returns true, so it may be called after any raw move, and more than once. On
// false the document has ended and eof_ is set.
bool TOpenXmlReader::Settle()
{
    // Every tag passes here: the name's length is known at compile time.
    static constexpr std::u16string_view kAlternateContent = u"AlternateContent";
    // A loop, not recursion: a run of AlternateContent elements one after
    // the other must not deepen the stack.
    for (;;) {
        // The length test is cheap and rules out shorter names before the local name is compared.
        // The raw name includes the prefix, so it is never shorter than the local name:
        // "mc:AlternateContent" has 19 characters against 16.
        if (!xml_->IsEndTag() && xml_->RawName().size() >= kAlternateContent.size() &&
            xml_->LocalName() == kAlternateContent) {
            // Limits how deep wrappers may be nested one inside another. Wrappers in a row do not
            // add up, as acDepth_ falls again when a branch is left.
            if (acDepth_ > MaxAlternateContentDepth)
                RaiseInvalid();
            if (!EnterAlternateContent()) {
                eof_ = true;
                return false;
            }
            continue;
        }
        // Choice and Fallback end tags matter only inside a branch that was entered, so testing
        // acDepth_ first spares ordinary tags the namespace comparison.
        if (acDepth_ > 0 && xml_->IsEndTag() && (IsMceTag(u"Choice") || IsMceTag(u"Fallback"))) {
            if (!LeaveBranch()) {
                eof_ = true;
                return false;
            }
            continue;
        }
        return true;
    }
}

// Starts on the start tag of the wrapper and takes the first Choice that is understood, or the
// Fallback if that comes first. It stops on the first tag inside the branch, or past the wrapper
// when no branch has content. A Choice requiring the 2009 spreadsheet namespace is skipped at the
// 2007 level and taken at the 2010 level.
bool TOpenXmlReader::EnterAlternateContent()
{
    if (xml_->IsEmptyElement())
        return xml_->NextTag();
    PlainNext();
    while (!xml_->IsEndTag()) {
        const bool choice = IsMceTag(u"Choice");
        if ((choice && RequiresUnderstood(xml_->GetAttribute(u"Requires"))) || (!choice && IsMceTag(u"Fallback"))) {
            // Stays empty for a Fallback. For a Choice it is the namespace of the first prefix in
            // Requires, which CurrentChoiceNamespace then gives out.
            std::u16string ns;
            if (choice) {
                const std::vector<std::u16string> prefixes = StrSplit(Trimmed(xml_->GetAttribute(u"Requires")), u" \t\r\n");
                for (const std::u16string& p : prefixes)
                    if (!p.empty()) {
                        ns = std::u16string(xml_->LookupNamespace(p));
                        break;
                    }
            }
            // An empty branch has no end tag for Settle to meet, so acDepth_ must not be raised
            // for it. The remaining branches are skipped here instead of in LeaveBranch.
            if (xml_->IsEmptyElement()) {
                // A branch without content: on to the end of the AlternateContent.
                PlainNext();
                while (!xml_->IsEndTag())
                    PlainSkip();
                return xml_->NextTag();
            }
            // The depth and the namespace stack grow together here and shrink together in
            // LeaveBranch; they have to stay the same size.
            ++acDepth_;
            choiceNamespaces_.push_back(std::move(ns));
            return xml_->NextTag();
        }
        PlainSkip();
    }
    // No branch taken: past the end tag.
    return xml_->NextTag();
}

// Called on the end tag of the branch that was entered. It undoes what EnterAlternateContent
// pushed, skips the branches that follow and steps past the end of the wrapper.
bool TOpenXmlReader::LeaveBranch()
{
    --acDepth_;
    choiceNamespaces_.pop_back();
    // The other branches are passed over unread.
    PlainNext();
    while (!xml_->IsEndTag())
        PlainSkip();
    return xml_->NextTag();
}

// True only if Requires names at least one prefix and each of them is understood. At the 2010
// level a list of a 2010 and a 2013 namespace gives false because of the second one, and an empty
// or blank list gives false as well.
bool TOpenXmlReader::RequiresUnderstood(std::u16string_view required)
{
    bool any = false;
    size_t i = 0;
    while (i < required.size()) {
        while (i < required.size() && CharIsWhiteSpace(required[i]))
            ++i;
        size_t j = i;
        while (j < required.size() && !CharIsWhiteSpace(required[j]))
            ++j;
        if (j > i) {
            const std::u16string prefix(required.substr(i, j - i));
            const std::u16string_view ns = xml_->LookupNamespace(prefix);
            // A namespace ending in declined_ is refused even if the level knows it. With
            // declined_ empty that test has to be left out, since any text ends with the empty
            // string.
            if (!UnderstoodAt(level_, ns) || (!declined_.empty() && StrEndsWith(ns, declined_)))
                return false;
            any = true;
        }
        i = j;
    }
    return any;
}

// With nothing open or nothing left this is true, so a loop that runs until an end tag stops
// instead of spinning.
bool TOpenXmlReader::IsEndTag() const { return !xml_ || eof_ || xml_->IsEndTag(); }

bool TOpenXmlReader::IsEmptyElement() const { return xml_ && !eof_ && xml_->IsEmptyElement(); }

// Ends a loop over child elements: true once the end tag is reached, and the reader has then moved
// past it. On a start tag it returns false and stays there.
bool TOpenXmlReader::AtEndTag(std::u16string_view rawName)
{
    if (!OnEndTag(rawName))
        return false;
    NextTag();
    return true;
}

// Like AtEndTag but without moving past the tag. It has three outcomes: true on the expected end
// tag or after the end of the part, false on a start tag, and an error on the end tag of another
// element. The name is compared as written, prefix included.
bool TOpenXmlReader::OnEndTag(std::u16string_view rawName)
{
    if (!xml_ || eof_)
        return true;
    if (!Settle()) {
        eof_ = true;
        RaiseInvalid();
    }
    if (!xml_->IsEndTag())
        return false;
    if (xml_->RawName() != rawName)
        RaiseInvalid();
    return true;
}

// AtEndTag for an element read under a level set by PushFileFormat. The level is also restored
// when the part has already ended, so the push does not stay behind.
bool TOpenXmlReader::AtEndTagPopFormat(std::u16string_view rawName)
{
    if (!xml_ || eof_) {
        PopFileFormat();
        return true;
    }
    if (!Settle()) {
        eof_ = true;
        RaiseInvalid();
    }
    if (!xml_->IsEndTag())
        return false;
    // Must come before NextTag: if the following tag is an AlternateContent, its branch has to be
    // chosen by the outer level.
    PopFileFormat();
    if (xml_->RawName() != rawName)
        RaiseInvalid();
    NextTag();
    return true;
}

// Gives the local name alone for elements of the default namespace, and otherwise the namespace, a
// colon and the local name. In the second case the view points into tagName_, which a later call
// overwrites, so copy it to keep it.
std::u16string_view TOpenXmlReader::GetTagName()
{
    if (!xml_)
        return {};
    const std::u16string_view ns = xml_->NamespaceURI();
    // Writers mix the two forms of the standard from part to part (a strict
    // workbook under transitional relationships): either form of the
    // default namespace is the default.
    if (ns == defaultNamespace_ || (!ns.empty() && ns == AlternateDefaultNamespace()))
        return xml_->LocalName();
    tagName_.assign(ns);
    tagName_.push_back(u':');
    tagName_.append(xml_->LocalName());
    return tagName_;
}

// The other form is looked up again only when the default namespace has changed, as this runs for
// tags outside the default namespace. GetTagName tests for an empty namespace itself, so that an
// element without one cannot match an empty alternate.
std::u16string_view TOpenXmlReader::AlternateDefaultNamespace()
{
    if (alternateFor_ != defaultNamespace_) {
        alternateFor_ = defaultNamespace_;
        alternate_ = OtherFormOfUri(defaultNamespace_);
    }
    return alternate_;
}

int32_t TOpenXmlReader::TagToken() { return XmlNameToken(GetTagName()); }

std::u16string_view TOpenXmlReader::GetRawTagName() const { return xml_ ? xml_->RawName() : std::u16string_view(); }
std::u16string_view TOpenXmlReader::GetLocalName() const { return xml_ ? xml_->LocalName() : std::u16string_view(); }
std::u16string_view TOpenXmlReader::GetPrefix() const { return xml_ ? xml_->Prefix() : std::u16string_view(); }
std::u16string_view TOpenXmlReader::GetNamespaceURI() { return xml_ ? xml_->NamespaceURI() : std::u16string_view(); }
char16_t TOpenXmlReader::GetSingleLetterName() const { return xml_ ? xml_->SingleCharName() : char16_t(0); }

// A quicker SkipElement for elements expected to have no children: one step to the end tag and one
// beyond it. If there are children after all, they are skipped too and the result is the same.
void TOpenXmlReader::SkipLeafElement()
{
    if (!xml_ || eof_)
        RaiseInvalid();
    // Copied because the view belongs to the XML reader, which moves on before the name is
    // compared.
    const std::u16string raw(xml_->RawName());
    // On an empty element or an end tag the single step that follows is the whole move, and
    // neither branch below applies.
    const bool empty = xml_->IsEmptyElement() || xml_->IsEndTag();
    PlainNext();
    if (!empty && xml_->IsEndTag() && xml_->RawName() == raw) {
        if (!xml_->NextTag()) {
            eof_ = true;
            return;
        }
    } else if (!empty) {
        // Not a leaf after all: the rest of it goes too.
        while (!(xml_->IsEndTag() && xml_->RawName() == raw))
            if (xml_->IsEndTag())
                PlainNext();
            else
                PlainSkip();
        if (!xml_->NextTag()) {
            eof_ = true;
            return;
        }
    }
    if (!Settle())
        eof_ = true;
}

// Passes over the current element with its content and stops on the next tag a caller should see.
// At the end of the document it sets eof_ and does not raise an error.
void TOpenXmlReader::SkipElement()
{
    if (!xml_ || eof_)
        RaiseInvalid();
    if (!xml_->SkipElement() || !Settle())
        eof_ = true;
}

// Returns the current element as text, its own tags included, and moves past it. AlternateContent
// within it is left in the text, since Settle only sees the tag that follows.
std::u16string TOpenXmlReader::ReadOuterXml()
{
    if (!xml_ || eof_)
        RaiseInvalid();
    std::u16string xml = xml_->ReadOuterXml();
    if (xml.empty())
        RaiseInvalid();
    // When the element read was the root, there is no further tag for Settle to judge, so the end
    // is noted directly. ReadValue and ReadValueView make the same test.
    if (xml_->Eof() && !xml_->IsEndTag() && xml_->Depth() == 0)
        eof_ = true;
    else if (!Settle())
        eof_ = true;
    return xml;
}

// Returns the content without the tags of the element; an empty element gives an empty string.
// hasNext tells whether a tag follows, as NextTag would.
std::u16string TOpenXmlReader::ReadInnerXml(bool& hasNext)
{
    if (!xml_ || eof_)
        RaiseInvalid();
    std::u16string inner;
    if (!xml_->IsEmptyElement())
        inner = xml_->ReadInnerXml();
    hasNext = NextTag();
    return inner;
}

std::u16string TOpenXmlReader::ReadValue()
{
    if (!xml_ || eof_)
        return {};
    std::u16string value = xml_->ReadValue();
    if (xml_->Eof() && xml_->Depth() == 0 && !xml_->IsEndTag())
        eof_ = true;
    else if (!Settle())
        eof_ = true;
    return value;
}

// The same steps as ReadValue, but without making a string. The view owns nothing, so use or copy
// it before reading on.
std::u16string_view TOpenXmlReader::ReadValueView()
{
    if (!xml_ || eof_)
        return {};
    const std::u16string_view value = xml_->ReadValueView();
    if (xml_->Eof() && xml_->Depth() == 0 && !xml_->IsEndTag())
        eof_ = true;
    else if (!Settle())
        eof_ = true;
    return value;
}

// For mixed content: gives the text if text comes next, and otherwise moves to the next tag. True
// with empty text therefore means that a tag was reached, and false that the part has ended.
bool TOpenXmlReader::TryReadText(std::u16string& text)
{
    text.clear();
    if (!xml_ || eof_)
        return false;
    if (xml_->ReadText(text))
        return true;
    return NextTag();
}

// The string from ReadValue lives until the end of the full expression, so trimming it as a view
// is valid here. Storing that view in a variable first would leave it dangling.
int32_t TOpenXmlReader::ReadValueAsInt() { return ParseIntWithCulture(Trimmed(ReadValue())); }

double TOpenXmlReader::ReadValueAsDouble() { return StrToFloatInvariant(ReadValue()); }

// --- Levels ---------------------------------------------------------------------------------

void TOpenXmlReader::PushFileFormat(TExcelFileFormat level)
{
    // The level decides which Choice branches are understood from here on. Each push needs its
    // pop, usually through AtEndTagPopFormat.
    savedLevels_.push_back(level_);
    level_ = level;
}

void TOpenXmlReader::PopFileFormat()
{
    // A pop without a push is ignored and the current level stays.
    if (savedLevels_.empty())
        return;
    level_ = savedLevels_.back();
    savedLevels_.pop_back();
}

std::u16string TOpenXmlReader::CurrentChoiceNamespace() const
{
    // Belongs to the innermost branch being read. It is empty outside AlternateContent and also
    // inside a Fallback.
    return choiceNamespaces_.empty() ? std::u16string() : choiceNamespaces_.back();
}

// --- Attributes -------------------------------------------------------------------------------

std::u16string_view TOpenXmlReader::GetAttribute(std::u16string_view name)
{
    // An absent attribute and an empty one both come back as an empty view, so the typed getters
    // below treat the two alike and give their default.
    return xml_ && !eof_ ? xml_->GetAttribute(name) : std::u16string_view();
}

std::u16string_view TOpenXmlReader::GetAttributeNS(std::u16string_view name, std::u16string_view ns)
{
    return xml_ && !eof_ ? xml_->GetAttributeNS(name, ns) : std::u16string_view();
}

// Tries the relationships namespace of the form of this workbook, strict or transitional, and then
// that of the other, since a part may be written in either.
std::u16string_view TOpenXmlReader::GetRelAttribute(std::u16string_view name)
{
    const std::u16string_view value = GetAttributeNS(name, Namespaces().Get(TOpenXmlUri::RelationshipsNs));
    if (!value.empty())
        return value;
    return GetAttributeNS(name, GetOpenXmlNamespaces(!Namespaces().IsStrict()).Get(TOpenXmlUri::RelationshipsNs));
}

std::vector<TXlsxAttribute> TOpenXmlReader::GetAttributes()
{
    std::vector<TXlsxAttribute> out;
    if (!xml_ || eof_)
        return out;
    for (int i = 0; i < xml_->AttributeCount(); ++i) {
        const TXmlAttView a = xml_->Attribute(i);
        // An attribute without a prefix has no namespace in XML; the default namespace applies to
        // elements only, so it is not looked up.
        std::u16string ns = a.Prefix.empty() ? std::u16string() : std::u16string(xml_->LookupNamespace(a.Prefix));
        out.push_back(TXlsxAttribute::Create(std::move(ns), std::u16string(a.LocalName), std::u16string(a.Value),
                                             std::u16string(a.Prefix)));
    }
    return out;
}

bool TOpenXmlReader::GetAttributeAsBool(std::u16string_view name, bool defaultValue)
{
    const std::u16string_view v = GetAttribute(name);
    if (v.empty())
        return defaultValue;
    try {
        return ParseXmlBoolean(v);
    } catch (const EZuraVezCoreException&) {
        // A flag that is no boolean costs only itself, as a number that is
        // no number does.
        ReportInvalidAttribute(name, v, u"a boolean");
        return defaultValue;
    }
}

void TOpenXmlReader::ReportInvalidAttribute(std::u16string_view name, std::u16string_view value,
                                            std::u16string_view kind)
{
    // Tested first so that the long message is not put together when nobody listens; a damaged
    // sheet may come here for a great many cells.
    if (IsZuraVezTraceActive())
        ReportInvalidValue(u"The attribute \"" + std::u16string(name) + u"\" of the element \"" +
                               std::u16string(GetLocalName()) + u"\" in the part \"" + CurrentPartName() +
                               u"\" is not " + std::u16string(kind) + u" (\"" + ClipQuotedText(value) + u"\"): its default is used.",
                           fileName_);
}

namespace {

// A number attribute: the default when absent, and when it holds no number
// (reported).
template <class T, class TParse>
T NumberAttribute(TOpenXmlReader& reader, std::u16string_view name, T defaultValue, TParse parse)
{
    const std::u16string_view v = reader.GetAttribute(name);
    if (v.empty())
        return defaultValue;
    // Only conversion errors turn into the default; other errors pass through. The parser is
    // handed in, so the integer and floating-point getters share this rule.
    try {
        return parse(v);
    } catch (const EConvertError&) {
        reader.ReportInvalidAttribute(name, v);
        return defaultValue;
    }
}

} // namespace

int32_t TOpenXmlReader::GetAttributeAsInt(std::u16string_view name, int32_t defaultValue)
{
    return NumberAttribute(*this, name, defaultValue, [](std::u16string_view v) { return ParseIntWithCulture(v); });
}

int64_t TOpenXmlReader::GetAttributeAsInt64(std::u16string_view name, int32_t defaultValue)
{
    return NumberAttribute(*this, name, int64_t{defaultValue},
                           [](std::u16string_view v) { return ParseInt64WithCulture(v); });
}

// Reads up to 16 hexadecimal digits in either case, without sign or prefix: "1F" gives 1 * 16 + 15
// = 31. Unlike the decimal getters, it raises an error on bad text and does not use the default.
int64_t TOpenXmlReader::GetAttributeAsHex(std::u16string_view name, int64_t defaultValue)
{
    const std::u16string_view v = GetAttribute(name);
    if (v.empty())
        return defaultValue;
    // Sixteen digits fill 64 bits; one more would push the first ones out unnoticed. Leading zeros
    // count towards the limit.
    if (v.size() > 16)
        RaiseConvert(v);
    uint64_t value = 0;
    for (char16_t c : v) {
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            RaiseConvert(v);
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    // With all 16 digits the top bit may be set and the result is then negative: sixteen F digits
    // give -1.
    return static_cast<int64_t>(value);
}

double TOpenXmlReader::GetAttributeAsDouble(std::u16string_view name, double defaultValue)
{
    return NumberAttribute(*this, name, defaultValue, [](std::u16string_view v) { return StrToFloatInvariant(v); });
}

// Stored in 60000ths of a degree, so 5400000 gives 90. The default is in the stored unit as well
// and is divided in the same way.
double TOpenXmlReader::GetAttributeAsAngle(std::u16string_view name, int32_t defaultValue)
{
    return GetAttributeAsInt(name, defaultValue) / 60000.0;
}

// Gives a fraction from either form: "50%" is 50 / 100 and "50000" is 50000 / 100000, both 0.5.
// The default is returned as it is, so it must already be a fraction. Text that is no number
// raises an error.
double TOpenXmlReader::GetAttributeAsPercent(std::u16string_view name, double defaultValue)
{
    const std::u16string_view v = GetAttribute(name);
    if (v.empty())
        return defaultValue;
    if (v.back() == u'%')
        return StrToFloatInvariant(v.substr(0, v.size() - 1)) / 100;
    return StrToFloatInvariant(v) / 100000;
}

int64_t TOpenXmlReader::GetAttributeAsCoordinate(std::u16string_view name, int64_t defaultValue)
{
    const std::u16string_view v = GetAttribute(name);
    // The default is in EMU, like the result. A malformed value raises an error here and is not
    // replaced by the default.
    return v.empty() ? defaultValue : ParseXmlCoordinate(v);
}

// An absent attribute gives the null address, while malformed text is left to raise an error.
// ReadAttributeAsCellAddress is the tolerant form.
TCellAddress TOpenXmlReader::GetAttributeAsCellAddress(std::u16string_view name)
{
    const std::u16string_view v = GetAttribute(name);
    return v.empty() ? TCellAddress::CreateNull() : TCellAddress::CreateFromText(v);
}

TXlsCellRange TOpenXmlReader::GetAttributeAsRange(std::u16string_view name, bool keepOneBased)
{
    const std::u16string_view v = GetAttribute(name);
    if (v.empty())
        return TXlsCellRange::CreateNull();
    TXlsCellRange range = TXlsCellRange::CreateFromText(v);
    // References in the file count from one, and Dec shifts them unless the caller wants them as
    // written. A null range is not shifted, so that it stays recognizable as null.
    return keepOneBased || range.IsNull() ? range : range.Dec();
}

// Splits the text at spaces and parses each piece as a range. In "A1:B2  C3" the first piece ends
// at 5, the piece at 6 is empty and is passed over, and "C3" starts at 7. One bad piece raises an
// error and the whole list is lost.
std::vector<TXlsCellRange> TOpenXmlReader::GetAttributeAsRangeList(std::u16string_view name, bool keepOneBased)
{
    std::vector<TXlsCellRange> ranges;
    const std::u16string text(GetAttribute(name));
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find(u' ', i);
        if (j == std::u16string::npos)
            j = text.size();
        // Trimming takes off tabs and line breaks, which the search for a space does not treat as
        // separators.
        const std::u16string_view piece = Trimmed(std::u16string_view(text).substr(i, j - i));
        if (!piece.empty()) {
            TXlsCellRange range = TXlsCellRange::CreateFromText(piece);
            ranges.push_back(keepOneBased || range.IsNull() ? range : range.Dec());
        }
        i = j + 1;
    }
    return ranges;
}

// The tolerant form of GetAttributeAsCellAddress: a malformed reference is reported and read as
// null, the same result as for an absent attribute. The catch is broad, so any error of the
// library raised while parsing ends here.
TCellAddress TOpenXmlReader::ReadAttributeAsCellAddress(std::u16string_view name)
{
    try {
        return GetAttributeAsCellAddress(name);
    } catch (const Exception&) {
        ReportInvalidAttribute(name, GetAttribute(name), u"a cell reference");
    }
    return TCellAddress::CreateNull();
}

// Reports a malformed range and returns null, so a caller cannot tell it from an absent one by the
// result alone.
TXlsCellRange TOpenXmlReader::ReadAttributeAsRange(std::u16string_view name, bool keepOneBased)
{
    try {
        return GetAttributeAsRange(name, keepOneBased);
    } catch (const Exception&) {
        ReportInvalidAttribute(name, GetAttribute(name), u"a range");
    }
    return TXlsCellRange::CreateNull();
}

// If any piece is malformed the whole list comes back empty, including the ranges parsed before
// it.
std::vector<TXlsCellRange> TOpenXmlReader::ReadAttributeAsRangeList(std::u16string_view name, bool keepOneBased)
{
    try {
        return GetAttributeAsRangeList(name, keepOneBased);
    } catch (const Exception&) {
        ReportInvalidAttribute(name, GetAttribute(name), u"a list of ranges");
    }
    return {};
}

} // namespace zv
