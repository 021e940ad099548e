// Loading speed of the Open XML loader: open the package with the workbook
// object and load every part into the model (styles, shared strings, every
// sheet's cells), without rendering any text. Prints the time, the cells
// loaded and the cell rate; never fails.
#include "BenchData.h"
#include "LoadTiming.h"

int main()
{
    const struct {
        std::string File;
        int Rounds;
    } files[] = {{zvbench::BenchFile("mixed_100k.xlsx"), 3},
                 {zvbench::BenchFile("num_1m.xlsx"), 3},
                 {zvbench::TestDataFile("xlsx/edr__Test10x10000.xlsx"), 10}};
    for (const auto& f : files)
        zvbench::MeasureLoad(f.File, f.Rounds, zv::FileFormatAutomatic);
}
