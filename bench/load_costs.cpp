// Loaders and readers whose cost must grow with their input: each case
// builds its file or text in memory at n and at 8n, times the reading and
// prints both times and their ratio (near 8 when the work is linear).
//
//   bench_load_costs [case [n]]
//
// Without arguments every case runs at its default n. Never fails.
#include "containers/XmlReader.h"
#include "core/CellValue.h"
#include "drawing/officeart/PictureToPng.h"
#include "drawingmodel/theme/ThemeFonts.h"
#include "formats/NumberFormat.h"
#include "formulas/Biff8FormulaReader.h"
#include "formulas/FunctionCache.h"
#include "formulas/ParsedTokenList.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/RangeEditModes.h"
#include "workbook/XlsFile.h"

#include "../tests/workbook/WorkbookFixtures.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zv;
using namespace zv::test;

namespace {

double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One case: makes the work for a size (untimed) and answers what to time.
using TPrepare = std::function<std::function<void()>(int64_t n)>;

void Measure(const char* name, const char* unit, int64_t n, const TPrepare& prepare)
{
    try {
        const std::function<void()> small = prepare(n);
        const double a = Seconds(small);
        const std::function<void()> large = prepare(8 * n);
        const double b = Seconds(large);
        std::printf("%-12s %8lld %-22s %9.4f s   %8lld: %9.4f s   ratio %6.1f\n", name, static_cast<long long>(n),
                    unit, a, static_cast<long long>(8 * n), b, a > 0 ? b / a : 0.0);
    } catch (const std::exception& e) {
        std::printf("%-12s error: %s\n", name, e.what());
    }
    std::fflush(stdout);
}

std::vector<uint8_t> Bytes16(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Opens a workbook held in memory.
std::function<void()> OpenBytes(std::vector<uint8_t> file)
{
    return [file = std::move(file)] {
        TMemoryStream stream(file);
        TXlsFile workbook;
        workbook.OpenFromStream(stream);
    };
}

std::function<void()> OpenBiff8(const TBiff8Book& book)
{
    return OpenBytes(CompoundFile({{u"Workbook", book.Build()}}));
}

// --- Kept package parts --------------------------------------------------------

// A package-level part of no known kind whose every level names the next
// part twice: each part once makes n parts, a copy per path 2^n.
std::vector<uint8_t> PackageOfTwinLinks(int64_t levels)
{
    const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const std::string officeDocument =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
    const std::string other = "http://example.invalid/kept";
    std::vector<std::pair<std::string, std::string>> entries = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"bin\" ContentType=\"application/octet-stream\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
        {"_rels/.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + officeDocument +
                            "\" Target=\"xl/workbook.xml\"/><Relationship Id=\"rId2\" Type=\"" + other +
                            "\" Target=\"kept/p0.bin\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
         "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         rels + "<Relationship Id=\"rId1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>"},
    };
    for (int64_t i = 0; i < levels; ++i) {
        const std::string part = "p" + std::to_string(i) + ".bin";
        entries.push_back({"kept/" + part, "part " + std::to_string(i)});
        if (i + 1 < levels) {
            const std::string next = "p" + std::to_string(i + 1) + ".bin";
            entries.push_back({"kept/_rels/" + part + ".rels",
                               rels + "<Relationship Id=\"r1\" Type=\"" + other + "\" Target=\"" + next +
                                   "\"/><Relationship Id=\"r2\" Type=\"" + other + "\" Target=\"" + next +
                                   "\"/></Relationships>"});
        }
    }
    return ZipArchive(entries);
}

// --- BIFF8 sheets ----------------------------------------------------------------

Bytes Guid(int64_t i)
{
    Bytes b;
    return b.u32(static_cast<uint32_t>(i) + 1).u32(0x5A5A0000u).u32(0x12345678u).u32(0x9ABCDEF0u);
}

// n custom views, then a HEADERFOOTER for each, naming it by its GUID.
TBiff8Book ViewsWithHeaderFooters(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    for (int64_t i = 0; i < n; ++i) {
        AddToSheet(book, 0, {0x01AA, Guid(i).zeros(48).v});
        AddToSheet(book, 0, {0x01AB, Bytes().u16(1).v});
    }
    for (int64_t i = 0; i < n; ++i) {
        Bytes hf = Bytes().u16(0x089C).zeros(10).append(Guid(i).v);
        hf.u8(1).u8(0).u16(1).u16(0).u16(0).u16(0).u8(0).chars("h");
        AddToSheet(book, 0, {0x089C, hf.v});
    }
    return book;
}

// n records the sheet keeps as read, then n background pictures.
TBiff8Book KeptRecordsAndBitmaps(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x7777, Bytes().u16(static_cast<unsigned>(i)).v});
    Bytes bitmap;
    bitmap.u16(9).u16(1).u32(16).u32(12).u16(1).u16(1).u16(1).u16(24).u8(1).u8(2).u8(3).u8(0);
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x00E9, bitmap.v});
    return book;
}

