/*
 * Converts data validations between DV record bodies and the model, in both directions. When
 * reading, ReadDvRecord unpacks the option word, then one TByteReader passes through four texts,
 * two formulas and the ranges, each part starting where the one before it stopped. Saving mirrors
 * that order with OptionWord, PutDvText and PutDvFormula, and puts a DVAL record in front. Both
 * directions share the mask and shift constants, so a change to the layout must be made in the
 * reader and in the writer.
 */
#include "biff/DataValidationRecords.h"

#include <algorithm>

#include "biff/RecordIds.h"
#include "core/ByteReader.h"
#include "formulas/Biff8FormulaReader.h"
#include "formulas/DvFormulas.h"
#include "formulas/FormulaRecord.h"
#include "model/BiffStrings.h"
#include "core/ByteArray.h"

namespace zv {

namespace {

// Option word.
constexpr uint32_t KindMask = 0x0F;
// Bits 4 to 6; bit 7 above them is ExplicitListBit.
constexpr int ErrorStyleShift = 4;
constexpr uint32_t ErrorStyleMask = 0x07;
constexpr uint32_t ExplicitListBit = 0x80;
constexpr uint32_t AllowBlankBit = 0x100;
// Inverted against the model: the bit is set when ShowDropDown is false.
constexpr uint32_t NoDropDownBit = 0x200;
// An 8-bit input-method field from bit 10.
constexpr int ImeShift = 10;
// Covers bits 10 to 17, so the field ends just below ShowInputBit at bit 18.
constexpr uint32_t ImeMask = 0xFF;
constexpr uint32_t ShowInputBit = 0x40000;
constexpr uint32_t ShowErrorBit = 0x80000;
constexpr int OperatorShift = 20;
constexpr uint32_t OperatorMask = 0x0F;

std::u16string ReadDvText(TByteReader& r)
{
    int64_t used = 0;
    std::u16string text;
    ReadUnicodeString(true, r.Data(), r.Position(), used, text);
    // ReadUnicodeString works on the raw data and reports the bytes it took in used; without this
    // step the next text would be read from the same position.
    r.Skip(static_cast<size_t>(used));
    // An empty text is stored as one character 0.
    if (text.size() == 1 && text[0] == u'\0')
        text.clear();
    return text;
}

std::shared_ptr<const TDvFormula> ReadDvFormula(TByteReader& r, uint16_t& extra, const TFormulaReadContext& context)
{
    const uint16_t size = r.ReadU16();
    // Read before the test for an empty formula, because the word is stored in either case and
    // PutDvFormula writes it back.
    extra = r.ReadU16();
    TByteSpan bytes = r.ReadBytes(size);
    if (size == 0)
        return nullptr;
    TFormulaConvertBiff8ToInternal settings;
    settings.FunctionCache = context.Cache.get();
    settings.RecoveryMode = context.RecoveryMode;
    settings.FileName = context.FileName;
    std::unique_ptr<TParsedTokenList> tokens = ConvertBiff8ToTokens(settings, context.Names, -1, -1, bytes, 0, size);
    // The formula gets its own copy of the bytes, as a span does not own what it points to.
    return std::make_shared<TDvTokenFormula>(std::move(tokens), context.Cache,
                                             std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void PutDvText(std::vector<uint8_t>& out, std::u16string_view text, size_t limit)
{
    std::u16string_view cut = text.substr(0, std::min(text.size(), limit));
    // Gives the bytes 01 00 00 00: a count of one, the narrow flag and the character 0, which
    // ReadDvText turns back into an empty text.
    if (cut.empty()) {
        AppendUInt16(out, 1);
        out.push_back(0);
        out.push_back(0);
        return;
    }
    // The width holds for the whole text: "Yes" takes 3 + 3 bytes, while two Cyrillic letters take
    // 3 + 4.
    const bool wide = IsWideString(cut);
    AppendUInt16(out, static_cast<uint32_t>(cut.size()));
    out.push_back(wide ? 1 : 0);
    for (char16_t c : cut) {
        out.push_back(static_cast<uint8_t>(c));
        if (wide)
            out.push_back(static_cast<uint8_t>(c >> 8));
    }
}

void PutDvFormula(std::vector<uint8_t>& out, const std::shared_ptr<const TDvFormula>& formula, uint16_t extra)
{
    // A null formula still gets its length word 0 and its extra word, the form that ReadDvFormula
    // reads back as null.
    TByteSpan bytes = formula ? formula->Biff8Bytes() : TByteSpan{};
    const size_t size = std::min<size_t>(bytes.size(), 0xFFFF);
    AppendUInt16(out, static_cast<uint32_t>(size));
    AppendUInt16(out, extra);
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// The inverse of the unpacking in ReadDvRecord. Kind 3 with AllowBlank, ShowDropDown, ShowInput
// and ShowError set and the rest zero gives 0x3 + 0x100 + 0x40000 + 0x80000 = 0xC0103. The masks
// keep an oversized value from spilling into neighbouring bits.
uint32_t OptionWord(const TDataValidation& dv)
{
    uint32_t word = static_cast<uint32_t>(dv.Kind) & KindMask;
    word |= (static_cast<uint32_t>(dv.ErrorStyle) & ErrorStyleMask) << ErrorStyleShift;
    if (dv.ExplicitList)
        word |= ExplicitListBit;
    if (dv.AllowBlank)
        word |= AllowBlankBit;
    if (!dv.ShowDropDown)
        word |= NoDropDownBit;
    word |= (static_cast<uint32_t>(dv.ImeMode) & ImeMask) << ImeShift;
    if (dv.ShowInput)
        word |= ShowInputBit;
    if (dv.ShowError)
        word |= ShowErrorBit;
    word |= (static_cast<uint32_t>(dv.Operator) & OperatorMask) << OperatorShift;
    return word;
}

} // namespace

std::unique_ptr<TDataValidation> ReadDvRecord(TByteSpan body, const TFormulaReadContext& context)
{
    TByteReader r(body);
    auto dv = std::make_unique<TDataValidation>();
    const uint32_t word = r.ReadU32();
    dv->Kind = static_cast<int32_t>(word & KindMask);
    dv->ErrorStyle = static_cast<int32_t>((word >> ErrorStyleShift) & ErrorStyleMask);
    dv->ExplicitList = (word & ExplicitListBit) != 0;
    dv->AllowBlank = (word & AllowBlankBit) != 0;
    dv->ShowDropDown = (word & NoDropDownBit) == 0;
    dv->ImeMode = static_cast<int32_t>((word >> ImeShift) & ImeMask);
    dv->ShowInput = (word & ShowInputBit) != 0;
    dv->ShowError = (word & ShowErrorBit) != 0;
    dv->Operator = static_cast<int32_t>((word >> OperatorShift) & OperatorMask);
    dv->InputTitle = ReadDvText(r);
    dv->ErrorTitle = ReadDvText(r);
    dv->InputMessage = ReadDvText(r);
    dv->ErrorMessage = ReadDvText(r);
    dv->Formula1 = ReadDvFormula(r, dv->Formula1Extra, context);
    dv->Formula2 = ReadDvFormula(r, dv->Formula2Extra, context);
    dv->Ranges.LoadFromBiff8(r);
    return dv;
}

std::vector<TDvRecordBytes> SaveDvRecords(const TDataValidationList& list)
{
    std::vector<TDvRecordBytes> records;
    int32_t written = 0;
    // Counts validations, not DV records: one whose ranges are split over several records adds one
    // here.
    for (int32_t i = 0; i < list.Count(); ++i)
        if (!list.GetItem(i).Ranges.IsEmpty())
            ++written;
    if (written == 0)
        return records;
    TDvRecordBytes dval{biff::IdDval, {}};
    // The count is appended after this body, so a stored Dval must hold just the part in front of
    // it; the default is 14 bytes, which puts the count at offset 14.
    if (list.Dval())
        dval.Body.assign(list.Dval()->begin(), list.Dval()->end());
    else
        dval.Body = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    AppendUInt32(dval.Body, static_cast<uint32_t>(written));
    records.push_back(std::move(dval));
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TDataValidation& dv = list.GetItem(i);
        // Must stay the same test as in the counting loop, or the number in DVAL would no longer
        // match the entries written.
        if (dv.Ranges.IsEmpty())
            continue;
        // Everything in front of the ranges is built once and copied into each record of this
        // validation, so every part repeats the full rule and differs in its ranges alone.
        std::vector<uint8_t> head;
        AppendUInt32(head, OptionWord(dv));
        PutDvText(head, dv.InputTitle, TDataValidation::TitleLimit);
        PutDvText(head, dv.ErrorTitle, TDataValidation::TitleLimit);
        PutDvText(head, dv.InputMessage, TDataValidation::InputMessageLimit);
        PutDvText(head, dv.ErrorMessage, TDataValidation::ErrorMessageLimit);
        PutDvFormula(head, dv.Formula1, dv.Formula1Extra);
        PutDvFormula(head, dv.Formula2, dv.Formula2Extra);
        for (int32_t part = 0; part < dv.Ranges.RecordCount(); ++part) {
            TDvRecordBytes record{biff::IdDv, head};
            dv.Ranges.SaveRecordRanges(record.Body, part);
            records.push_back(std::move(record));
        }
    }
    return records;
}

} // namespace zv
