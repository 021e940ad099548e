// The comments and pictures of the xlsx/ workbooks: the engine's dump lines
// against the expected dump, the comments and pictures against openpyxl's
// reading (tests/data/xlsxdrawing, differences listed in differences.tsv),
// and every picture's bytes against the media files of its package; the
// shapes' texts against LibreOffice's reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "CorpusDump.h"
#include "TestData.h"
#include "app/WorkbookDump.h"
#include "containers/ZippyReader.h"
#include "containers/ZipFileList.h"
#include "drawing/officeart/PictureToPng.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace {

using zvtest::SplitFields;

using zvtest::ReadText;

std::vector<uint8_t> ReadStream(zv::TStream& stream)
{
    std::vector<uint8_t> out;
    uint8_t buffer[65536];
    for (int64_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    return out;
}

// The expected dump: file name to its comment and picture lines.
std::map<std::string, std::vector<std::string>> ExpectedDump()
{
    std::istringstream in(ReadText(zvtest::TestData("xlsxdrawing/expected.tsv")));
    std::map<std::string, std::vector<std::string>> out;
    std::string file;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#file\t"))
            out[file = line.substr(6)];
        else
            out[file].push_back(line);
    }
    return out;
}

std::vector<std::string> ObjectLinesOf(const std::string& file)
{
    std::istringstream dump(zvtest::CorpusDump(zvtest::TestData("xlsx/" + file)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(dump, line);)
        if (line.starts_with("comment\t") || line.starts_with("picture\t"))
            lines.push_back(line);
    return lines;
}

TEST(XlsxObjectsDump, EveryWorkbookGivesTheExpectedCommentsAndPictures)
{
    const auto expected = ExpectedDump();
    ASSERT_GE(expected.size(), 9u);
    for (const auto& [file, lines] : expected) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ObjectLinesOf(file), lines);
    }
}

TEST(XlsxObjectsDump, CommentsEqualOpenpyxlsReading)
{
    // file, sheet, cell, author, text in both.
    std::multiset<std::string> theirs, ours;
    std::istringstream in(ReadText(zvtest::TestData("xlsxdrawing/comments.tsv")));
    for (std::string line; std::getline(in, line);)
        theirs.insert(line);
    for (const auto& [file, lines] : ExpectedDump())
        for (const std::string& line : lines)
            if (line.starts_with("comment\t")) {
                const std::vector<std::string> f = SplitFields(line);
                ours.insert(file + "\t" + f[1] + "\t" + f[2] + "\t" + f[3] + "\t" + (f.size() > 4 ? f[4] : ""));
            }
    EXPECT_EQ(ours.size(), 216u);
    EXPECT_EQ(ours, theirs);
}

TEST(XlsxObjectsDump, PicturesEqualOpenpyxlsReadingBarTheListedDifferences)
{
    // The differences name the pictures openpyxl lists otherwise.
    std::set<std::pair<std::string, std::string>> listed;
    std::istringstream diffs(ReadText(zvtest::TestData("xlsxdrawing/differences.tsv")));
    for (std::string line; std::getline(diffs, line);)
        if (!line.starts_with("#")) {
            const auto f = SplitFields(line);
            listed.insert({f[0], f[1]});
        }
    std::map<std::string, std::string> theirs;  // file/sheet/index: kind, cells, size
    std::istringstream in(ReadText(zvtest::TestData("xlsxdrawing/pictures.tsv")));
    for (std::string line; std::getline(in, line);) {
        const auto f = SplitFields(line);
        theirs[f[0] + "/" + f[1] + "/" + f[2]] = line;
    }
    size_t compared = 0;
    for (const auto& [file, lines] : ExpectedDump())
        for (const std::string& line : lines) {
            const auto f = SplitFields(line);
            if (f[0] != "picture" || listed.count({file, f[1]}))
                continue;
            SCOPED_TRACE(line);
            const auto it = theirs.find(file + "/" + f[1] + "/" + f[2]);
            ASSERT_NE(it, theirs.end());
            const auto t = SplitFields(it->second);
            EXPECT_EQ(t[3], f[3]);  // kind
            // openpyxl gives the from cell of a one-cell anchor, both of a
            // two-cell one; the extent of a one-cell anchor.
            EXPECT_EQ(t[4], t[4].find(':') == std::string::npos ? f[4].substr(0, f[4].find(':')) : f[4]);
            if (t.size() > 5 && !t[5].empty()) {
                EXPECT_EQ(t[5], f[5]);
            }
            ++compared;
        }
    EXPECT_EQ(compared, 50u);
}

