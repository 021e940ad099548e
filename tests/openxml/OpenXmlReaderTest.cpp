// The part reader: AlternateContent, the child-loop helpers, typed
// attributes, package navigation, the part stack and missing parts.
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "containers/PackageException.h"
#include "containers/XmlException.h"
#include "core/ZuraVezErrorInfo.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XmlNames.h"
#include "platform/Exception.h"
#include "platform/Utf.h"

using namespace zv;
using namespace zv::test;

namespace {

const std::string X14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
const std::string Mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// A reader over one XML text.
struct TXmlFixture {
    explicit TXmlFixture(const std::string& xml) : Stream(std::vector<uint8_t>(xml.begin(), xml.end()))
    {
        Reader = TOpenXmlReader::CreateFromXmlStream(Stream, false);
    }
    // Declared ahead of Reader so that the stream exists before the reader is made from it and is
    // destroyed after it.
    TMemoryStream Stream;
    std::unique_ptr<TOpenXmlReader> Reader;
};

// The local names of every start tag NextTag reaches.
std::string StartTags(TOpenXmlReader& r)
{
    // Every name is followed by a space, so expected strings end in one. Errors raised by NextTag
    // pass through to the caller.
    std::string out;
    while (r.NextTag())
        if (!r.IsEndTag())
            out += Utf16ToUtf8(r.GetLocalName()) + " ";
    return out;
}

// Puts the branches between a and z, so the result shows both what the wrapper yields and whether
// the reader resumes at the right sibling. The x14 prefix is declared on the root, which lets a
// Choice name it in Requires.
std::string AlternateContent(const std::string& branches)
{
    return "<root xmlns:mc=\"" + Mc + "\" xmlns:x14=\"" + X14 + "\"><a/><mc:AlternateContent>" + branches +
           "</mc:AlternateContent><z/></root>";
}

} // namespace

TEST(OpenXmlReader, AlternateContentTakesTheBranchTheLevelUnderstands)
{
    const std::string xml =
        AlternateContent("<mc:Choice Requires=\"x14\"><x14:new/></mc:Choice><mc:Fallback><old/></mc:Fallback>");
    {
        TXmlFixture f(xml);
        // Pushing the 2013 level makes x14 an understood namespace, so the Choice wins and the
        // Fallback is passed over. The wrapper's own tags do not show up in the result, and the
        // depth is back at 0 once it has been left.
        f.Reader->PushFileFormat(TExcelFileFormat::v2013);
        EXPECT_EQ(StartTags(*f.Reader), "root a new z ");
        EXPECT_EQ(f.Reader->AlternateContentDepth(), 0);
    }
    {
        TXmlFixture f(xml);
        // The same text without a pushed level: x14 is not understood and the reader goes on to
        // the Fallback.
        EXPECT_EQ(StartTags(*f.Reader), "root a old z ");
    }
    // Only choices that are not understood, or nothing at all: the element vanishes.
    TXmlFixture none(AlternateContent("<mc:Choice Requires=\"x14\"><x14:new/></mc:Choice>"));
    EXPECT_EQ(StartTags(*none.Reader), "root a z ");
    // Two self-closing wrappers in a row have no end tags to wait for; the reader has to step over
    // both within one NextTag call to reach z.
    TXmlFixture empty("<root xmlns:mc=\"" + Mc + "\"><a/><mc:AlternateContent/><mc:AlternateContent/><z/></root>");
    EXPECT_EQ(StartTags(*empty.Reader), "root a z ");
    // An empty branch is taken and gives nothing.
    TXmlFixture emptyBranch(AlternateContent("<mc:Fallback/>"));
    EXPECT_EQ(StartTags(*emptyBranch.Reader), "root a z ");
}

