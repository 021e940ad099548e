// The shared strings part, into the workbook's shared string table.
#include "model/SST.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxRecordLoader.h"
#include "openxml/XlsxRichText.h"
#include "openxml/XmlChildren.h"

namespace zv {

// Cells name their strings by position, so each si adds one entry in document order, empty or
// repeated texts included.
void TXlsxRecordLoader::ReadSharedStrings(TWorkbook& workbook)
{
    TWorkbookGlobals& globals = *workbook.Globals;
    reader_.OpenSharedStringsPart();
    std::vector<uint8_t> runBytes;
    while (reader_.NextTag()) {
        while (!reader_.Eof() && !reader_.IsEndTag()) {
            if (reader_.GetLocalName() != u"sst") {
                reader_.SkipElement();
                continue;
            }
            ForEachChild(reader_, [&] {
                if (reader_.GetLocalName() != u"si") {
                    // Foreign children are read only to move behind them; the XML is dropped.
                    reader_.ReadOuterXml();
                    return;
                }
                TxSSTRecord entry = ReadXlsxRichText(reader_);
                // The runs are taken while the entry is whole, since the next line moves its text
                // away. The buffer is cleared inside and reused from string to string.
                SharedStringRuns(globals, entry, runBytes);
                globals.SST.LoadXlsxEntry(std::move(entry.Text), runBytes);
            });
        }
        if (reader_.Eof())
            break;
    }
    reader_.ClosePart();
}

// Writes four bytes for a run, low byte first: position, then font index. Position 300 with font 5
// gives 2C 01 05 00.
void TXlsxRecordLoader::SharedStringRuns(TWorkbookGlobals& globals, const TxSSTRecord& text,
                                         std::vector<uint8_t>& runBytes)
{
    runBytes.clear();
    for (const TRTFRun& run : text.Runs) {
        // Run positions are 16-bit in the shared string form.
        if (run.FirstChar > 0xFFFF)
            break;
        int32_t font = globals.Fonts.AddFont(run.Font);
        // Run entries hold 16-bit font indexes.
        if (font > 0xFFFF)
            font = 0;
        runBytes.push_back(static_cast<uint8_t>(run.FirstChar));
        runBytes.push_back(static_cast<uint8_t>(run.FirstChar >> 8));
        runBytes.push_back(static_cast<uint8_t>(font));
        runBytes.push_back(static_cast<uint8_t>(font >> 8));
    }
}

} // namespace zv
