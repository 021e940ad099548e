// Rendering rate of the number-format renderer: 1,000,000 values through each
// of five common formats, one reused result as the grid import would use it.
#include "core/CellValue.h"
#include "core/RichString.h"
#include "core/UIColor.h"
#include "formats/NumberFormat.h"
#include "platform/FormatSettings.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace zv;

namespace {

// Name is only the printed label; Dates picks which of main's two value vectors is sent through
// Format.
struct TCase {
    const char* Name;
    std::u16string Format;
    bool Dates;
};

// Deterministic values: a mix of magnitudes and decimals as worksheets hold them.
std::vector<double> MakeValues(size_t count, bool dates)
{
    std::vector<double> values(count);
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (size_t i = 0; i < count; ++i) {
        // A linear congruential step that wraps modulo 2^64 by the rules of unsigned arithmetic.
        // The start is fixed, so the values are the same on each run and timings can be compared.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits over 2^53 fit a double exactly, so unit lies in [0, 1).
        double unit = double(state >> 11) * (1.0 / 9007199254740992.0);
        if (dates) {
            // Date serials between 30000 and 50000; the fraction is the time of day.
            values[i] = 30000 + unit * 20000;
        } else {
            // scale runs from -3 to 5 and at most one of the two loops below does any work: a
            // remainder of 8 multiplies v by 100,000, a remainder of 0 divides it by 1,000.
            int scale = int((state >> 3) % 9) - 3;
            // v starts between -300 and 700, so about three values in ten are negative.
            double v = (unit - 0.3) * 1000;
            for (int k = 0; k < scale; ++k)
                v *= 10;
            for (int k = 0; k > scale; --k)
                v /= 10;
            values[i] = v;
        }
    }
    return values;
}

} // namespace

int main()
{
    const size_t count = 1000000;
    // Held until main returns, so both timed parts run under the same settings.
    TScopedFormatSettings pin(TFormatSettings::EnUS(), u"en-US");
    const TCase cases[] = {
        {"General", u"", false},
        {"0.00", u"0.00", false},
        {"#,##0", u"#,##0", false},
        {"0%", u"0%", false},
        {"m/d/yyyy h:mm", u"m/d/yyyy h:mm", true},
    };
    const std::vector<double> numbers = MakeValues(count, false);
    const std::vector<double> dates = MakeValues(count, true);

    TNumberFormatResult result;
    // Printed at the end, so the compiler cannot drop rendering whose results are otherwise
    // unused.
    size_t checksum = 0;
    double totalSeconds = 0;
    for (const TCase& c : cases) {
        const std::vector<double>& values = c.Dates ? dates : numbers;
        auto start = std::chrono::steady_clock::now();
        for (double v : values) {
            RenderNumber(v, c.Format, false, result);
            checksum += result.Text.size();
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        totalSeconds += seconds;
        std::printf("%-14s %9zu values %8.3f s %10.2f million values/s\n", c.Name, count, seconds,
                    double(count) / seconds / 1e6);
    }
    std::printf("%-14s %9zu values %8.3f s %10.2f million values/s (checksum %zu)\n", "all five", count * 5,
                totalSeconds, double(count * 5) / totalSeconds / 1e6, checksum);

    // The whole road of a cell: a cell value in, a rich string and a colour out.
    std::vector<TCellValue> cells;
    // The cells are made before the clock starts, so only the formatting is timed.
    cells.reserve(count);
    for (double v : numbers)
        cells.push_back(TCellValue::FromNumber(v));
    auto start = std::chrono::steady_clock::now();
    for (const TCellValue& cell : cells) {
        TUIColor colour = TUIColor::CreateEmpty();
        TRichString text = FormatCellValueToRichString(cell, u"0.00", colour, nullptr);
        checksum += size_t(text.Length());
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-14s %9zu values %8.3f s %10.2f million values/s (cell values, checksum %zu)\n", "0.00 cells",
                count, seconds, double(count) / seconds / 1e6, checksum);
    return 0;
}