TEST(OpenXmlReader, AlternateContentInsideTheChildLoop)
{
    // The branch's children stand among the siblings; the loop sees the
    // parent's end tag after them.
    TXmlFixture f(AlternateContent("<mc:Fallback><b/><c>text</c></mc:Fallback>"));
    TOpenXmlReader& r = *f.Reader;
    ASSERT_TRUE(r.NextTag());
    // Copied into a string of its own, because the name is needed for the end test after the
    // reader has moved on to other tags.
    const std::u16string raw(r.GetRawTagName());
    ASSERT_TRUE(r.NextTag());
    std::string seen;
    // The pattern for reading children: test for the parent's end, then consume exactly one child.
    // ReadValue and SkipElement both leave the reader on the tag after the child, so the loop must
    // not call NextTag itself, or it would jump over a sibling.
    while (!r.AtEndTag(raw)) {
        seen += Utf16ToUtf8(r.GetLocalName());
        if (r.GetLocalName() == u"c")
            seen += "=" + Utf16ToUtf8(r.ReadValue());
        else
            r.SkipElement();
        seen += " ";
    }
    EXPECT_EQ(seen, "a b c=text z ");
    // AtEndTag moves past the end tag when it matches. Here that was the root's end, so nothing is
    // left to read.
    EXPECT_TRUE(r.Eof());
}

TEST(OpenXmlReader, AlternateContentErrors)
{
    // The prefix q is bound to no namespace. That is an error in the XML and not just a Choice
    // that is not understood, so the reader throws instead of dropping the element.
    TXmlFixture undeclared("<root xmlns:mc=\"" + Mc +
                           "\"><mc:AlternateContent><mc:Choice Requires=\"q\"><a/></mc:Choice>"
                           "</mc:AlternateContent></root>");
    undeclared.Reader->PushFileFormat(TExcelFileFormat::v2013);
    EXPECT_THROW(StartTags(*undeclared.Reader), EZuraVezXmlException);

    // Branches nested past the bound.
    std::string deep = "<root xmlns:mc=\"" + Mc + "\">";
    for (int i = 0; i < 120; ++i)
        deep += "<mc:AlternateContent><mc:Fallback>";
    deep += "<x/>";
    for (int i = 0; i < 120; ++i)
        deep += "</mc:Fallback></mc:AlternateContent>";
    deep += "</root>";
    TXmlFixture tooDeep(deep);
    // The 120 wrappers lie inside one another, and going through them raises error code 4 before
    // the end of the text is reached.
    EXPECT_EQ(XlsErrOf([&] { StartTags(*tooDeep.Reader); }), 4);

    // A long run of AlternateContent elements is no deep nesting.
    std::string run = "<root xmlns:mc=\"" + Mc + "\">";
    // These 20000 wrappers are siblings. Each is left before the next begins, so nesting must not
    // add up from one to the next, and passing over them must not use stack space in proportion to
    // their number.
    for (int i = 0; i < 20000; ++i)
        run += "<mc:AlternateContent><mc:Fallback/></mc:AlternateContent>";
    run += "<z/></root>";
    TXmlFixture many(run);
    EXPECT_EQ(StartTags(*many.Reader), "root z ");
}

TEST(OpenXmlReader, ChildLoopEndsAndSkips)
{
    // The end of another element where a's end is expected.
    TXmlFixture wrong("<r><a><b></c></b></a></r>");
    TOpenXmlReader& w = *wrong.Reader;
    w.NextTag();
    w.NextTag();
    // The first two calls reached r and a; these go on to b and to the end tag of c. The test
    // leaves open which of the three calls throws, as long as the mismatch does not pass
    // unnoticed.
    EXPECT_THROW(
        {
            w.NextTag();
            w.NextTag();
            w.AtEndTag(u"a");
        },
        Exception);

    TXmlFixture nested("<r><a/><x><x><x/></x><y/></x><z/></r>");
    TOpenXmlReader& n = *nested.Reader;
    n.NextTag();
    n.NextTag();
    // Skipping an empty element moves straight to its next sibling, x.
    n.SkipElement();  // a
    ASSERT_EQ(n.GetLocalName(), u"x");
    // The first end tag named x closes the middle element, not the outer one. Stopping there would
    // leave the reader on y, so the skip has to keep count of the nesting.
    n.SkipElement();  // the outer x with its inner x's
    EXPECT_EQ(n.GetLocalName(), u"z");
    EXPECT_FALSE(n.IsEndTag());
}

