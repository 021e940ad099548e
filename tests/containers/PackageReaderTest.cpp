/*
 * Opens Open XML packages with TPackageReader and checks part lookup, content types,
 * relationships, the choice of main document and the errors given for damaged tables. Most tests
 * build a small zip in memory, wrap it in a stream and put a reader on top; the stream is declared
 * first, so it outlives the reader. Faults that stop the reading are compared by exception code,
 * while those the reader recovers from are counted as reports. The report handler is shared by the
 * whole process, so tests that set one clear it again before they assert. Later tests run over
 * corpus files and compare the transitional and strict namespace tables.
 */
#include "containers/OpenXmlNamespaces.h"
#include "containers/PackageException.h"
#include "containers/PackagePartsAndRelationships.h"
#include "containers/PackageReader.h"
#include "containers/XmlException.h"
#include "core/ZuraVezErrorInfo.h"
#include "ReportCollector.h"
#include "XmlTestSupport.h"
#include "ZipTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "ErrorCodes.h"
#include "TestData.h"

using namespace zv;
using namespace zvtest;

namespace {

// Only the workbook has an override, so the worksheet has to get its type from the default for its
// extension.
const std::string kTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"XML\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "</Types>";

const std::string kRootRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

// Each entry sets up a check: rId2 stands before rId10 so that file order and sorted order differ,
// "external" in lower case tests the exact spelling of the mode, and the last one has no Id.
const std::string kWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId2\" Type=\"urn:sheet\" Target=\"worksheets/sheet2.xml\"/>"
    "<Relationship Id=\"rId10\" Type=\"urn:sheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"urn:link\" Target=\"http://example.com/\" TargetMode=\"External\"/>"
    "<Relationship Id=\"rId4\" Type=\"urn:link\" Target=\"file.xlsx\" TargetMode=\"external\"/>"
    "<Relationship Type=\"urn:sheet\" Target=\"no-id.xml\"/>"
    "</Relationships>";

// Builds the standard package with the content types or the workbook's relationships replaced, so
// a test can damage one table and leave the rest intact.
std::vector<uint8_t> Package(std::vector<TTestEntry> extra = {}, const std::string& types = kTypes,
                             const std::string& workbookRels = kWorkbookRels)
{
    std::vector<TTestEntry> entries = {
        {"[Content_Types].xml", BytesOf(types)},
        {"_rels/.rels", BytesOf(kRootRels)},
        {"xl/workbook.xml", BytesOf("<workbook/>")},
        {"xl/_rels/workbook.xml.rels", BytesOf(workbookRels)},
        {"xl/worksheets/sheet1.xml", BytesOf("<worksheet/>")},
    };
    entries.insert(entries.end(), extra.begin(), extra.end());
    return BuildZip(entries).Bytes;
}

// Reads from the current position until a read gives no more bytes, without asking for the size,
// so its length can be compared with a declared one.
std::string ReadText(TStream& s)
{
    std::string out;
    char buf[4096];
    for (int64_t n; (n = s.Read(buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

// The relationship type that leads from the package root to the main document, in its transitional
// or strict spelling.
const std::u16string& OfficeDocument(bool strict)
{
    return GetOpenXmlNamespaces(strict).Get(TOpenXmlUri::OfficeDocumentRel);
}

} // namespace

// Uses one undamaged package for the lookups: by relationship type from the root, by part name, by
// Id and by relationship type from a part.
TEST(PackageReader, PartsContentTypesAndRelationships)
{
    TMemoryStream s(Package());
    TPackageReader pkg(s);
    EXPECT_EQ(pkg.GetPackageTarget(OfficeDocument(false)), u"/xl/workbook.xml");
    // A relationship type that isn't there gives an empty target, not an exception.
    EXPECT_EQ(pkg.GetPackageTarget(OfficeDocument(true)), u"");

    // The override was written without its leading "/"; the default names
    // the extension in capitals.
    auto wb = pkg.GetPart(u"/xl/workbook.xml");
    EXPECT_EQ(wb->ContentType(), u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    EXPECT_EQ(wb->PartName(), u"/xl/workbook.xml");
    EXPECT_EQ(ReadText(wb->GetStream()), "<workbook/>");
    // Both the part name and the extension are matched without regard to case: "Sheet1.xml" finds
    // "sheet1.xml", and "xml" finds the default written "XML".
    EXPECT_EQ(pkg.GetPart(u"/XL/Worksheets/Sheet1.xml")->ContentType(), u"application/xml");

    std::vector<std::u16string> ids;
    for (const TRelationship& r : wb->GetRelationships())
        ids.push_back(r.Id);
    // Ordinal order compares characters, so "rId10" comes before "rId2" because '1' is less than
    // '2'.
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"rId10", u"rId2", u"rId3", u"rId4"}));  // ordinal, no Id-less one
    const std::vector<TRelationship> sheets = wb->GetRelationshipsByType(u"urn:sheet");
    // Three entries have this type, but the one without an Id is left out here too.
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].Id, u"rId2");  // in the order read
    EXPECT_EQ(ResolvePartTarget(wb->PartName(), sheets[1].Target), u"/xl/worksheets/sheet1.xml");
    EXPECT_TRUE(wb->GetRelationshipById(u"rId3").External);
    // Only the exact spelling "External" marks a link as external; "external" leaves it internal.
    EXPECT_FALSE(wb->GetRelationshipById(u"rId4").External);
    // Relationship Ids are case sensitive, unlike part names.
    EXPECT_EQ(CodeOf<EZuraVezPackageException>([&] { wb->GetRelationshipById(u"RID3"); }), PackageErr::KeyNotFound);
    // The target comes back as written in the table, relative to the source part; the caller
    // resolves it with ResolvePartTarget.
    EXPECT_EQ(pkg.GetRelationshipById(u"/xl/workbook.xml", u"rId10").Target, u"worksheets/sheet1.xml");