// n records the sheet keeps as read, nothing else.
TBiff8Book KeptRecords(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x7777, Bytes().u16(static_cast<unsigned>(i)).v});
    return book;
}

// n AUTOFILTER records, then n SORTDATA records of the sheet's filter.
TBiff8Book FiltersAndSortStates(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    AddToSheet(book, 0, {0x009D, Bytes().u16(1).v});
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x009E, Bytes().u16(0).u16(0).zeros(20).v});
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x0895, Bytes().u16(0x0895).zeros(10).u16(0x0010).zeros(10).v});
    return book;
}

Bytes& XlString(Bytes& b, const std::string& s)
{
    return b.u16(static_cast<unsigned>(s.size())).u8(0).chars(s);
}

// n tables of one column (FEAT11), then a LIST12 giving each its style.
TBiff8Book TablesAndTheirStyles(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    for (int64_t i = 0; i < n; ++i) {
        const auto top = static_cast<unsigned>(2 * i), bottom = top + 1;
        const auto id = static_cast<uint32_t>(i + 1);
        Bytes b = Bytes().u16(0x0872).u16(0).u16(top).u16(bottom).u16(0).u16(0);
        b.u16(5).u8(0).u32(0).u16(1).u32(0).u16(0);
        b.u16(top).u16(bottom).u16(0).u16(0);
        b.u32(0).u32(id).u32(1).u32(0).u32(2).u32(64).u16(0).u16(0);
        b.u32(0x2).u32(0).u32(0).u32(0).u32(0).zeros(16);
        XlString(b, "Table" + std::to_string(i + 1));
        b.u16(1).u32(1).u32(0).u32(0).u32(0).u32(0).u32(0xFFFFFFFF).u32(0).u32(0).u32(0xFFFFFFFF);
        XlString(b, "Item");
        XlString(b, "Item");
        AddToSheet(book, 0, {0x0872, b.v});
    }
    for (int64_t i = 0; i < n; ++i) {
        Bytes b = Bytes().u16(0x0877).u16(0).u32(0).u32(0).u16(1).u32(static_cast<uint32_t>(i + 1)).u16(0x0004);
        XlString(b, "TableStyleMedium2");
        AddToSheet(book, 0, {0x0877, b.v});
    }
    return book;
}

// A chart substream of n records inside a worksheet.
TBiff8Book SubstreamInSheet(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    AddToSheet(book, 0, Bof(0x20));
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x1033, {}});
    AddToSheet(book, 0, Eof());
    return book;
}

// A drawing record followed by a chart substream of n records, as an
// embedded chart's object has it.
TBiff8Book SubstreamAfterDrawing(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    AddToSheet(book, 0, {0x00EC, {}});
    AddToSheet(book, 0, Bof(0x20));
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x1033, {}});
    AddToSheet(book, 0, Eof());
    return book;
}

// --- BIFF5 extern sheets ---------------------------------------------------------

void Rec(Bytes& out, unsigned id, const Bytes& body)
{
    out.u16(id).u16(static_cast<unsigned>(body.v.size())).append(body.v);
}

