// The Open XML chart part reader: a chartSpace with its element tree, the
// settings it decodes, its c:f formulas parsed against a two-sheet book and
// its axes and legend; then the input as a chart's userShapes part.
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
