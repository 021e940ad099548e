// The format tables in the workbook globals: XF extensions applied at the end
// of the globals section only under a matching checksum, and the queries of
// the reading road.
#include "FormatTablesSupport.h"
#include "RenderHelpers.h"

#include "model/RecordLoader.h"
#include "model/WorkbookGlobals.h"

using namespace zv;
using namespace zv::test;

namespace {

// Prepares a workbook as it stands at the end of the globals section: one font, one format, a
// style XF and a cell XF, with an XF extension read but not yet applied. The tests supply the
// checksum record themselves.
class GlobalsFormats : public TEnUSTest {
protected:
    TWorkbookGlobals g{nullptr};
    TWorkbookLoader state;

    void SetUp() override
    {
        g.Patterns.EnsureDefaultFills();
        g.Fonts.Add(TFontRecord::Create(0x31, nullptr, FontBody("Arial")));
        g.Formats.SetFormat(TFormatRecord::Create(u"0.0", u"", false, 164));
        // The map has to exist before the loop below adds XFs through it.
        g.CreateXFMap();
        TXFBody style;
        style.Style = true;
        // 0xFFF means that a style XF has no parent. The cell XF keeps parent 0, which is the
        // style added first.
        style.Parent = 0xFFF;
        TXFBody cell;
        cell.Format = 164;
        for (const TXFBody* b : {&style, &cell}) {
            const auto body = b->Build();
            // The checksum runs over the raw bodies, in the order in which the XFs are added, so
            // both calls belong in the same loop.
            state.XFChecksum.AddXF(body);
            g.XFMap->AddXF(TXFRecord::CreateFromBiff8(body, g.XFMap.get(), g.Patterns, g.Borders));
        }
        TXFExtBody ext;
        // The extension counts XFs as the file does, styles included: 1 is the second one, which
        // is cell XF 0 in the queries.
        ext.XF = 1;
        // Property 15 carries the indent, 7 as two bytes with the low one first. The XF body
        // itself has indent 0.
        ext.Add(15, {7, 0});
        state.XFExtRecords.Add(MakeRecord<TXFExtRecord>(ext.Build()));
    }

    void SetChecksum(int32_t count, uint32_t checksum)
    {
        Bytes b;
        b.u16(0x087C).u16(0).u32(0).u32(0).u16(0).u16(count).u32(checksum);
        state.XFCRC = TXFCRCRecord::Create(b.v);
    }

    // The indent shows whether the extension took effect: 0 before, 7 after.
    int32_t Indent()
    {
        TZvFormat f;
        g.GetCellFormat(0, f);
        return f.Indent;
    }
};

TEST_F(GlobalsFormats, ExtensionsNeedTheMatchingChecksum)
{
    g.ApplyXFExtensions(state);  // no XFCRC record
    EXPECT_EQ(Indent(), 0);
    // The checksum is right, but three XFs are declared and two were added.
    SetChecksum(3, state.XFChecksum.Checksum);
    g.ApplyXFExtensions(state);
    EXPECT_EQ(Indent(), 0);
    // Now the count is right and one bit of the checksum is wrong.
    SetChecksum(2, state.XFChecksum.Checksum ^ 1);
    g.ApplyXFExtensions(state);
    EXPECT_EQ(Indent(), 0);
    SetChecksum(2, state.XFChecksum.Checksum);
    // With this option set, even a record that matches in both parts applies nothing.
    state.LoaderOption = 1;
    g.ApplyXFExtensions(state);
    EXPECT_EQ(Indent(), 0);
    state.LoaderOption = 0;
    // The same records succeed now, so the refused calls before must not have used up the pending
    // extensions.
    g.ApplyXFExtensions(state);
    EXPECT_EQ(Indent(), 7);
}

TEST_F(GlobalsFormats, QueriesOfTheReadingRoad)
{
    g.EnsureRequiredRecords(false);
    TZvFormat f;
    g.GetCellFormat(0, f);
    EXPECT_EQ(U8(f.Format), "0.0");
    EXPECT_EQ(U8(f.Font.Name), "Arial");
    EXPECT_EQ(U8(f.Parent), "Normal");  // registered for style XF 0
    EXPECT_EQ(U8(g.GetCellFormatString(0)), "0.0");
    // There is no cell XF 12, and the answer is the format string of cell XF 0.
    EXPECT_EQ(U8(g.GetCellFormatString(12)), "0.0");
    g.GetStyleFormat(0, f);
    EXPECT_TRUE(f.IsStyle);
    EXPECT_EQ(g.CellXFs.Count(), 1);  // the file's cell XF stays the only one

    // The style from the file is number 0, so the new one becomes 1. Its fill colour is then read
    // back through GetStyleFormat.
    const int32_t bad = g.SetStyleXF(GetBuiltInStyleFormat(27), u"Bad");
    EXPECT_EQ(bad, 1);
    g.GetStyleFormat(bad, f);
    EXPECT_TRUE(f.Fill.FgColor.Equal(TExcelColor::FromRgbTint(0xFF, 0xC7, 0xCE, 0)));
}

} // namespace