// n sheets of another book, each named by its EXTERNSHEET and a formula
// with a 3-D reference through it.
std::vector<uint8_t> Biff5ExternReferences(int64_t n)
{
    auto bof = [](unsigned type) { return Bytes().u16(0x0500).u16(type).u16(0x0DBB).u16(0x07CC); };
    Bytes globals;
    for (int i = 0; i < 5; ++i)
        Rec(globals, 0x0031, Bytes().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).u8(5).chars("Arial"));
    for (int i = 0; i < 3; ++i)
        Rec(globals, 0x00E0, Bytes().u16(0).u16(0).u16(i == 0 ? 0xFFF5 : 0x0001).zeros(10));
    for (int64_t i = 0; i < n; ++i) {
        const std::string path = "\x01\x01" "CData\x03" "[Book.xls]S" + std::to_string(i);
        Rec(globals, 0x0017, Bytes().u8(static_cast<unsigned>(path.size())).chars(path));
    }
    Bytes cells;
    for (int64_t i = 0; i < n; ++i) {
        Bytes tokens = Bytes().u8(0x3A).u16(static_cast<unsigned>(i + 1)).zeros(8).u16(0).u16(0).u16(0xC001).u8(1);
        Bytes f = Bytes().u16(static_cast<unsigned>(i % 10000)).u16(static_cast<unsigned>(i / 10000)).u16(1);
        f.f64(0).u16(0).u32(0).u16(static_cast<unsigned>(tokens.v.size())).append(tokens.v);
        Rec(cells, 0x0006, f);
    }
    Bytes head;
    Rec(head, 0x0809, bof(5));
    head.append(globals.v);
    const std::string name = "Data";
    const size_t boundSheetSize = 4 + 4 + 2 + 1 + name.size();
    const uint32_t sheetAt = static_cast<uint32_t>(head.v.size() + boundSheetSize + 4);
    Rec(head, 0x0085, Bytes().u32(sheetAt).u8(0).u8(0).u8(static_cast<unsigned>(name.size())).chars(name));
    Rec(head, 0x000A, Bytes());
    Rec(head, 0x0809, bof(0x10));
    head.append(cells.v);
    Rec(head, 0x000A, Bytes());
    return CompoundFile({{u"Book", head.v}});
}

// --- Formulas ----------------------------------------------------------------

class TNames final : public IFormulaNameList {
public:
    explicit TNames(std::u16string text) : text_(std::move(text)) {}
    int32_t NameCount() const override { return 1; }
    std::u16string NameText(int32_t) const override { return text_; }

private:
    std::u16string text_;
};

std::function<void()> ReadFormula(std::vector<uint8_t> bytes, std::u16string name)
{
    return [bytes = std::move(bytes), name = std::move(name)] {
        TFunctionCache cache;
        TFormulaConvertBiff8ToInternal settings;
        settings.FunctionCache = &cache;
        TNames names(name);
        ConvertBiff8ToTokensEx(settings, &names, 0, 0, TByteSpan(bytes.data(), bytes.size()), 0, bytes.size());
    };
}

// k add-in calls, each the second argument of the one before.
std::vector<uint8_t> NestedAddInCalls(int64_t k)
{
    Bytes b;
    for (int64_t i = 0; i < k; ++i)
        b.u8(0x23).u16(1).u16(0);
    b.u8(0x1E).u16(1);
    for (int64_t i = 0; i < k; ++i)
        b.u8(0x22).u8(2).u16(0x00FF);
    return b.v;
}

// k "_xlfn." calls added together.
std::vector<uint8_t> FutureCalls(int64_t k)
{
    Bytes b;
    for (int64_t i = 0; i < k; ++i) {
        b.u8(0x23).u16(1).u16(0).u8(0x1E).u16(1).u8(0x22).u8(2).u16(0x00FF);
        if (i > 0)
            b.u8(0x03);
    }
    return b.v;
}

// --- Number formats and kept XML --------------------------------------------------

// 200 formats of n literal characters with a quoted "0" and "d" after them.
std::function<void()> RenderLongFormats(int64_t n)
{
    std::vector<std::u16string> formats;
    for (int i = 0; i < 200; ++i) {
        std::u16string f;
        for (int64_t j = 0; j < n; ++j)
            f.push_back(j < 8 && (i >> j & 1) ? u'-' : u'$');
        formats.push_back(f + u"\"0d\"");
    }
    return [formats = std::move(formats)] {
        for (const std::u16string& f : formats)
            FormatCellValueToText(TCellValue::FromNumber(1.5), f, nullptr);
    };
}

