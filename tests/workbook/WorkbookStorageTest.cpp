// What a workbook keeps beside its sheets, through the workbook object:
// custom XML items, connections, the XML map and kept package parts of an
// Open XML file; the macro project and the shared-workbook streams of a
// binary file's compound file; pictures of blip records; and the charts of
// both formats found by object and path.
#include <gtest/gtest.h>

#include "workbook/EditTestSupport.h"
#include "TestData.h"
#include "containers/Ole2File.h"
#include "core/ZuraVezException.h"
#include "drawing/sheetdrawing/DrawingEditing.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/XlsxChartSpace.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/WorkbookFixtures.h"
#include "workbook/XlsChartAccess.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zv::test::ZvCode;

bool HasRootEntry(const std::vector<uint8_t>& container, std::u16string_view name)
{
    TMemoryStream stream(container);
    const std::unique_ptr<TOle2File> file = TOle2File::TryOpen(stream);
    // A container that cannot be opened and an entry that is not there both give false, so a test
    // that expects false first has to show that the entry was present.
    return file && file->SelectStream(name, true);
}

TEST(WorkbookStorage, CustomXmlItemsAreAddedReadBackAndDeleted)
{
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("props/package_parts.xlsm")));
    ASSERT_EQ(xls.GetCustomDataCount(), 1);
    const TCustomXmlPart first = xls.GetCustomXml(1);
    EXPECT_EQ(GuidToBracedText(first.ItemId), u"{6a3b1f2e-0c4d-4e5f-8a9b-0123456789ab}");
    EXPECT_EQ(first.SchemaUris, (std::vector<std::u16string>{u"urn:one", u"urn:two"}));

    TCustomXmlPart added;
    ASSERT_TRUE(TryTextToGuid(u"{00112233-4455-6677-8899-aabbccddeeff}", added.ItemId));
    // The escaped ampersand and the accented letter show that the XML is kept character for
    // character.
    added.Xml = u"<loadings factor=\"1 &amp; 2\">\u00e9</loadings>";
    // The bare ampersand has to be escaped when the properties are written and restored when they
    // are read.
    added.SchemaUris = {u"urn:a&b"};
    // The same item is added once in each mode, so the book holds three items after the loop.
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict);
        xls.SetStrictOpenXml(strict);
        xls.AddCustomData(added);
        // New items go to the end and numbers start at 1, so the count is also the number of the
        // item just added.
        const int32_t last = xls.GetCustomDataCount();
        const TCustomXmlPart back = xls.GetCustomData(last);
        EXPECT_TRUE(GuidEquals(back.ItemId, added.ItemId));
        EXPECT_EQ(back.Xml, added.Xml);
        EXPECT_EQ(back.SchemaUris, added.SchemaUris);
    }
    const TCustomXmlItems& items = xls.Workbook().Globals->Package.CustomXml;
    // The stored list counts from 0, so position 1 is the first added item; the loaded item holds
    // part number 1.
    EXPECT_EQ(items[1].PartName, u"/customXml/item2.xml");
    EXPECT_EQ(items[2].PartName, u"/customXml/item3.xml");
    // Position 2 was added in strict mode, whose namespaces live under this host name; the
    // properties part must be written with them.
    EXPECT_NE(items[2].Properties[0].XmlText.find(u"purl.oclc.org"), std::u16string::npos);

    xls.DeleteCustomData(1);
    EXPECT_EQ(xls.GetCustomDataCount(), 2);
    // Deleting item 1 moves the later ones down, so the first added item now answers to number 1.
    EXPECT_EQ(xls.GetCustomData(1).Xml, added.Xml);
    // Two items are left: 3 is just past the end and 0 just before the start, and both accessors
    // refuse such numbers with 5.
    EXPECT_EQ(ZvCode([&] { xls.GetCustomData(3); }), 5);
    EXPECT_EQ(ZvCode([&] { xls.DeleteCustomData(0); }), 5);
    EXPECT_EQ(ZvCode([&] { xls.GetCustomXml(3); }), 5);

    // A new part takes the first number no name uses: the deleted item1
    // is free again; names that only look alike hold no number.
    // The names are changed as a load would give them, item by item.
    TCustomXmlItems& named = xls.Workbook().Globals->Package.CustomXml;
    // Rebuilds the list with one part name changed. The items are copied out before the clear,
    // which would otherwise destroy them, and go back in the same order, so positions stay valid
    // between calls.
    const auto rename = [&named](size_t position, const std::u16string& name) {
        std::vector<TCustomDataStorage> kept;
        for (size_t i = 0; i < named.size(); ++i)
            kept.push_back(named[i]);
        kept[position].PartName = name;
        named.clear();
        for (TCustomDataStorage& item : kept)
            named.push_back(std::move(item));
    };
    // Neither item01 nor itemx counts as a number in use, so the next two items get 1 and 2.
    rename(0, u"/customXml/item01.xml");
    rename(1, u"/customXml/itemx.xml");
    xls.AddCustomData(added);
    xls.AddCustomData(added);
    // Now 3 is taken by the first item, and 1 and 2 by the two just added, so the next part skips
    // to 4.
    rename(0, u"/customXml/item3.xml");
    xls.AddCustomData(added);
    EXPECT_EQ(named[2].PartName, u"/customXml/item1.xml");
    EXPECT_EQ(named[3].PartName, u"/customXml/item2.xml");
    EXPECT_EQ(named[4].PartName, u"/customXml/item4.xml");
}