TEST(OpenXmlReader, TryReadTextStopsOnTheEndTagOrTheFirstChild)
{
    TXmlFixture f("<r><t>a &amp; b<!-- note --><![CDATA[<c>]]>\r\nz</t><m>dropped<b/>more</m><e/></r>");
    TOpenXmlReader& r = *f.Reader;
    r.NextTag();
    r.NextTag();
    std::u16string text;
    // One text is joined from several nodes: the entity is resolved, the comment left out, the
    // CDATA content taken literally, and the CR LF pair turned into a single LF as XML requires.
    ASSERT_TRUE(r.TryReadText(text));
    EXPECT_EQ(text, u"a & b<c>\nz");
    EXPECT_TRUE(r.IsEndTag());
    // TryReadText stopped on the end tag without passing it. AtEndTag both confirms the name and
    // moves on, which is why the next check already finds m.
    EXPECT_TRUE(r.AtEndTag(u"t"));

    // Text before a child is dropped; the reader stands on the child.
    ASSERT_EQ(r.GetLocalName(), u"m");
    // A leftover value shows that the call clears its output even when it has no text to give.
    text = u"old";
    EXPECT_TRUE(r.TryReadText(text));
    EXPECT_EQ(text, u"");
    EXPECT_EQ(r.GetLocalName(), u"b");
    EXPECT_FALSE(r.IsEndTag());
    // After b comes more loose text inside m; it is passed over on the way to m's end tag.
    r.SkipElement();
    EXPECT_TRUE(r.AtEndTag(u"m"));

    // An empty element has the empty text and stays current.
    ASSERT_EQ(r.GetLocalName(), u"e");
    // With no end tag of its own to stop on, the reader stays on e, and IsEmptyElement can still
    // be asked about it.
    EXPECT_TRUE(r.TryReadText(text));
    EXPECT_EQ(text, u"");
    EXPECT_TRUE(r.IsEmptyElement());

    while (r.NextTag()) {
    }
    // With the input used up there is no element to read from, and the call answers false instead
    // of throwing.
    EXPECT_FALSE(r.TryReadText(text));
}

TEST(OpenXmlReader, TypedAttributes)
{
    TXmlFixture f("<e pct=\"50%\" thou=\"50000\" angle=\"5400000\" in=\"1in\" cm=\"2.5cm\" pt=\"0.5pt\" emu=\"12700\" "
                  "IN=\"1IN\" bt=\"True\" on=\"on\" hex=\"FF00FF00\" ranges=\"A1:B2  C3\" n=\"x\"/>");
    TOpenXmlReader& r = *f.Reader;
    ASSERT_TRUE(r.NextTag());
    // Both spellings of a percentage give a fraction of one: 50% is 50 / 100, and the plain number
    // 50000 is 50000 / 100000.
    EXPECT_DOUBLE_EQ(r.GetAttributeAsPercent(u"pct", 0), 0.5);
    EXPECT_DOUBLE_EQ(r.GetAttributeAsPercent(u"thou", 0), 0.5);
    // Angles are stored in 1/60000 of a degree: 5400000 / 60000 = 90.
    EXPECT_DOUBLE_EQ(r.GetAttributeAsAngle(u"angle", 0), 90);
    // Coordinates come out in EMU: 914400 to the inch, 360000 to the centimetre (2.5 * 360000 =
    // 900000) and 12700 to the point (0.5 * 12700 = 6350). A number without a unit is taken as EMU
    // already.
    EXPECT_EQ(r.GetAttributeAsCoordinate(u"in", 0), 914400);
    EXPECT_EQ(r.GetAttributeAsCoordinate(u"cm", 0), 900000);
    EXPECT_EQ(r.GetAttributeAsCoordinate(u"pt", 0), 6350);
    EXPECT_EQ(r.GetAttributeAsCoordinate(u"emu", 0), 12700);
    EXPECT_EQ(r.GetAttributeAsCoordinate(u"missing", 7), 7);
    // Letter case counts twice here. The attribute IN is distinct from in, and its value 1IN has
    // an upper-case unit, which is refused with an exception and does not fall back to the
    // default.
    EXPECT_THROW(r.GetAttributeAsCoordinate(u"IN", 0), EConvertError);
    // A flag that is no boolean takes the default given.
    EXPECT_FALSE(r.GetAttributeAsBool(u"bt", false));
    EXPECT_TRUE(r.GetAttributeAsBool(u"bt", true));
    EXPECT_TRUE(r.GetAttributeAsBool(u"on", false));
    EXPECT_TRUE(r.GetAttributeAsBool(u"missing", true));
    EXPECT_EQ(r.GetAttributeAsHex(u"hex", 0), 0xFF00FF00);
    // A number attribute holding text takes the default given.
    EXPECT_EQ(r.GetAttributeAsInt(u"n", 7), 7);
    // The two blanks between the ranges must not produce an empty third entry. Cell references
    // become 0-based: A1:B2 runs from 0,0 to 1,1, and the single cell C3 gives a range whose two
    // corners are both 2,2.
    const std::vector<TXlsCellRange> ranges = r.GetAttributeAsRangeList(u"ranges", false);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], TXlsCellRange::Create(0, 0, 1, 1));
    EXPECT_EQ(ranges[1], TXlsCellRange::Create(2, 2, 2, 2));
    for (const char16_t* text : {u"1", u"true", u"on"})
        EXPECT_TRUE(ParseXmlBoolean(text));
    for (const char16_t* text : {u"0", u"false", u"off"})
        EXPECT_FALSE(ParseXmlBoolean(text));
}