std::function<void()> OuterXml(std::string xml)
{
    return [bytes = Bytes16(xml)] {
        TMemoryStream stream(bytes);
        TXmlReader reader(stream);
        reader.NextTag();
        reader.NextTag();
        reader.ReadOuterXml();
    };
}

// One token of n colons in an element kept whole.
std::string ColonToken(int64_t n)
{
    std::string token = "a";
    for (int64_t i = 0; i < n; ++i)
        token += ":a";
    return "<r xmlns:a=\"urn:a\"><x>" + token + "</x></r>";
}

// n declared prefixes, each used once in an element kept whole.
std::string ManyPrefixes(int64_t n)
{
    std::string declarations, content;
    for (int64_t i = 0; i < n; ++i) {
        declarations += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
        content += " p" + std::to_string(i) + ":a";
    }
    return "<r" + declarations + "><x>" + content + "</x></r>";
}

// --- Sheet drawings --------------------------------------------------------------

std::string Anchor(int64_t row, const std::string& body)
{
    const std::string r1 = std::to_string(row), r2 = std::to_string(row + 1);
    return "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + r1 +
           "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff>"
           "<xdr:row>" + r2 + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>" + body +
           "<xdr:clientData/></xdr:twoCellAnchor>";
}

std::string ShapeProperties(const std::string& geometry)
{
    return "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1000000\" cy=\"500000\"/></a:xfrm>"
           "<a:prstGeom prst=\"" + geometry + "\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"FF0000\"/>"
           "</a:solidFill></xdr:spPr>";
}

std::string Box(int64_t id)
{
    return "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"Box " + std::to_string(id) +
           "\"/><xdr:cNvSpPr/></xdr:nvSpPr>" + ShapeProperties("rect") + "</xdr:sp>";
}

// A workbook whose one sheet has the drawing's anchors; the drawing and the
// sheet may name a one-pixel picture as "rId9", and the sheet's elements
// after its drawing are given.
std::vector<uint8_t> DrawingWorkbook(const std::string& anchors, const std::string& afterDrawing = "",
                                     int64_t moreSheets = 0)
{
    // The sheets after the first share one empty part.
    std::string sheets, sheetRels;
    for (int64_t i = 0; i < moreSheets; ++i) {
        const std::string id = std::to_string(i + 2);
        sheets += "<sheet name=\"S" + id + "\" sheetId=\"" + id + "\" r:id=\"rId" + id + "\"/>";
        sheetRels += "<Relationship Id=\"rId" + id +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                     "Target=\"worksheets/empty.xml\"/>";
    }
    TBytes png;
    RgbaToPng(TBytes{0x10, 0x20, 0x30, 0xFF}, 1, 1, png);
    const std::string picture = "<Relationship Id=\"rId9\" "
                                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                                "Target=\"../media/image1.png\"/>";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    return ZipArchive({
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"png\" ContentType=\"image/png\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/worksheets/empty.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/drawings/drawing1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/></Types>"},
        {"_rels/.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + rel +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"" + rel + "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>" + sheets +
                            "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + rel +
                                           "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" + sheetRels +
                                           "</Relationships>"},
        {"xl/worksheets/empty.xml", "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                    "<sheetData/></worksheet>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                     "xmlns:r=\"" + rel + "\"><sheetData/><drawing r:id=\"rId1\"/>" + afterDrawing +
                                     "</worksheet>"},
        {"xl/worksheets/_rels/sheet1.xml.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + rel +
                                                    "/drawing\" Target=\"../drawings/drawing1.xml\"/>" + picture +
                                                    "</Relationships>"},
        {"xl/drawings/_rels/drawing1.xml.rels", rels + picture + "</Relationships>"},
        {"xl/media/image1.png", std::string(png.begin(), png.end())},
        {"xl/drawings/drawing1.xml",
         "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"" + rel + "\">" + anchors +
             "</xdr:wsDr>"},
    });
}

std::shared_ptr<TXlsFile> OpenShared(const std::vector<uint8_t>& file)
{
    TMemoryStream stream(file);
    auto workbook = std::make_shared<TXlsFile>();
    workbook->OpenFromStream(stream);
    return workbook;
}