TEST(XlsxObjectsDump, PictureBytesAreThoseOfThePackagesMediaFiles)
{
    for (const auto& [file, lines] : ExpectedDump()) {
        SCOPED_TRACE(file);
        const std::string path = zvtest::TestData("xlsx/" + file);
        zv::TFileStream stream(path);
        zv::TZippyReader zip(false);
        zip.Open(&stream, false);
        // As text: GCC 12 misreads the bound of a byte vector comparison.
        std::set<std::string> media;
        for (int i = 0; i < zip.FileList().Count(); ++i) {
            const zv::TZipFileInfo& info = zip.FileList().Items(i);
            if (info.Name.find(u"media/") == std::u16string::npos)
                continue;
            std::unique_ptr<zv::TStream> entry = zip.OpenEntryInfo(info);
            const std::vector<uint8_t> bytes = ReadStream(*entry);
            media.emplace(bytes.begin(), bytes.end());
        }
        zv::TXlsFile workbook;
        workbook.Open(zv::Utf8ToUtf16(path));
        for (int32_t s = 1; s <= workbook.GetSheetCount(); ++s) {
            workbook.SetActiveSheetIndex(s);
            for (int32_t i = 1; i <= workbook.GetImageCount(); ++i) {
                std::vector<uint8_t> bytes;
                const zv::TXlsImgType kind = workbook.GetImage(i, bytes);
                SCOPED_TRACE(i);
                // WMF pictures get their placeable header rebuilt; none here.
                EXPECT_NE(kind, zv::TXlsImgType::Wmf);
                EXPECT_TRUE(media.count(std::string(bytes.begin(), bytes.end())));
            }
        }
    }
}

} // namespace

TEST(XlsxObjectsDump, ShapeTextsEqualLibreOfficesReading)
{
    // shapetexts.tsv: file without extension, sheet, shape name, text, as
    // LibreOffice reads the workbooks (every xlsx/ workbook but poi__test.xltx,
    // a template it does not convert, which has no drawing).
    std::multiset<std::string> theirs, ours;
    std::istringstream in(ReadText(zvtest::TestData("xlsxdrawing/shapetexts.tsv")));
    for (std::string line; std::getline(in, line);)
        theirs.insert(line);
    for (const auto& entry : std::filesystem::directory_iterator(zvtest::TestData("xlsx"))) {
        const std::string file = entry.path().filename().string();
        std::istringstream dump(zvtest::CorpusDump(entry.path().string()));
        for (std::string line; std::getline(dump, line);)
            if (line.starts_with("shapetext\t")) {
                const std::vector<std::string> f = SplitFields(line);
                // LibreOffice converts no dialog sheet: the texts of its
                // buttons are checked against their VML (VmlShapeLooksTest).
                if (file == "sheetjs__BlankSheetTypes.xlsm" && f[1] == "Dialog1")
                    continue;
                ours.insert(file.substr(0, file.rfind('.')) + "\t" + f[1] + "\t" + f[3] + "\t" + f[4]);
            }
    }
    EXPECT_EQ(ours.size(), 78u);
    EXPECT_EQ(ours, theirs);
}

TEST(XlsxObjectsDump, HeaderPicturesAndTextLinksOfAHandWrittenPackage)
{
    // make_header_picture.py: pictures in the centre header and the first
    // page's right footer, a text box linked to B2 and one whose link does
    // not read (its text kept).
    std::istringstream dump(zvtest::CorpusDump(zvtest::TestData("xlsxdrawing/header-picture-textlink.xlsx")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(dump, line);)
        if (line.starts_with("hfpicture\t") || line.starts_with("shapetext\t"))
            lines.push_back(line);
    const std::vector<std::string> expected = {
        "shapetext\tReport\t1\tTextBox 2\tlinked\t$B$2\t",
        "shapetext\tReport\t2\tTextBox 3\tkept\tReport!!B2\tUnexpected character \"!\" at pos 8 on formula: "
        "\"=Report!!B2\"",
        "hfpicture\tReport\theadercenter\tall\tpng\t96 x 48 px\t70",
        "hfpicture\tReport\tfooterright\tfirst\tpng\t75 x 37 px\t70",
    };
    EXPECT_EQ(lines, expected);
}
