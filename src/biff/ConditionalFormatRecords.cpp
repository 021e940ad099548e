/*
 * Turns the conditional format records of a BIFF8 sheet into rule lists with formats and formula
 * texts. AddCondFmt comes first and opens a list, to which AddCF and AddCF12 append rules. AddCFEx
 * refines a rule already read or names the list the next CF12 joins; while its list is unknown,
 * its body waits in pendingCFEx_. Finish applies the waiting bodies, moves the formats from dxfs_
 * into the workbook's shared list, renumbers the rules and hands them to the target list. ReadDxfn
 * decodes the format block for both record generations.
 */
#include "biff/ConditionalFormatRecords.h"

#include <algorithm>
#include <cstring>

#include "core/ByteReader.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "formulas/Biff8FormulaReader.h"
#include "formulas/FormulaToText.h"
#include "model/FormatRecord.h"
#include "model/RangeValuesList.h"
#include "model/WorkbookGlobals.h"
#include "platform/Exception.h"

namespace zv {

namespace {

constexpr size_t FutureHeaderSize = 12;

bool Bit(uint32_t flags, int bit) { return (flags >> bit) & 1u; }

// Masks to 7 bits, so callers may pass a packed word shifted right without clearing the
// neighbouring fields above the index.
TExcelColor IndexColor(uint32_t index) { return TExcelColor::FromBiffIndex(static_cast<int32_t>(index & 0x7F)); }

// A 16-bit length, a flags byte, then 8- or 16-bit characters.
std::u16string ReadCfUnicodeString(TByteReader& r)
{
    const uint16_t length = r.ReadU16();
    const uint8_t flags = r.ReadU8();
    std::u16string text;
    // The length counts characters, not bytes: 5 takes 10 bytes here and 5 in the other branch,
    // where each byte widens to the code unit of the same value.
    if (flags & 1) {
        r.CheckCount(length, 2);
        text = r.ReadUtf16(length);
    } else {
        TByteSpan bytes = r.ReadBytes(length);
        text.assign(bytes.begin(), bytes.end());
    }
    return text;
}

// A full colour of 16 bytes: type dword, value dword, tint double.
TExcelColor ReadFullColor(TByteSpan data, size_t at)
{
    TByteReader r(data);
    const uint32_t type = r.U32At(at);
    // The type is passed by value, so its position is given as -1; the colour value lies at +4 and
    // the tint at +8.
    return TExcelColor::ReadFromBiff(data, -1, static_cast<int64_t>(at + 8), static_cast<int32_t>(type), false,
                                     static_cast<int64_t>(at + 4), static_cast<int64_t>(at + 4));
}

// Starts from the default font and copies only the fields the block marks as given, noting each in
// FontOptions, so that a field not mentioned can be told from one set to its default. The offsets
// are fixed within the 118-byte block that ReadDxfn cuts out.
void ReadFontPart(TByteReader r, TDXFRecord& dxf)
{
    dxf.Font = TZvFont::CreateDefault();
    dxf.FontOptions = TDxfFontOptions{};
    dxf.FontOptions.Present = true;
    TDxfFontOptions& given = dxf.FontOptions;
    const uint32_t height = r.U32At(64);
    // All ones means that no size is given; other large values are capped at 32767 before the cast
    // to signed.
    if (height != 0xFFFFFFFF) {
        dxf.Font.Size = static_cast<int32_t>(std::min<uint32_t>(height, 0x7FFF));
        given.Size = true;
    }
    const uint32_t style = r.U32At(68);
    const uint16_t weight = r.U16At(72);
    const uint16_t script = r.U16At(74);
    const uint8_t underline = r.U8At(76);
    const uint32_t color = r.U32At(80);
    const uint32_t notChanged = r.U32At(88);
    if (color != 0xFFFFFFFF) {
        dxf.Font.Color = TExcelColor::FromBiffIndex(static_cast<int32_t>(color & 0x7FFF));
        given.Color = true;
    }
    // Marks the style in StyleMask whether it is switched on or off: a rule that turns bold off
    // has the Bold bit in the mask but not in Style.
    auto set = [&](TFontStyle s, bool on) {
        if (on)
            dxf.Font.Style.Include(s);
        else
            dxf.Font.Style.Exclude(s);
        given.StyleMask |= static_cast<uint16_t>(1u << static_cast<unsigned>(s));
    };
    // One flag bit covers both bold and italic. A weight of 700 reads as bold, 400 does not.
    if (!Bit(notChanged, 1)) {
        set(TFontStyle::Bold, weight > 600);
        set(TFontStyle::Italic, Bit(style, 1));
    }
    if (!Bit(notChanged, 7))
        set(TFontStyle::StrikeOut, Bit(style, 7));
    // Zero at offset 92 means the script is given. Script 0 then clears both styles, while 1 or 2
    // sets one and clears the other.
    if (r.U32At(92) == 0) {
        set(TFontStyle::Superscript, script == 1);
        set(TFontStyle::Subscript, script == 2);
    }
    if (r.U32At(96) == 0) {
        switch (underline) {
        case 1: dxf.Font.Underline = TUnderlineKind::Single; break;
        case 2: dxf.Font.Underline = TUnderlineKind::Double; break;
        case 0x21: dxf.Font.Underline = TUnderlineKind::SingleAccounting; break;
        case 0x22: dxf.Font.Underline = TUnderlineKind::DoubleAccounting; break;
        default: dxf.Font.Underline = TUnderlineKind::None; break;
        }
        given.Underline = true;
    }
}

// The tested bits of f mean "unchanged", so a clear bit marks its field as given. With b0 = 0x29
// the fields are horizontal 1, wrap on, vertical 2 and justify-last off.
void ReadAlignmentPart(TByteReader r, uint32_t f, uint16_t g, TDXFRecord& dxf)
{
    TDxfAlignment& a = dxf.Alignment;
    TDxfAlignmentGiven& given = dxf.AlignmentGiven;
    a = TDxfAlignment{};
    a.VAlignment = 0;
    given = TDxfAlignmentGiven{};
    const uint8_t b0 = r.U8At(0), b1 = r.U8At(1), b2 = r.U8At(2);
    if (!Bit(f, 0)) { a.HAlignment = b0 & 7; given.HAlignment = true; }
    if (!Bit(f, 2)) { a.WrapText = Bit(b0, 3); given.WrapText = true; }
    if (!Bit(f, 1)) { a.VAlignment = (b0 >> 4) & 7; given.VAlignment = true; }
    if (!Bit(f, 4)) { a.JustifyLast = Bit(b0, 7); given.JustifyLast = true; }
    if (!Bit(f, 3)) { a.Rotation = b1; given.Rotation = true; }
    if (!Bit(f, 6)) { a.ShrinkToFit = Bit(b2, 4); given.ShrinkToFit = true; }
    // Reading order needs two signs, bit 31 of f clear and bit 15 of g set; one of them alone
    // leaves it not given.
    if (!Bit(f, 31) && Bit(g, 15)) { a.ReadingOrder = (b2 >> 6) & 3; given.ReadingOrder = true; }
    if (!Bit(f, 5)) {
        const int32_t indent = static_cast<int32_t>(r.U32At(4));
        // 255 refers to the 4-bit indent in b2 instead. 0 to 250 is used as it stands; other
        // values, negative ones included, leave the indent not given.
        if (indent == 255) {
            a.Indent = b2 & 0x0F;
            given.Indent = true;
        } else if (indent >= 0 && indent <= 250) {
            a.Indent = static_cast<uint8_t>(indent);
            given.Indent = true;
        }
    }
}

void ReadBorderPart(TByteReader r, uint32_t f, TDXFRecord& dxf)
{
    dxf.BorderOptions = TDxfBorderOptions{};
    dxf.BorderOptions.Present = true;
    dxf.OutsideBorders = std::make_unique<TZvOutsideBorders>();
    dxf.Borders = TZvBorders::CreateDefault();
    const uint8_t styles0 = r.U8At(0), styles1 = r.U8At(1);
    // Four 7-bit colour indexes share this word, at bits 0, 7, 16 and 23: 0x0C8A gives left 10 and
    // right 25. Each style byte holds two lines, low nibble first, so styles0 = 0x21 means left 1
    // and right 2.
    const uint32_t colors = r.U32At(2);
    if (!Bit(f, 10)) {
        dxf.Borders.Left = TZvOneBorder::Create(styles0 & 0x0F, IndexColor(colors));
        dxf.BorderOptions.Left = true;
    }
    if (!Bit(f, 11)) {
        dxf.Borders.Right = TZvOneBorder::Create(styles0 >> 4, IndexColor(colors >> 7));
        dxf.BorderOptions.Right = true;
    }
    if (!Bit(f, 12)) {
        dxf.Borders.Top = TZvOneBorder::Create(styles1 & 0x0F, IndexColor(colors >> 16));
        dxf.BorderOptions.Top = true;
    }
    if (!Bit(f, 13)) {
        dxf.Borders.Bottom = TZvOneBorder::Create(styles1 >> 4, IndexColor(colors >> 23));
        dxf.BorderOptions.Bottom = true;
    }
}

void ReadPatternPart(TByteReader r, uint32_t f, TDXFRecord& dxf)
{
    dxf.FillOptions = TDxfFillOptions{};
    dxf.Fill = TZvFillPattern::CreateDefault();
    const uint16_t colors = r.U16At(2);
    if (!Bit(f, 16)) {
        // The pattern sits in the upper six bits of byte 1; dividing by 4 drops the lower two, and
        // the model's number is one higher: byte 4 gives 2, byte 0 gives 1.
        dxf.Fill.Pattern = (r.U8At(1) / 4) + 1;
        dxf.FillOptions.Pattern = true;
    }
    if (!Bit(f, 17)) {
        dxf.Fill.FgColor = IndexColor(colors);
        dxf.FillOptions.Foreground = true;
    }
    if (!Bit(f, 18)) {
        dxf.Fill.BgColor = IndexColor(colors >> 7);
        dxf.FillOptions.Background = true;
    }
}

// A gradient fill: its kind, angle and fill-to box, then its stops (colour,
// position, tint). A stop or box outside 0..1 drops the gradient with a
// report; the rule keeps the rest of its format.
void ReadGradient(TByteReader r, TDXFRecord& dxf)
{
    // Positions count from the start of this data: kind at 0, angle at 4, the box at 12 to 43, the
    // stop count at 44 and the stops from 48 on.
    TByteSpan data = r.Data();
    const uint32_t kind = r.U32At(0);
    const uint32_t count = r.U32At(44);
    r.Seek(48);
    // The count comes from the file, so it is checked against 22-byte stops before the loop uses
    // it: 92 bytes of data are 48 + 2 * 22, room for two stops.
    r.CheckCount(count, 22);
    std::shared_ptr<IExcelGradient> gradient;
    try {
        if (kind == 0) {
            auto linear = std::make_shared<TExcelLinearGradient>();
            linear->SetRotationAngle(TByteReader(data.subspan(4, 8)).ReadDouble());
            gradient = linear;
        } else {
            auto box = std::make_shared<TExcelRectangularGradient>();
            box->SetLeft(TByteReader(data.subspan(12, 8)).ReadDouble());
            box->SetRight(TByteReader(data.subspan(20, 8)).ReadDouble());
            box->SetTop(TByteReader(data.subspan(28, 8)).ReadDouble());
            box->SetBottom(TByteReader(data.subspan(36, 8)).ReadDouble());
            gradient = box;
        }
        TGradientStops stops;
        for (uint32_t i = 0; i < count; ++i) {
            // ReadFromBiff takes offsets into the whole data, so the start of the stop is noted
            // before the sub-reader moves past it. Within a stop the colour type is at 0, its
            // value at 2, the position at 6 and the tint at 14.
            const size_t at = r.Position();
            TByteReader stop = r.ReadSubReader(22);
            const TExcelColor color = TExcelColor::ReadFromBiff(data, static_cast<int64_t>(at),
                                                                static_cast<int64_t>(at + 14), -1, false,
                                                                static_cast<int64_t>(at + 2), static_cast<int64_t>(at + 2));
            stop.Seek(6);
            stops.push_back(TGradientStop::Create(color, stop.ReadDouble()));
        }
        gradient->SetStops(std::move(stops));
    } catch (const EZuraVezCoreException& e) {
        ReportInvalidValue(e.Message());
        return;
    }
    // Reached only when the angle or box and all stops were accepted, so a rejected gradient
    // leaves the fill as it was.
    dxf.Fill.SetGradient(gradient.get());
    dxf.FillOptions.Pattern = true;
}

// The extension properties after a DXFN inside a DXFN12.
void ReadXfExtBlock(TByteReader r, TDXFRecord& dxf)
{
    // Six bytes are passed over and two hold the count, which is why ReadDxfn12 asks for at least
    // 8 remaining bytes before it calls.
    r.Skip(6);
    const uint16_t count = r.ReadU16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t type = r.ReadU16();
        const uint16_t size = r.ReadU16();
        // The size includes the property's own 4-byte header: 20 means 16 bytes of data. Below 4
        // the unsigned subtraction would wrap to a huge length.
        if (size < 4)
            RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
        TByteReader data = r.ReadSubReader(size - 4u);
        TByteSpan bytes = data.Data();
        auto color = [&] { return TExcelColor::ReadFromBiff(bytes, 0, 2, -1, true, 4, 4); };
        const bool borders = dxf.BorderOptions.Present;
        const bool font = dxf.FontOptions.Present;
        // The sub-reader has already moved r past the property, so unknown types can be ignored.
        // Border and font properties count only when ReadDxfn found that part; otherwise they are
        // dropped.
        switch (type) {
        case 4: dxf.Fill.FgColor = color(); dxf.FillOptions.Foreground = true; break;
        case 5: dxf.Fill.BgColor = color(); dxf.FillOptions.Background = true; break;
        case 6: ReadGradient(data, dxf); break;
        case 7: if (borders) dxf.Borders.Top.Color = color(); break;
        case 8: if (borders) dxf.Borders.Bottom.Color = color(); break;
        case 9: if (borders) dxf.Borders.Left.Color = color(); break;
        case 10: if (borders) dxf.Borders.Right.Color = color(); break;
        case 11: if (borders) dxf.Borders.Diagonal.Color = color(); break;
        case 13: if (font) dxf.Font.Color = color(); break;
        case 14:
            if (font) {
                const uint16_t scheme = data.U16At(0);
                dxf.Font.Scheme = scheme == 1 ? TFontSchemeKind::Major
                                  : scheme == 2 ? TFontSchemeKind::Minor : TFontSchemeKind::None;
                dxf.FontOptions.Scheme = true;
            }
            break;
        case 15: {
            const uint16_t indent = data.U16At(0);
            if (indent <= 250) {
                dxf.Alignment.Indent = static_cast<uint8_t>(indent);
                dxf.AlignmentGiven.Indent = true;
            }
            break;
        }
        default: break;
        }
    }
}

// "NAME(" at the start of text: the rest after it.
bool StartsWithCall(std::u16string_view text, std::u16string_view name, std::u16string_view& rest)
{
    // The comparison is exact, letter case included. On a mismatch rest keeps its old value; on a
    // match it is a view into text and lives no longer than that.
    if (text.size() < name.size() || text.substr(0, name.size()) != name)
        return false;
    rest = text.substr(name.size());
    return true;
}

// The string literal at the start of text, with its quotes and doubled
// quotes; empty when text does not start with one.
std::u16string_view LeadingLiteral(std::u16string_view text)
{
    if (text.empty() || text[0] != u'"')
        return {};
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != u'"')
            continue;
        // A doubled quote stands for one quote inside the literal, so both are stepped over:
        // "a""b",A1 gives "a""b" and not "a".
        if (i + 1 < text.size() && text[i + 1] == u'"') {
            ++i;
            continue;
        }
        return text.substr(0, i + 1);
    }
    return {};
}