// n pairs of boxes, each pair joined by a connector; the sheet is copied.
std::function<void()> CopyJoinedPairs(int64_t n)
{
    std::string anchors;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t a = 3 * i + 2, b = a + 1, c = a + 2;
        anchors += Anchor(3 * i, Box(a)) + Anchor(3 * i + 1, Box(b));
        anchors += Anchor(3 * i + 2, "<xdr:cxnSp macro=\"\"><xdr:nvCxnSpPr><xdr:cNvPr id=\"" + std::to_string(c) +
                                         "\" name=\"Link\"/><xdr:cNvCxnSpPr><a:stCxn id=\"" + std::to_string(a) +
                                         "\" idx=\"3\"/><a:endCxn id=\"" + std::to_string(b) +
                                         "\" idx=\"1\"/></xdr:cNvCxnSpPr></xdr:nvCxnSpPr>" +
                                         ShapeProperties("bentConnector3") + "</xdr:cxnSp>");
    }
    std::shared_ptr<TXlsFile> workbook = OpenShared(DrawingWorkbook(anchors));
    return [workbook] { workbook->InsertAndCopySheets(1, 2, 1); };
}

// n shapes, each asked for its shape properties.
std::function<void()> AskShapeProperties(int64_t n)
{
    std::string anchors;
    for (int64_t i = 0; i < n; ++i)
        anchors += Anchor(i, Box(i + 2));
    std::shared_ptr<TXlsFile> workbook = OpenShared(DrawingWorkbook(anchors));
    return [workbook] {
        for (int32_t i = 1; i <= workbook->GetObjectCount(); ++i)
            workbook->GetObjectShapeProperties(i);
    };
}

// n pictures of one image, each asked for its object, and each object for
// its picture.
std::function<void()> PictureObjectIndexes(int64_t n)
{
    std::string anchors;
    for (int64_t i = 0; i < n; ++i)
        anchors += Anchor(i, "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(i + 2) + "\" name=\"Picture " +
                                 std::to_string(i + 2) + "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill>"
                                 "<a:blip r:embed=\"rId9\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>" +
                                 ShapeProperties("rect") + "</xdr:pic>");
    std::shared_ptr<TXlsFile> workbook = OpenShared(DrawingWorkbook(anchors));
    return [workbook] {
        for (int32_t i = 1; i <= workbook->GetImageCount(); ++i)
            workbook->ObjectIndexOfImage(i);
        for (int32_t i = 1; i <= workbook->GetObjectCount(); ++i)
            workbook->ImageIndexOfObject(i);
    };
}

// n shapes, each found again by its shape id.
std::function<void()> FindShapesById(int64_t n)
{
    std::string anchors;
    for (int64_t i = 0; i < n; ++i)
        anchors += Anchor(i, Box(i + 2));
    std::shared_ptr<TXlsFile> workbook = OpenShared(DrawingWorkbook(anchors));
    return [workbook] {
        for (int32_t i = 1; i <= workbook->GetObjectCount(); ++i)
            workbook->FindObjectByShapeId(workbook->GetObjectShapeId(i));
    };
}

// A sheet of n elements of a later version (kept as read among the sheet's
// records), then n background picture elements, each replacing the one
// before.
std::vector<uint8_t> BackgroundPicturesAfterKeptElements(int64_t n)
{
    std::string elements;
    for (int64_t i = 0; i < n; ++i)
        elements += "<later" + std::to_string(i % 10) + " v=\"" + std::to_string(i) + "\"/>";
    for (int64_t i = 0; i < n; ++i)
        elements += "<picture r:id=\"rId9\"/>";
    return DrawingWorkbook("", elements);
}

// n shapes whose text links to a cell of another sheet, in a book of n
// more sheets.
std::vector<uint8_t> TextLinksAmongSheets(int64_t n)
{
    std::string anchors;
    for (int64_t i = 0; i < n; ++i)
        anchors += Anchor(i, "<xdr:sp macro=\"\" textlink=\"S" + std::to_string(2 + i % n) +
                                 "!$A$1\"><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(i + 2) + "\" name=\"Box " +
                                 std::to_string(i + 2) + "\"/><xdr:cNvSpPr/></xdr:nvSpPr>" + ShapeProperties("rect") +
                                 "</xdr:sp>");
    return DrawingWorkbook(anchors, "", n);
}

