// Costs on the paths other than a plain load: sheets copied into another
// book, chart sheets, pictures spread over many sheets, form controls
// listed sheet by sheet. Each case builds its file or workbook in memory at
// n and at 8n, times the work and prints both times and their ratio (near 8
// when the work is linear).
//
//   bench_format_costs [case [n]]
//
// Without arguments every case runs at its default n. Never fails. With
// BENCH_SHOW set, the cases that dump a workbook write the dump to stderr,
// to check that the file built holds what the case means.
#include "core/CellValue.h"
#include "core/VirtualReadEvents.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "openxml/XlsxChartSpace.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"

#include "app/WorkbookDump.h"

#include "../tests/workbook/WorkbookFixtures.h"

#include "ContainerBench.h"
#include "CostBench.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zv;
using namespace zv::test;
using namespace zvbench;

namespace {

// A picture the blip store takes as PNG, different for each seed; padding
// bytes make it the size asked.
std::vector<uint8_t> SeededPng(int64_t seed, size_t size = 0)
{
    // Writes the eight signature bytes and then an IHDR chunk, 33 bytes in all, so the default
    // size of 0 returns the header alone. The first pixel field, the width, carries the seed, and
    // that is how two seeds give two different images even at the smallest size.
    Bytes b;
    b.u8(0x89).chars("PNG").u8(0x0D).u8(0x0A).u8(0x1A).u8(0x0A);
    b.u8(0).u8(0).u8(0).u8(13).chars("IHDR");
    // The width goes out byte by byte, high byte first, because PNG is big-endian while Bytes
    // writes its wider fields low byte first. Seed 258 gives 00 00 01 02.
    b.u8(static_cast<unsigned>(seed >> 24) & 0xFF).u8(static_cast<unsigned>(seed >> 16) & 0xFF);
    b.u8(static_cast<unsigned>(seed >> 8) & 0xFF).u8(static_cast<unsigned>(seed) & 0xFF);
    // Low byte first, 0x01000000 comes out as 00 00 00 01, a height of 1. Then follow bit depth 8,
    // colour type 6 (RGBA) and three zero method bytes, which make up the 13 bytes announced as
    // the length of the chunk.
    b.u32(0x01000000).u8(8).u8(6).u8(0).u8(0).u8(0).u32(0x12345678);
    // Padding follows the header until the size is reached; a size of 33 or less adds nothing. The
    // seed enters each padding byte as well: for seed 1 the first one, at offset 33, is 33 * 7 + 1
    // = 232.
    while (b.v.size() < size)
        b.u8(static_cast<unsigned>(b.v.size() * 7 + static_cast<size_t>(seed)) & 0xFF);
    return b.v;
}

TClientAnchor Cells(int32_t row, int32_t col, int32_t rows, int32_t cols)
{
    // The far corner is given as a cell with offset 0, so the object ends at the start of that
    // cell and covers exactly the rows and columns asked. Cells(2, 2, 1, 2) runs from row 2,
    // column 2 to the start of row 3, column 4.
    TClientAnchor a = TClientAnchor::Create(TZvAnchorType::MoveAndResize, row, 0, col, 0, row + rows, 0, col + cols, 0);
    return a;
}

// --- Copies into another book ---------------------------------------------------------

// A sheet of n different pictures copied into a book that has pictures of
// its own.
std::function<void()> CopyPictures(int64_t n)
{
    // Both books are held by shared pointers because the returned std::function must be copyable
    // and has to keep them alive after this builder returns. Whatever is built here is done before
    // that function is called.
    auto source = std::make_shared<TXlsFile>();
    source->NewFile(1);
    for (int64_t i = 0; i < n; ++i) {
        TImageProperties p;
        // 30,000 pictures go down a band of columns, two rows apart, and the next band starts
        // three columns to the right. Picture 29,999 is on row 59,999 and picture 30,000 is back
        // on row 1 at column 4, so rows stay under 65,536 and no two pictures overlap.
        p.Anchor = Cells(static_cast<int32_t>(1 + 2 * (i % 30000)), 1 + static_cast<int32_t>(i / 30000) * 3, 1, 2);
        source->AddImage(SeededPng(i), TXlsImgType::Png, p);
    }
    auto dest = std::make_shared<TXlsFile>();
    dest->NewFile(1);
    // The seeds start at 1,000,000, away from the source's 0 to n - 1, so up to a million source
    // pictures none is equal to one the destination already holds and the copy can't be answered
    // by an image that is there.
    for (int64_t i = 0; i < 4; ++i) {
        TImageProperties p;
        p.Anchor = Cells(1 + 2 * static_cast<int32_t>(i), 1, 1, 2);
        dest->AddImage(SeededPng(1000000 + i), TXlsImgType::Png, p);
    }
    // Copies sheet 1 of the source in front of position 2 of the destination, once. The call
    // changes the destination, so a second run of the same function would start from a book that
    // already has the copy.
    return [source, dest] { dest->InsertAndCopySheets(1, 2, 1, source.get()); };
}

// A sheet of n rectangles, or of n comments, copied into another book.
std::function<void()> CopyShapesOrComments(int64_t n, bool comments)
{
    auto source = std::make_shared<TXlsFile>();
    source->NewFile(1);
    for (int64_t i = 0; i < n; ++i) {
        // Both variables share one auto, so both initialisers must have the type int32_t. Rows are
        // two apart and bands four columns wide: object 30,001 lands on row 3, column 5.
        const auto row = static_cast<int32_t>(1 + 2 * (i % 30000)), col = 1 + static_cast<int32_t>(i / 30000) * 4;
        if (comments) {
            // A comment belongs to a cell and needs no anchor. Its text ends in the object's
            // number, so no two comments are equal, and the continue leaves out the shape of the
            // other case.
            source->SetCommentText(row, col, u"Note " + Utf8ToUtf16(std::to_string(i)));
            continue;
        }
        TObjectProperties p;
        p.Anchor = Cells(row, col, 1, 2);
        AddAutoShape(*source, p, 1);
    }
    auto dest = std::make_shared<TXlsFile>();
    dest->NewFile(1);
    // The counts are read from the active sheet, so the copy at position 2 is made active first.
    // They are computed as arguments of Show, so they are part of the work whether or not anything
    // is printed.
    return [source, dest] {
        dest->InsertAndCopySheets(1, 2, 1, source.get());
        dest->SetActiveSheetIndex(2);
        Show(std::to_string(dest->GetCommentRowCount()) + " rows of comments, " +
             std::to_string(GetObjectCount(*dest)) + " objects\n");
    };
}

// --- Binary chart sheets --------------------------------------------------------------

namespace chartrec {
// A chart substream is a tree written flat: a Begin opens the children of the record before it and
// an End closes them. Each Begin placed in a list of records needs its own End.
const TRec Begin{0x1033, {}};
const TRec End{0x1034, {}};
TRec Chart() { return {0x1002, std::vector<uint8_t>(16, 0)}; }
// The two 4s are the numbers of categories and of values of the series. They agree with the four
// cells, B2 to B5, that Area3d refers to; a different range there needs different counts here.
TRec Series() { return {0x1003, Bytes().u16(1).u16(1).u16(4).u16(4).u16(1).u16(0).v}; }
// A link of the series: 0 its name, 1 its values, 2 its categories; the
// formula given, or none.
TRec Link(unsigned id, const std::vector<uint8_t>& formula)
{
    // The second byte says where the data comes from: 2 for a reference, 1 for a link that has no
    // formula. The last field is the length of the formula bytes appended after it, 11 for Area3d
    // and 0 for an empty link.
    Bytes b = Bytes().u8(id).u8(formula.empty() ? 1 : 2).u16(0).u16(0).u16(static_cast<unsigned>(formula.size()));
    return {0x1051, b.append(formula).v};
}
// The length is one byte, so the text can have at most 255 characters, and the zero byte after it
// marks 8-bit characters as BIFF8 wants. "S" gives 00 00 01 00 53. BIFF5 has no such marker, which
// is why Biff5ChartSheets writes this record itself.
TRec SeriesText(const std::string& s) { return {0x100D, Bytes().u16(0).u8(static_cast<unsigned>(s.size())).u8(0).chars(s).v}; }
TRec AxisParent() { return {0x1041, Bytes().u16(0).zeros(16).v}; }
// Type 0 is the category axis and type 1 the value axis; OneSeries writes one of each. The zeros
// fill the record to its 18 bytes.
TRec Axis(unsigned type) { return {0x101D, Bytes().u16(type).zeros(16).v}; }
TRec ChartFormat() { return {0x1014, std::vector<uint8_t>(20, 0)}; }
TRec Bar() { return {0x1017, Bytes().u16(0).u16(50).u16(0).v}; }
TRec Legend() { return {0x1015, std::vector<uint8_t>(20, 0)}; }

// A chart of one series whose values are the formula.
std::vector<TRec> OneSeries(const std::vector<uint8_t>& values)
{
    // The nesting must balance. The series closes after its links, each axis opens and closes
    // empty, and the four Ends before the Eof close, in order, the legend, the chart format, the
    // axis parent and the chart. A record added with children needs its own pair.
    return {Bof(0x20), {0x1001, {0, 0}}, Chart(), Begin, Series(), Begin, Link(0, {}), SeriesText("S"),
            Link(1, values), Link(2, {}), End, AxisParent(), Begin, Axis(0), Begin, End, Axis(1), Begin, End,
            ChartFormat(), Begin, Bar(), Legend(), Begin, End, End, End, End, Eof()};
}
} // namespace chartrec

// Sheet1!$B$2:$B$5 through extern sheet 0.
std::vector<uint8_t> Area3d() { return {0x3B, 0, 0, 1, 0, 4, 0, 1, 0, 1, 0}; }

// A BIFF8 NAME record: 8-bit text, the formula's bytes.
TRec NameRecord(const std::string& text, const std::vector<uint8_t>& formula)
{
    // The two lengths, of the name in one byte and of the formula in two, come before the data
    // they measure. A zero sheet field makes the name belong to the whole workbook. Of the last
    // five zero bytes four are lengths of absent texts and the fifth marks the name as 8-bit
    // characters.
    Bytes b;
    b.u16(0).u8(0).u8(static_cast<unsigned>(text.size())).u16(static_cast<unsigned>(formula.size()));
    b.u16(0).u16(0).u8(0).u8(0).u8(0).u8(0).u8(0).chars(text).append(formula);
    return {0x0018, b.v};
}

// A worksheet and n chart sheets of one series each; with names, the
// workbook has n names and chart i links its values to name i.
std::vector<uint8_t> Biff8ChartSheets(int64_t n, bool named)
{
    TBiff8Book book;
    // The worksheet comes first, so it has index 0, the sheet that the EXTERNSHEET entry below
    // refers to. Sheet entries in the globals and substreams in Sheets are added in step, because
    // the two lists correspond by position.
    book.Globals = {Bof(5), Window1(0), BoundSheet("Sheet1")};
    book.Sheets.push_back({Bof(0x10), Eof()});
    for (int64_t i = 0; i < n; ++i) {
        // 0x0200 puts 2 in the type byte of the entry, which marks a chart sheet; without it the
        // entry would announce a worksheet while its substream starts with a chart BOF.
        book.Globals.push_back(BoundSheet("Chart" + std::to_string(i + 1), 0x0200));
        // Name indexes are 1-based and 16 bits wide, so they wrap at 60,000: chart 59,999 uses
        // name 60,000 and chart 60,000 uses name 1 again. The loop that writes the names stops at
        // the same 60,000, and the two limits must change together.
        const auto name = static_cast<unsigned>(i % 60000 + 1);
        // The named case is a name token, 0x23, with the index low byte first and two zero bytes.
        // Name 300 is 0x012C and gives 23 2C 01 00 00. The other case points straight at the
        // cells, so both kinds of chart end at the same range.
        book.Sheets.push_back(chartrec::OneSeries(named ? std::vector<uint8_t>{0x23, static_cast<uint8_t>(name & 0xFF),
                                                                                static_cast<uint8_t>(name >> 8), 0, 0}
                                                        : Area3d()));
    }
    book.Globals.push_back({0x01AE, {1, 0, 1, 4}});  // SUPBOOK: this workbook
    // One entry: book 0, first sheet 0, last sheet 0. Area3d carries extern-sheet index 0 and is
    // resolved through this entry, so charts and names alike depend on it.
    book.Globals.push_back({0x0017, {1, 0, 0, 0, 0, 0, 0, 0}});  // EXTERNSHEET: Sheet1
    // Names are found by their position, so they must be written in order: the record added for i
    // is name i + 1, the index that chart i holds.
    if (named)
        for (int64_t i = 0; i < n && i < 60000; ++i)
            book.Globals.push_back(NameRecord("Range" + std::to_string(i + 1), Area3d()));
    book.Globals.push_back(Eof());
    return CompoundFile({{u"Workbook", book.Build()}});
}

// --- Open XML packages ---------------------------------------------------------------

const std::string kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
const std::string kDmlNs = "http://schemas.openxmlformats.org/drawingml/2006/main";

std::string TwoCellAnchor(const std::string& body)
{
    // Drawing rows and columns count from 0, so the object reaches from B2 to the corner of E9.
    // Objects built with this share that place and lie over each other; the cases using it depend
    // on the number of objects, not on where they are.
    return "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>"
           "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>8"
           "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>" + body + "<xdr:clientData/></xdr:twoCellAnchor>";
}

std::string DrawingPart(const std::string& anchors)
{
    // All four prefixes are declared on the root, so the anchor strings can use xdr, a, r and c
    // without declaring them. An anchor that needs a further namespace must declare it itself or
    // have it added here.
    return "<xdr:wsDr xmlns:xdr=\"" + kDrawingNs + "\" xmlns:a=\"" + kDmlNs + "\" xmlns:r=\"" + kRelNs + "\" xmlns:c=\"" +
           kChartNs + "\">" + anchors + "</xdr:wsDr>";
}

// The workbook part listing the sheets given.
void AddWorkbookPart(TXlsxBench& b, const std::string& sheets)
{
    // Takes the finished list of sheets, so it is called once the list is complete. Each r:id in
    // the list must have a relationship of xl/workbook.xml with the same id, which the callers add
    // alongside.
    b.Parts.push_back({"xl/workbook.xml",
                       "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><sheets>" + sheets + "</sheets></workbook>",
                       "spreadsheetml.sheet.main+xml"});
}

// Sheet k of the kind given ("worksheet" or "chartsheet"), listed among the
// sheets, its part holding the children given and then its drawing of the
// anchors given.
void AddSheetWithDrawing(TXlsxBench& b, std::string& sheets, const std::string& k, const std::string& kind,
                         const std::string& namePrefix, const std::string& children, const std::string& anchors)
{
    // The number k ties everything together: it appears in the sheet's part name, sheetId and
    // relationship id and in the name of the drawing part. With k "3" and kind "chartsheet" these
    // are xl/chartsheets/sheet3.xml, rId3 and drawing3.xml, so k must be unique in the workbook.
    const std::string part = "xl/" + kind + "s/sheet" + k + ".xml";
    sheets += "<sheet name=\"" + namePrefix + k + "\" sheetId=\"" + k + "\" r:id=\"rId" + k + "\"/>";
    b.Rels.push_back({"xl/workbook.xml", "rId" + k, kind, kind + "s/sheet" + k + ".xml"});
    // The children come before the drawing element because the order of a sheet's elements is
    // fixed by the schema, and sheetData and sheetPr both precede drawing.
    b.Parts.push_back({part,
                       "<" + kind + " xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">" + children +
                           "<drawing r:id=\"rIdD\"/></" + kind + ">",
                       "spreadsheetml." + kind + "+xml"});
    // Relationship ids belong to the part they start from, so the same rIdD serves for all the
    // sheets. The drawing's own relationships are left to the caller, who must name the source
    // part drawing k in the same way.
    b.Rels.push_back({part, "rIdD", "drawing", "../drawings/drawing" + k + ".xml"});
    b.Parts.push_back({"xl/drawings/drawing" + k + ".xml", DrawingPart(anchors), "drawing+xml"});
}

// n worksheets, each with a drawing of one picture of its own (2 KB).
std::vector<uint8_t> XlsxSheetPictures(int64_t n)
{
    TXlsxBench b;
    std::string sheets;
    for (int64_t i = 0; i < n; ++i) {
        const std::string k = std::to_string(i + 1);
        AddSheetWithDrawing(b, sheets, k, "worksheet", "Sheet", "<sheetData/>",
                            TwoCellAnchor("<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"Picture " + k +
                                          "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rIdP\"/>"
                                          "<a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:prstGeom "
                                          "prst=\"rect\"/></xdr:spPr></xdr:pic>"));
        // Must name the drawing part just added by AddSheetWithDrawing, and the id must be the one
        // in the blip. It can be rIdP for each sheet since each drawing has its own relationships.
        b.Rels.push_back({"xl/drawings/drawing" + k + ".xml", "rIdP", "image", "../media/image" + k + ".png"});
        // The seed is the sheet's index, so the images differ in header and padding and one stored
        // image can't stand for several sheets.
        const std::vector<uint8_t> png = SeededPng(i, 2048);
        b.Parts.push_back({"xl/media/image" + k + ".png", std::string(png.begin(), png.end()), ""});
    }
    AddWorkbookPart(b, sheets);
    return b.Build();
}

// A worksheet of data and n chart sheets, each showing a chart of one series.
std::vector<uint8_t> XlsxChartSheets(int64_t n)
{
    TXlsxBench b;
    // The data sheet takes number 1 and rId1 by hand, because it has no drawing and so doesn't go
    // through AddSheetWithDrawing.
    std::string sheets = "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>";
    b.Rels.push_back({"xl/workbook.xml", "rId1", "worksheet", "worksheets/sheet1.xml"});
    b.Parts.push_back({"xl/worksheets/sheet1.xml",
                       "<worksheet xmlns=\"" + kMainNs + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                       "<c r=\"B1\"><v>2</v></c></row></sheetData></worksheet>",
                       "spreadsheetml.worksheet+xml"});
    for (int64_t i = 0; i < n; ++i) {
        // Starts at 2, after the data sheet: the first chart sheet is sheet2.xml, rId2 and
        // "Chart2". Starting at 1 would give two sheets the same id.
        const std::string k = std::to_string(i + 2);
        // A chart sheet has no cells to anchor to, so the frame is placed by position and size
        // instead of by TwoCellAnchor.
        AddSheetWithDrawing(b, sheets, k, "chartsheet", "Chart", "<sheetPr/>",
                            "<xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"0\"/><xdr:ext cx=\"8000000\" "
                            "cy=\"5000000\"/><xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr "
                            "id=\"2\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
                            "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm>"
                            "<a:graphic><a:graphicData uri=\"" + kChartNs + "\"><c:chart r:id=\"rIdC\"/>"
                            "</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/>"
                            "</xdr:absoluteAnchor>");
        b.Rels.push_back({"xl/drawings/drawing" + k + ".xml", "rIdC", "chart", "../charts/chart" + k + ".xml"});
        // The series refers to A1:B1 of the data sheet by its name, so "Data" here and in the list
        // of sheets must stay the same.
        b.Parts.push_back({"xl/charts/chart" + k + ".xml",
                           "<c:chartSpace xmlns:c=\"" + kChartNs + "\"><c:chart><c:plotArea><c:barChart><c:ser>"
                           "<c:idx val=\"0\"/><c:order val=\"0\"/><c:val><c:numRef><c:f>Data!$A$1:$B$1</c:f>"
                           "</c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart></c:chartSpace>",
                           "drawingml.chart+xml"});
    }
    AddWorkbookPart(b, sheets);
    return b.Build();
}

// --- Form controls -------------------------------------------------------------------

// n sheets, each with a check box linked to a cell of its own, dumped.
std::function<void()> DumpSheetBoxes(int64_t n)
{
    auto file = std::make_shared<TXlsFile>();
    file->NewFile(static_cast<int32_t>(n));
    // Controls are added to the active sheet, so each sheet is made active before its box is
    // added. The linked address has no sheet name and so means A1 of the box's own sheet; the
    // cases linked onward name another sheet.
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        AddCheckbox(*file, Cells(2, 2, 1, 2), u"Tick", 0, TCellAddress::Create(1, 1), u"Box");
    }
    // The dump is built as the argument of Show, so its cost is there even when nothing is
    // printed. It leaves the book to be dumped again, unlike the cases that copy or add.
    return [file] { Show(vf::DumpWorkbook(*file, {})); };
}

