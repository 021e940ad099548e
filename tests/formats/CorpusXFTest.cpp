// The format records of every BIFF8 workbook of the corpus: read from the
// globals section, their XF checksums, and every cell XF resolved.
#include "FormatTablesSupport.h"
#include "RenderHelpers.h"
#include "TestData.h"

#include <filesystem>
#include <optional>

#include "containers/Ole2File.h"
#include "core/ByteReader.h"

using namespace zv;
using namespace zv::test;

namespace {

// The format records of one workbook's globals section, read the way the
// loader hands them over: in file order, through the XF map.
struct TGlobalsFormats {
    TFormatTablesFixture t;
    TBiff8XFMap map{t.StyleXFs, t.CellXFs};
    TXFExtRecordList extensions;
    TRecordPtr<TXFCRCRecord> crc;
    TXFChecksum read;
    int32_t styleExCount = 0;
    bool encrypted = false;

    void Load(const TBytes& stream)
    {
        TByteReader reader(stream);
        while (reader.Remaining() >= 4) {
            const uint16_t id = reader.ReadU16();
            const uint16_t size = reader.ReadU16();
            const TByteSpan body = reader.ReadBytes(size);
            const std::vector<uint8_t> bytes(body.begin(), body.end());
            switch (id) {
            case 0x002F: encrypted = true; return;
            case 0x000A: return;  // EOF of the globals
            case TFontRecord::RecordId: t.Fonts.Add(TFontRecord::Create(id, nullptr, body)); break;
            case TFormatRecord::RecordId: t.Formats.SetFormat(TFormatRecord::CreateFromBiff8(body)); break;
            case TXFRecord::RecordId:
                read.AddXF(body);
                map.AddXF(TXFRecord::CreateFromBiff8(body, &map, t.Patterns, t.Borders));
                break;
            case TStyleRecord::RecordId: t.Styles.Add(TStyleRecord::Create(id, nullptr, &map, body)); break;
            case TStyleExRecord::RecordId:
                t.Styles.ApplyStyleEx(*MakeRecord<TStyleExRecord>(bytes));
                ++styleExCount;
                break;
            case TXFExtRecord::RecordId: extensions.Add(MakeRecord<TXFExtRecord>(bytes)); break;
            case TXFCRCRecord::RecordId: crc = TXFCRCRecord::Create(body); break;
            default: break;
            }
        }
    }

    void Complete()
    {
        if (XFExtensionsApply(crc.get(), read, extensions.Count(), 0))
            map.ApplyExtensions(extensions, t.Tables, nullptr);
        t.CellXFs.EnsureDefaultCellXF(t.Tables);
        TXFRecordList::EnsureNormalStyle(t.Styles);
        t.Styles.EnsureOutlineStyles();
    }
};

class CorpusXF : public TEnUSTest {};

TEST_F(CorpusXF, GlobalsOfEveryBiff8Workbook)
{
    const auto files = zvtest::DataFiles("biff8", ".xls");
    ASSERT_FALSE(files.empty());
    int checksums = 0, applied = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        TBytes stream;
        auto ole = TOle2File::OpenFile(path.string());
        ASSERT_TRUE(ole->TryReadStream(u"Workbook", stream));
        TGlobalsFormats g;
        ASSERT_NO_THROW(g.Load(stream));
        if (g.encrypted)
            continue;
        ASSERT_GT(g.t.Fonts.Count(), 0);
        ASSERT_GT(g.t.CellXFs.Count(), 0);
        ASSERT_GT(g.t.StyleXFs.Count(), 0);
        if (g.crc) {
            ++checksums;
            // Excel writes the checksum of the XF records it wrote.
            EXPECT_EQ(g.crc->XFCount, g.read.Count);
            EXPECT_EQ(g.crc->Checksum, g.read.Checksum);
            applied += g.extensions.Count() > 0;
        }
        ASSERT_NO_THROW(g.Complete());
        EXPECT_EQ(U8(g.t.Styles.GetStyleNameForXF(0)), "Normal");

        for (int32_t i = 0; i < g.t.CellXFs.Count(); ++i) {
            TZvFormat f;
            GetCellFormat(g.t.Tables, i, f);
            const TXFRecord* xf = g.t.CellXFs.GetXF(i);
            EXPECT_FALSE(f.Font.Name.empty()) << "XF " << i;
            EXPECT_GE(f.Font.Size, 20) << "XF " << i;
            EXPECT_LE(f.Font.Size, 8180) << "XF " << i;
            EXPECT_LE(f.HAlignment, 7) << "XF " << i;
            EXPECT_LE(f.VAlignment, 4) << "XF " << i;
            EXPECT_FALSE(f.Parent.empty()) << "XF " << i;
            // A custom format id always has its FORMAT record.
            if (xf->FormatIndex >= 164) {
                EXPECT_NE(g.t.Formats.GetFormatRecord(xf->FormatIndex), nullptr) << "XF " << i;
            }
        }
    }
    // The corpus holds workbooks with checksums and with extensions.
    EXPECT_GT(checksums, 0);
    EXPECT_GT(applied, 0);
}

} // namespace