// The text operand of a text rule's formula when it has the shape of the
// test (0 contains, 1 does not contain, 2 begins with, 3 ends with).
std::u16string TextRuleOperand(std::u16string_view formula, int32_t test)
{
    // The operand is returned as a copy because the caller overwrites the formula it was found in.
    // An empty result means another shape, such as a cell reference in place of the literal.
    std::u16string_view rest;
    switch (test) {
    case 0:
    case 1: {
        if (test == 0 && !StartsWithCall(formula, u"NOT(", rest))
            return {};
        std::u16string_view inner = test == 0 ? rest : formula;
        if (!StartsWithCall(inner, u"ISERROR(SEARCH(", rest))
            return {};
        // Test 0 turns NOT(ISERROR(SEARCH("ab",A1))) into "ab", quotes included; test 1 expects
        // the same text without the outer NOT.
        return std::u16string(LeadingLiteral(rest));
    }
    case 2:
    case 3: {
        if (!StartsWithCall(formula, test == 2 ? u"LEFT(" : u"RIGHT(", rest))
            return {};
        const size_t len = rest.find(u"LEN(");
        if (len == std::u16string_view::npos)
            return {};
        // In LEFT(A1,LEN("ab"))="ab" this finds "ab" after LEN(, and the last five characters must
        // then be ="ab". The size comparison comes before the substr so that its start cannot wrap
        // below zero.
        std::u16string_view literal = LeadingLiteral(rest.substr(len + 4));
        // ...=text at the end names the same literal.
        if (literal.empty() || formula.size() < literal.size() + 1 ||
            formula.substr(formula.size() - literal.size() - 1) != std::u16string(u"=") + std::u16string(literal))
            return {};
        return std::u16string(literal);
    }
    default: return {};
    }
}

} // namespace

