#pragma once
// A chart handed out by the workbook object: a chart sheet's own chart or
// an embedded one, in the form its file gave it (a binary chart substream
// built into its tree, or an Open XML chart part), with the cells of its
// sheet.
#include <cstdint>
#include <memory>
#include <string_view>

#include "workbook/XlsCharts.h"

namespace zv {

class TCellList;
class TXlsFile;
class TXlsxChartRecord;

struct TChartAccess {
    enum class TFlavour : int32_t { Binary, OpenXml };
    TFlavour Flavour = TFlavour::Binary;
    int32_t Sheet = 0;  // 1-based
    // The binary chart: its tree and what it shows (Def nil with Error set
    // when the substream did not read).
    std::shared_ptr<TWorkbookChart> Binary;
    // The Open XML chart as the sheet keeps it (Space nil with Error set
    // when its part did not read).
    const TXlsxChartRecord* OpenXml = nullptr;
    // The worksheet's cells; nil for a chart sheet or another kind.
    TCellList* Cells = nullptr;
};

// The active sheet's chart: with no path on a chart sheet, the sheet's own;
// otherwise the drawing object at objectIndex (1..object count: ZvErr 5
// naming "ObjectIndex", unless the path is a reference of its own starting
// with "\", "@" or "|") and the shape the path addresses inside it. Nil when
// that shape is no chart. No open file: ZvErr 2.
std::shared_ptr<TChartAccess> GetChart(TXlsFile& xls, int32_t objectIndex, std::u16string_view objectPath);

} // namespace zv
