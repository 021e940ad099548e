// The THEME record of binary workbooks: its pieces joined, its zipped
// package read into the workbook's theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ErrorCodes.h"
#include "ReportCollector.h"
#include "TestData.h"
#include "biff/ThemeRecords.h"
#include "core/DrawingColor.h"
#include "core/ZuraVezException.h"
#include "openxml/XlsxThemeReader.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zvtest::CodeOf;

// A future-record header (id, flags, 8 reserved bytes).
std::vector<uint8_t> FutureHeader(uint16_t id)
{
    std::vector<uint8_t> h(12, 0);
    h[0] = static_cast<uint8_t>(id);
    h[1] = static_cast<uint8_t>(id >> 8);
    return h;
}

std::vector<uint8_t> ThemeBody(uint32_t version, const std::vector<uint8_t>& package)
{
    std::vector<uint8_t> body = FutureHeader(0x0896);
    for (int i = 0; i < 4; ++i)
        body.push_back(static_cast<uint8_t>(version >> (8 * i)));
    body.insert(body.end(), package.begin(), package.end());
    return body;
}

// The body split after `firstSize` bytes into a THEME piece and
// CONTINUEFRT12 pieces of at most `pieceSize` bytes of data each.
std::vector<std::vector<uint8_t>> Split(const std::vector<uint8_t>& body, size_t firstSize, size_t pieceSize)
{
    std::vector<std::vector<uint8_t>> pieces{{body.begin(), body.begin() + static_cast<ptrdiff_t>(firstSize)}};
    for (size_t at = firstSize; at < body.size(); at += pieceSize) {
        std::vector<uint8_t> piece = FutureHeader(0x087F);
        piece.insert(piece.end(), body.begin() + static_cast<ptrdiff_t>(at),
                     body.begin() + static_cast<ptrdiff_t>(std::min(body.size(), at + pieceSize)));
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::shared_ptr<TThemeRecord> Load(const std::vector<std::vector<uint8_t>>& pieces)
{
    std::vector<TByteSpan> spans(pieces.begin(), pieces.end());
    return CreateThemeFromRecord(spans, ReadXlsxThemePackage);
}

TUIColor ThemeRgb(const TThemeRecord& record, int32_t index)
{
    return record.Theme->GetElements()->GetColorScheme()->GetColor(index).ToColor(nullptr);
}

TEST(ThemeRecord, PackageSplitOverContinuationsLoadsAsOneRecord)
{
    const std::vector<uint8_t> body =
        ThemeBody(124226, zvtest::ReadTestData("colors/custom-theme-package.zip"));
    const auto whole = Load({body});
    const auto split = Load(Split(body, body.size() / 3, body.size() / 3 + 1));  // two continuations
    ASSERT_EQ(Split(body, body.size() / 3, body.size() / 3 + 1).size(), 3u);
    for (const auto* record : {whole.get(), split.get()}) {
        EXPECT_TRUE(record->FromFile);
        EXPECT_EQ(record->Data, body);
        EXPECT_EQ(record->Theme->GetThemeVersion(), 124226);
        EXPECT_EQ(ThemeRgb(*record, 4), TUIColor::FromRgb(0x12, 0x34, 0x56));   // accent1
        EXPECT_EQ(ThemeRgb(*record, 10), TUIColor::FromRgb(0x05, 0x63, 0xC1));  // hlink
        EXPECT_EQ(ThemeRgb(*record, 5), TUIColor::FromRgb(0xC0, 0x50, 0x4D));   // accent2 as stored
    }
}

TEST(ThemeRecord, DefaultThemeAndDamagedRecords)
{
    // Version 0 and no package: the default theme stays.
    const auto plain = Load({ThemeBody(0, {})});
    EXPECT_FALSE(plain->FromFile);
    EXPECT_EQ(plain->Data.size(), 16u);
    EXPECT_EQ(plain->Theme->GetThemeVersion(), 0);
    EXPECT_EQ(ThemeRgb(*plain, 4), TUIColor::FromRgb(0x4F, 0x81, 0xBD));

    // A short THEME body keeps the default theme and its version.
    const auto tiny = Load({{0x96, 0x08}});
    EXPECT_EQ(tiny->Theme->GetThemeVersion(), NewTheme()->GetThemeVersion());

    // A continuation without its 12-byte header costs only the theme: the
    // default one, reported once, and no bytes kept to be written back.
    {
        std::vector<std::vector<uint8_t>> pieces =
            Split(ThemeBody(124226, zvtest::ReadTestData("colors/custom-theme-package.zip")), 100, 8000);
        ASSERT_GE(pieces.size(), 2u);
        pieces.back().resize(11);
        test::TReportCollector reports;
        std::shared_ptr<TThemeRecord> loaded;
        EXPECT_EQ(CodeOf([&] { loaded = Load(pieces); }), -1);
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(loaded->FromFile);
        EXPECT_TRUE(loaded->Data.empty());
        EXPECT_EQ(ThemeRgb(*loaded, 4), TUIColor::FromRgb(0x4F, 0x81, 0xBD));
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    }

    // A damaged package costs only the theme: the default one stands in,
    // with the record's version, and the error event hears of it.
    std::vector<uint8_t> zip = zvtest::ReadTestData("colors/custom-theme-package.zip");
    std::vector<uint8_t> garbage(100, 0xAB);
    std::vector<std::vector<uint8_t>> packages{garbage};
    for (size_t cut : {size_t(4), zip.size() / 2, zip.size() - 10})
        packages.emplace_back(zip.begin(), zip.begin() + static_cast<ptrdiff_t>(cut));
    for (const std::vector<uint8_t>& damaged : packages) {
        SCOPED_TRACE(damaged.size());
        test::TReportCollector reports;
        std::shared_ptr<TThemeRecord> loaded;
        EXPECT_EQ(CodeOf([&] { loaded = Load({ThemeBody(1, damaged)}); }), -1);
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(loaded->FromFile);
        EXPECT_TRUE(loaded->Data.empty());
        EXPECT_EQ(ThemeRgb(*loaded, 4), TUIColor::FromRgb(0x4F, 0x81, 0xBD));
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    }
}

// The colour schemes of the corpus workbooks with a THEME record equal
// those of their Open XML twins (tests/data/colors/README.md).
TEST(ThemeRecord, CorpusThemesEqualTheirOpenXmlTwins)
{
    const char* pairs[][2] = {
        {"biff8/sheetjs__comments_stress_test.xls", "xlsx/sheetjs__comments_stress_test.xlsx"},
        {"biff8/sheetjs__formula_stress_test.xls", "xlsx/sheetjs__formula_stress_test.xlsx"},
        {"biff8/sheetjs__number_format.xls", "xlsx/sheetjs__number_format.xlsm"},
        {"biff8/sheetjs__rich_text_stress.xls", "xlsx/sheetjs__rich_text_stress.xlsx"},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair[0]);
        TXlsFile xls, xlsx;
        xls.Open(Utf8ToUtf16(zvtest::TestData(pair[0])));
        xlsx.Open(Utf8ToUtf16(zvtest::TestData(pair[1])));
        // The records say version 0: the theme came from the record, not the built-in one.
        EXPECT_EQ(xls.GetTheme()->GetThemeVersion(), 0);
        EXPECT_EQ(xls.GetTheme()->GetElements()->GetColorScheme()->GetColors().size(), 12u);
        for (int32_t i = 0; i < 12; ++i)
            EXPECT_EQ(xls.GetThemeColor(i), xlsx.GetThemeColor(i)) << i;
        EXPECT_EQ(xls.GetThemeColor(0), TDrawingColor::FromSystem(28));  // lt1: window
        EXPECT_EQ(xls.GetThemeColor(1), TDrawingColor::FromSystem(30));  // dk1: windowText
        EXPECT_EQ(xls.GetThemeColor(3), TDrawingColor::FromRgb(0x1F, 0x49, 0x7D));
        EXPECT_EQ(xls.GetThemeColor(11), TDrawingColor::FromRgb(0x80, 0x00, 0x80));
    }
}

} // namespace
} // namespace zv