// n pictures of cells of another sheet, in a book of n more sheets.
std::vector<uint8_t> CameraPicturesAmongSheets(int64_t n)
{
    std::string anchors;
    for (int64_t i = 0; i < n; ++i)
        anchors += Anchor(i, "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(i + 2) + "\" name=\"Picture " +
                                 std::to_string(i + 2) + "\"/><xdr:cNvPicPr><a:extLst><a:ext "
                                 "uri=\"{84589F7E-364E-4C9E-8A38-B11213B215E9}\"><a14:cameraTool "
                                 "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" cellRange=\"S" +
                                 std::to_string(2 + i % n) + "!$A$1:$B$2\" spid=\"\"/></a:ext></a:extLst>"
                                 "</xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rId9\"/><a:stretch>"
                                 "<a:fillRect/></a:stretch></xdr:blipFill>" + ShapeProperties("rect") + "</xdr:pic>");
    return DrawingWorkbook(anchors, "", n);
}

// n shapes whose text links to a cell; the rows that hold them are copied
// below once, their kept links with them.
std::function<void()> CopyRowsWithTextLinks(int64_t n)
{
    std::string anchors;
    for (int64_t i = 0; i < n; ++i)
        anchors += Anchor(i, "<xdr:sp macro=\"\" textlink=\"$A$" + std::to_string(i + 1) +
                                 "\"><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(i + 2) + "\" name=\"Box " +
                                 std::to_string(i + 2) + "\"/><xdr:cNvSpPr/></xdr:nvSpPr>" + ShapeProperties("rect") +
                                 "</xdr:sp>");
    std::shared_ptr<TXlsFile> workbook = OpenShared(DrawingWorkbook(anchors));
    const auto rows = static_cast<int32_t>(n + 2);
    return [workbook, rows] {
        workbook->InsertAndCopyRange(TXlsCellRange::Create(1, 1, rows, 5), rows + 1, 1, 1, TFlxInsertMode::ShiftRowDown);
    };
}

// --- Theme script fonts ----------------------------------------------------------

std::function<void()> RemoveScriptFonts(int64_t n)
{
    auto font = std::make_shared<TThemeFont>(TThemeTextFont(), TThemeTextFont(), TThemeTextFont());
    for (int64_t i = 0; i < n; ++i)
        font->SetScriptFont(u"S" + Utf8ToUtf16(std::to_string(i)), u"Face");
    return [font, n] {
        for (int64_t i = 0; i < n; ++i)
            font->SetScriptFont(u"S" + Utf8ToUtf16(std::to_string(i)), u"");
    };
}

// --- Open XML validations ------------------------------------------------------

// n dataValidations elements of one rule each, on rows of their own.
std::vector<uint8_t> ValidationElements(int64_t n)
{
    std::string elements;
    for (int64_t i = 0; i < n; ++i)
        elements += "<dataValidations count=\"1\"><dataValidation type=\"whole\" sqref=\"A" + std::to_string(i + 1) +
                    "\"><formula1>1</formula1><formula2>" + std::to_string(i + 2) + "</formula2></dataValidation>"
                    "</dataValidations>";
    return DrawingWorkbook("", elements);
}

// An .xlsx sheet with n links into the workbook, one per cell.
std::vector<uint8_t> LinkElements(int64_t n)
{
    std::string links = "<hyperlinks>";
    for (int64_t i = 0; i < n; ++i)
        links += "<hyperlink ref=\"A" + std::to_string(i + 1) + "\" location=\"Sheet1!B" + std::to_string(i + 1) +
                 "\" display=\"to B\"/>";
    return DrawingWorkbook("", links + "</hyperlinks>");
}

// An .xlsx sheet with n conditionalFormatting elements of one rule each.
std::vector<uint8_t> ConditionalFormatElements(int64_t n)
{
    std::string elements;
    for (int64_t i = 0; i < n; ++i)
        elements += "<conditionalFormatting sqref=\"A" + std::to_string(i + 1) +
                    "\"><cfRule type=\"expression\" priority=\"" + std::to_string(i + 1) + "\"><formula>A" +
                    std::to_string(i + 1) + "&gt;" + std::to_string(i) + "</formula></cfRule></conditionalFormatting>";
    return DrawingWorkbook("", elements);
}