// Bits 25 to 30 of f say which parts are stored. The parts follow one another in this fixed order
// without tags, so a present part must be consumed in full even if none of its fields is used.
// Afterwards r stands behind the last part, where the callers go on reading.
void ReadDxfn(TByteReader& r, TDXFRecord& dxf, TFormatRecordList* formats)
{
    const uint32_t f = r.ReadU32();
    const uint16_t g = r.ReadU16();
    if (Bit(f, 25)) {
        if (g & 1) {
            const uint16_t size = r.ReadU16();
            // The size counts its own two bytes: 12 leaves 10 for the string. A size below 2 gives
            // an empty reader instead of wrapping around.
            TByteReader part = r.ReadSubReader(size >= 2 ? size - 2u : 0u);
            std::u16string text = ReadCfUnicodeString(part);
            if (!Bit(f, 19)) {
                // The workbook's list learns the format; a built-in text
                // gets the built-in id.
                const int32_t id = formats ? formats->AddFormat(text) : 0;
                // The id is 0 without a list, and a negative result of AddFormat is raised to 0.
                dxf.SetNumberFormat(TFormatRecord::Create(std::move(text), u"", true, std::max(id, 0)));
            }
        } else {
            r.Skip(1);
            const uint8_t index = r.ReadU8();
            // This form stores an id instead of a text; an id that yields no text leaves the
            // number format untouched.
            std::u16string text = GetConditionalFormatBuiltInFormat(index);
            if (!text.empty() && !Bit(f, 19))
                dxf.SetNumberFormat(TFormatRecord::Create(std::move(text), u"", true, index));
        }
    }
    if (Bit(f, 26))
        ReadFontPart(r.ReadSubReader(118), dxf);
    if (Bit(f, 27))
        ReadAlignmentPart(r.ReadSubReader(8), f, g, dxf);
    if (Bit(f, 28))
        ReadBorderPart(r.ReadSubReader(8), f, dxf);
    if (Bit(f, 29))
        ReadPatternPart(r.ReadSubReader(4), f, dxf);
    if (Bit(f, 30)) {
        const uint16_t protection = r.ReadU16();
        // Reset first, because ApplyCFEx can decode a second block into a record that AddCF has
        // filled; marks from the first block must not survive.
        dxf.Locked = false;
        dxf.Hidden = false;
        dxf.LockedGiven = false;
        dxf.HiddenGiven = false;
        if (!Bit(f, 8)) {
            dxf.Locked = protection & 1;
            dxf.LockedGiven = true;
        }
        if (!Bit(f, 9)) {
            dxf.Hidden = (protection >> 1) & 1;
            dxf.HiddenGiven = true;
        }
    }
}