TEST(WorkbookStorage, ConnectionsWrittenBackReadTheSame)
{
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("props/connections.xlsx")));
    const IDataConnections read = xls.GetDataConnections();
    ASSERT_GT(read->Count(), 0);
    // Writing back exactly what was read must change nothing, so any difference comes from the
    // writer or the reader.
    xls.SetDataConnections(read);
    EXPECT_TRUE(xls.GetDataConnections()->Equals(*read));

    // A change of each kind survives the trip: texts that need escaping,
    // a flag off its default, a part taken away.
    auto changed = std::make_shared<TDataConnections>(*read);
    TDataConnection& c = changed->GetItem(0);
    c.Name = u"Loadings <\"SPSS\" & co>";
    c.RefreshOnLoad = !c.RefreshOnLoad;
    c.Credentials = TConnectionCredentials::Stored;
    c.SetParameters(nullptr);
    xls.SetDataConnections(changed);
    const IDataConnections again = xls.GetDataConnections();
    EXPECT_TRUE(again->Equals(*changed));
    // Without this check, a setter that ignored its argument would be noticed only by the
    // comparison above.
    EXPECT_FALSE(again->Equals(*read));

    xls.SetDataConnections(CreateDataConnections());
    // A list without connections clears the stored XML altogether and does not leave an empty
    // element behind.
    EXPECT_TRUE(xls.Workbook().Globals->ConnectionsXml.empty());
    EXPECT_EQ(xls.GetDataConnections()->Count(), 0);
}

TEST(WorkbookStorage, XmlMapKeptPartsAndMacrosOfAPackage)
{
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("props/package_parts.xlsm")));
    const TXmlMap map = xls.GetXmlMap();
    EXPECT_EQ(map.Maps.size(), 1u);
    // A null pointer removes the map. The local copy was taken before that and can be set again
    // afterwards.
    xls.SetXmlMap(nullptr);
    EXPECT_TRUE(xls.GetXmlMap().IsEmpty());
    xls.SetXmlMap(&map);
    EXPECT_EQ(xls.GetXmlMap(), map);

    EXPECT_TRUE(xls.HasKeptPackageParts());
    xls.ClearKeptPackageParts();
    EXPECT_FALSE(xls.HasKeptPackageParts());

    // The kept parts are already gone at this point, so this shows that clearing them leaves the
    // macro project in place.
    EXPECT_TRUE(xls.HasMacros());
    EXPECT_TRUE(xls.HasMacroData());
    xls.RemoveMacros();
    EXPECT_FALSE(xls.HasMacros());
    EXPECT_FALSE(xls.HasMacroData());
    EXPECT_TRUE(xls.GetMacroData().empty());
}