// --- Sections no BOUNDSHEET names ------------------------------------------------

// One named sheet, then n worksheet sections the directory lacks: each is
// recovered under a free default name.
TBiff8Book UnnamedSections(int64_t n)
{
    TBiff8Book book = SimpleBook({"Named"});
    for (int64_t i = 0; i < n; ++i)
        book.Sheets.push_back({Bof(0x10), Eof()});
    return book;
}

struct TCase {
    const char* Name;
    const char* Unit;
    int64_t N;
    TPrepare Prepare;
};

const std::vector<TCase>& Cases()
{
    static const std::vector<TCase> cases = {
        {"parts", "levels", 7, [](int64_t n) { return OpenBytes(PackageOfTwinLinks(n)); }},
        {"views", "views + headers", 2500, [](int64_t n) { return OpenBiff8(ViewsWithHeaderFooters(n)); }},
        {"bitmaps", "records + pictures", 3000, [](int64_t n) { return OpenBiff8(KeptRecordsAndBitmaps(n)); }},
        {"kept", "records", 100000, [](int64_t n) { return OpenBiff8(KeptRecords(n)); }},
        {"sortdata", "filters + sort states", 3000, [](int64_t n) { return OpenBiff8(FiltersAndSortStates(n)); }},
        {"tables", "tables + styles", 4000, [](int64_t n) { return OpenBiff8(TablesAndTheirStyles(n)); }},
        {"substream", "records", 10000, [](int64_t n) { return OpenBiff8(SubstreamInSheet(n)); }},
        {"biff5extern", "references", 2000, [](int64_t n) { return OpenBytes(Biff5ExternReferences(n)); }},
        {"addins", "nested calls", 800, [](int64_t n) { return ReadFormula(NestedAddInCalls(n), u"MyAddIn"); }},
        {"xlfn", "future calls", 600, [](int64_t n) { return ReadFormula(FutureCalls(n), u"_xlfn.SUM"); }},
        {"formats", "characters x 200", 400, RenderLongFormats},
        {"colons", "colons", 12500, [](int64_t n) { return OuterXml(ColonToken(n)); }},
        {"prefixes", "prefixes", 2500, [](int64_t n) { return OuterXml(ManyPrefixes(n)); }},
        {"scriptfonts", "scripts removed", 8000, RemoveScriptFonts},
        {"connectors", "joined pairs", 1000, CopyJoinedPairs},
        {"shapeprops", "shapes", 750, AskShapeProperties},
        {"imageindex", "pictures", 1000, PictureObjectIndexes},
        {"shapeids", "shapes", 1000, FindShapesById},
        {"textlinks", "links + sheets", 500, [](int64_t n) { return OpenBytes(TextLinksAmongSheets(n)); }},
        {"camera", "pictures + sheets", 500, [](int64_t n) { return OpenBytes(CameraPicturesAmongSheets(n)); }},
        {"copylinks", "linked shapes", 500, CopyRowsWithTextLinks},
        {"xlsxbackground", "kept + pictures", 5000,
         [](int64_t n) { return OpenBytes(BackgroundPicturesAfterKeptElements(n)); }},
        {"drawingsubstream", "records", 10000, [](int64_t n) { return OpenBiff8(SubstreamAfterDrawing(n)); }},
        {"unnamed", "sheet sections", 1000, [](int64_t n) { return OpenBiff8(UnnamedSections(n)); }},
        {"dvelements", "validation elements", 1000, [](int64_t n) { return OpenBytes(ValidationElements(n)); }},
        {"xlsxlinks", "hyperlink elements", 4000, [](int64_t n) { return OpenBytes(LinkElements(n)); }},
        {"cfelements", "conditional format elements", 1000,
         [](int64_t n) { return OpenBytes(ConditionalFormatElements(n)); }},
    };
    return cases;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    const int64_t n = argc > 2 ? std::atoll(argv[2]) : 0;
    for (const TCase& c : Cases())
        if (only.empty() || only == c.Name)
            Measure(c.Name, c.Unit, n > 0 ? n : c.N, c.Prepare);
    return 0;
}