// --- The loader --------------------------------------------------------------------

TXlsConditionalFormatLoader::TXlsConditionalFormatLoader(TConditionalFormatDXFList& list, TWorkbookGlobals& globals,
                                                         TCfFormulaContext context)
    : list_(list), globals_(globals), context_(context)
{
}

TXlsConditionalFormatLoader::~TXlsConditionalFormatLoader() = default;

std::u16string TXlsConditionalFormatLoader::ReadFormula(TByteReader& r, size_t length, const TRuleList& list,
                                                        bool* otherSheets, bool valueFormula)
{
    if (length == 0)
        return {};
    // Taken before the try, so the reader stands behind the formula even when its conversion
    // fails, and an error in taking the bytes reaches the caller instead of becoming an empty
    // formula.
    TByteSpan bytes = r.ReadBytes(length);
    TFormulaConvertBiff8ToInternal settings;
    if (valueFormula) {
        settings.References = context_.References;
        settings.CurrentSheet = context_.Sheet;
    } else {
        settings.RelativeRefs = true;
        // Relative parts of every reference count from the base cell, as in
        // tRefN; files that write plain tRef here mean the same.
        settings.RelativePlainRefs = true;
    }
    settings.FunctionCache = context_.Cache;
    settings.RecoveryMode = true;
    try {
        std::unique_ptr<TParsedTokenList> tokens =
            ConvertBiff8ToTokens(settings, context_.Names, list.FirstRow, list.FirstCol, bytes, 0, bytes.size());
        if (!tokens)
            return {};
        // The flag is raised but not cleared here, so a rule keeps it when just one of the
        // formulas read in turn refers to another sheet.
        if (otherSheets && TTokenManipulator::HasExternRefs(*tokens, false))
            *otherSheets = true;
        // Decoding, this conversion and the text output must share one base cell, the list's
        // FirstRow and FirstCol; otherwise relative references would shift.
        TTokenManipulator::ConvertRelativeRefs(*tokens, list.FirstRow, list.FirstCol, 1);
        TFormulaTextOptions options;
        options.StorageForm = true;
        return TFormulaConvertInternalToText::AsStringEx(*tokens, list.FirstRow, list.FirstCol, nullptr,
                                                         context_.Globals, options, DefaultFormulaDisplaySettings());
    } catch (const Exception& e) {
        // A formula that cannot be read or shown (an operator without its
        // operands) leaves the rule without it; the rest of the sheet loads.
        if (IsZuraVezTraceActive())
            TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidFormulaTokens>(
                GetXlsMessage(XlsErr::InvalidFormula), context_.FileName));
        return {};
    }
}