// A book of n sheets read from a file that has an extern-sheet entry for
// every sheet, as one whose formulas name them all.
std::shared_ptr<TXlsFile> BookOfSheetsNamedByReferences(int64_t n, std::vector<std::string>& names)
{
    // The names are appended to the caller's vector, which must come in empty: SimpleBook makes
    // one sheet for each entry, and AddBoxesLinkedOnward later uses the same vector to find the
    // next sheet.
    for (int64_t i = 1; i <= n; ++i)
        names.push_back("Sheet" + std::to_string(i));
    TBiff8Book book = SimpleBook(names);
    const auto sheets = static_cast<unsigned>(n);
    Bytes externSheets;
    // A count and then three 16-bit fields for each sheet: book 0, first sheet i, last sheet i.
    // Two sheets give 2, 0 0 0, 0 1 1. At 1,200 sheets, eight times the default, the body is 7,202
    // bytes, still under the 8,224 that one BIFF8 record may hold.
    externSheets.u16(sheets);
    for (unsigned i = 0; i < sheets; ++i)
        externSheets.u16(0).u16(i).u16(i);
    // Inserting at end() - 1 puts the record in front of the one that closes the globals. SUPBOOK
    // goes in first and EXTERNSHEET after it at the same place, so they end up in that order, and
    // the entries can refer to book 0. The sheet count here must be that of the book.
    book.Globals.insert(book.Globals.end() - 1, {0x01AE, Bytes().u16(sheets).u16(0x0401).v});
    book.Globals.insert(book.Globals.end() - 1, {0x0017, externSheets.v});
    const std::vector<uint8_t> bytes = CompoundFile({{u"Workbook", book.Build()}});
    auto file = std::make_shared<TXlsFile>();
    TMemoryStream stream(bytes);
    file->OpenFromStream(stream);
    return file;
}