namespace {

struct TPackageFixture {
    explicit TPackageFixture(const TPackageBuilder& builder, uint8_t errorActions = 0x10, uint8_t override = 0)
        : Stream(builder.Build())
    {
        // Strict is an output of this call: it reports which dialect the package's relationships
        // use. It is set to false by its own initializer before the constructor body runs.
        Reader = TOpenXmlReader::CreateFromPackage(Stream, true, u"book.xlsx", errorActions, override, true, Strict);
    }
    TMemoryStream Stream;
    bool Strict = false;
    std::unique_ptr<TOpenXmlReader> Reader;
};

} // namespace

TEST(OpenXmlReader, DialectAndSignature)
{
    // The builder's strict flag changes the type of the package's officeDocument relationship, and
    // the reader takes the dialect from there; the workbook part itself says nothing about it.
    TPackageFixture strict(TPackageBuilder(true).Part("/xl/workbook.xml", "<workbook/>"));
    EXPECT_TRUE(strict.Strict);
    EXPECT_TRUE(strict.Reader->Namespaces().IsStrict());
    EXPECT_EQ(strict.Reader->MainPartName(), u"/xl/workbook.xml");

    // Relationships given for the empty source replace the one the builder would add, so the
    // package has exactly these two. With both dialects pointing at the same part, the
    // transitional one, listed first, decides.
    TPackageFixture both(TPackageBuilder()
                             .Part("/xl/workbook.xml", "<workbook/>")
                             .Rel("", {"rId1", RelBase + "officeDocument", "xl/workbook.xml"})
                             .Rel("", {"rId2", "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument",
                                       "xl/workbook.xml"}));
    EXPECT_FALSE(both.Strict);

    // Three bytes are too few for a zip archive. The factory still returns a reader and tells of
    // the problem through NotAPackage, so callers have to ask before they open parts.
    TMemoryStream tiny(std::vector<uint8_t>{'P', 'K', 3});
    bool strictFlag = false;
    auto reader = TOpenXmlReader::CreateFromPackage(tiny, true, u"", 0x10, 0, true, strictFlag);
    EXPECT_TRUE(reader->NotAPackage());
}

TEST(OpenXmlReader, NoMainPartIsAnInvalidFile)
{
    // The package opens and has a relationship at its root, but none of the officeDocument type.
    // Creating the reader already fails, before any part is asked for.
    TMemoryStream stream(TPackageBuilder().Part("/a.xml", "<a/>").Rel("", {"rId1", RelBase + "x", "a.xml"}).Build());
    bool strict = false;
    EXPECT_EQ(XlsErrOf([&] { TOpenXmlReader::CreateFromPackage(stream, true, u"", 0x10, 0, true, strict); }), 4);
}