int32_t TXlsConditionalFormatLoader::NewDxf()
{
    // The index returned counts in dxfs_, not in the workbook's list; Finish exchanges one for the
    // other.
    dxfs_.push_back(TDXFRecord::Create());
    return static_cast<int32_t>(dxfs_.size()) - 1;
}

void TXlsConditionalFormatLoader::ReadDxfn12(TByteReader& r, int32_t dxfIndex)
{
    const uint32_t size = r.ReadU32();
    // Size 0 means no format, but two more bytes follow and must be passed for the caller's next
    // field to line up.
    if (size == 0) {
        r.Skip(2);
        return;
    }
    // The block is cut out before the index is tested, so the caller's reader is past it even when
    // there is no format record to fill.
    TByteReader block = r.ReadSubReader(r.CheckCount(size, 1));
    if (dxfIndex < 0 || static_cast<size_t>(dxfIndex) >= dxfs_.size() || !dxfs_[static_cast<size_t>(dxfIndex)])
        return;
    TDXFRecord& dxf = *dxfs_[static_cast<size_t>(dxfIndex)];
    ReadDxfn(block, dxf, &globals_.Formats);
    if (block.Remaining() >= 8)
        ReadXfExtBlock(block.ReadSubReader(block.Remaining()), dxf);
}

