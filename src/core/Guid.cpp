#include "core/Guid.h"

#include "core/ByteReader.h"

namespace zv {

namespace {

void AppendHex(std::u16string& out, uint64_t value, int digits)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 15];
}

} // namespace

TGuid ReadGuid(TByteReader& reader)
{
    TGuid g;
    g.D1 = reader.ReadU32();
    g.D2 = reader.ReadU16();
    g.D3 = reader.ReadU16();
    reader.ReadInto(g.D4);
    return g;
}

std::u16string GuidToText(const TGuid& g)
{
    std::u16string out;
    out.reserve(36);
    AppendHex(out, g.D1, 8);
    out += u'-';
    AppendHex(out, g.D2, 4);
    out += u'-';
    AppendHex(out, g.D3, 4);
    out += u'-';
    AppendHex(out, g.D4[0], 2);
    AppendHex(out, g.D4[1], 2);
    out += u'-';
    for (size_t i = 2; i < 8; ++i)
        AppendHex(out, g.D4[i], 2);
    return out;
}

std::u16string GuidToBracedText(const TGuid& guid)
{
    std::u16string out;
    out.reserve(38);
    out += u'{';
    out += GuidToText(guid);
    out += u'}';
    return out;
}

bool GuidEquals(const TGuid& a, const TGuid& b)
{
    return a.D1 == b.D1 && a.D2 == b.D2 && a.D3 == b.D3 && a.D4 == b.D4;
}

} // namespace zv
