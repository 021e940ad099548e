// The Open XML chart part reader: a chartSpace with its element tree, the
// settings it decodes, its c:f formulas parsed against a two-sheet book and
// its axes, legend and series; the edits of the element tree (a series
// added, one deleted, the legend deleted) on the tree read; then the input
// as a chart's userShapes part.
#include "FuzzSupport.h"

#include "containers/XmlReader.h"
#include "formulas/FormulaBook.h"
#include "openxml/XlsxChartSpace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TMemoryStream source(zvfuzz::Bytes(data, size));
    auto book = std::make_shared<zv::TFormulaBook>();
    book->AddSheet(u"Sheet1");
    book->AddSheet(u"Data");
    try {
        zv::TXmlReader xml(source);
        auto space = zv::ReadXlsxChartSpace(xml, zv::TXlsxChartLoadContext{book, 1, u"fuzz.xlsx"});
        for (const auto& f : space->Formulas)
            zv::ChartFormulaText(*space, f);
        zv::GetXlsxChartAxes(*space);
        zv::GetXlsxChartLegend(*space);
        zv::SummarizeXlsxChart(*space);
        zv::AddXlsxChartSeries(*space, 1, u"Sheet1", u"=Data!$A$1", u"=Data!$B$1:$B$9", u"=$C$1:$C$9");
        zv::SetXlsxChartSeriesLink(*space, 1, u"Sheet1", 0, 2, u"");
        zv::DeleteXlsxChartSeries(*space, 0);
        zv::DeleteXlsxChartLegend(*space);
        for (const auto& f : space->Formulas)
            zv::ChartFormulaText(*space, f);
        zv::SummarizeXlsxChart(*space);
    } catch (const zvfuzz::ECoded&) {
    }
    // The same bytes as a userShapes part.
    try {
        zv::TMemoryStream shapes(zvfuzz::Bytes(data, size));
        zv::TXmlReader xml(shapes);
        std::vector<zv::TXlsxChartPicture> pictures;
        zv::ReadXlsxChartUserShapes(xml, pictures);
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