void TXlsConditionalFormatLoader::AddCondFmt(TByteSpan body, size_t headerSize)
{
    TByteReader r(body);
    r.Seek(std::min(headerSize, body.size()));
    r.Skip(2);  // rules that follow
    // The low bit is not part of the id: a stored 7 means id 3. ApplyCFEx looks its id up without
    // a shift.
    const int32_t id = r.ReadU16() >> 1;
    r.Skip(8);  // bounds
    // The last BIFF8 row or column stands for the end of the sheet.
    TRangeValuesList stored({.RangesPerRecord = 513, .KeepSingleCells = true, .Biff8Limits = true});
    stored.LoadFromBiff8(r);
    std::vector<TXlsCellRange> ranges = stored.ToCellRanges(false);
    TRuleList list;
    if (!ranges.empty()) {
        list.FirstRow = ranges.front().Top;
        list.FirstCol = ranges.front().Left;
        // The base cell is the smallest row and the smallest column over all ranges and need not
        // lie in one of them: A5:B6 and C2:D3 give A2.
        for (const TXlsCellRange& range : ranges) {
            list.FirstRow = std::min(list.FirstRow, range.Top);
            list.FirstCol = std::min(list.FirstCol, range.Left);
        }
    }
    // Adds the format with its ranges but without rules and keeps its index for Finish, which
    // fills the rules in. The ranges are moved away here, so the base cell has to be computed
    // before.
    list.Format = list_.AddFromRules(false, {}, std::move(ranges));
    lists_.push_back(std::move(list));
    // When an id is repeated, it refers to the newer list from here on.
    byId_[id] = lists_.size() - 1;
}

void TXlsConditionalFormatLoader::AddCF(TByteSpan body)
{
    // Rules belong to the latest list; a CF with no list before it is dropped.
    if (lists_.empty())
        return;
    TRuleList& list = lists_.back();
    TByteReader r(body);
    const uint8_t type = r.ReadU8();
    const uint8_t op = r.ReadU8();
    const uint16_t length1 = r.ReadU16();
    const uint16_t length2 = r.ReadU16();
    TConditionalFormatRuleDXF rule;
    // Type 1 changes the kind to CfCellIs below; other types stay expressions and their second
    // formula is not read. StopIfTrue holds until a CFEx for this rule sets it.
    rule.Kind = CfExpression;
    rule.StopIfTrue = true;
    rule.DxfIndex = NewDxf();
    ReadDxfn(r, *dxfs_.back(), &globals_.Formats);
    rule.Formula1 = ReadFormula(r, length1, list, &rule.RefersToOtherSheets);
    if (type == 1) {
        rule.Formula2 = ReadFormula(r, length2, list, &rule.RefersToOtherSheets);
        rule.Operator = op;
        rule.Kind = CfCellIs;
    }
    list.Rules.push_back(std::move(rule));
}

TConditionalFormatValueObjectDXF TXlsConditionalFormatLoader::ReadValueObject(TByteReader& r, const TRuleList& list)
{
    TConditionalFormatValueObjectDXF value;
    switch (r.ReadU8()) {
    case 2: value.Kind = CfvoMin; break;
    case 3: value.Kind = CfvoMax; break;
    case 4: value.Kind = CfvoPercent; break;
    case 5: value.Kind = CfvoPercentile; break;
    case 7: value.Kind = CfvoFormula; break;
    default: value.Kind = CfvoNum; break;
    }
    const uint16_t length = r.ReadU16();
    // A zero length means a plain number follows, except for minimum and maximum, which have none;
    // reading 8 bytes for them would shift the rest of the record. A percent point of 50 becomes
    // the formula text 50.
    if (length == 0) {
        if (value.Kind != CfvoMin && value.Kind != CfvoMax)
            value.Formula = FloatToStrInvariant(r.ReadDouble());
    } else {
        value.Formula = ReadFormula(r, length, list, &value.RefersToOtherSheets, true);
    }
    return value;
}

// Narrows a rule to the kind its template names. It must run after the formulas are read, since
// template 8 looks for its operand in Formula1. A number not handled here leaves the rule as it
// is.
void TXlsConditionalFormatLoader::ApplyTemplate(TConditionalFormatRuleDXF& rule, int32_t templ, TByteSpan params)
{
    TByteReader p(params);
    auto dropFormulas = [&] {
        rule.Formula1.clear();
        rule.Formula2.clear();
    };
    if (templ >= 2 && templ <= 4) {
        // The number itself becomes the kind, so 2 to 4 must mean the same in both numberings.
        rule.Kind = templ;
    } else if (templ == 5) {
        rule.Kind = CfTop10;
        // Bit 0 means top, hence the negation, and bit 1 means percent: a first byte of 3 with
        // rank 10 is the top 10 percent.
        rule.Bottom = !Bit(p.U8At(0), 0);
        rule.Percent = Bit(p.U8At(0), 1);
        rule.Rank = p.U16At(1);
    } else if (templ == 7) {
        rule.Kind = CfUniqueValues;
        dropFormulas();
    } else if (templ == 8) {
        const int32_t test = p.U8At(0);
        std::u16string operand = TextRuleOperand(rule.Formula1, test);
        if (!operand.empty()) {
            // The sum needs the four text kinds to be consecutive and in the order of the test
            // numbers. Without a recognised literal the rule keeps its kind and formula.
            rule.Kind = CfContainsText + test;
            rule.Formula1 = std::move(operand);
            rule.Formula2.clear();
        }
    } else if (templ >= 9 && templ <= 12) {
        // Relies on four consecutive kinds as well: template 10 gives CfContainsBlanks + 1.
        rule.Kind = CfContainsBlanks + (templ - 9);
        dropFormulas();
    } else if (templ >= 15 && templ <= 24) {
        static const int8_t periods[] = {0, 2, 1, 3, 5, 6, 7, 9, 8, 4};
        rule.Kind = CfTimePeriod;
        // The table starts at template 15 and needs an entry for each number up to 24: template 16
        // takes entry 1, which is 2.
        rule.TimePeriod = periods[templ - 15];
        dropFormulas();
    } else if (templ == 25 || templ == 26 || templ == 29 || templ == 30) {
        rule.Kind = CfAboveAverage;
        // Template 25 sets neither mark, 26 only below, 29 only equal and 30 both.
        rule.BelowAverage = templ == 26 || templ == 30;
        rule.EqualAverage = templ == 29 || templ == 30;
        rule.StdDev = p.U16At(0);
    } else if (templ == 27) {
        rule.Kind = CfDuplicateValues;
    }
}