void AddBoxesLinkedOnward(TXlsFile& file, const std::vector<std::string>& names)
{
    const auto n = static_cast<int32_t>(names.size());
    for (int32_t s = 1; s <= n; ++s) {
        file.SetActiveSheetIndex(s);
        // s counts from 1 and the vector from 0, so names[s] is the sheet after s, and the
        // remainder brings the last sheet back to the first. With three sheets, s = 1 gives
        // "Sheet2" and s = 3 gives "Sheet1". For an empty vector the loop doesn't start, so
        // nothing is divided by 0.
        const std::u16string next = Utf8ToUtf16(names[static_cast<size_t>(s % n)]);
        AddCheckbox(file, Cells(2, 2, 1, 2), u"Tick", 0, TCellAddress::CreateWithSheet(next, 1, 1, true, true), u"Box");
    }
}

// n sheets, each with a check box linked to a cell of the next sheet (the
// last to the first), dumped: each sheet's listing reads the workbook's
// extern sheets.
std::function<void()> DumpSheetBoxesLinkedOnward(int64_t n)
{
    std::vector<std::string> names;
    std::shared_ptr<TXlsFile> file = BookOfSheetsNamedByReferences(n, names);
    // The boxes are added before the function is returned, so that the function holds the dump
    // alone. AddSheetBoxesLinkedOnward puts the same step inside its function to measure the
    // adding.
    AddBoxesLinkedOnward(*file, names);
    return [file] { Show(vf::DumpWorkbook(*file, {})); };
}

// The same book: the check boxes added, each linked to the next sheet.
std::function<void()> AddSheetBoxesLinkedOnward(int64_t n)
{
    // The names are shared because the function returned uses them later, after this builder has
    // ended; in the dump case a local vector is enough.
    auto names = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<TXlsFile> file = BookOfSheetsNamedByReferences(n, *names);
    return [file, names] { AddBoxesLinkedOnward(*file, *names); };
}

// n worksheets of an Open XML book, each with a check box linked to a cell
// of the next sheet (the last to the first); every sheet renamed in turn.
// Each rename makes the links naming that sheet follow.
std::function<void()> RenameSheetsOfLinkedXlsxBoxes(int64_t n)
{
    TXlsxBench b;
    std::string sheets;
    for (int64_t i = 0; i < n; ++i) {
        // The same ring of links, here with i from 0: for n = 3 the sheets 1, 2 and 3 link to 2, 3
        // and 1.
        const std::string k = std::to_string(i + 1), next = std::to_string(i + 1 < n ? i + 2 : 1);
        const std::string part = "xl/worksheets/sheet" + k + ".xml", vml = "xl/drawings/vmlDrawing" + k + ".vml";
        sheets += "<sheet name=\"Sheet" + k + "\" sheetId=\"" + k + "\" r:id=\"rId" + k + "\"/>";
        b.Rels.push_back({"xl/workbook.xml", "rId" + k, "worksheet", "worksheets/sheet" + k + ".xml"});
        b.Parts.push_back({part,
                           "<worksheet xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs +
                               "\"><sheetData/><legacyDrawing r:id=\"rIdV\"/></worksheet>",
                           "spreadsheetml.worksheet+xml"});
        b.Rels.push_back({part, "rIdV", "vmlDrawing", "../drawings/vmlDrawing" + k + ".vml"});
        // The box is a VML shape whose ClientData says what it is. The FmlaLink names the next
        // sheet in its text, which is what a rename has to find and change. Each sheet has a part
        // of its own, so the shape id can repeat.
        b.Parts.push_back({vml,
                           "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
                           "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t201\"><x:ClientData ObjectType=\"Checkbox\">"
                           "<x:Anchor>1, 0, 1, 0, 2, 0, 3, 0</x:Anchor><x:FmlaLink>Sheet" + next +
                               "!$A$1</x:FmlaLink></x:ClientData></v:shape></xml>",
                           "application/vnd.openxmlformats-officedocument.vmlDrawing"});
    }
    AddWorkbookPart(b, sheets);
    auto bytes = std::make_shared<std::vector<uint8_t>>(b.Build());
    auto stream = std::make_shared<TMemoryStream>(*bytes);
    auto file = std::make_shared<TXlsFile>();
    // The book is opened here, outside the function returned, so that neither the building of the
    // package nor its reading mixes with the renaming.
    file->OpenFromStream(*stream);
    return [file, n] {
        for (int32_t s = 1; s <= n; ++s) {
            file->SetActiveSheetIndex(s);
            // Renaming sheet s touches the box on the sheet before it, whose link names s. The new
            // names can't meet one still in use, as those all begin with "Sheet".
            file->SetActiveSheetName(u"Renamed " + Utf8ToUtf16(std::to_string(s)));
        }
        // The first box is linked to the second sheet, so for n above 1 its linked cell should now
        // be given with the name "Renamed 2". Taking element 0 needs at least one control on the
        // sheet, which the file built above provides.
        file->SetActiveSheetIndex(1);
        Show(Utf16ToUtf8(GetSheetControls(*file)[0].LinkedCell) + "\n");
    };
}

