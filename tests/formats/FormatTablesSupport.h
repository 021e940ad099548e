#pragma once
// Fixtures of the format-record tests: the workbook's format tables in one
// object, and builders of FONT, XF and XFEXT record bodies.
#include <cstring>
#include <string>
#include <vector>

#include "model/Biff8XFMap.h"
#include "formats/BorderList.h"
#include "model/FontRecord.h"
#include "model/FormatRecord.h"
#include "model/StyleRecord.h"
#include "model/XFRecord.h"
#include "model/ModelTestUtil.h"
#include "platform/Utf.h"

namespace zv::test {

struct TFormatTablesFixture {
    TFontRecordList Fonts;
    TFormatRecordList Formats;
    TStyleRecordList Styles;
    TXFRecordList StyleXFs;
    TXFRecordList CellXFs;
    TBorderList Borders;
    TPatternList Patterns;
    TCellFormatTables Tables{Fonts, Formats, Styles, StyleXFs, CellXFs, Borders, Patterns};

    TFormatTablesFixture() { Patterns.EnsureDefaultFills(); }
};

// A FONT body: height, options, colour, weight, escapement, underline,
// family, charset, then the name as a BIFF8 string of 8-bit characters.
inline std::vector<uint8_t> FontBody(const std::string& name, unsigned height = 200, unsigned options = 0,
                                     unsigned color = 0x7FFF, unsigned weight = 400, unsigned escapement = 0,
                                     unsigned underline = 0, unsigned family = 0, unsigned charset = 0)
{
    Bytes b;
    b.u16(height).u16(options).u16(color).u16(weight).u16(escapement).u8(underline).u8(family).u8(charset).u8(0);
    b.u8(static_cast<unsigned>(name.size())).u8(0).chars8(name);
    return b.v;
}

// The fields of a BIFF8 XF body, as they are packed.
struct TXFBody {
    unsigned Font = 0, Format = 0;
    bool Locked = true, Hidden = false, Style = false, Lotus = false;
    unsigned Parent = 0;
    unsigned HAlign = 0, VAlign = 2, Rotation = 0, Indent = 0, ReadingOrder = 0;
    bool Wrap = false, JustifyLast = false, Shrink = false;
    unsigned UsedBits = 0;  // bits 10-15 of the word at 8, shifted down
    unsigned Left = 0, Right = 0, Top = 0, Bottom = 0;
    unsigned LeftColor = 64, RightColor = 64, TopColor = 64, BottomColor = 64, DiagColor = 64;
    unsigned DiagKind = 0, DiagStyle = 0;
    unsigned FillPattern = 0;  // as stored: 0 none, 1 solid ...
    unsigned FgColor = 64, BgColor = 65;
    bool SxButton = false;

    std::vector<uint8_t> Build() const
    {
        Bytes b;
        b.u16(Font).u16(Format);
        b.u16(Locked | Hidden << 1 | Style << 2 | Lotus << 3 | (Parent & 0xFFF) << 4);
        b.u8(HAlign | Wrap << 3 | VAlign << 4 | JustifyLast << 7).u8(Rotation);
        b.u16(Indent | Shrink << 4 | ReadingOrder << 6 | UsedBits << 10);
        b.u8(Left | Right << 4).u8(Top | Bottom << 4);
        b.u16(LeftColor | RightColor << 7 | DiagKind << 14);
        b.u32(TopColor | BottomColor << 7 | DiagColor << 14 | DiagStyle << 21 | FillPattern << 26);
        b.u16(FgColor | BgColor << 7 | SxButton << 14);
        return b.v;
    }
};

// An XFEXT body with its properties, each type and data.
struct TXFExtBody {
    unsigned XF = 0;
    std::vector<std::pair<unsigned, std::vector<uint8_t>>> Properties;

    TXFExtBody& Add(unsigned type, std::vector<uint8_t> data)
    {
        Properties.emplace_back(type, std::move(data));
        return *this;
    }
    std::vector<uint8_t> Build() const
    {
        Bytes b;
        b.u16(0x087D).u16(0).u32(0).u32(0);  // future-record header
        b.u16(0).u16(XF).u16(0).u16(static_cast<unsigned>(Properties.size()));
        for (const auto& [type, data] : Properties) {
            b.u16(type).u16(static_cast<unsigned>(data.size() + 4));
            b.v.insert(b.v.end(), data.begin(), data.end());
        }
        return b.v;
    }
};

inline void AppendDouble(Bytes& b, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    b.u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
}

// A full colour: type (1 index, 2 RGB, 3 theme), tint in 1/32767, value, 8
// reserved bytes.
inline std::vector<uint8_t> FullColor(unsigned type, uint32_t value, int tint = 0)
{
    Bytes b;
    b.u16(type).u16(static_cast<uint16_t>(static_cast<int16_t>(tint))).u32(value).u32(0).u32(0);
    return b.v;
}

inline std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

} // namespace zv::test