TEST(WorkbookStorage, RemoveMacrosTakesTheProjectStorageOutOfTheKeptFile)
{
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__44593.xls")));
    // The project must be there at first, or its absence after the removal would say nothing.
    ASSERT_TRUE(HasRootEntry(xls.KeptContainer(), u"_VBA_PROJECT_CUR"));
    ASSERT_FALSE(xls.GetMacroData().empty());
    // The count is taken in a lambda so that its stream and container are closed before the kept
    // file is replaced.
    const int32_t streamsBefore = [&] {
        TMemoryStream stream(xls.KeptContainer());
        return static_cast<int32_t>(TOle2File::TryOpen(stream)->ListStreams().size());
    }();
    xls.RemoveMacros();
    EXPECT_FALSE(xls.HasMacros());
    EXPECT_TRUE(xls.GetMacroData().empty());
    // The flag and the data alone could be reset in memory; this looks into the kept file itself.
    EXPECT_FALSE(HasRootEntry(xls.KeptContainer(), u"_VBA_PROJECT_CUR"));
    // The other streams stay readable: the property sets, the cleared workbook.
    TMemoryStream stream(xls.KeptContainer());
    const std::unique_ptr<TOle2File> kept = TOle2File::TryOpen(stream);
    ASSERT_TRUE(kept);
    const std::vector<TOle2StreamInfo> streams = kept->ListStreams();
    // The storage takes its inner streams with it, so fewer remain. The exact number depends on
    // the project and is not fixed here.
    EXPECT_LT(static_cast<int32_t>(streams.size()), streamsBefore);
    // Names of property set streams begin with the control character 5, which is part of the name.
    EXPECT_TRUE(kept->SelectStream(u"\u0005SummaryInformation", true));
    EXPECT_GT(kept->GetSize(), 0);
    EXPECT_TRUE(kept->SelectStream(u"Workbook", true));
    // Nothing left to remove: the file is copied as it is.
    xls.RemoveMacros();
    EXPECT_TRUE(HasRootEntry(xls.KeptContainer(), u"Workbook"));
    EXPECT_TRUE(HasRootEntry(xls.KeptContainer(), u"\u0005SummaryInformation"));
}

TEST(WorkbookStorage, SharedWorkbookStreams)
{
    test::TBiff8Book book = test::SimpleBook({"Sheet1"});
    // Each stream is filled with its own byte value, so a mix-up between them would show in the
    // comparison below.
    const std::vector<uint8_t> names(40, 1), log(700, 2), props(100, 3);
    TMemoryStream file(test::CompoundFile({{u"Workbook", book.Build()},
                                           {u"User Names", names},
                                           {u"Revision Log", log},
                                           {u"Extra", props}}));
    TXlsFile xls;
    xls.OpenFromStream(file);
    // The book counts as shared because of the extra streams in the container; the workbook stream
    // itself is a plain one-sheet book.
    EXPECT_TRUE(xls.IsSharedWorkbook());
    xls.RemoveSharedWorkbookStreams();
    EXPECT_FALSE(xls.IsSharedWorkbook());
    EXPECT_FALSE(HasRootEntry(xls.KeptContainer(), u"Revision Log"));
    TMemoryStream kept(xls.KeptContainer());
    const std::unique_ptr<TOle2File> container = TOle2File::TryOpen(kept);
    ASSERT_TRUE(container && container->SelectStream(u"Extra", true));
    const TBytes extra = container->ReadSelectedStream();
    // The stream may come back longer than the 100 bytes put in, so only its beginning is
    // compared.
    ASSERT_GE(extra.size(), props.size());
    EXPECT_TRUE(std::equal(props.begin(), props.end(), extra.begin()));

    TXlsFile fresh;
    fresh.NewFile(1, 0);
    // A new file has none of these streams and so is not shared.
    EXPECT_FALSE(fresh.IsSharedWorkbook());
}

TEST(WorkbookStorage, ExtractPictureDataSkipsTheBlipHeaderAndIdentifier)
{
    // The eight signature bytes of a PNG file, followed by three arbitrary bytes that stand for
    // the content: 11 bytes in all.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 1, 2, 3};
    test::Bytes blip;
    // The header takes 8 bytes, the identifier 16 and the marker 1, so the picture starts 25 bytes
    // into the blip. The length field leaves out the header: 16 + 1 + 11 = 28.
    blip.u16(0x6E00).u16(0xF01E).u32(static_cast<uint32_t>(16 + 1 + png.size())).zeros(16).u8(0xFF);
    blip.v.insert(blip.v.end(), png.begin(), png.end());
    std::vector<uint8_t> record(5, 0xAA);  // the blip starts after other bytes
    record.insert(record.end(), blip.v.begin(), blip.v.end());

    TMemoryStream out;
    // The second argument is where the blip starts. With offset 5 the picture begins at byte 30 of
    // the record, and only the picture bytes reach the output.
    EXPECT_EQ(TXlsFile::ExtractPictureData(record, 5, out), TXlsImgType::Png);
    EXPECT_EQ(out.Data(), png);

    TMemoryStream none;
    // Cuts the record to 20 bytes of blip: the header and 12 of the 16 identifier bytes. No
    // picture is left, so the type is unknown and nothing may be written.
    record.resize(5 + 20);
    EXPECT_EQ(TXlsFile::ExtractPictureData(record, 5, none), TXlsImgType::Unknown);
    EXPECT_TRUE(none.Data().empty());
}