// --- Virtual reading ------------------------------------------------------------------

// Opens the workbook in virtual mode, counting the cells the event gets.
void OpenVirtually(const std::vector<uint8_t>& file, TXlsFile& workbook, int64_t& cells)
{
    TMemoryStream stream(file);
    // Mode and handler must both be set before the stream is opened, since cells are handed to the
    // event while the file is read. The handler keeps a reference to the caller's counter, which
    // therefore has to outlive the reading.
    workbook.VirtualMode = true;
    workbook.OnVirtualCellRead = [&cells](TExcelFile&, TVirtualCellReadEventArgs&) { ++cells; };
    workbook.OpenFromStream(stream);
}

// Reads the workbook in virtual mode.
std::function<void()> ReadVirtually(std::vector<uint8_t> file)
{
    // The file's bytes move into the function, and each call makes a new workbook and a new
    // counter, so it can run repeatedly with the same result. The workbook ends inside the
    // function, which makes its destruction part of the work.
    return [file = std::move(file)] {
        TXlsFile workbook;
        int64_t cells = 0;
        OpenVirtually(file, workbook, cells);
        Show(std::to_string(cells) + " cells read\n");
    };
}

// n rows of a number, an RK number and a text.
std::vector<uint8_t> Biff8Rows(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    for (int64_t i = 0; i < n; ++i) {
        // A BIFF8 sheet has 65,536 rows, so further rows go on in the next three columns: i =
        // 65,536 is row 0, column 3.
        const auto row = static_cast<unsigned>(i % 65536), col = static_cast<unsigned>(3 * (i / 65536));
        AddToSheet(book, 0, Number(row, col, 15, static_cast<double>(i)));
        // An RK number holds the top 30 bits of a double and two flag bits. With both flags 0,
        // 0x3FF00000 is the upper half of 1.0, the value that the .xlsx rows write as text in
        // column B.
        AddToSheet(book, 0, Rk(row, col + 1, 15, 0x3FF00000u));
        AddToSheet(book, 0, Label(row, col + 2, 15, "t" + std::to_string(i)));
    }
    return CompoundFile({{u"Workbook", book.Build()}});
}

// The same rows in a worksheet part.
std::vector<uint8_t> XlsxRows(int64_t n)
{
    std::string rows;
    for (int64_t i = 0; i < n; ++i) {
        const std::string r = std::to_string(i + 1);
        // The text is an inline string, so the package needs no shared-strings part. Rows aren't
        // wrapped as in BIFF8, because an .xlsx sheet has 1,048,576 of them.
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + "</v></c><c r=\"B" + r +
                "\"><v>1</v></c><c r=\"C" + r + "\" t=\"inlineStr\"><is><t>t" + r + "</t></is></c></row>";
    }
    TXlsxBench b;
    AddWorkbookPart(b, "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>");
    b.Rels.push_back({"xl/workbook.xml", "rId1", "worksheet", "worksheets/sheet1.xml"});
    b.Parts.push_back({"xl/worksheets/sheet1.xml",
                       "<worksheet xmlns=\"" + kMainNs + "\"><sheetData>" + rows + "</sheetData></worksheet>",
                       "spreadsheetml.worksheet+xml"});
    return b.Build();
}

// --- Other paths at scale ---------------------------------------------------------------

// A sheet of n check boxes, each linked to a cell of its row, and n option
// buttons in groups of two boxes, copied into a book that has a sheet of
// its own.
std::function<void()> CopyControls(int64_t n)
{
    auto source = std::make_shared<TXlsFile>();
    source->NewFile(1);
    for (int64_t i = 0; i < n; ++i) {
        // 20,000 pairs fill a band, three rows apart, down to row 59,998; the next band starts
        // eight columns on. In the first band the check box covers columns 1 and 2, the option
        // button columns 4 and 5, and the linked cell is column 7, clear of both.
        const auto row = static_cast<int32_t>(1 + 3 * (i % 20000)), col = 1 + static_cast<int32_t>(i / 20000) * 8;
        AddCheckbox(*source, Cells(row, col, 1, 2), u"Tick", 0, TCellAddress::Create(row, col + 6), u"");
        AddRadioButton(*source, Cells(row, col + 3, 1, 2), u"Pick", u"");
    }
    auto dest = std::make_shared<TXlsFile>();
    dest->NewFile(1);
    return [source, dest] {
        dest->InsertAndCopySheets(1, 2, 1, source.get());
        // One check box and one option button per step are counted on the copy, which has to be
        // the active sheet for that.
        dest->SetActiveSheetIndex(2);
        Show(std::to_string(GetObjectCount(*dest)) + " objects\n");
    };
}

// A sheet of n local names, each used by a formula of the sheet and by a
// workbook name, copied into another book: InsertAndCopySheets, or
// CopySheetsFromFile when asked.
std::function<void()> CopyLocalNames(int64_t n, bool fromFile)
{
    auto source = std::make_shared<TXlsFile>();
    source->NewFile(1);
    // The sheet is named before any name is defined, because the formulas of the names below refer
    // to it as "Data".
    source->SetActiveSheetName(u"Data");
    for (int64_t i = 0; i < n; ++i) {
        const std::u16string k = Utf8ToUtf16(std::to_string(i + 1));
        TXlsFile::TNamedRangeText name;
        name.Name = u"Local" + k;
        // The index makes the name local to sheet 1, so it has to travel with the sheet when that
        // is copied. CopyMergedNamedCellsFromFile leaves the field alone and gets names of the
        // workbook.
        name.SheetIndex = 1;
        name.Formula = u"Data!$A$" + k;
        source->AddNamedRange(name);
        const auto row = static_cast<int32_t>(1 + i % 60000), col = 2 + static_cast<int32_t>(i / 60000);
        // The name is added before the formula that uses it, so the formula can be resolved when
        // it is set. For i = 2, Local3 is Data!$A$3, A3 holds 2 and B3 is =Local3*2. Formulas
        // begin in column 2 to keep clear of the numbers in column 1.
        source->SetCellFormula(row, col, u"=Local" + k + u"*2", -1);
        source->SetCellValueNumber(row, 1, static_cast<double>(i), -1);
    }
    auto dest = std::make_shared<TXlsFile>();
    dest->NewFile(1);
    // Both ways copy sheet 1 to position 2 of the destination. CopySheetsFromFile takes a list of
    // sheets, the other a first sheet and a number of copies, so the same source compares the two
    // paths.
    return [source, dest, fromFile] {
        if (fromFile)
            dest->CopySheetsFromFile({1}, 2, source.get());
        else
            dest->InsertAndCopySheets(1, 2, 1, source.get());
        Show(std::to_string(dest->GetNamedRangeCount()) + " names\n");
    };
}

// n sheets, each holding a picture, a comment and a check box, copied one
// by one into another book, each after the sheets copied before.
std::function<void()> CopyDrawnSheetsOneByOne(int64_t n)
{
    auto source = std::make_shared<TXlsFile>();
    source->NewFile(static_cast<int32_t>(n));
    for (int32_t s = 1; s <= n; ++s) {
        source->SetActiveSheetIndex(s);
        TImageProperties p;
        p.Anchor = Cells(2, 2, 2, 2);
        // The sheet number is the seed, so each sheet brings an image the destination hasn't seen,
        // and each copy has to add it.
        source->AddImage(SeededPng(s), TXlsImgType::Png, p);
        source->SetCommentText(1, 1, u"Note " + Utf8ToUtf16(std::to_string(s)));
        AddCheckbox(*source, Cells(6, 2, 1, 2), u"Tick", 1, TCellAddress::Create(6, 1), u"");
    }
    auto dest = std::make_shared<TXlsFile>();
    dest->NewFile(1);
    return [source, dest, n] {
        for (int32_t s = 1; s <= n; ++s)
            dest->InsertAndCopySheets(s, dest->GetSheetCount() + 1, 1, source.get());
        Show(std::to_string(dest->GetSheetCount()) + " sheets\n");
    };
}

// n rows, each a merged pair and a formula naming a workbook name of its
// own, copied into another book by CopyCellsFromFile.
std::function<void()> CopyMergedNamedCellsFromFile(int64_t n)
{
    auto source = std::make_shared<TXlsFile>();
    source->NewFile(1);
    for (int64_t i = 0; i < n; ++i) {
        const std::u16string k = Utf8ToUtf16(std::to_string(i + 1));
        TXlsFile::TNamedRangeText name;
        name.Name = u"Name" + k;
        // Refers to the sheet by the name that a new file gives it, so renaming the source's sheet
        // before this loop would leave the names without their target.
        name.Formula = u"Sheet1!$A$" + k;
        source->AddNamedRange(name);
        const auto row = static_cast<int32_t>(i + 1);
        source->SetCellValueNumber(row, 1, static_cast<double>(i), -1);
        source->SetCellFormula(row, 2, u"=Name" + k + u"+1", -1);
        // Row k holds a number in A, the formula =Namek+1 in B and the merged pair C:D. The block
        // copied below is four columns wide to take in all of it.
        source->MergeCells(row, 3, row, 4);
    }
    auto dest = std::make_shared<TXlsFile>();
    dest->NewFile(1);
    return [source, dest, n] {
        dest->CopyCellsFromFile(*source, 1, 1, 1, 1, static_cast<int32_t>(n), 4, TXlsFile::CopyAll);
        // With a merge on each of the n source rows, the destination should show n merged ranges.
        Show(std::to_string(dest->GetMergedRangeCount()) + " merged ranges\n");
    };
}