TEST(OpenXmlReader, PartsByRelationshipAndTheStack)
{
    TPackageBuilder b;
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\"><a/><b/><c/></workbook>")
        .Rel("/xl/workbook.xml", {"rId7", RelBase + "worksheet", "worksheets/s.xml"})
        .Part("/xl/worksheets/s.xml", "<worksheet><inner/></worksheet>");
    TPackageFixture f(b);
    TOpenXmlReader& r = *f.Reader;
    // No styles relationship: nothing open, NextTag ends at once.
    r.OpenStylesPart();
    EXPECT_FALSE(r.NextTag());
    // Both start as true so that the checks below prove OpenMainPart writes them for a plain
    // workbook.
    bool macro = true, tmpl = true;
    r.OpenMainPart(macro, tmpl);
    EXPECT_FALSE(macro);
    EXPECT_FALSE(tmpl);
    // Three steps reach workbook, a and b, so the part is left half read when the next one is
    // pushed.
    ASSERT_TRUE(r.NextTag());
    ASSERT_TRUE(r.NextTag());
    ASSERT_TRUE(r.NextTag());
    ASSERT_EQ(r.GetTagName(), u"b");
    // The id is looked up among the relationships of the current part, and the target is relative
    // to that part: worksheets/s.xml seen from /xl/workbook.xml is /xl/worksheets/s.xml.
    r.PushRelatedPart(u"rId7", u"urn:other");
    EXPECT_EQ(r.CurrentPartName(), u"/xl/worksheets/s.xml");
    ASSERT_TRUE(r.NextTag());
    EXPECT_EQ(r.GetLocalName(), u"worksheet");
    r.PopPart();
    // Popping brings back the reading position as well as the part: b is current again, and the
    // default namespace is the workbook's and not the one given with the push.
    EXPECT_EQ(r.GetTagName(), u"b");
    EXPECT_EQ(r.DefaultNamespace(), Utf8ToUtf16(MainNs));
    // The main part was opened and not pushed, so after one push and one pop there is nothing left
    // to pop.
    EXPECT_THROW(r.PopPart(), EArgumentOutOfRangeException);
    EXPECT_THROW(r.PushRelatedPart(u"rId99", u""), EZuraVezPackageException);
}