void TXlsConditionalFormatLoader::ReadTypeData(TByteReader& r, int32_t type, TConditionalFormatRuleDXF& rule,
                                               const TRuleList& list)
{
    switch (type) {
    case 3: {
        // Unused word, reserved byte, the counts of interpolation and of
        // gradient points, a flags byte; then the points of each list.
        TConditionalFormatDefColorScaleDXF& scale = *rule.ColorScale;
        r.Skip(3);
        const uint8_t interpolationPoints = r.ReadU8();
        const uint8_t gradientPoints = r.ReadU8();
        r.Skip(1);
        // Each threshold is a value object of varying length plus 8 bytes, and each colour is 8
        // bytes plus 16. The two lists are stored one after the other, so a wrong skip would shift
        // all later points.
        for (uint8_t i = 0; i < interpolationPoints; ++i) {
            scale.Values.Add(ReadValueObject(r, list));
            r.Skip(8);  // the point's place in the domain
        }
        for (uint8_t i = 0; i < gradientPoints; ++i) {
            r.Skip(8);
            TByteSpan color = r.ReadBytes(16);
            scale.Colors.Add(ReadFullColor(color, 0));
        }
        return;
    }
    case 4: {
        TConditionalFormatDefDataBarDXF& bar = *rule.DataBar;
        r.Skip(3);
        const uint8_t flags = r.ReadU8();
        bar.Direction = Bit(flags, 0) ? 2 : 0;
        bar.ShowValue = !Bit(flags, 1);
        bar.MinLength = r.ReadU8();
        bar.MaxLength = r.ReadU8();
        bar.Colors.FillColor = ReadFullColor(r.ReadBytes(16), 0);
        bar.Values.Add(ReadValueObject(r, list));
        bar.Values.Add(ReadValueObject(r, list));
        // The values from here to the axis position are fixed and not read from the body.
        bar.NegativeBarColorSameAsPositive = true;
        bar.NegativeBorderColorSameAsPositive = true;
        bar.Gradient = true;
        bar.AxisPosition = 2;
        return;
    }
    case 5: {
        const uint16_t size = r.ReadU16();
        // The offsets below count from the start of the filter data, behind its size word; r moves
        // on by the stored size, however much of it is used.
        TByteReader filter = r.ReadSubReader(size);
        rule.Bottom = !Bit(filter.U8At(1), 0);
        rule.Percent = Bit(filter.U8At(1), 1);
        rule.Rank = filter.U16At(2);
        return;
    }
    case 6: {
        TConditionalFormatDefIconSetDXF& icons = *rule.IconSet;
        r.Skip(3);
        const uint8_t states = r.ReadU8();
        // The stored number counts from 0 and the model's from 1, so 0 becomes 1.
        icons.IconSet = r.ReadU8() + 1;
        const uint8_t flags = r.ReadU8();
        icons.ShowValue = !Bit(flags, 0);
        icons.Reverse = Bit(flags, 2);
        for (uint8_t i = 0; i < states; ++i) {
            TConditionalFormatValueObjectDXF value = ReadValueObject(r, list);
            // Five bytes follow each icon's value object: the comparison, where 1 means greater or
            // equal, and four that are passed over.
            value.GreaterOrEqual = r.ReadU8() == 1;
            r.Skip(4);
            icons.Values.Add(std::move(value));
        }
        return;
    }
    default: return;
    }
}