// A BIFF5 workbook stream of the sheets' records, the first sheet's BOF
// of the type given (0x10 worksheet, 0x20 chart).
std::vector<uint8_t> Biff5Stream(const std::vector<std::pair<std::string, std::vector<TRec>>>& sheets)
{
    TBiff8Book book;
    book.Globals = {Bof(5, 0x0500), Window1(0)};
    // Five equal fonts, in the usual manner of BIFF files, where font index 4 is skipped. The 5
    // before the characters is the length of "Arial" and has to change with the name.
    for (int i = 0; i < 5; ++i)
        book.Globals.push_back({0x0031, Bytes().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).u8(5)
                                            .chars("Arial").v});
    // Formats 0 to 14 are style formats and number 15 is the cell format. The cells of Biff5Rows
    // and Biff5SheetsOfRows name format 15, so the count of 16 can't be lowered without changing
    // them.
    for (int i = 0; i < 16; ++i)
        book.Globals.push_back({0x00E0, Bytes().u16(0).u16(0).u16(i < 15 ? 0xFFF5 : 0x0001).zeros(10).v});
    for (const auto& [name, records] : sheets) {
        // A BOF body holds the version in bytes 0 and 1 and the type from byte 2, so 0x20 there
        // makes the entry a chart sheet and anything else a worksheet. The tests for an empty list
        // and a short body come first, so that byte 2 is read only where it exists.
        const unsigned type = !records.empty() && records[0].Body.size() >= 4 && records[0].Body[2] == 0x20 ? 0x0200 : 0;
        // BIFF5 writes the name as one length byte and 8-bit characters, without the marker byte
        // that BIFF8 puts between them. The name is limited to 255 characters by that length.
        book.Globals.push_back({0x0085, Bytes().u32(0).u16(type).u8(static_cast<unsigned>(name.size())).chars(name).v});
        book.Sheets.push_back(records);
    }
    book.Globals.push_back(Eof());
    // The name of the stream is part of the format: BIFF5 workbooks are in "Book", BIFF8 ones in
    // "Workbook" as the other builders here write it.
    return CompoundFile({{u"Book", book.Build()}});
}

// n rows of a number, an RK number and a text in BIFF5.
std::vector<uint8_t> Biff5Rows(int64_t n)
{
    std::vector<TRec> s{Bof(0x10, 0x0500)};
    for (int64_t i = 0; i < n; ++i) {
        // A BIFF5 sheet has 16,384 rows, so a new band of three columns starts after 16,000: i =
        // 16,000 is row 0, column 3. At 64,000 rows the data takes four bands, twelve columns.
        const auto row = static_cast<unsigned>(i % 16000), col = static_cast<unsigned>(3 * (i / 16000));
        const std::string text = "t" + std::to_string(i);
        s.push_back({0x0203, Bytes().u16(row).u16(col).u16(15).f64(static_cast<double>(i)).v});
        s.push_back({0x027E, Bytes().u16(row).u16(col + 1).u16(15).u32(0x3FF00000u).v});
        // The length of a BIFF5 label has 16 bits and the characters follow it at once, 8 bits
        // each.
        s.push_back({0x0204, Bytes().u16(row).u16(col + 2).u16(15).u16(static_cast<unsigned>(text.size())).chars(text).v});
    }
    s.push_back(Eof());
    return Biff5Stream({{"Sheet1", s}});
}

// The same rows in a BIFF4 worksheet.
std::vector<uint8_t> Biff4Rows(int64_t n)
{
    // The BOF of BIFF4 has its own record number, and the type 0x10 makes the stream a single
    // worksheet. There are no globals, so no sheet name either.
    std::vector<TRec> s{{0x0409, Bytes().u16(0).u16(0x10).u16(0).v}};
    for (int64_t i = 0; i < n; ++i) {
        const auto row = static_cast<unsigned>(i % 16000), col = static_cast<unsigned>(3 * (i / 16000));
        const std::string text = "t" + std::to_string(i);
        s.push_back({0x0203, Bytes().u16(row).u16(col).u16(15).f64(static_cast<double>(i)).v});
        s.push_back({0x027E, Bytes().u16(row).u16(col + 1).u16(15).u32(0x3FF00000u).v});
        s.push_back({0x0204, Bytes().u16(row).u16(col + 2).u16(15).u16(static_cast<unsigned>(text.size())).chars(text).v});
    }
    s.push_back(Eof());
    // A BIFF4 worksheet is the bare run of records; it isn't wrapped in a compound file as the
    // later formats are.
    return Records(s);
}

// The same rows in a Pocket Excel sheet.
std::vector<uint8_t> PocketRows(int64_t n)
{
    // Records here are a one-byte number and then the fields, with no length. A reader has nothing
    // to skip by, so a field too many or too few would shift all that follows.
    Bytes b;
    // Characters take 16 bits each. The cast to unsigned char keeps a byte of 0x80 or more from
    // being sign-extended into a different character.
    auto text = [&b](const std::string& s) {
        for (char c : s)
            b.u16(static_cast<unsigned char>(c));
    };
    b.u8(0x09).u16(0x010E).u16(5);
    // The last byte, 6, is the number of characters of the font name that follows. The sheet entry
    // below has the same pattern, with 6 for "Sheet1".
    b.u8(0x31).u16(200).u16(0).u8(0).u8(0).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).u8(6);
    text("Tahoma");
    b.u8(0xE0).zeros(22);
    b.u8(0x85).u8(0).u8(6);
    text("Sheet1");
    // Ends the globals. The next BOF, of type 0x10, opens the sheet, and a second 0x0A after the
    // rows ends that.
    b.u8(0x0A);
    b.u8(0x09).u16(0x010E).u16(0x10);
    for (int64_t i = 0; i < n; ++i) {
        // A Pocket Excel sheet ends at row 16,384.
        const auto row = static_cast<unsigned>(i % 16000), col = static_cast<unsigned>(3 * (i / 16000));
        const std::string label = "t" + std::to_string(i);
        // The column is a single byte, so it must stay under 256. The field after it is the index
        // of the format, 0 for the one written above.
        b.u8(0x03).u16(row).u8(col).u16(0).f64(static_cast<double>(i));
        b.u8(0x03).u16(row).u8(col + 1).u16(0).f64(1);
        b.u8(0x04).u16(row).u8(col + 2).u16(0).u16(static_cast<unsigned>(label.size()));
        text(label);
    }
    b.u8(0x0A);
    return b.v;
}

// The same rows past row 65,536 of an .xlsx sheet, last first.
std::vector<uint8_t> XlsxRowsPast65536LastFirst(int64_t n)
{
    std::string rows;
    // Runs downward so that the highest row comes first in the part: for n = 3 the rows are 70002,
    // 70001 and 70000. The counter is signed, which the test i >= 0 needs. Up to n = 978,577 the
    // rows stay within the sheet's 1,048,576.
    for (int64_t i = n - 1; i >= 0; --i) {
        const std::string r = std::to_string(70000 + i);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + "</v></c><c r=\"B" + r +
                "\"><v>1</v></c><c r=\"C" + r + "\" t=\"inlineStr\"><is><t>t" + r + "</t></is></c></row>";
    }
    TXlsxBench b;
    AddWorkbookPart(b, "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>");
    b.Rels.push_back({"xl/workbook.xml", "rId1", "worksheet", "worksheets/sheet1.xml"});
    b.Parts.push_back({"xl/worksheets/sheet1.xml",
                       "<worksheet xmlns=\"" + kMainNs + "\"><sheetData>" + rows + "</sheetData></worksheet>",
                       "spreadsheetml.worksheet+xml"});
    return b.Build();
}

// A BIFF5 worksheet and n chart sheets of one series each.
std::vector<uint8_t> Biff5ChartSheets(int64_t n)
{
    using namespace chartrec;
    std::vector<std::pair<std::string, std::vector<TRec>>> sheets{
        {"Sheet1", {Bof(0x10, 0x0500), {0x0203, Bytes().u16(0).u16(0).u16(15).f64(1).v}, Eof()}}};
    // The same tree as OneSeries, with two differences: the series text has no marker byte, and
    // all links are empty, since the bytes of Area3d are laid out for BIFF8. The type 0x20 in the
    // BOF is what makes Biff5Stream list these as chart sheets.
    for (int64_t i = 0; i < n; ++i)
        sheets.push_back({"Chart" + std::to_string(i + 1),
                          {Bof(0x20, 0x0500), {0x1001, {0, 0}}, Chart(), Begin, Series(), Begin, Link(0, {}),
                           {0x100D, Bytes().u16(0).u8(1).chars("S").v}, Link(1, {}), Link(2, {}), End, AxisParent(),
                           Begin, Axis(0), Begin, End, Axis(1), Begin, End, ChartFormat(), Begin, Bar(), Legend(),
                           Begin, End, End, End, End, Eof()}});
    return Biff5Stream(sheets);
}