TEST(WorkbookStorage, GetChartFindsEmbeddedAndSheetChartsOfBothFormats)
{
    struct TCase {
        const char* File;
        TChartAccess::TFlavour Flavour;
    };
    // Both files are run through the same steps, so that one accessor is shown to serve the two
    // formats alike.
    for (const TCase& c : {TCase{"biff8/poi__WithThreeCharts.xls", TChartAccess::TFlavour::Binary},
                           TCase{"storage/poi__WithThreeCharts-libreoffice.xlsx", TChartAccess::TFlavour::OpenXml}}) {
        SCOPED_TRACE(c.File);
        TXlsFile xls;
        xls.Open(Utf8ToUtf16(zvtest::TestData(c.File)));
        xls.SetActiveSheetIndex(2);
        // The loop below asks for objects 1 and 2, so a different count has to stop the test here.
        ASSERT_EQ(GetObjectCount(xls), 2);
        std::vector<std::u16string> kinds;
        for (int32_t i = 1; i <= 2; ++i) {
            const std::shared_ptr<TChartAccess> chart = xls.GetChart(i, u"");
            ASSERT_TRUE(chart);
            EXPECT_EQ(chart->Flavour, c.Flavour);
            EXPECT_EQ(chart->Sheet, 2);
            // An embedded chart comes with the cells of its sheet, unlike the chart of a chart
            // sheet.
            EXPECT_NE(chart->Cells, nullptr);
            // The flavour tells which of the two members is filled, so it has to be looked at
            // before either is used.
            if (chart->Flavour == TChartAccess::TFlavour::Binary) {
                ASSERT_TRUE(chart->Binary && chart->Binary->Def);
                kinds.push_back(chart->Binary->Summary.Kind);
            } else {
                ASSERT_TRUE(chart->OpenXml && chart->OpenXml->Space);
                // The Open XML charts are told apart by their place: the first is anchored at row
                // 0, the second further down.
                kinds.push_back(chart->OpenXml->Row1 == 0 ? u"top" : u"below");
            }
        }
        if (c.Flavour == TChartAccess::TFlavour::Binary)
            EXPECT_EQ(kinds, (std::vector<std::u16string>{u"line", u"pie"}));
        else
            EXPECT_EQ(kinds, (std::vector<std::u16string>{u"top", u"below"}));
        // By path: the object's own shape.
        EXPECT_TRUE(xls.GetChart(2, u"\\2"));
        // Number 3 on a sheet with two objects gives 5, while the sheet without a drawing gives 6,
        // so callers can tell the two cases apart.
        EXPECT_EQ(ZvCode([&] { xls.GetChart(3, u""); }), 5);
        // A sheet without drawing has no chart object.
        xls.SetActiveSheetIndex(1);
        EXPECT_EQ(ZvCode([&] { xls.GetChart(1, u""); }), 6);
    }
}

TEST(WorkbookStorage, GetChartOfAChartSheet)
{
    TXlsFile binary;
    binary.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__34775.xls")));
    binary.SetActiveSheetByName(u"Chart1");
    // Object number 0 stands for the chart of the sheet itself, as a chart sheet has no object
    // that holds it.
    const std::shared_ptr<TChartAccess> own = binary.GetChart(0, u"");
    ASSERT_TRUE(own && own->Binary && own->Binary->Def);
    EXPECT_FALSE(own->Binary->Embedded);
    // A chart sheet has no cell grid, so the pointer is null and callers must test it before use.
    EXPECT_EQ(own->Cells, nullptr);

    TXlsFile xlsx;
    xlsx.Open(Utf8ToUtf16(zvtest::TestData("xlsx/poi__stress024.xlsx")));
    // The sheet is picked by name, so the test does not depend on its position in the book.
    xlsx.SetActiveSheetByName(u"Selling price figure");
    const std::shared_ptr<TChartAccess> part = xlsx.GetChart(0, u"");
    ASSERT_TRUE(part && part->OpenXml && part->OpenXml->Space);
    EXPECT_EQ(part->Flavour, TChartAccess::TFlavour::OpenXml);
}

} // namespace
} // namespace zv
