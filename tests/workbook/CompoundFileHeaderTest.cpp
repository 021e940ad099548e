// A four-byte change to the compound-file header of a real workbook: the
// workbook opens or fails with a coded error, and what the load reads and
// keeps stays bounded by the file's size. The work is counted (bytes fetched
// from the file, bytes of the kept copy), never timed.
#include "TestData.h"
#include "containers/CountingStream.h"
#include "containers/Ole2File.h"
#include "core/RichString.h"
#include "core/ZuraVezException.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

#include <gtest/gtest.h>

#include <string>

namespace zv {
namespace {

constexpr const char* kSmallWorkbook = "spss/xls/too-many-vars-351x3-loadings.xls";

struct TOpened {
    bool opened = false;
    std::vector<std::u16string> cells;  // every cell's text, row by row
    std::vector<int32_t> properties;
    int64_t bytesRead = 0;
    size_t keptSize = 0;
};

TOpened OpenCounted(std::vector<uint8_t> bytes)
{
    zvtest::TCountingStream stream(std::move(bytes));
    TOpened result;
    TXlsFile file;
    try {
        file.OpenStream(stream, FileFormatXls);
        result.opened = true;
    } catch (const EZuraVezException&) {
        // A coded error is an answer; anything else escapes and fails.
    }
    result.bytesRead = stream.BytesRead();
    result.keptSize = file.KeptContainer().size();
    if (!result.opened)
        return result;
    for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet)
        for (int32_t row = 1; row <= file.GetSheetRowCount(sheet); ++row)
            for (int32_t i = 1; i <= file.ColCountInRow(sheet, row); ++i) {
                int32_t xf = -1;
                TUIColor color;
                result.cells.push_back(
                    file.GetCellTextAndColor(sheet, row, file.ColFromIndex(sheet, row, i), xf, color).ToString());
            }
    try {
        result.properties = file.GetDocumentPropertyIds(false);
    } catch (const EZuraVezException&) {
        // Property streams the damaged header left unreadable.
    }
    return result;
}

std::vector<uint8_t> WithHeaderField(std::vector<uint8_t> bytes, size_t offset, size_t width, uint32_t value)
{
    for (size_t k = 0; k < width; ++k)
        bytes[offset + k] = static_cast<uint8_t>(k < 4 ? value >> (8 * k) : 0);
    return bytes;
}

// What a load of a file of this size may cost: each byte fetched a few times,
// and a kept copy no larger than the file plus the cleared stream and tables.
void ExpectBounded(const TOpened& opened, size_t fileSize, const std::string& what)
{
    EXPECT_LE(opened.bytesRead, static_cast<int64_t>(4 * fileSize + 65536)) << what;
    EXPECT_LE(opened.keptSize, fileSize + 16384) << what;
}

TEST(CompoundFileHeader, MiniStreamCutoffIsTheStandardOne)
{
    const std::vector<uint8_t> original = zvtest::ReadTestData(kSmallWorkbook);
    const TOpened plain = OpenCounted(original);
    ASSERT_TRUE(plain.opened);
    ASSERT_FALSE(plain.cells.empty());
    ASSERT_FALSE(plain.properties.empty());
    for (uint32_t cutoff : {0xFFFFFFFFu, 0x10000000u}) {
        const std::string what = "cutoff " + std::to_string(cutoff);
        const TOpened changed = OpenCounted(WithHeaderField(original, 56, 4, cutoff));
        ASSERT_TRUE(changed.opened) << what;
        EXPECT_EQ(changed.cells, plain.cells) << what;
        // The document properties live in small streams of the kept copy.
        EXPECT_EQ(changed.properties, plain.properties) << what;
        EXPECT_EQ(changed.keptSize, plain.keptSize) << what;
        ExpectBounded(changed, original.size(), what);
    }
}

TEST(CompoundFileHeader, EveryFieldAtItsExtremes)
{
    const std::vector<uint8_t> original = zvtest::ReadTestData(kSmallWorkbook);
    const TOpened plain = OpenCounted(original);
    ASSERT_TRUE(plain.opened);
    // Sizes and counts are ignored by the reader, bounded by the file or
    // replaced by their standard value: the cells read as before. The table
    // positions may leave nothing to read: those only end in a coded error.
    struct TField {
        const char* name;
        size_t offset, width;
        bool cellsRead;
    };
    const TField fields[] = {
        {"class id", 8, 16, true},
        {"minor version", 24, 2, true},
        {"major version", 26, 2, true},
        {"byte order", 28, 2, true},
        {"sector shift", 30, 2, true},
        {"mini sector shift", 32, 2, true},
        {"reserved", 34, 6, true},
        {"directory sectors", 40, 4, true},
        {"FAT sectors", 44, 4, true},
        {"first directory sector", 48, 4, false},
        {"transaction signature", 52, 4, true},
        {"mini-stream cutoff", 56, 4, true},
        {"first MiniFAT sector", 60, 4, false},
        {"MiniFAT sectors", 64, 4, true},
        {"first DIFAT sector", 68, 4, true},
        {"DIFAT sectors", 72, 4, true},
        {"first DIFAT slot", 76, 4, false},
    };
    for (const TField& field : fields)
        for (uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            const uint32_t fitted = field.width == 2 && value > 1 ? value >> 16 : value;
            const std::string what = std::string(field.name) + " = " + std::to_string(fitted);
            const TOpened result = OpenCounted(WithHeaderField(original, field.offset, field.width, fitted));
            if (field.cellsRead) {
                EXPECT_TRUE(result.opened) << what;
                EXPECT_EQ(result.cells, plain.cells) << what;
            }
            ExpectBounded(result, original.size(), what);
        }
}

} // namespace
} // namespace zv