// n WINDOW1 records (workbook windows) and n sheets, each with its window,
// pane, four selections and a custom view of its own.
std::vector<uint8_t> WindowsAndViews(int64_t n)
{
    std::vector<std::string> names;
    for (int64_t i = 0; i < n; ++i)
        names.push_back("S" + std::to_string(i + 1));
    TBiff8Book book = SimpleBook(names);
    // Starts at 1 because the book comes with one window already, so n - 1 are added. They go in
    // at position 2, near the start of the globals, and as they are all equal their order doesn't
    // matter.
    for (int64_t i = 1; i < n; ++i)
        book.Globals.insert(book.Globals.begin() + 2, Window1(0));
    for (int64_t i = 0; i < n; ++i) {
        const auto s = static_cast<size_t>(i);
        AddToSheet(book, s, Window2(0x06B6));
        // The pane is split at 100 and 5, with row 10 and column 2 first in the lower and right
        // panes, and pane 0 active. The four selections that follow, one for each pane number,
        // each select the single cell B2.
        AddToSheet(book, s, {0x0041, Bytes().u16(100).u16(5).u16(10).u16(2).u16(0).v});
        for (unsigned pane = 0; pane < 4; ++pane)
            AddToSheet(book, s, {0x001D, Bytes().u8(pane).u16(1).u16(1).u16(0).u16(1).u16(1).u16(1).u8(1).u8(1).v});
        Bytes guid;
        // The first 16 bytes identify the view, 4 + 2 + 2 + 8, and i + 1 at the front makes them
        // different on each sheet. The 48 zeros appended next bring the record to 64 bytes.
        guid.u32(static_cast<uint32_t>(i + 1)).u16(1).u16(2).zeros(8);
        AddToSheet(book, s, {0x01AA, guid.zeros(48).v});
        // Stands between the records that begin and end the custom view, so it describes the view
        // and not the sheet's own window. Its flags lack the bits 0x0600, selected and active,
        // that the first one has.
        AddToSheet(book, s, Window2(0x00B6));
        AddToSheet(book, s, {0x01AB, Bytes().u16(1).v});
    }
    return CompoundFile({{u"Workbook", book.Build()}});
}

// An .xlsx sheet of n check boxes (VML shapes), each linked to a cell of
// its row; each box's state set, then read, by its index.
std::function<void()> SetEachXlsxCheckBox(int64_t n)
{
    std::string shapes;
    for (int64_t i = 0; i < n; ++i) {
        // Anchor rows count from 0 and cell rows from 1, so box 3 has anchor row 6 and cell $A$7,
        // which is the same row. The step of two rows keeps the boxes apart.
        const std::string row = std::to_string(2 * i), cell = std::to_string(2 * i + 1);
        // Shape ids must differ within one VML part, so they count up from 1025. The anchor starts
        // and ends in the same row, 10 units high, and a link without a sheet name means a cell of
        // this sheet.
        shapes += "<v:shape id=\"_x0000_s" + std::to_string(1025 + i) + "\" type=\"#_x0000_t201\"><x:ClientData "
                  "ObjectType=\"Checkbox\"><x:Anchor>1, 0, " + row + ", 0, 2, 0, " + row +
                  ", 10</x:Anchor><x:FmlaLink>$A$" + cell + "</x:FmlaLink></x:ClientData></v:shape>";
    }
    TXlsxBench b;
    AddWorkbookPart(b, "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>");
    b.Rels.push_back({"xl/workbook.xml", "rId1", "worksheet", "worksheets/sheet1.xml"});
    b.Parts.push_back({"xl/worksheets/sheet1.xml",
                       "<worksheet xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs +
                           "\"><sheetData/><legacyDrawing r:id=\"rIdV\"/></worksheet>",
                       "spreadsheetml.worksheet+xml"});
    b.Rels.push_back({"xl/worksheets/sheet1.xml", "rIdV", "vmlDrawing", "../drawings/vmlDrawing1.vml"});
    b.Parts.push_back({"xl/drawings/vmlDrawing1.vml",
                       "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" +
                           shapes + "</xml>",
                       "application/vnd.openxmlformats-officedocument.vmlDrawing"});
    auto bytes = std::make_shared<std::vector<uint8_t>>(b.Build());
    auto file = std::make_shared<TXlsFile>();
    TMemoryStream stream(*bytes);
    file->OpenFromStream(stream);
    return [file, bytes] {
        // The drawing has nothing but check boxes, so the object count is their number and each
        // index from 1 to count is valid for the two state functions.
        const int32_t count = file->GetObjectCount();
        int64_t set = 0;
        // All boxes are set before the first is read, so each read is made on a sheet where the
        // other boxes have changed too. A state of 1 read back adds 1, so the sum equals the count
        // when each setting held.
        for (int32_t i = 1; i <= count; ++i)
            SetCheckboxState(*file, i, 1);
        for (int32_t i = 1; i <= count; ++i)
            set += GetCheckboxState(*file, i);
        // A1 is the cell linked to the first box, so its being a boolean shows that setting the
        // box also reached the cell.
        Show(std::to_string(count) + " objects, " + std::to_string(set) + " set, A1 " +
             (file->GetCellValue(1, 1).IsBoolean() ? "set" : "not set") + "\n");
    };
}

// One worksheet whose drawing holds n shapes with text, n pictures (each an
// image part of its own) and n embedded charts (each a chart part), with a
// hyperlink on each shape: every part and relationship found per object.
std::vector<uint8_t> XlsxDrawingOfMany(int64_t n)
{
    TXlsxBench b;
    std::string sheets, anchors;
    const std::string drawing = "xl/drawings/drawing1.xml";
    for (int64_t i = 0; i < n; ++i) {
        // Each step uses three object ids, 3i + 2 to 3i + 4: first 2, 3 and 4, then 5, 6 and 7.
        // They don't repeat within the drawing; a fourth object per step would need a factor of 4.
        const std::string k = std::to_string(i + 1), id = std::to_string(3 * i + 2);
        anchors += TwoCellAnchor("<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" + id + "\" name=\"Box " + k +
                                 "\"><a:hlinkClick r:id=\"rIdH" + k + "\"/></xdr:cNvPr><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>"
                                 "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"FF0000\"/>"
                                 "</a:solidFill></xdr:spPr><xdr:txBody><a:bodyPr/><a:p><a:r><a:t>text " + k +
                                 "</a:t></a:r></a:p></xdr:txBody></xdr:sp>");
        anchors += TwoCellAnchor("<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(3 * i + 3) + "\" name=\"Picture " +
                                 k + "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rIdP" + k +
                                 "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:prstGeom "
                                 "prst=\"rect\"/></xdr:spPr></xdr:pic>");
        anchors += TwoCellAnchor("<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"" +
                                 std::to_string(3 * i + 4) + "\" name=\"Chart " + k + "\"/><xdr:cNvGraphicFramePr/>"
                                 "</xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm>"
                                 "<a:graphic><a:graphicData uri=\"" + kChartNs + "\"><c:chart r:id=\"rIdC" + k +
                                 "\"/></a:graphicData></a:graphic></xdr:graphicFrame>");
        // All relationships of the objects start from the one drawing part, so here, unlike in the
        // cases with a drawing per sheet, the ids need the number k to stay apart. The letter H, P
        // or C separates the three kinds.
        b.Rels.push_back({drawing, "rIdH" + k, "hyperlink", "http://example.com/" + k});
        b.Rels.push_back({drawing, "rIdP" + k, "image", "../media/image" + k + ".png"});
        // 33 bytes of header and 31 of padding, small so that the finding of parts counts more
        // than the copying of image data.
        const std::vector<uint8_t> png = SeededPng(i, 64);
        b.Parts.push_back({"xl/media/image" + k + ".png", std::string(png.begin(), png.end()), ""});
        b.Rels.push_back({drawing, "rIdC" + k, "chart", "../charts/chart" + k + ".xml"});
        b.Parts.push_back({"xl/charts/chart" + k + ".xml",
                           "<c:chartSpace xmlns:c=\"" + kChartNs + "\"><c:chart><c:plotArea><c:barChart><c:ser>"
                           "<c:idx val=\"0\"/><c:order val=\"0\"/><c:val><c:numRef><c:f>Sheet1!$A$1:$B$1</c:f>"
                           "</c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart></c:chartSpace>",
                           "drawingml.chart+xml"});
    }
    // The number "1" makes the drawing drawing1.xml, the part the relationships above start from,
    // and the sheet "Sheet1", the one the charts' formulas name. The two cells are those the
    // charts plot.
    AddSheetWithDrawing(b, sheets, "1", "worksheet", "Sheet", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\">"
                        "<v>2</v></c></row></sheetData>", anchors);
    AddWorkbookPart(b, sheets);
    return b.Build();
}

