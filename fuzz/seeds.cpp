// Builds the seed corpora of the fuzz targets from the test data:
//   fuzz_seeds DATA_DIR OUT_DIR
// Compound files seed ole2, ole2_copy and biff8; zip archives seed zip and package, and
// their XML parts seed xml (with a leading byte for the target's mode). Files
// above the size limit are left out: they slow mutation more than they teach.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "IrregularSeeds.h"
#include "app/MetafileFixtures.h"
#include "biff/DataValidationRecords.h"
#include "containers/Ole2File.h"
#include "containers/ZippyReader.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t kMaxSeed = 300 * 1024;
constexpr int64_t kMaxXmlSeed = 64 * 1024;

void Write(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string SeedName(const fs::path& data, const fs::path& file)
{
    std::string name = fs::relative(file, data).string();
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

// The grid_import target's input: a byte of import options, then the
// workbook; the options vary from one file to the next.
void GridImportSeed(const fs::path& out, const std::string& name, const std::vector<uint8_t>& bytes, int index)
{
    std::vector<uint8_t> seed{static_cast<uint8_t>((index * 37) & 0x7F)};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    Write(out / "grid_import", name, seed);
}

// The xlsx_formulas target's input: a mode byte, then what a part holds
// inside sheetData (0), definedNames (1) or externalLink (2).
void FormulaSeed(const fs::path& out, const std::string& seed, const std::string& part, const std::vector<uint8_t>& bytes)
{
    const std::string text(bytes.begin() + 1, bytes.end());
    struct TMode {
        const char *Path, *Open, *Close;
        uint8_t Mode;
    };
    static const TMode modes[] = {{"worksheets/", "<sheetData", "</sheetData>", 0},
                                  {"workbook.xml", "<definedNames", "</definedNames>", 1},
                                  {"externalLinks/", "<externalLink", "</externalLink>", 2}};
    for (const TMode& m : modes) {
        if (part.find(m.Path) == std::string::npos || (m.Mode == 0 && text.find("<f") == std::string::npos))
            continue;
        const size_t open = text.find(m.Open);
        const size_t start = open == std::string::npos ? open : text.find('>', open);
        const size_t end = text.rfind(m.Close);
        if (start == std::string::npos || end == std::string::npos || end <= start)
            continue;
        std::vector<uint8_t> seedBytes{m.Mode};
        seedBytes.insert(seedBytes.end(), text.begin() + static_cast<std::ptrdiff_t>(start) + 1,
                         text.begin() + static_cast<std::ptrdiff_t>(end));
        Write(out / "xlsx_formulas", seed, seedBytes);
    }
}

// The controls target's input: a selector byte, then a control properties
// part (1) or a worksheet with a controls or oleObjects list (2).
void ControlSeed(const fs::path& out, const std::string& seed, const std::string& part, const std::vector<uint8_t>& bytes)
{
    const std::string text(bytes.begin() + 1, bytes.end());
    const bool properties = part.find("ctrlProps/") != std::string::npos;
    const bool list = part.find("worksheets/") != std::string::npos &&
                      (text.find("<controls") != std::string::npos || text.find("<oleObjects") != std::string::npos);
    if (!properties && !list)
        return;
    std::vector<uint8_t> seedBytes{static_cast<uint8_t>(properties ? 1 : 2)};
    seedBytes.insert(seedBytes.end(), text.begin(), text.end());
    Write(out / "controls", seed, seedBytes);
}

// The xlsxdrawing target's input: a drawing part; the vml target's: a VML
// part, or a NUL and a comments part.
void DrawingSeed(zv::TZippyReader& zip, const zv::TZipFileInfo& info, const fs::path& out, std::string seed)
{
    const std::string name = zv::Utf16ToUtf8(info.Name);
    const bool drawing = name.find("drawings/drawing") != std::string::npos && name.ends_with(".xml");
    const bool vml = name.ends_with(".vml");
    const bool comments = name.find("comments") != std::string::npos && name.ends_with(".xml");
    if (!(drawing || vml || comments) || info.UncompressedSize > kMaxXmlSeed)
        return;
    std::unique_ptr<zv::TStream> entry = zip.OpenEntryInfo(info);
    std::vector<uint8_t> bytes(static_cast<size_t>(info.UncompressedSize));
    bytes.resize(static_cast<size_t>(std::max<int64_t>(entry->Read(bytes.data(), info.UncompressedSize), 0)));
    if (comments)
        bytes.insert(bytes.begin(), 0);
    for (char& c : seed)
        if (c == '/')
            c = '_';
    Write(out / (drawing ? "xlsxdrawing" : "vml"), seed, bytes);
}

int XmlSeeds(const std::vector<uint8_t>& zipBytes, const fs::path& out, const std::string& stem)
{
    int written = 0;
    zv::TMemoryStream stream(zipBytes);
    zv::TZippyReader zip(true);
    try {
        if (!zip.TryOpen(&stream, false))
            return 0;
        for (int i = 0; i < zip.FileList().Count(); ++i) {
            const zv::TZipFileInfo& info = zip.FileList().Items(i);
            const std::string name = zv::Utf16ToUtf8(info.Name);
            DrawingSeed(zip, info, out, stem + "__" + name);
            if (!(name.ends_with(".xml") || name.ends_with(".rels")) || info.UncompressedSize > kMaxXmlSeed)
                continue;
            std::unique_ptr<zv::TStream> entry = zip.OpenEntryInfo(info);
            std::vector<uint8_t> bytes(1 + static_cast<size_t>(info.UncompressedSize));
            bytes[0] = static_cast<uint8_t>(written * 37);  // varied reader modes
            const int64_t got = entry->Read(bytes.data() + 1, info.UncompressedSize);
            bytes.resize(1 + static_cast<size_t>(got));
            std::string seed = stem + "__" + name;
            for (char& c : seed)
                if (c == '/')
                    c = '_';
            Write(out / "xml", seed, bytes);
            FormulaSeed(out, seed, name, bytes);
            ControlSeed(out, seed, name, bytes);
            if (name.find("charts/chart") != std::string::npos)
                Write(out / "chart_xml", seed, std::vector<uint8_t>(bytes.begin() + 1, bytes.end()));
            if (name == "xl/connections.xml")
                Write(out / "connections", seed, std::vector<uint8_t>(bytes.begin() + 1, bytes.end()));
            ++written;
        }
    } catch (const zv::Exception&) {
        // A damaged archive of the test data gives what it has.
    }
    return written;
}

// The officeart target's input: a flag byte (chart sheet), then the drawing
// group's records and one sheet's drawing records as the stream holds them.
void AppendRecords(std::vector<uint8_t>& out, const zv::TMiscRecordList& list)
{
    for (int32_t i = 0; i < list.Count(); ++i)
        for (auto* p = dynamic_cast<const zv::TxBaseRecord*>(list[i]); p; p = p->GetContinue()) {
            const int32_t id = p == list[i] ? p->GetId() : 0x3C;
            const size_t n = p->Data.size();
            out.insert(out.end(), {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(n),
                                   static_cast<uint8_t>(n >> 8)});
            out.insert(out.end(), p->Data.begin(), p->Data.end());
        }
}

int OfficeArtSeeds(const fs::path& file, const fs::path& out, const std::string& stem)
{
    int written = 0;
    try {
        zv::TXlsFile workbook;
        workbook.Open(zv::Utf8ToUtf16(file.string()));
        zv::TWorkbook& book = workbook.Workbook();
        for (int32_t i = 0; i < book.Sheets->Count(); ++i) {
            const zv::TSheet& sheet = *book.Sheets->GetSheet(i);
            if (!sheet.Drawing || sheet.Drawing->Count() == 0)
                continue;
            std::vector<uint8_t> bytes{static_cast<uint8_t>(sheet.IsChart() ? 1 : 0)};
            AppendRecords(bytes, book.Globals->DrawingGroup);
            AppendRecords(bytes, *sheet.Drawing);
            Write(out / "officeart", stem + "__" + std::to_string(i), bytes);
            ++written;
        }
    } catch (const zv::Exception&) {
        // A workbook that does not open (encrypted, damaged) seeds nothing.
    }
    return written;
}

// The chart_biff target's input: a chart sheet's kept records, or a sheet
// drawing's records with the chart substreams between them.
int ChartSeeds(const fs::path& file, const fs::path& out, const std::string& stem)
{
    int written = 0;
    try {
        zv::TXlsFile workbook;
        workbook.Open(zv::Utf8ToUtf16(file.string()));
        zv::TWorkbook& book = workbook.Workbook();
        for (int32_t i = 0; i < book.Sheets->Count(); ++i) {
            const zv::TSheet& sheet = *book.Sheets->GetSheet(i);
            std::vector<uint8_t> bytes;
            if (const auto* chart = dynamic_cast<const zv::TZvChart*>(&sheet))
                AppendRecords(bytes, chart->ChartRecords);
            else if (sheet.Drawing)
                AppendRecords(bytes, *sheet.Drawing);
            // Only records that hold a chart: CHART's id, 0x1002.
            const uint8_t chartId[] = {0x02, 0x10};
            if (std::search(bytes.begin(), bytes.end(), std::begin(chartId), std::end(chartId)) == bytes.end())
                continue;
            Write(out / "chart_biff", stem + "__" + std::to_string(i), bytes);
            ++written;
        }
    } catch (const zv::Exception&) {
    }
    return written;
}

// The links target's input: a selector byte (2: DV), then a DV body as the
// engine writes the validations it read.
int LinkSeeds(const fs::path& file, const fs::path& out, const std::string& stem)
{
    int written = 0;
    try {
        zv::TXlsFile workbook;
        workbook.Open(zv::Utf8ToUtf16(file.string()));
        zv::TWorkbook& book = workbook.Workbook();
        for (int32_t i = 0; i < book.Sheets->Count(); ++i) {
            const zv::TSheet& sheet = *book.Sheets->GetSheet(i);
            if (!sheet.DataValidations)
                continue;
            for (const zv::TDvRecordBytes& record : zv::SaveDvRecords(*sheet.DataValidations)) {
                if (record.Id != 0x01BE || written >= 64)
                    continue;
                std::vector<uint8_t> bytes{2};
                bytes.insert(bytes.end(), record.Body.begin(), record.Body.end());
                Write(out / "links", stem + "__" + std::to_string(written), bytes);
                ++written;
            }
        }
    } catch (const zv::Exception&) {
    }
    return written;
}

// The extlinks target's input: a workbook's external-reference records and
// its names as the globals keep them.
void ExternalLinkSeeds(const fs::path& file, const fs::path& out, const std::string& stem)
{
    try {
        zv::TXlsFile workbook;
        workbook.Open(zv::Utf8ToUtf16(file.string()));
        const zv::TWorkbookGlobals& globals = *workbook.Workbook().Globals;
        if (globals.References.Count() == 0)
            return;
        std::vector<uint8_t> bytes;
        AppendRecords(bytes, globals.References);
        AppendRecords(bytes, globals.Names);
        Write(out / "extlinks", stem, bytes);
    } catch (const zv::Exception&) {
    }
}

// The biff_tables target's input, mode 2: the workbook's TABLESTYLES,
// TABLESTYLE and TABLESTYLEELEMENT bodies, each after a 0xFE 0xFE pair.
void TableStyleSeeds(const fs::path& file, const fs::path& out, const std::string& stem)
{
    try {
        zv::TXlsFile workbook;
        workbook.Open(zv::Utf8ToUtf16(file.string()));
        const zv::TMiscRecordList& records = workbook.Workbook().Globals->TableStyles;
        if (records.Count() == 0)
            return;
        std::vector<uint8_t> bytes{2};
        for (int32_t i = 0; i < records.Count(); ++i) {
            if (const auto* r = dynamic_cast<const zv::TxBaseRecord*>(records.GetItem(i))) {
                if (i > 0)
                    bytes.insert(bytes.end(), {0xFE, 0xFE});
                bytes.insert(bytes.end(), r->Data.begin(), r->Data.end());
            }
        }
        Write(out / "biff_tables", stem, bytes);
    } catch (const zv::Exception&) {
    }
}

// The biff_tables target's input, mode 1: a FEAT11 body of a table of two
// columns (a totals label on the second), then a LIST12 with its style.
// Old worksheets for the binary road (biff8 target): a BIFF2 sheet holding a
// later version's FORMAT and XF records and XF numbers it has no XF for, and
// a BIFF3 sheet with a GUTS of 4 bytes.
void OldWorksheetSeeds(const fs::path& out)
{
    std::vector<uint8_t> b;
    auto rec = [&b](unsigned id, std::vector<uint8_t> body) {
        b.insert(b.end(), {uint8_t(id), uint8_t(id >> 8), uint8_t(body.size()), uint8_t(body.size() >> 8)});
        b.insert(b.end(), body.begin(), body.end());
    };
    rec(0x0009, {0, 0, 0x10, 0});
    rec(0x001E, {7, 'G', 'e', 'n', 'e', 'r', 'a', 'l'});
    rec(0x041E, {1, 0, 5, '0', '.', '0', '0', '0'});
    for (uint8_t format : {0, 1})
        rec(0x0043, {0, 0, format, 0});
    rec(0x0443, {0, 1, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0});
    rec(0x0044, {70, 0});
    rec(0x0004, {0, 0, 0, 0, 63, 0, 0, 4, 't', 'e', 'x', 't'});
    rec(0x0004, {1, 0, 0, 0, 5, 0, 0, 4, 't', 'e', 'x', 't'});
    rec(0x000A, {});
    Write(out / "biff8", "biff2_other_versions", b);
    b.clear();
    rec(0x0209, {0, 0, 0x10, 0, 0, 0});
    rec(0x0080, {29, 0, 0, 0});
    rec(0x0203, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
    rec(0x000A, {});
    Write(out / "biff8", "biff3_short_guts", b);
}

// Pictures of cells and vertical text boxes, which no corpus workbook has:
// a drawing part with cameraTool extensions, a VML part with x:FmlaPict and
// text box styles.
void CameraSeeds(const fs::path& out)
{
    const std::string camera =
        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\"><xdr:oneCellAnchor><xdr:from>"
        "<xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
        "<xdr:ext cx=\"952500\" cy=\"476250\"/><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"P\"/>"
        "<xdr:cNvPicPr><a:extLst><a:ext uri=\"{84589F7E-364E-4C9E-8A38-B11213B215E9}\"><a14:cameraTool "
        "cellRange=\"Other!$A$1:$B$2\" spid=\"_x0000_s1025\"/></a:ext></a:extLst></xdr:cNvPicPr></xdr:nvPicPr>"
        "<xdr:blipFill><a:blip/></xdr:blipFill><xdr:spPr/></xdr:pic><xdr:clientData/></xdr:oneCellAnchor></xdr:wsDr>";
    const std::string vml =
        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:shape id=\"_x0000_s1025\"><x:ClientData "
        "ObjectType=\"Pict\"><x:Anchor>1, 0, 1, 0, 3, 0, 3, 0</x:Anchor><x:Camera/><x:FmlaPict>Prices</x:FmlaPict>"
        "</x:ClientData></v:shape><v:shape id=\"_x0000_s1026\"><v:textbox style=\"layout-flow:vertical;"
        "mso-layout-flow-alt:bottom-to-top;mso-fit-shape-to-text:t\">Up</v:textbox><x:ClientData "
        "ObjectType=\"Button\"><x:Anchor>4, 0, 1, 0, 6, 0, 3, 0</x:Anchor></x:ClientData></v:shape></xml>";
    Write(out / "xlsxdrawing", "camera", std::vector<uint8_t>(camera.begin(), camera.end()));
    Write(out / "vml", "camera", std::vector<uint8_t>(vml.begin(), vml.end()));
}

// What shapes say beyond their look, which few corpus workbooks have: a
// turned, mirrored shape with its black-and-white mode, obscured shadow and
// text margins, a link without relationship; a VML picture with its colour
// adjustments, also read as a header picture.
void ShapeSettingsSeeds(const fs::path& out)
{
    const std::string drawing =
        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\"><xdr:oneCellAnchor><xdr:from>"
        "<xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
        "<xdr:ext cx=\"952500\" cy=\"476250\"/><xdr:sp fPublished=\"1\"><xdr:nvSpPr><xdr:cNvPr id=\"2\" "
        "name=\"S\"><a:hlinkClick r:id=\"\"/></xdr:cNvPr><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr bwMode=\"gray\">"
        "<a:xfrm rot=\"5400000\" flipH=\"1\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1\" cy=\"1\"/></a:xfrm>"
        "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 25000\"/></a:avLst></a:prstGeom>"
        "<a:extLst><a:ext uri=\"{53640926-AAD7-44D8-BBD7-CCE9431645EC}\"><a14:shadowObscured val=\"1\"/></a:ext>"
        "</a:extLst></xdr:spPr><xdr:txBody><a:bodyPr lIns=\"0\" tIns=\"1pt\" wrap=\"none\" anchor=\"b\" "
        "anchorCtr=\"1\"/><a:p><a:r><a:t>x</a:t></a:r></a:p></xdr:txBody></xdr:sp><xdr:clientData/>"
        "</xdr:oneCellAnchor></xdr:wsDr>";
    const std::string vml =
        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:shape id=\"CH\" style=\"width:1in;height:1in\">"
        "<v:imagedata o:relid=\"rId1\" o:title=\"t\" blacklevel=\"0.25\" gain=\"2\" gamma=\"16384f\" "
        "grayscale=\"t\" bilevel=\"t\" chromakey=\"white [9]\"/><x:ClientData ObjectType=\"Pict\">"
        "<x:Anchor>1, 0, 1, 0, 3, 0, 3, 0</x:Anchor></x:ClientData></v:shape></xml>";
    Write(out / "xlsxdrawing", "settings", std::vector<uint8_t>(drawing.begin(), drawing.end()));
    Write(out / "vml", "settings", std::vector<uint8_t>(vml.begin(), vml.end()));
}

void TableFeatureSeed(const fs::path& out)
{
    std::vector<uint8_t> b{1};
    auto u16 = [&b](unsigned v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    auto str = [&](const std::string& text) {
        u16(static_cast<unsigned>(text.size()));
        b.push_back(0);
        b.insert(b.end(), text.begin(), text.end());
    };
    u16(0x0872); u16(0); u16(0); u16(4); u16(0); u16(1);             // header and its range
    u16(5); b.push_back(0); u32(0); u16(1); u32(0); u16(0);             // a list feature, one range
    u16(0); u16(4); u16(0); u16(1);
    u32(0); u32(1); u32(1); u32(1); u32(3); u32(64); u16(0); u16(0);   // range source, id 1
    u32(0x42); u32(0); u32(0); u32(0); u32(0);
    b.insert(b.end(), 16, 0);
    str("Table1");
    u16(2);
    for (unsigned id : {1u, 2u}) {
        u32(id); u32(0); u32(0); u32(id == 2 ? 9 : 0); u32(0); u32(0xFFFFFFFF);
        u32(id == 2 ? 0x401 : 0x1); u32(0); u32(0xFFFFFFFF);
        str(id == 1 ? "Item" : "Amount");
        str("");
        u32(0); u16(0);
        if (id == 2)
            str("Total");
    }
    b.insert(b.end(), {0xFE, 0xFE});
    u16(0x0877); u16(0); u32(0); u32(0); u16(1); u32(1); u16(0x4);
    str("TableStyleMedium2");
    Write(out / "biff_tables", "feat11_list12", b);
}

// The grid_pictures target's input: a selector byte (0 JPEG, 1 PNG, 2 BMP), a
// bitmap side byte, then the picture's bytes; from the pictures the workbooks hold.
// Their metafiles go to the metafile target likewise (0 EMF, 1 WMF).
int PictureSeeds(const fs::path& file, const fs::path& out, const std::string& stem)
{
    int written = 0;
    try {
        zv::TXlsFile workbook;
        workbook.Open(zv::Utf8ToUtf16(file.string()));
        for (int32_t sheet = 1; sheet <= workbook.GetSheetCount(); ++sheet) {
            workbook.SetActiveSheetIndex(sheet);
            for (int32_t i = 1; i <= workbook.GetImageCount() && written < 16; ++i) {
                std::vector<uint8_t> picture;
                const zv::TXlsImgType kind = workbook.GetImage(i, picture);
                if (picture.size() > kMaxSeed)
                    continue;
                if (kind == zv::TXlsImgType::Emf || kind == zv::TXlsImgType::Wmf) {
                    std::vector<uint8_t> bytes{static_cast<uint8_t>(kind == zv::TXlsImgType::Emf ? 0 : 1), 40};
                    bytes.insert(bytes.end(), picture.begin(), picture.end());
                    Write(out / "metafile", stem + "__" + std::to_string(written++), bytes);
                    continue;
                }
                const uint8_t selector = kind == zv::TXlsImgType::Jpeg ? 0 : kind == zv::TXlsImgType::Png ? 1 : 2;
                if (selector == 2 && kind != zv::TXlsImgType::Bmp)
                    continue;
                std::vector<uint8_t> bytes{selector, 17};
                bytes.insert(bytes.end(), picture.begin(), picture.end());
                Write(out / "grid_pictures", stem + "__" + std::to_string(written++), bytes);
            }
        }
    } catch (const zv::Exception&) {
    }
    return written;
}

// The metafile target's small pictures of the tests.
void MetafileFixtureSeeds(const fs::path& out)
{
    const auto seed = [&](const char* name, uint8_t selector, const std::vector<uint8_t>& metafile) {
        std::vector<uint8_t> bytes{selector, 20};
        bytes.insert(bytes.end(), metafile.begin(), metafile.end());
        Write(out / "metafile", name, bytes);
    };
    seed("fixture_emf", 0, zv::test::RedSquareEmf());
    seed("fixture_wmf", 1, zv::test::BlueSquareWmf(true));
    seed("fixture_wmf_window", 1, zv::test::BlueSquareWmf(false));
}

// The propertyset target's input: a property-set stream of a compound file.
void PropertySetSeeds(const std::vector<uint8_t>& bytes, const fs::path& out, const std::string& stem)
{
    try {
        zv::TMemoryStream stream(bytes);
        zv::TOle2File file(stream);
        for (const char16_t* name : {u"\u0005SummaryInformation", u"\u0005DocumentSummaryInformation"}) {
            zv::TBytes set;
            if (file.TryReadStream(name, set))
                Write(out / "propertyset", stem + "__" + std::to_string(name[1]), set);
        }
    } catch (const zv::Exception&) {
        // A damaged compound file of the test data seeds nothing here.
    }
}

// The numfmt target's input: options, a value, the format text.
void NumberFormatSeeds(const fs::path& out)
{
    const auto seed = [&](const char* name, uint8_t options, double value, const std::string& format) {
        std::vector<uint8_t> bytes{options};
        const auto* v = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), v, v + sizeof value);
        bytes.insert(bytes.end(), format.begin(), format.end());
        Write(out / "numfmt", name, bytes);
    };
    seed("date", 0, 43831.75, "dd/mm/yyyy h:mm AM/PM");
    seed("elapsed", 1, -1.2, "[h]:mm:ss.00");
    seed("locale", 2, 43831, "[$-409]mmmmm dddd;@");
    seed("sections", 0, -1234.5, "[Red][<0]#,##0.00_);(0.00);\"zero\";@");
    seed("patterns", 4, 43831.5, "d/M/yyyy h:mm:ss tt");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: fuzz_seeds DATA_DIR OUT_DIR\n", stderr);
        return 2;
    }
    try {
        const fs::path data = argv[1], out = argv[2];
        TableFeatureSeed(out);
        CameraSeeds(out);
        ShapeSettingsSeeds(out);
        zvfuzz::WriteIrregularSeeds(out);
        OldWorksheetSeeds(out);
        MetafileFixtureSeeds(out);
        NumberFormatSeeds(out);
        int counts[4] = {};
        for (const auto& e : fs::recursive_directory_iterator(data)) {
            if (!e.is_regular_file() || e.file_size() > kMaxSeed || e.file_size() < 8)
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const std::string name = SeedName(data, e.path());
            if (e.path().parent_path().filename() == "regress" && e.path().stem().string().starts_with("metafile_")) {
                // Kept inputs of the metafile target, selector bytes and all.
                Write(out / "metafile", name, bytes);
                continue;
            }
            if (const std::string ext = e.path().extension().string(); ext == ".csv" || ext == ".txt") {
                // The text target's first byte picks the options: 0 detects the delimiter.
                std::vector<uint8_t> seed{0};
                seed.insert(seed.end(), bytes.begin(), bytes.end());
                Write(out / "text", name, seed);
            } else if (bytes[0] == 0xD0 && bytes[1] == 0xCF && bytes[2] == 0x11 && bytes[3] == 0xE0) {
                Write(out / "ole2", name, bytes);
                Write(out / "ole2_copy", name, bytes);
                Write(out / "biff8", name, bytes);
                Write(out / "pagesetup", name, bytes);
                Write(out / "virtual_read", name, bytes);
                Write(out / "picture_edit", name, bytes);
                Write(out / "range_edits", name, bytes);
                GridImportSeed(out, name, bytes, counts[0] + counts[1]);
                ++counts[0];
                counts[3] += OfficeArtSeeds(e.path(), out, name);
                LinkSeeds(e.path(), out, name);
                ChartSeeds(e.path(), out, name);
                ExternalLinkSeeds(e.path(), out, name);
                TableStyleSeeds(e.path(), out, name);
                PictureSeeds(e.path(), out, name);
                PropertySetSeeds(bytes, out, name);
            } else if (bytes[0] == 'P' && bytes[1] == 'K') {
                Write(out / "zip", name, bytes);
                Write(out / "package", name, bytes);
                Write(out / "pagesetup", name, bytes);
                Write(out / "virtual_read", name, bytes);
                Write(out / "range_edits", name, bytes);
                GridImportSeed(out, name, bytes, counts[0] + counts[1]);
                ++counts[1];
                counts[2] += XmlSeeds(bytes, out, name);
            } else if (bytes[0] == 0x09 || bytes[0] == 0x00) {
                // Raw BIFF streams outside a compound file.
                Write(out / "biff8", name, bytes);
            }
        }
        std::printf("fuzz_seeds: %d compound files, %d zip archives, %d XML parts, %d drawings\n", counts[0],
                    counts[1], counts[2], counts[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