void TXlsConditionalFormatLoader::AddCF12(TByteSpan body)
{
    // A list named by a CFEx serves one CF12. It is cleared before any return, so a CF12 that is
    // dropped cannot leave it to the next one. Without such a list the latest one is used.
    int32_t target = nextCF12_;
    nextCF12_ = -1;
    if (target < 0)
        target = static_cast<int32_t>(lists_.size()) - 1;
    if (target < 0)
        return;
    TRuleList& list = lists_[static_cast<size_t>(target)];
    TByteReader r(body);
    r.Skip(FutureHeaderSize);
    const uint8_t type = r.ReadU8();
    const uint8_t op = r.ReadU8();
    const uint16_t length1 = r.ReadU16();
    const uint16_t length2 = r.ReadU16();
    TConditionalFormatRuleDXF rule;
    rule.StopIfTrue = true;
    // Types 1, 2 and 5 get a format record. Types 3, 4 and 6 get their own part instead, which
    // must be created here because ReadTypeData dereferences it without a test. An unknown type
    // adds no rule.
    switch (type) {
    case 1: rule.Kind = CfCellIs; rule.Operator = op; rule.DxfIndex = NewDxf(); break;
    case 2: rule.Kind = CfExpression; rule.DxfIndex = NewDxf(); break;
    case 5: rule.Kind = CfTop10; rule.DxfIndex = NewDxf(); break;
    case 3: rule.Kind = CfColorScale; rule.ColorScale.emplace(); break;
    case 4: rule.Kind = CfDataBar; rule.DataBar.emplace(); break;
    case 6: rule.Kind = CfIconSet; rule.IconSet.emplace(); break;
    default: return;
    }
    ReadDxfn12(r, rule.DxfIndex);
    rule.Formula1 = ReadFormula(r, length1, list, &rule.RefersToOtherSheets);
    if (length2 > 0)
        rule.Formula2 = ReadFormula(r, length2, list, &rule.RefersToOtherSheets);
    const uint16_t activeLength = r.ReadU16();
    if (activeLength > 0)
        rule.Formula1 = ReadFormula(r, activeLength, list, &rule.RefersToOtherSheets);
    rule.StopIfTrue = Bit(r.ReadU8(), 1);
    rule.Priority = r.ReadU16();
    const uint16_t templ = r.ReadU16();
    const uint8_t paramSize = r.ReadU8();
    if (paramSize == 16)
        ApplyTemplate(rule, templ, r.ReadBytes(16));
    if (!r.AtEnd())
        ReadTypeData(r, type, rule, list);
    list.Rules.push_back(std::move(rule));
}

// Returns false only when the list's id is unknown, which tells AddCFEx to keep the body. A rule
// index beyond the list returns true, so that body is dropped and not tried again.
bool TXlsConditionalFormatLoader::ApplyCFEx(TByteSpan body)
{
    TByteReader r(body);
    const bool isCF12 = r.U32At(12) != 0;
    const auto found = byId_.find(r.U16At(16));
    if (found == byId_.end())
        return false;
    if (isCF12) {
        // Only the list is remembered here; the rule itself arrives with the next CF12.
        nextCF12_ = static_cast<int32_t>(found->second);
        return true;
    }
    TRuleList& list = lists_[found->second];
    const uint16_t index = r.U16At(18);
    if (index >= list.Rules.size())
        return true;
    TConditionalFormatRuleDXF& rule = list.Rules[index];
    rule.Operator = r.U8At(20);
    const uint8_t templ = r.U8At(21);
    rule.Priority = r.U16At(22);
    rule.StopIfTrue = Bit(r.U8At(24), 1);
    r.Seek(25);
    const bool hasDxf = r.ReadU8() == 1;
    if (hasDxf) {
        if (rule.DxfIndex < 0)
            rule.DxfIndex = NewDxf();
        // A rule from AddCF already has a format. Decoding into the same record lets the parts
        // stored here replace the earlier ones and leaves the others in place.
        ReadDxfn12(r, rule.DxfIndex);
    }
    if (!r.AtEnd() && r.ReadU8() == 16)
        ApplyTemplate(rule, templ, r.ReadBytes(16));
    return true;
}

void TXlsConditionalFormatLoader::AddCFEx(TByteSpan body)
{
    // The span does not own its bytes, so a waiting body is copied.
    if (!ApplyCFEx(body))
        pendingCFEx_.emplace_back(body.begin(), body.end());
}

void TXlsConditionalFormatLoader::Finish()
{
    // Retried now that the lists have been read; a body whose id is still unknown is dropped by
    // the clear below.
    for (const std::vector<uint8_t>& body : pendingCFEx_)
        ApplyCFEx(body);
    pendingCFEx_.clear();
    // DxfIndex changes its meaning in this loop, from an index into dxfs_ to one in the workbook's
    // list. The waiting CFEx bodies have to be applied before it, because they still use the first
    // meaning.
    for (TRuleList& list : lists_) {
        for (TConditionalFormatRuleDXF& rule : list.Rules) {
            if (rule.DxfIndex < 0 || static_cast<size_t>(rule.DxfIndex) >= dxfs_.size())
                continue;
            TRecordPtr<TDXFRecord>& dxf = dxfs_[static_cast<size_t>(rule.DxfIndex)];
            if (!dxf)
                continue;
            bool found = false;
            // An equal format already in the workbook serves this rule too;
            // the record read is then dropped.
            rule.DxfIndex = globals_.DXFs.AddOrFind(std::move(dxf), found);
        }
        // Hands the finished rules to the format that AddCondFmt created for this list.
        list_.GetItem(list.Format).Rules = std::move(list.Rules);
    }
    lists_.clear();
    byId_.clear();
    // A waiting CFEx may have set this again above; the value would point into the list just
    // cleared.
    nextCF12_ = -1;
}

} // namespace zv