// The drawing of many objects in a package encrypted with a password
// (agile encryption), opened and dumped: its parts are read one after the
// other from the same decrypted view.
std::function<void()> OpenEncryptedAndDump(std::vector<uint8_t> package)
{
    // The package is encrypted while the function is being made, so a run measures decrypting,
    // opening and dumping, not encrypting. The password must be set on the workbook before it
    // opens the stream, and be the one used here.
    return [file = EncryptPackage(package, true, u"password").File()] {
        TMemoryStream stream(file);
        TXlsFile workbook;
        workbook.Protection.OpenPassword = u"password";
        workbook.OpenFromStream(stream);
        Show(vf::DumpWorkbook(workbook, {}));
    };
}

// One worksheet whose drawing shows the same image part (1 MB) n times,
// opened and each picture read.
std::function<void()> OneImageShownManyTimes(int64_t n)
{
    TXlsxBench b;
    std::string sheets, anchors;
    for (int64_t i = 0; i < n; ++i)
        anchors += TwoCellAnchor("<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(i + 2) + "\" name=\"Picture " +
                                 std::to_string(i + 1) + "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip "
                                 "r:embed=\"rIdP\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:prstGeom "
                                 "prst=\"rect\"/></xdr:spPr></xdr:pic>");
    AddSheetWithDrawing(b, sheets, "1", "worksheet", "Sheet", "<sheetData/>", anchors);
    // One relationship, used by all n pictures through the same id. The file therefore holds the
    // image once, and grows with n by a few hundred bytes of XML for each picture.
    b.Rels.push_back({"xl/drawings/drawing1.xml", "rIdP", "image", "../media/image1.png"});
    const std::vector<uint8_t> png = SeededPng(1, 1 << 20);
    b.Parts.push_back({"xl/media/image1.png", std::string(png.begin(), png.end()), ""});
    AddWorkbookPart(b, sheets);
    return [file = ZipOf(b.Entries(), {})] {
        TMemoryStream stream(file);
        TXlsFile workbook;
        workbook.OpenFromStream(stream);
        size_t bytes = 0;
        // Each round has a vector of its own, so the image is delivered in full each time. For n =
        // 50 the sum should be 50 * 1,048,576 = 52,428,800 bytes.
        for (int32_t i = 1; i <= workbook.GetImageCount(); ++i) {
            std::vector<uint8_t> image;
            workbook.GetImage(i, image);
            bytes += image.size();
        }
        Show("pictures " + std::to_string(workbook.GetImageCount()) + ", bytes " + std::to_string(bytes) + "\n");
    };
}

// n worksheets whose background is the same image part (1 MB), opened and
// each background read.
std::function<void()> OneBackgroundOfManySheets(int64_t n)
{
    TXlsxBench b;
    std::string sheets;
    for (int64_t i = 0; i < n; ++i) {
        const std::string k = std::to_string(i + 1), part = "xl/worksheets/sheet" + k + ".xml";
        sheets += "<sheet name=\"Sheet" + k + "\" sheetId=\"" + k + "\" r:id=\"rId" + k + "\"/>";
        b.Rels.push_back({"xl/workbook.xml", "rId" + k, "worksheet", "worksheets/sheet" + k + ".xml"});
        b.Parts.push_back({part,
                           "<worksheet xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs +
                               "\"><sheetData/><picture r:id=\"rIdP\"/></worksheet>",
                           "spreadsheetml.worksheet+xml"});
        // Each sheet needs its own relationship, as ids are looked up in the part that uses them,
        // but all have the same target. The background is a picture element of the sheet itself,
        // so no drawing part is involved.
        b.Rels.push_back({part, "rIdP", "image", "../media/image1.png"});
    }
    const std::vector<uint8_t> png = SeededPng(1, 1 << 20);
    b.Parts.push_back({"xl/media/image1.png", std::string(png.begin(), png.end()), ""});
    AddWorkbookPart(b, sheets);
    return [file = ZipOf(b.Entries(), {})] {
        TMemoryStream stream(file);
        TXlsFile workbook;
        workbook.OpenFromStream(stream);
        size_t bytes = 0, shown = 0;
        for (int32_t i = 1; i <= workbook.GetSheetCount(); ++i) {
            // The background is that of the active sheet, so the sheet is switched before each
            // read. A sheet without one would add nothing to either total.
            workbook.SetActiveSheetIndex(i);
            TXlsImgType kind;
            std::vector<uint8_t> image;
            workbook.GetBackgroundImage(kind, image);
            bytes += image.size();
            shown += !image.empty();
        }
        Show("backgrounds " + std::to_string(shown) + ", bytes " + std::to_string(bytes) + "\n");
    };
}

// One worksheet of n charts whose plot areas are filled with the same image
// part (1 MB), opened and each chart's picture counted.
std::function<void()> OneFillOfManyCharts(int64_t n)
{
    TXlsxBench b;
    std::string sheets, anchors;
    const std::string drawing = "xl/drawings/drawing1.xml";
    for (int64_t i = 0; i < n; ++i) {
        const std::string k = std::to_string(i + 1), chart = "xl/charts/chart" + k + ".xml";
        anchors += TwoCellAnchor("<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"" +
                                 std::to_string(i + 2) + "\" name=\"Chart " + k + "\"/><xdr:cNvGraphicFramePr/>"
                                 "</xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm>"
                                 "<a:graphic><a:graphicData uri=\"" + kChartNs + "\"><c:chart r:id=\"rIdC" + k +
                                 "\"/></a:graphicData></a:graphic></xdr:graphicFrame>");
        b.Rels.push_back({drawing, "rIdC" + k, "chart", "../charts/chart" + k + ".xml"});
        b.Parts.push_back({chart,
                           "<c:chartSpace xmlns:c=\"" + kChartNs + "\" xmlns:a=\"" + kDmlNs + "\" xmlns:r=\"" + kRelNs +
                               "\"><c:chart><c:plotArea><c:spPr><a:blipFill><a:blip r:embed=\"rIdP\"/></a:blipFill>"
                               "</c:spPr></c:plotArea></c:chart></c:chartSpace>",
                           "drawingml.chart+xml"});
        // The fill is inside the chart part, so the relationship starts from the chart and not
        // from the drawing that shows it.
        b.Rels.push_back({chart, "rIdP", "image", "../media/image1.png"});
    }
    AddSheetWithDrawing(b, sheets, "1", "worksheet", "Sheet", "<sheetData/>", anchors);
    const std::vector<uint8_t> png = SeededPng(1, 1 << 20);
    b.Parts.push_back({"xl/media/image1.png", std::string(png.begin(), png.end()), ""});
    AddWorkbookPart(b, sheets);
    return [file = ZipOf(b.Entries(), {})] {
        TMemoryStream stream(file);
        TXlsFile workbook;
        workbook.OpenFromStream(stream);
        size_t bytes = 0, shown = 0;
        // The pictures are reached through the model, whose list of sheets counts from 0, while
        // the indexes of TXlsFile used elsewhere here count from 1.
        const TSheet& sheet = *workbook.Workbook().Sheets->GetSheet(0);
        // A sheet without charts may have no list, so the pointer is tested before the count.
        // Other kinds of record fail the cast and are passed over, as are charts whose Space is
        // null.
        for (int32_t i = 0; sheet.ChartDef && i < sheet.ChartDef->Count(); ++i)
            if (const auto* chart = dynamic_cast<const TXlsxChartRecord*>(sheet.ChartDef->GetItem(i));
                chart && chart->Space)
                for (const TXlsxChartPicture& picture : chart->Space->Pictures) {
                    bytes += picture.Bytes.size();
                    shown += !picture.Bytes.empty();
                }
        Show("chart pictures " + std::to_string(shown) + ", bytes " + std::to_string(bytes) + "\n");
    };
}

// --- Virtual reading of many sheets ---------------------------------------------------

// n sheets of four rows of a number, an RK number and a text each.
std::vector<uint8_t> Biff8SheetsOfRows(int64_t n)
{
    std::vector<std::string> names;
    for (int64_t s = 0; s < n; ++s)
        names.push_back("S" + std::to_string(s + 1));
    TBiff8Book book = SimpleBook(names);
    // Twelve cells for each sheet, so n sheets should report 12n cells read. Rows are few on
    // purpose of the case: what grows is the number of sheets, not their size.
    for (int64_t s = 0; s < n; ++s)
        for (unsigned row = 0; row < 4; ++row) {
            AddToSheet(book, static_cast<size_t>(s), Number(row, 0, 15, static_cast<double>(s)));
            AddToSheet(book, static_cast<size_t>(s), Rk(row, 1, 15, 0x3FF00000u));
            AddToSheet(book, static_cast<size_t>(s), Label(row, 2, 15, "t" + std::to_string(s)));
        }
    return CompoundFile({{u"Workbook", book.Build()}});
}

