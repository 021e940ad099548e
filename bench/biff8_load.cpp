// Loading speed of the BIFF8 loader: open the file with the workbook object
// and load every record of its "Workbook" stream into the model (globals,
// shared strings, every sheet's cells). Prints the time, the cells loaded and the
// cell rate; never fails.
#include "BenchData.h"
#include "LoadTiming.h"

int main()
{
    const struct {
        std::string File;
        int Rounds;
    } files[] = {{zvbench::BenchFile("mixed_65k.xls"), 5},
                 {zvbench::TestDataFile("biff8/poi__44593.xls"), 10},
                 {zvbench::TestDataFile("biff8/edr__Test10x10000.xls"), 10}};
    for (const auto& f : files)
        zvbench::MeasureLoad(f.File, f.Rounds, zv::FileFormatXls);
}
