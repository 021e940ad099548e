/*
 * Turns a template kind into the bytes of a complete OPT record. Entries picks a literal list of
 * id and value pairs, and OptTemplateRecord puts an 8-byte header before them and writes each pair
 * as six bytes through Put. Nothing is kept between calls, so the result depends on the two
 * arguments alone. The lists are written exactly as they stand, so a changed order or value
 * changes the record's bytes.
 */
#include "drawing/officeart/OptTemplates.h"

#include <utility>
#include <vector>

namespace zv {

namespace {

using TEntries = std::vector<std::pair<uint16_t, uint32_t>>;

// A colour of the workbook palette or a system colour by its index.
constexpr uint32_t Scheme(uint32_t index) { return 0x08000000u | index; }
// A boolean group: use bits, then value bits.
constexpr uint32_t Flags(uint32_t use, uint32_t value) { return (use << 16) | value; }

// Bit 14 of an entry's word says that its value is a blip index. The id is in the low 14 bits, so
// 0x4104 is id 0x0104 with this mark.
constexpr uint16_t kBlip = 0x4000;
constexpr uint16_t kPib = kBlip | 0x0104;

// Only Picture, ActiveX and OleObject use blip; the other kinds ignore it.
TEntries Entries(TOptTemplate kind, uint32_t blip)
{
    switch (kind) {
    case TOptTemplate::Picture: return {{kPib, blip}, {0x01BF, Flags(1, 0)}, {0x03BF, Flags(8, 0)}};
    case TOptTemplate::Comment:
        // Flags(0x11, 0x10) gives 0x00110010: bits 0 and 4 are both stated, bit 4 on and bit 0
        // off. A bit left out of the use half is not stated at all, which differs from stating it
        // off.
        return {{0x0080, 0}, {0x00BF, Flags(8, 8)}, {0x0158, 0}, {0x0181, Scheme(80)}, {0x0183, Scheme(80)},
                {0x01BF, Flags(0x11, 0x10)}, {0x0201, 0}, {0x023F, Flags(3, 3)}, {0x03BF, Flags(0xA, 2)}};
    case TOptTemplate::Shape:
        return {{0x00BF, Flags(8, 8)}, {0x0181, Scheme(80)}, {0x0183, Scheme(80)}, {0x01BF, Flags(0x11, 0x10)},
                {0x01C0, 0}, {0x0201, 0}};
    case TOptTemplate::Group: return {{0x0004, 0}, {0x007F, Flags(4, 4)}, {0x03BF, 0}};
    case TOptTemplate::Default: return {{0x00BF, Flags(8, 8)}, {0x0181, Scheme(9)}, {0x01C0, Scheme(64)}};
    case TOptTemplate::FilterArrow:
        return {{0x007F, Flags(0x104, 0x104)}, {0x00BF, Flags(8, 8)}, {0x01FF, Flags(8, 0)}, {0x03BF, Flags(2, 0)}};
    case TOptTemplate::CheckBox:
        return {{0x007F, Flags(0x100, 0x100)}, {0x0080, 0}, {0x0085, 1}, {0x008B, 2}, {0x00BF, Flags(0x1A, 8)},
                {0x017F, Flags(0x29, 0x29)}, {0x0181, Scheme(65)}, {0x01BF, Flags(0x10, 0)}, {0x01C0, Scheme(64)},
                {0x01FF, Flags(8, 0)}};
    case TOptTemplate::Button:
        return {{0x007F, Flags(0x100, 0x100)}, {0x0080, 0}, {0x0085, 1}, {0x008B, 2}, {0x00BF, Flags(0x1A, 8)},
                {0x0181, Scheme(67)}, {0x0183, Scheme(67)}, {0x01BF, Flags(0x11, 0x11)}, {0x01C0, Scheme(64)},
                {0x03BF, Flags(8, 8)}};
    case TOptTemplate::GroupBox:
        return {{0x007F, Flags(0x100, 0x100)}, {0x0080, 0}, {0x0085, 1}, {0x008B, 2}, {0x00BF, Flags(0x1A, 8)},
                {0x01BF, Flags(0x10, 0)}, {0x01C0, Scheme(64)}, {0x01FF, Flags(8, 8)}};
    case TOptTemplate::ComboBox:
        return {{0x007F, Flags(0x100, 0x100)}, {0x0085, 1}, {0x00BF, Flags(8, 8)}, {0x01C0, Scheme(64)},
                {0x01FF, Flags(8, 0)}};
    case TOptTemplate::ListBox:
        return {{0x007F, Flags(0x100, 0x100)}, {0x00BF, Flags(8, 8)}, {0x01C0, Scheme(64)}, {0x01FF, Flags(8, 0)}};
    case TOptTemplate::Label:
        return {{0x007F, Flags(0x100, 0x100)}, {0x0080, 0}, {0x0085, 1}, {0x008B, 2}, {0x00BF, Flags(0x1A, 8)},
                {0x0181, Scheme(65)}, {0x01BF, Flags(0x10, 0)}, {0x01C0, Scheme(64)}, {0x01FF, Flags(8, 0)}};
    case TOptTemplate::ScrollBar: return {{0x007F, Flags(0x104, 0x104)}, {0x00BF, Flags(8, 8)}, {0x01C0, Scheme(64)}};
    case TOptTemplate::Chart:
        return {{0x007F, Flags(0x104, 0x104)}, {0x00BF, Flags(8, 8)}, {0x0181, Scheme(78)}, {0x01BF, Flags(0x10, 0x10)},
                {0x03BF, Flags(2, 0)}};
    case TOptTemplate::ActiveX:
        return {{0x00BF, Flags(8, 8)}, {kPib, blip}, {0x010B, 1}, {0x0181, Scheme(9)}, {0x0183, Scheme(9)},
                {0x01FF, Flags(8, 0)}};
    case TOptTemplate::OleObject:
        // 0x01FF stands before 0x01C0 here, and nothing sorts the list later, so that order
        // reaches the record.
        return {{0x00BF, Flags(8, 8)}, {kPib, blip}, {0x010B, 1}, {0x0181, Scheme(65)}, {0x0183, Scheme(65)},
                {0x01FF, Flags(8, 8)}, {0x01C0, Scheme(64)}, {0x033F, Flags(0x10, 0x10)}};
    }
    // Reached by a value outside the enumeration; the record is then a bare header with no
    // entries.
    return {};
}

// Writes the low byte first whatever the host's byte order: 0xF00B in two bytes becomes 0B F0.
void Put(TBytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

TBytes OptTemplateRecord(TOptTemplate kind, uint32_t blipIndex)
{
    const TEntries entries = Entries(kind, blipIndex);
    TBytes out;
    // The low four bits hold the version and the twelve above them the entry count: the three
    // entries of Picture give 0x33.
    Put(out, static_cast<uint32_t>(entries.size() << 4) | 3, 2);
    Put(out, 0xF00B, 2);
    // The length leaves out the 8-byte header: three entries give 18, and a record of 26 bytes in
    // all.
    Put(out, static_cast<uint32_t>(6 * entries.size()), 4);
    for (const auto& [word, value] : entries) {
        Put(out, word, 2);
        Put(out, value, 4);
    }
    return out;
}

} // namespace zv