// The same sheets in BIFF5.
std::vector<uint8_t> Biff5SheetsOfRows(int64_t n)
{
    std::vector<std::pair<std::string, std::vector<TRec>>> sheets;
    for (int64_t i = 0; i < n; ++i) {
        std::vector<TRec> s{Bof(0x10, 0x0500)};
        const std::string text = "t" + std::to_string(i);
        for (unsigned row = 0; row < 4; ++row) {
            s.push_back({0x0203, Bytes().u16(row).u16(0).u16(15).f64(static_cast<double>(i)).v});
            s.push_back({0x027E, Bytes().u16(row).u16(1).u16(15).u32(0x3FF00000u).v});
            s.push_back({0x0204, Bytes().u16(row).u16(2).u16(15).u16(static_cast<unsigned>(text.size())).chars(text).v});
        }
        // Each sheet's records end with their own Eof, and the list then starts afresh for the
        // next sheet. Biff5Stream adds the globals and their Eof.
        s.push_back(Eof());
        sheets.push_back({"S" + std::to_string(i + 1), s});
    }
    return Biff5Stream(sheets);
}

// The same sheets as worksheet parts.
std::vector<uint8_t> XlsxSheetsOfRows(int64_t n)
{
    TXlsxBench b;
    std::string sheets;
    for (int64_t i = 0; i < n; ++i) {
        const std::string k = std::to_string(i + 1);
        // The rows start empty for each sheet, and the cells hold the sheet's number, so the
        // sheets differ in content as the binary ones do.
        std::string rows;
        for (int r = 1; r <= 4; ++r) {
            const std::string rr = std::to_string(r);
            rows += "<row r=\"" + rr + "\"><c r=\"A" + rr + "\"><v>" + k + "</v></c><c r=\"B" + rr +
                    "\"><v>1</v></c><c r=\"C" + rr + "\" t=\"inlineStr\"><is><t>t" + k + "</t></is></c></row>";
        }
        sheets += "<sheet name=\"S" + k + "\" sheetId=\"" + k + "\" r:id=\"rId" + k + "\"/>";
        b.Rels.push_back({"xl/workbook.xml", "rId" + k, "worksheet", "worksheets/sheet" + k + ".xml"});
        b.Parts.push_back({"xl/worksheets/sheet" + k + ".xml",
                           "<worksheet xmlns=\"" + kMainNs + "\"><sheetData>" + rows + "</sheetData></worksheet>",
                           "spreadsheetml.worksheet+xml"});
    }
    AddWorkbookPart(b, sheets);
    return b.Build();
}

// Read virtually, then a cell set and a row inserted on the last sheet, as
// a caller may after a virtual load.
std::function<void()> ReadVirtuallyThenEdit(std::vector<uint8_t> file)
{
    return [file = std::move(file)] {
        TXlsFile workbook;
        int64_t cells = 0;
        OpenVirtually(file, workbook, cells);
        // Goes through all sheets, not just the last: on each it writes A1 and then makes an
        // insertion that moves rows down from A1. The sheet must be active for both, and the
        // number written first gives the insertion a cell to move.
        for (int32_t s = 1; s <= workbook.GetSheetCount(); ++s) {
            workbook.SetActiveSheetIndex(s);
            workbook.SetCellValueNumber(1, 1, static_cast<double>(s), -1);
            workbook.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
        }
        Show(std::to_string(cells) + " cells read, " + std::to_string(workbook.GetSheetCount()) + " sheets edited\n");
    };
}

const std::vector<TCase>& Cases()
{
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid. An entry has the name for the command line, a label, the default n and a builder.
    // Builders run later, when called with a size, so listing a case costs nothing; lambdas are
    // used where a builder needs more than n.
    static const std::vector<TCase> cases = {
        {"copypictures", "pictures, sheet to a book", 1000, CopyPictures},
        {"b8chartsheets", "chart sheets, dumped", 1000, [](int64_t n) { return OpenAndDump(Biff8ChartSheets(n, false)); }},
        {"b8chartsnamed", "chart sheets + names, dumped", 1000, [](int64_t n) { return OpenAndDump(Biff8ChartSheets(n, true)); }},
        {"xlsxsheetpictures", "sheets of a picture, opened", 100, [](int64_t n) {
             // Opens the file and does nothing more, so reading the pictures or dumping isn't
             // mixed in. The package is built once, in the capture.
             return [file = XlsxSheetPictures(n)] {
                 TMemoryStream stream(file);
                 TXlsFile workbook;
                 workbook.OpenFromStream(stream);
             };
         }},
        {"xlsxchartsheets", "chart sheets, dumped", 1000, [](int64_t n) { return OpenAndDump(XlsxChartSheets(n)); }},
        {"dumpsheetboxes", "sheets of a linked box, dumped", 400, DumpSheetBoxes},
        {"virtualb8", "rows of 3 cells, virtual", 8000, [](int64_t n) { return ReadVirtually(Biff8Rows(n)); }},
        {"virtualxlsx", "rows of 3 cells, virtual", 8000, [](int64_t n) { return ReadVirtually(XlsxRows(n)); }},
        {"copyshapes", "shapes, sheet to a book", 1000, [](int64_t n) { return CopyShapesOrComments(n, false); }},
        {"copycomments", "comments, sheet to a book", 1000, [](int64_t n) { return CopyShapesOrComments(n, true); }},
        {"dumponwardboxes", "sheets of a box linked onward, dumped", 150, DumpSheetBoxesLinkedOnward},
        {"renamexlsxboxes", "sheets of a box linked onward, renamed", 500, RenameSheetsOfLinkedXlsxBoxes},
        {"addonwardboxes", "sheets, a box linked onward added", 150, AddSheetBoxesLinkedOnward},
        {"copycontrols", "check boxes + option buttons, sheet to a book", 250, CopyControls},
        {"copylocalnames", "local names + formulas, sheet to a book", 500, [](int64_t n) { return CopyLocalNames(n, false); }},
        {"copynamesfromfile", "local names + formulas, CopySheetsFromFile", 500, [](int64_t n) { return CopyLocalNames(n, true); }},
        {"copydrawnsheets", "sheets of a picture, note, box, one by one", 50, CopyDrawnSheetsOneByOne},
        {"cellsfromfile", "rows of a merge + a named formula", 1000, CopyMergedNamedCellsFromFile},
        {"virtualb5", "rows of 3 cells, virtual", 8000, [](int64_t n) { return ReadVirtually(Biff5Rows(n)); }},
        {"virtualb4", "rows of 3 cells, virtual", 8000, [](int64_t n) { return ReadVirtually(Biff4Rows(n)); }},
        {"virtualpxl", "rows of 3 cells, virtual", 8000, [](int64_t n) { return ReadVirtually(PocketRows(n)); }},
        {"virtualpast65536", "rows past 65,536, last first, virtual", 8000, [](int64_t n) { return ReadVirtually(XlsxRowsPast65536LastFirst(n)); }},
        {"b5chartsheets", "chart sheets, dumped", 500, [](int64_t n) { return OpenAndDump(Biff5ChartSheets(n)); }},
        {"b8windows", "windows + sheets of views", 250, [](int64_t n) { return OpenAndDump(WindowsAndViews(n)); }},
        {"xlsxboxstates", "linked check boxes, each set and read", 500, SetEachXlsxCheckBox},
        {"xlsxdrawingofmany", "shapes + pictures + charts of one drawing, dumped", 250,
         [](int64_t n) { return OpenAndDump(XlsxDrawingOfMany(n)); }},
        {"agiledrawingofmany", "shapes + pictures + charts of one drawing, encrypted, dumped", 250,
         [](int64_t n) { return OpenEncryptedAndDump(XlsxDrawingOfMany(n)); }},
        {"oneimagemanytimes", "pictures of one 1 MB image part, each read", 50, OneImageShownManyTimes},
        {"onebackgroundmanysheets", "sheets whose background is one 1 MB image part, each read", 50,
         OneBackgroundOfManySheets},
        {"onefillmanycharts", "charts filled with one 1 MB image part", 50, OneFillOfManyCharts},
        {"virtualb8sheets", "sheets of 4 rows, virtual", 1000, [](int64_t n) { return ReadVirtually(Biff8SheetsOfRows(n)); }},
        {"virtualb5sheets", "sheets of 4 rows, virtual", 1000, [](int64_t n) { return ReadVirtually(Biff5SheetsOfRows(n)); }},
        {"virtualxlsxsheets", "sheets of 4 rows, virtual", 1000, [](int64_t n) { return ReadVirtually(XlsxSheetsOfRows(n)); }},
        {"virtualb8edit", "sheets of 4 rows, virtual, each edited", 500,
         [](int64_t n) { return ReadVirtuallyThenEdit(Biff8SheetsOfRows(n)); }},
        {"virtualb5edit", "sheets of 4 rows, virtual, each edited", 500,
         [](int64_t n) { return ReadVirtuallyThenEdit(Biff5SheetsOfRows(n)); }},
        {"virtualxlsxedit", "sheets of 4 rows, virtual, each edited", 500,
         [](int64_t n) { return ReadVirtuallyThenEdit(XlsxSheetsOfRows(n)); }},
    };
    return cases;
}

} // namespace

int main(int argc, char** argv)
{
    // The table is handed over whole; choosing a case by name and a size from the arguments is
    // left to RunCases, whose result is the exit code.
    return zvbench::RunCases(argc, argv, Cases(), {18, 7, 28});
}