TEST(OpenXmlReader, MissingPartsCyclesAndExternalTargets)
{
    TPackageBuilder b;
    b.Part("/xl/workbook.xml", "<workbook/>")
        .Rel("/xl/workbook.xml", {"rIdA", RelBase + "x", "a.bin"})
        .Part("/xl/a.bin", "AAAA")
        // a -> b -> a closes a cycle; b also names a missing part and an
        // external link.
        .Rel("/xl/a.bin", {"r1", RelBase + "x", "b.bin"})
        .Part("/xl/b.bin", "BB")
        .Rel("/xl/b.bin", {"r1", RelBase + "x", "a.bin"})
        .Rel("/xl/b.bin", {"r2", RelBase + "image", "http://example.invalid/p.png", true})
        .Rel("/xl/b.bin", {"r3", RelBase + "x", "gone.bin"});
    {
        // By default only a part the cells need ends the load, naming the
        // file and the part; a kept part that is missing is reported.
        TPackageFixture f(b);
        bool m, t;
        f.Reader->OpenMainPart(m, t);
        // The tree starts at a.bin and has b.bin as its child; the part missing further down does
        // not stop the load.
        EXPECT_EQ(f.Reader->KeepRelatedPartById(u"rIdA")->Children->size(), 1u);
        // The root relationship names a workbook that was not put in the package. Creating the
        // reader works, and the error comes only from OpenMainPart.
        TPackageFixture noWorkbook(TPackageBuilder().Rel("", {"rId1", RelBase + "officeDocument", "xl/workbook.xml"}));
        try {
            noWorkbook.Reader->OpenMainPart(m, t);
            ADD_FAILURE() << "no error";
        } catch (const EZuraVezXlsAdapterException& e) {
            EXPECT_EQ(static_cast<int>(e.ErrorCode()), 88);
            EXPECT_NE(Utf16ToUtf8(e.Message()).find("book.xlsx"), std::string::npos);
            EXPECT_NE(Utf16ToUtf8(e.Message()).find("/xl/workbook.xml"), std::string::npos);
        }
    }
    {
        TPackageFixture f(b, 0x10, 1);
        std::vector<std::u16string> reported;
        ZuraVezTrace::SetOnError([&](const TZuraVezErrorInfo& info) {
            // The handler may receive other kinds of report too, so those that are not about a
            // missing part are passed over.
            if (auto* missing = dynamic_cast<const TXlsxMissingPartError*>(&info))
                reported.push_back(missing->PartName);
        });
        bool m, t;
        f.Reader->OpenMainPart(m, t);
        std::unique_ptr<TPartsAndRelationships> tree = f.Reader->KeepRelatedPartById(u"rIdA");
        // The handler refers to a local vector, so it is removed before that vector goes out of
        // scope.
        ZuraVezTrace::SetOnError({});
        ASSERT_EQ(tree->Bytes.size(), 4u);
        ASSERT_EQ(tree->Children->size(), 1u);
        const TPartsAndRelationships& child = *(*tree->Children)[0];
        EXPECT_EQ(child.Bytes.size(), 2u);
        // The cycle back to a.bin is cut and the external target is no part.
        EXPECT_TRUE(child.Children->empty());
        // One report, with the full part name: the external image target is not counted as
        // missing.
        EXPECT_EQ(reported, std::vector<std::u16string>{u"/xl/gone.bin"});

        std::vector<uint8_t> bytes;
        std::u16string type;
        // The output is two zero bytes followed by two of the part's four. The target a.bin is
        // resolved against the workbook's folder, and the content type comes from the builder's
        // default for the extension bin.
        f.Reader->ReadTargetBytes(2, 2, bytes, type, u"a.bin", u"/xl/workbook.xml");
        EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 'A', 'A'}));
        EXPECT_EQ(type, u"application/octet-stream");
    }
    {
        // Kept package parts skip missing ones silently.
        TPackageFixture f(b);
        // This target is relative to the package root and not to a part, so it carries the folder
        // xl itself.
        TRelationship rel{u"x", u"xl/b.bin", u"t", false};
        std::unique_ptr<TPartsAndRelationships> tree = f.Reader->KeepPackagePart(rel);
        EXPECT_EQ(tree->Bytes.size(), 2u);
    }
}

// Each level names the next part twice (once in other letter case): every
// part is kept once, whatever the number of paths to it, with its bytes
// and under the first relationship that reached it.
TEST(OpenXmlReader, KeptTreeHoldsEachPartOnce)
{
    // With two links from each level to the next, the last of the 12 parts can be reached by 2^11
    // = 2048 paths. Keeping a copy per path would double the work at each level.
    constexpr int Levels = 12;
    TPackageBuilder b;
    b.Part("/xl/workbook.xml", "<workbook/>").Rel("/xl/workbook.xml", {"rIdA", RelBase + "x", "p0.bin"});
    for (int i = 0; i < Levels; ++i) {
        const std::string name = "p" + std::to_string(i) + ".bin";
        b.Part("/xl/" + name, "part " + std::to_string(i));
        if (i + 1 < Levels) {
            b.Rel("/xl/" + name, {"r1", RelBase + "x", "p" + std::to_string(i + 1) + ".bin"});
            // Differs from r1 only in letter case and has to be recognised as the same part.
            b.Rel("/xl/" + name, {"r2", RelBase + "x", "P" + std::to_string(i + 1) + ".BIN"});
        }
    }
    TPackageFixture f(b);
    bool m, t;
    f.Reader->OpenMainPart(m, t);
    std::vector<std::string> seen;
    // Ownership passes to root on the next line; node is then free to walk down without owning
    // anything.
    const TPartsAndRelationships* node = f.Reader->KeepRelatedPartById(u"rIdA").release();
    std::unique_ptr<const TPartsAndRelationships> root(node);
    while (node) {
        seen.emplace_back(node->Bytes.begin(), node->Bytes.end());
        // From the second node on the id is r1, since r1 stands before r2 and reaches the part
        // first. The r2 link then adds no second child.
        EXPECT_EQ(Utf16ToUtf8(node->Relationship.Id), seen.size() == 1 ? "rIdA" : "r1");
        ASSERT_LE(node->Children->size(), 1u);
        node = node->Children->empty() ? nullptr : (*node->Children)[0].get();
    }
    ASSERT_EQ(seen.size(), static_cast<size_t>(Levels));
    for (int i = 0; i < Levels; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], "part " + std::to_string(i));

    // Two paths to one part (a -> b -> d, a -> c -> d): d hangs under b only.
    TPackageBuilder diamond;
    diamond.Part("/xl/workbook.xml", "<workbook/>");
    diamond.Part("/k/a.bin", "a").Part("/k/b.bin", "b").Part("/k/c.bin", "c").Part("/k/d.bin", "d");
    // In a's list b stands before c, so b claims d. The node for c is still kept with its own
    // bytes, but has no children.
    diamond.Rel("/k/a.bin", {"r1", RelBase + "x", "b.bin"}).Rel("/k/a.bin", {"r2", RelBase + "x", "c.bin"});
    diamond.Rel("/k/b.bin", {"r1", RelBase + "x", "d.bin"}).Rel("/k/c.bin", {"r1", RelBase + "x", "d.bin"});
    TPackageFixture g(diamond);
    std::unique_ptr<TPartsAndRelationships> a = g.Reader->KeepPackagePart({u"r", u"k/a.bin", u"t", false});
    ASSERT_EQ(a->Children->size(), 2u);
    const TPartsAndRelationships& bNode = *(*a->Children)[0];
    const TPartsAndRelationships& cNode = *(*a->Children)[1];
    EXPECT_EQ(bNode.Bytes, std::vector<uint8_t>{'b'});
    EXPECT_EQ(cNode.Bytes, std::vector<uint8_t>{'c'});
    ASSERT_EQ(bNode.Children->size(), 1u);
    EXPECT_EQ((*bNode.Children)[0]->Bytes, std::vector<uint8_t>{'d'});
    EXPECT_TRUE(cNode.Children->empty());
}