    // A part without a relationship part has none.
    auto sheet = pkg.GetPart(u"/xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet->GetRelationships().empty());
    EXPECT_EQ(CodeOf<EZuraVezPackageException>([&] { sheet->GetRelationshipById(u"rId1"); }), PackageErr::KeyNotFound);

    EXPECT_TRUE(pkg.PartExists(u"/xl/WORKBOOK.xml"));
    EXPECT_TRUE(pkg.PartExists(u"xl/workbook.xml"));
    EXPECT_FALSE(pkg.PartExists(u"/xl/styles.xml"));
    EXPECT_EQ(CodeOf<EZuraVezPackageException>([&] { pkg.GetPart(u"/xl/styles.xml"); }), PackageErr::KeyNotFound);
    ASSERT_EQ(pkg.ContentTypes().Overrides().size(), 1u);
    // The name is stored with its leading "/" even though the table left it out.
    EXPECT_EQ(pkg.ContentTypes().Overrides()[0].first, u"/xl/workbook.xml");
}

// The reader is built outside the checked call, so a fault in the content types has to surface
// when a part is asked for and not in the constructor.
TEST(PackageReader, BadTablesGiveCodedErrors)
{
    using Types = std::function<std::vector<uint8_t>()>;
    // With error set, a package exception with that code is expected. With it empty, a core
    // exception whose code is zvErr is expected instead; zvErr is not looked at otherwise.
    struct Case { const char* what; Types bytes; std::function<void(TPackageReader&)> use; std::optional<PackageErr> error; int zvErr; };
    auto getSheet = [](TPackageReader& p) { p.GetPart(u"/xl/worksheets/sheet1.xml"); };
    auto getWorkbook = [](TPackageReader& p) { p.GetPart(u"/xl/workbook.xml"); };
    const std::vector<Case> cases = {
        {"no content types", [] { return BuildZip({{"xl/workbook.xml", BytesOf("<w/>")}}).Bytes; }, getWorkbook,
         PackageErr::KeyNotFound, 0},
        {"wrong root", [] { return Package({}, "<Typez/>"); }, getSheet, PackageErr::InvalidFile, 0},
        {"wrong child", [] { return Package({}, "<Types><Defaults Extension=\"xml\"/></Types>"); }, getSheet,
         PackageErr::InvalidFile, 0},
        {"no content type for the part", [] { return Package({}, "<Types/>"); }, getSheet, std::nullopt, 181},
    };
    for (const Case& c : cases) {
        TMemoryStream s(c.bytes());
        TPackageReader pkg(s);
        if (c.error) {
            EXPECT_EQ(CodeOf<EZuraVezPackageException>([&] { c.use(pkg); }), c.error) << c.what;
        } else {
            EXPECT_EQ(CodeOf<EZuraVezCoreException>([&] { c.use(pkg); }), ZvErr{c.zvErr}) << c.what;
        }
    }

    // Malformed XML in a table: the XML reader's error.
    TMemoryStream bad(Package({}, "<Types><Default Extension=\"xml\" ContentType=\"a\"/></Typez>"));
    TPackageReader pkg(bad);
    // The end tag does not match its start tag, which is invalid XML. The input below merely stops
    // with elements still open, and that has a code of its own.
    EXPECT_EQ(CodeOf<EZuraVezXmlException>([&] { getSheet(pkg); }), XmlErr::InvalidXmlFile);
    TMemoryStream cut(Package({}, "<Types><Default Extension=\"xml\" ContentType=\"a\">"));
    TPackageReader pkgCut(cut);
    EXPECT_EQ(CodeOf<EZuraVezXmlException>([&] { getSheet(pkgCut); }), XmlErr::EndOfXmlFile);

    // Starts with the letters of a zip signature but has no directory. Unlike a bad table, this
    // fails in the constructor, which is why the reader is built inside the checked call.
    TMemoryStream notZip(BytesOf("PK but not really a zip archive, no directory"));
    EXPECT_EQ(CodeOf<EZuraVezCoreException>([&] { TPackageReader p(notZip); }), ZvErr::InvalidZipFile);
}

// A content-types table that gives an extension or a part two types keeps
// the later one, and says so; the same type twice is no damage.
TEST(PackageReader, AKeyGivenTwoContentTypesKeepsTheLaterOne)
{
    // Stops after the equals sign; each case adds the quoted type and closes the element.
    const std::string sheet = "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=";
    const struct {
        const char* What;
        std::string Entries;
        // The type the worksheet ends up with. In the blank case the later, empty override
        // replaces "c" and counts as no type, so the default "a" applies.
        const char16_t* SheetType;
        const char16_t* Report;  // nullptr: none
    } cases[] = {
        {"an extension twice, letter case aside",
         "<Default Extension=\"xml\" ContentType=\"a\"/><Default Extension=\"Xml\" ContentType=\"b\"/>", u"b",
         u"the extension \"Xml\" two content types, \"a\" and \"b\""},
        {"a part twice", "<Default Extension=\"xml\" ContentType=\"a\"/>" + sheet + "\"c\"/>" + sheet + "\"d\"/>",
         u"d", u"the part \"/xl/worksheets/sheet1.xml\" two content types, \"c\" and \"d\""},
        {"a part twice, the later type blank",
         "<Default Extension=\"xml\" ContentType=\"a\"/>" + sheet + "\"c\"/>" + sheet + "\"\"/>", u"a",
         u"\"c\" and \"\"; the later one is used"},
        {"a part twice with one type", sheet + "\"c\"/>" + sheet + "\"c\"/>", u"c", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream s(Package({}, "<Types>" + c.Entries + "</Types>"));
        // Created before the reader, so that a report made at any point of the opening or the
        // lookup is collected.
        zv::test::TReportCollector reports;
        TPackageReader pkg(s);
        EXPECT_EQ(pkg.GetPart(u"/xl/worksheets/sheet1.xml")->ContentType(), c.SheetType);
        if (c.Report) {
            ASSERT_EQ(reports.Reports.size(), 1u) << reports.Said();
            EXPECT_TRUE(reports.Mentions(c.Report)) << reports.Said();
        } else {
            EXPECT_TRUE(reports.Reports.empty()) << reports.Said();
        }
    }
}

// A relationships part that does not read keeps the relationships before
// the fault, reported; a repeated Id keeps the first.
TEST(PackageReader, DamagedRelationshipsKeepThoseBeforeTheFault)
{
    // Left without its closing tag, so that each case can go on with its own fault after one good
    // relationship.
    const std::string first = "<Relationships><Relationship Id=\"a\" Target=\"x\"/>";
    const struct {
        const char* What;
        std::string Rels;
        // How many relationships survive. In the case of the wrong child, "c" is well formed but
        // comes after the fault, so it is lost and only "a" remains.
        size_t Kept;
    } cases[] = {
        {"relationship Id twice", first + "<Relationship Id=\"a\" Target=\"y\"/></Relationships>", 1},
        {"wrong relationship child", first + "<Rel Id=\"b\"/><Relationship Id=\"c\" Target=\"z\"/></Relationships>", 1},
        {"wrong relationship root", "<Relations/>", 0},
        {"cut short", first + "<Relationship Id=\"b\" Targ", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream s(Package({}, kTypes, c.Rels));
        TPackageReader pkg(s);
        int reports = 0;
        // The handler refers to the local counter, so it must be removed before the counter goes
        // out of scope.
        ZuraVezTrace::SetOnError([&reports](const TZuraVezErrorInfo&) { ++reports; });
        // The damaged table does not make GetPart or GetRelationships throw; what could be read
        // comes back, and the fault goes to the handler.
        const std::vector<TRelationship> rels = pkg.GetPart(u"/xl/workbook.xml")->GetRelationships();
        ZuraVezTrace::SetOnError({});
        ASSERT_EQ(rels.size(), c.Kept);
        if (c.Kept > 0) {
            // For the repeated Id, this shows that the first target, "x", was kept and not the
            // later "y".
            EXPECT_EQ(rels[0].Target, u"x");
        }
        EXPECT_EQ(reports, 1);
    }
}

TEST(PackageReader, MainDocumentThroughItsInternalRelationship)
{
    const std::string transitional = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
    const std::string strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
    // Builds one relationship element. The mode is written only for external links, as internal is
    // the default.
    auto rel = [](const std::string& id, const std::string& type, const std::string& target, bool external) {
        return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"" +
               (external ? " TargetMode=\"External\"" : "") + "/>";
    };
    // Main is the expected part name, empty when there is none, and Strict tells which
    // relationship type led to it.
    struct Case {
        std::string Rels;
        std::u16string Main;
        bool Strict;
    };
    const Case cases[] = {
        {rel("rId1", transitional, "xl/workbook.xml", false), u"/xl/workbook.xml", false},
        {rel("rId1", strict, "xl/book.xml", false), u"/xl/book.xml", true},
        // Transitional before strict, whatever the order of the list.
        {rel("rId1", strict, "s.xml", false) + rel("rId2", transitional, "t.xml", false), u"/t.xml", false},
        // A link outside the package is no main document.
        {rel("rId1", transitional, "http://example.com/book.xml", true) + rel("rId2", strict, "s.xml", false),
         u"/s.xml", true},
        {rel("rId1", transitional, "http://example.com/book.xml", true), u"", false},
        {"", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rels);
        // The package holds only the two tables and none of the parts they name, so
        // FindMainDocument has to answer from the relationships alone.
        const std::vector<uint8_t> bytes =
            BuildZip({{"[Content_Types].xml", BytesOf(kTypes)},
                      {"_rels/.rels", BytesOf("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                              "relationships\">" + c.Rels + "</Relationships>")}})
                .Bytes;
        TMemoryStream stream(bytes);
        TPackageReader package(stream);
        // Starts as the opposite of the expected value, so the check fails unless the call sets
        // it, even when no main document is found.
        bool isStrict = !c.Strict;
        EXPECT_EQ(FindMainDocument(package, isStrict), c.Main);
        EXPECT_EQ(isStrict, c.Strict);
    }
}

// A main document the package lacks gives way to one it holds: another
// officeDocument relationship's part, or the part whose content type is a
// workbook's, with a report. With neither, the named part stays (its load
// then fails as missing).
TEST(PackageReader, AMissingWorkbookPartGivesWayToOneThePackageHolds)
{
    const std::string transitional = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
    const std::string strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
    auto rel = [](const std::string& id, const std::string& type, const std::string& target) {
        return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
    };
    struct Case {
        std::string Rels;
        // The parts really in the zip, as opposed to those the relationships name. In the third
        // case both are there, and the strict relationship's xl/book.xml wins over
        // xl/workbook.xml, which only its content type would point to.
        std::vector<std::string> Parts;
        std::u16string Main;
        bool Strict;
        // A report is expected only when a replacement is used. The fourth case has none:
        // xl/other.xml has just the default XML type, so "/gone.xml" is returned as named and
        // without a report.
        int Reports;
    };
    const Case cases[] = {
        {rel("rId1", transitional, "xl/workbook.xml"), {"xl/workbook.xml"}, u"/xl/workbook.xml", false, 0},
        {rel("rId1", transitional, "xl/gone.xml"), {"xl/workbook.xml"}, u"/xl/workbook.xml", false, 1},
        {rel("rId1", transitional, "gone.xml") + rel("rId2", strict, "xl/book.xml"), {"xl/book.xml", "xl/workbook.xml"},
         u"/xl/book.xml", true, 1},
        {rel("rId1", transitional, "gone.xml"), {"xl/other.xml"}, u"/gone.xml", false, 0},
        {"", {}, u"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rels);
        std::vector<TTestEntry> entries = {
            {"[Content_Types].xml", BytesOf(kTypes)},
            {"_rels/.rels", BytesOf("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                    "relationships\">" + c.Rels + "</Relationships>")}};
        // The parts all have the same content, so the choice can rest only on relationships, names
        // and content types.
        for (const std::string& part : c.Parts)
            entries.push_back({part, BytesOf("<workbook/>")});
        const std::vector<uint8_t> bytes = BuildZip(entries).Bytes;
        TMemoryStream stream(bytes);
        TPackageReader package(stream);
        int reports = 0;
        ZuraVezTrace::SetOnError([&reports](const TZuraVezErrorInfo&) { ++reports; });
        bool isStrict = !c.Strict;
        const std::u16string main = FindWorkbookPart(package, isStrict);
        // Cleared before the checks, as the handler refers to a counter that lives for one pass of
        // the loop.
        ZuraVezTrace::SetOnError({});
        EXPECT_EQ(main, c.Main);
        EXPECT_EQ(isStrict, c.Strict);
        EXPECT_EQ(reports, c.Reports);
    }
}

TEST(PackageReader, NamesAndTargets)
{
    // A relative target starts from the source's folder. For "../../media/../theme/t.xml" from
    // "/xl/charts/c/chart1.xml", two steps up from /xl/charts/c give /xl, "media" is entered and
    // left, and the result is "/xl/theme/t.xml". A target with a leading "/" ignores the source,
    // and an empty source stands for the package root.
    struct Resolve { const char16_t* source; const char16_t* target; const char16_t* expected; };
    const Resolve cases[] = {
        {u"/xl/workbook.xml", u"worksheets/sheet1.xml", u"/xl/worksheets/sheet1.xml"},
        {u"/xl/worksheets/sheet1.xml", u"../drawings/drawing1.xml", u"/xl/drawings/drawing1.xml"},
        {u"/xl/charts/c/chart1.xml", u"../../media/../theme/t.xml", u"/xl/theme/t.xml"},
        {u"/xl/workbook.xml", u"/customXml/item1.xml", u"/customXml/item1.xml"},
        {u"", u"xl/workbook.xml", u"/xl/workbook.xml"},
        {u"/workbook.xml", u"../x.xml", u"x.xml"},
        {u"/a/b.xml", u"../../../x.xml", u"../x.xml"},  // climbing above the root is not undone
    };
    for (const Resolve& r : cases)
        EXPECT_EQ(ResolvePartTarget(r.source, r.target), r.expected) << U8(r.source) << " " << U8(r.target);

    EXPECT_EQ(PackageRelsName(u"/xl/workbook.xml"), u"xl/_rels/workbook.xml.rels");
    // An empty name stands for the package itself, whose relationships are in the root's own part.
    EXPECT_EQ(PackageRelsName(u""), u"_rels/.rels");
    EXPECT_EQ(PackageRelsName(u"book.xml"), u"_rels/book.xml.rels");
    EXPECT_EQ(PackageZipName(u"/xl/a.xml"), u"xl/a.xml");
    // Only one leading slash is removed.
    EXPECT_EQ(PackageZipName(u"//a"), u"/a");
    EXPECT_EQ(PackageAbsoluteName(u"xl/a.xml"), u"/xl/a.xml");
    EXPECT_EQ(PackageExtension(u"/xl/a.b.XML"), u"XML");
    // The extension is what follows the last dot, in its original case; a name without a dot comes
    // back whole.
    EXPECT_EQ(PackageExtension(u"/xl/noext"), u"/xl/noext");
}

// Clone makes a deep copy with its own children, while TakeOver moves the children into a new
// object and leaves the source without any.
TEST(PackageReader, KeptPartsCopyAndHandOver)
{
    TRelationship rel{u"rId1", u"t.xml", u"urn:t", false};
    TPartsAndRelationships root({1, 2, 3}, u"ct", rel);
    // The last argument, false, makes a part with no child list at all. Its Children is null and
    // not an empty list, and the copy has to keep that difference.
    root.Children->push_back(std::make_unique<TPartsAndRelationships>(std::vector<uint8_t>{9}, u"child", rel, false));
    const auto copy = root.Clone();
    EXPECT_EQ(copy->Bytes, root.Bytes);
    ASSERT_EQ(copy->Children->size(), 1u);
    // The copied child must be a separate object, or the two trees would share it.
    EXPECT_NE((*copy->Children)[0].get(), (*root.Children)[0].get());
    EXPECT_EQ((*copy->Children)[0]->ContentType, u"child");
    EXPECT_EQ((*copy->Children)[0]->Children, nullptr);
    const auto taken = root.TakeOver();
    EXPECT_EQ(root.Children, nullptr);
    ASSERT_NE(taken->Children, nullptr);
    EXPECT_EQ(taken->Children->size(), 1u);
    EXPECT_EQ(taken->Relationship.Id, u"rId1");
}

// Takes each plain workbook of the manifest from the root relationship to its main part, then
// reads the parts one by one and follows the main part's internal relationships.
TEST(PackageReader, EveryCorpusWorkbookOpens)
{
    int opened = 0;
    for (const TManifestRow& row : Manifest()) {
        const std::string& format = row.Format;
        if (format != "xlsx" && format != "xlsm" && format != "xlsx-strict" && format != "xltx")
            continue;
        SCOPED_TRACE(row.Path);
        TFileStream file(zvtest::TestData(row.Path));
        TPackageReader pkg(file);
        const bool strict = format == "xlsx-strict";
        std::u16string main = pkg.GetPackageTarget(OfficeDocument(false));
        // The transitional type must lead nowhere in strict files and somewhere in the others, so
        // a file holds one of the two spellings, as its format says.
        EXPECT_EQ(main.empty(), strict);
        if (main.empty())
            main = pkg.GetPackageTarget(OfficeDocument(true));
        ASSERT_FALSE(main.empty());
        ASSERT_TRUE(pkg.PartExists(main));
        const std::u16string mainType = pkg.GetPart(main)->ContentType();
        EXPECT_NE(mainType.find(u".main+xml"), std::u16string::npos) << U8(mainType);

        // Every part has a content type and reads to its declared size.
        const TZipFileList& entries = pkg.Zip().FileList();
        int parts = 0;
        for (int i = 0; i < entries.Count(); ++i) {
            const std::u16string& name = entries.Items(i).Name;
            // The content types table is no part and has no type of its own, and names ending in
            // "/" are folders.
            if (name == u"[Content_Types].xml" || name.ends_with(u"/"))
                continue;
            // Zip entry names have no leading "/", while part names do.
            auto part = pkg.GetPart(PackageAbsoluteName(name));
            EXPECT_FALSE(part->ContentType().empty()) << U8(name);
            EXPECT_EQ(static_cast<int64_t>(ReadText(part->GetStream()).size()), entries.Items(i).UncompressedSize);
            ++parts;
        }
        EXPECT_GT(parts, 2);
        // Every internal target of the main part resolves to a part.
        for (const TRelationship& r : pkg.Relationships(main).Items()) {
            // An external target lies outside the package, so there is no part to look for.
            if (r.External)
                continue;
            EXPECT_TRUE(pkg.PartExists(ResolvePartTarget(main, r.Target))) << U8(r.Target);
        }
        ++opened;
    }
    // A lower bound: the corpus may grow, but a manifest that gives few or no rows still fails.
    EXPECT_GE(opened, 30);
}

TEST(PackageReader, OddCorpusPackages)
{
    // Each caller keeps the returned stream in a variable declared before the reader, so the file
    // stays open for as long as the reader is used.
    auto open = [](const char* name) { return std::make_unique<TFileStream>(zvtest::TestData(std::string("edge/") + name)); };
    {
        // Parts written in UTF-16.
        auto f = open("roo__Pfand_from_windows_phone.xlsx");
        TPackageReader pkg(*f);
        const std::u16string main = pkg.GetPackageTarget(OfficeDocument(false));
        EXPECT_EQ(main, u"/xl/workbook.xml");
        EXPECT_NE(pkg.GetPart(main)->ContentType().find(u"sheet.main+xml"), std::u16string::npos);
    }
    // These open as zip archives without an error; the missing workbook shows only when the part
    // is asked for.
    for (const char* name : {"edr__EmptyZipFile.xlsx", "poi__invalid.xlsx"}) {
        auto f = open(name);
        TPackageReader pkg(*f);
        EXPECT_EQ(CodeOf<EZuraVezPackageException>([&] { pkg.GetPart(u"/xl/workbook.xml"); }), PackageErr::KeyNotFound)
            << name;
    }
    {
        auto f = open("poi__clusterfuzz-testcase-minimized-POIXSSFFuzzer-4828727001088000.xlsx");
        // Here the constructor itself has to throw. The exact code is left open, so the base
        // exception type is enough.
        EXPECT_THROW(TPackageReader pkg(*f), EZuraVezException);
    }
    {
        // A word-processing package opens; its main part is no workbook.
        auto f = open("poi__clusterfuzz-testcase-minimized-POIFuzzer-5040805309710336.xlsx");
        // A library exception is accepted as well as a successful open. What must not happen is
        // that the main part is typed as a spreadsheet.
        try {
            TPackageReader pkg(*f);
            const std::u16string main = pkg.GetPackageTarget(OfficeDocument(false));
            if (!main.empty() && pkg.PartExists(main)) {
                EXPECT_EQ(pkg.GetPart(main)->ContentType().find(u"spreadsheetml"), std::u16string::npos);
            }
        } catch (const EZuraVezException&) {
        }
    }
}

TEST(OpenXmlNamespaces, TransitionalAndStrictTables)
{
    const TOpenXmlNamespaces& t = GetOpenXmlNamespaces(false);
    const TOpenXmlNamespaces& s = GetOpenXmlNamespaces(true);
    EXPECT_FALSE(t.IsStrict());
    EXPECT_TRUE(s.IsStrict());
    // Relies on the enumerators running from 0 without gaps, with Count as the last. A name added
    // without an entry in both tables, or with the same text in both, fails here.
    for (int i = 0; i < static_cast<int>(TOpenXmlUri::Count); ++i) {
        EXPECT_FALSE(t.Get(TOpenXmlUri(i)).empty()) << i;
        EXPECT_NE(t.Get(TOpenXmlUri(i)), s.Get(TOpenXmlUri(i))) << i;
    }
    // The strict names can't be worked out from the transitional ones by swapping a prefix:
    // "extended-properties" becomes "extendedProperties", and the year is dropped. That is why
    // samples of both are spelled out.
    struct Case { TOpenXmlUri which; const char16_t* transitional; const char16_t* strict; };
    const Case cases[] = {
        {TOpenXmlUri::SpreadsheetMain, u"http://schemas.openxmlformats.org/spreadsheetml/2006/main",
         u"http://purl.oclc.org/ooxml/spreadsheetml/main"},
        {TOpenXmlUri::OfficeDocumentRel, u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
         u"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument"},
        {TOpenXmlUri::RelationshipsNs, u"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
         u"http://purl.oclc.org/ooxml/officeDocument/relationships"},
        {TOpenXmlUri::SpreadsheetDrawing, u"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
         u"http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing"},
        {TOpenXmlUri::ExtendedPropertiesRel,
         u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
         u"http://purl.oclc.org/ooxml/officeDocument/relationships/extendedProperties"},
        {TOpenXmlUri::CustomPropertiesNs, u"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties",
         u"http://purl.oclc.org/ooxml/officeDocument/customProperties"},
        {TOpenXmlUri::ThumbnailRel, u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail",
         u"http://purl.oclc.org/ooxml/officeDocument/relationships/metadata/thumbnail"},
        {TOpenXmlUri::OleObjectRel, u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject",
         u"http://purl.oclc.org/ooxml/officeDocument/relationships/oleObject"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.Get(c.which), c.transitional);
        EXPECT_EQ(s.Get(c.which), c.strict);
    }
    // Two enumerators share one namespace within each table, so comparing texts can't tell them
    // apart.
    EXPECT_EQ(t.Get(TOpenXmlUri::SpreadsheetMain2), t.Get(TOpenXmlUri::SpreadsheetMain));
    EXPECT_EQ(s.Get(TOpenXmlUri::SpreadsheetMain2), s.Get(TOpenXmlUri::SpreadsheetMain));

    TOpenXmlManager manager(t);
    // The manager starts with the transitional table and must be able to switch to the strict one
    // after it was built.
    manager.SetNamespaces(GetOpenXmlNamespaces(true));
    EXPECT_TRUE(manager.Namespaces().IsStrict());
}
