// The look of conditional formats over stored values: the bytes give a
// column of values (numbers of any size, texts, booleans, blanks) and the
// rules over it, with the thresholds, ranks, percentages, bar lengths, icon
// sets and custom icons a file may state; every cell is then evaluated.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/ZuraVezException.h"
#include "core/ZvFormat.h"
#include "model/ConditionalFormat.h"
#include "platform/Exception.h"
#include "workbook/ConditionalFormatLooks.h"
#include "workbook/XlsFile.h"

namespace {

// A cursor over the input that the cell values, the rules and the evaluator's number all draw from
// in turn, so a byte added or dropped early changes the meaning of everything after it. It keeps
// only a pointer to the caller's bytes, which must outlive it.
class TBytes {
public:
    TBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return pos_ >= size_; }
    // Past the end this gives 0 and leaves pos_ alone, so short inputs still build complete rules
    // and no caller has to check the length.
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // A signed byte, -128 to 127, is multiplied by 1000 when another byte is divisible by 4, so
    // results span -128000 to 127000.
    int32_t Int() { return static_cast<int8_t>(Byte()) * (Byte() % 4 == 0 ? 1000 : 1); }
    double Number()
    {
        double value = 0;
        uint8_t raw[8] = {};
        for (uint8_t& b : raw)
            b = Byte();
        // Copying the raw bits lets any double through, NaN and the infinities included.
        std::memcpy(&value, raw, sizeof value);
        return value;
    }
    std::u16string Text()
    {
        static const char16_t* const texts[] = {u"0", u"50", u"-1e308", u"1e308", u"nan", u"$A$1", u"\"x\"", u"100", u"-5"};
        return texts[Byte() % std::size(texts)];
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

std::unique_ptr<zv::TConditionalFormatValueObject> Threshold(TBytes& in)
{
    return std::make_unique<zv::TConditionalFormatValueObject>(in.Byte() & 1, in.Byte() % 9, in.Text());
}

// Priority is passed in rather than read from the input. An exhausted input picks case 0.
zv::IConditionalFormatRule Rule(TBytes& in, int32_t priority)
{
    const bool stop = in.Byte() & 1;
    switch (in.Byte() % 8) {
    case 0: return std::make_shared<zv::TConditionalTopNRule>(in.Byte() & 1, in.Byte() & 1, in.Int(), priority, stop);
    case 1:
        return std::make_shared<zv::TConditionalAboveAverageRule>(in.Byte() & 1, in.Byte() & 1, in.Int(), priority, stop);
    case 2: return std::make_shared<zv::TConditionalDuplicateValuesRule>(priority, stop);
    case 3: return std::make_shared<zv::TConditionalTimePeriodRule>(in.Int(), priority, stop);
    case 4: {
        auto scale = std::make_shared<zv::TConditionalColorScaleRule>(priority, stop);
        // Counting down to 0 inclusive gives one to four stops, each adding one value and one
        // colour so that the two lists stay equally long.
        for (int i = in.Byte() % 4; i >= 0; --i) {
            scale->Def->List->Values->Add(Threshold(in));
            // The multiplier repeats the byte in all three channels: 0x80 becomes the opaque grey
            // 0xFF808080.
            scale->Def->List->Colors->Add(zv::TExcelColor::FromArgb(0xFF000000u | in.Byte() * 0x10101u));
        }
        return scale;
    }
    case 5: {
        auto bar = std::make_shared<zv::TConditionalDataBarRule>(priority, stop);
        bar->Def->Minimum = Threshold(in);
        bar->Def->Maximum = Threshold(in);
        // The two lengths are drawn independently, so the minimum may exceed the maximum and
        // either may be negative.
        bar->Def->MinimumLength = in.Int();
        bar->Def->MaximumLength = in.Int();
        bar->Def->Direction = in.Byte() % 3;
        bar->Def->AxisPosition = in.Byte() % 3;
        bar->Def->Border = in.Byte() & 1;
        return bar;
    }
    case 6: {
        auto icons = std::make_shared<zv::TConditionalIconSetRule>(priority, stop);
        icons->Def->IconSet = in.Byte() % 24;
        // Zero to five thresholds, whatever icon set was picked; the custom icon count below is
        // just as independent.
        for (int i = in.Byte() % 6; i > 0; --i)
            icons->Def->Thresholds->Add(Threshold(in));
        icons->Def->Reverse = in.Byte() & 1;
        if (in.Byte() & 1) {
            icons->Def->CustomIcons = std::make_shared<std::vector<zv::TConditionalFormatCustomIconDef>>();
            for (int i = in.Byte() % 6; i > 0; --i)
                icons->Def->CustomIcons->push_back(zv::TConditionalFormatCustomIconDef::Create(in.Byte() % 24, in.Int()));
        }
        return icons;
    }
    default: return std::make_shared<zv::TConditionalUniqueValuesRule>(priority, stop);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TBytes in(data, size);
    zv::TXlsFile file;
    file.NewFile(1);
    // One to 40 rows: a first byte of 83 gives 4.
    const int32_t rows = 1 + in.Byte() % 40;
    for (int32_t row = 1; row <= rows; ++row) {
        switch (in.Byte() % 4) {
        case 0: file.SetCellValue(row, 1, zv::TCellValue::FromNumber(in.Number()), -1); break;
        case 1: file.SetCellValue(row, 1, zv::TCellValue::FromNumber(in.Int()), -1); break;
        case 2: file.SetCellValue(row, 1, zv::TCellValue::FromString(in.Text()), -1); break;
        // The fourth choice leaves the cell blank.
        default: break;
        }
    }
    std::vector<zv::IConditionalFormatRule> rules;
    // Stops early once the input is used up, so the list may be empty; priorities run 1, 2, 3 in
    // list order.
    for (int32_t i = 1 + in.Byte() % 4; i > 0 && !in.Empty(); --i)
        rules.push_back(Rule(in, static_cast<int32_t>(rules.size()) + 1));
    try {
        file.AddConditionalFormat(
            zv::TConditionalFormat::Create({zv::TXlsCellRange::Create(1, 1, rows, 1)}, rules, false));
    } catch (const zv::Exception&) {
        return 0;  // a rule the workbook refuses
    }
    // Evaluation runs outside the try: an exception here is not taken as a refused rule but
    // reaches the fuzzer.
    zv::TConditionalFormatEvaluator evaluator(file, in.Number());
    for (int32_t row = 1; row <= rows; ++row) {
        // The format and drawing are new for each row, so one cell's result can't carry into the
        // next.
        zv::TZvFormat format = file.GetCellFormatRecord(row, 1);
        zv::TDrawingConditionalFormat drawing;
        evaluator.Apply(row, 1, format, &drawing);
    }
    return 0;
}