TEST(XmlNames, VocabularyLookups)
{
    // Token 0 stands for a text outside the vocabulary, and the empty text gets it too.
    EXPECT_EQ(ElementNameHash(u""), 0u);
    EXPECT_EQ(XmlNameToken(u""), 0);
    // Names in a namespace are looked up as the namespace, a colon and the local name, with no
    // prefix involved.
    EXPECT_EQ(ElementNameHash(u"http://schemas.openxmlformats.org/markup-compatibility/2006:Choice"), 0x362309d4u);
    EXPECT_EQ(XmlNameToken(u"http://schemas.openxmlformats.org/markup-compatibility/2006:Choice"), 523);
    EXPECT_EQ(XmlNameToken(u"http://schemas.openxmlformats.org/markup-compatibility/2006:Fallback"), 524);
    EXPECT_EQ(xn::mc_Choice, 523);
    EXPECT_EQ(XmlNameToken(u"Label"), 36);
    // The lookup minds letter case: Label is known and label is not.
    EXPECT_EQ(XmlNameToken(u"label"), 0);
    EXPECT_EQ(XmlNameToken(u"color"), 187);
    EXPECT_EQ(XmlNameToken(u"c"), 0);
    // The transitional and strict namespaces give different tokens for the same local name, so
    // code that compares tokens has to handle both.
    EXPECT_NE(XmlNameToken(u"http://schemas.openxmlformats.org/drawingml/2006/main:blip"),
              XmlNameToken(u"http://purl.oclc.org/ooxml/drawingml/main:blip"));
    EXPECT_EQ(XmlNameToken(u"yellowGreen"), 1126);
    EXPECT_EQ(XmlNameText(xn::sheetData), u"sheetData");
    // SmallNameToken has its own numbering, with constants in xs and not in xn; the tokens of the
    // two lookups must not be mixed.
    EXPECT_EQ(SmallNameToken(u"_xlnm.Print_Area"), xs::xlnm_Print_Area);
    EXPECT_EQ(SmallNameToken(u"#this row"), 24);
    // Every name maps back to its own token.
    for (int32_t token = 1; token < xn::Count; ++token) {
        const std::u16string_view text = XmlNameText(token);
        if (!text.empty()) {
            EXPECT_EQ(XmlNameToken(text), token) << token;
        }
    }
}
