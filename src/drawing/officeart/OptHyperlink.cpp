#include "drawing/officeart/OptHyperlink.h"

#include <array>
#include <string>

namespace zv {

namespace {

constexpr uint32_t HasMoniker = 0x01;
constexpr uint32_t IsAbsolute = 0x02;
constexpr uint32_t HasLocation = 0x08;
constexpr uint32_t HasFrame = 0x80;
constexpr uint32_t MonikerAsText = 0x100;

// StdLink, URL moniker and file moniker class ids as stored.
constexpr std::array<uint8_t, 16> StdLinkId = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                               0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr std::array<uint8_t, 16> UrlMonikerId = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                                  0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr std::array<uint8_t, 16> FileMonikerId = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                   0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

class TLinkWriter {
public:
    void Put8(uint32_t v) { Put(v, 1); }
    void U16(uint32_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void Raw(const std::array<uint8_t, 16>& id) { out_.insert(out_.end(), id.begin(), id.end()); }
    void Utf16(std::u16string_view text)
    {
        for (char16_t c : text)
            U16(c);
    }
    // Character count with the terminator, the characters, the NUL.
    void Counted(std::u16string_view text)
    {
        U32(static_cast<uint32_t>(text.size() + 1));
        Utf16(text);
        U16(0);
    }
    TBytes Take() { return std::move(out_); }

private:
    void Put(uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    TBytes out_;
};

bool IsAscii(std::u16string_view text)
{
    for (char16_t c : text)
        if (c > 0x7F)
            return false;
    return true;
}

void WriteUrlMoniker(TLinkWriter& w, std::u16string_view url)
{
    w.Raw(UrlMonikerId);
    w.U32(static_cast<uint32_t>(2 * url.size() + 2));
    w.Utf16(url);
    w.U16(0);
}

// Leading "..\" steps are counted apart; a path beyond ASCII also goes in
// the extended UTF-16 part.
void WriteFileMoniker(TLinkWriter& w, std::u16string_view path)
{
    uint16_t upLevels = 0;
    while (path.starts_with(u"..\\") && upLevels < 255) {
        path.remove_prefix(3);
        ++upLevels;
    }
    w.Raw(FileMonikerId);
    w.U16(upLevels);
    w.U32(static_cast<uint32_t>(path.size() + 1));
    for (char16_t c : path)
        w.Put8(c > 0x7F ? '?' : static_cast<uint8_t>(c));
    w.Put8(0);
    w.U16(0xFFFF);  // end server
    w.U16(0xDEAD);  // version
    for (int i = 0; i < 5; ++i)
        w.U32(0);
    if (IsAscii(path)) {
        w.U32(0);
        return;
    }
    w.U32(static_cast<uint32_t>(6 + 2 * path.size()));
    w.U32(static_cast<uint32_t>(2 * path.size()));
    w.U16(3);
    w.Utf16(path);
}

} // namespace

TBytes EncodeShapeHyperlink(const TDrawingHyperlink& link)
{
    std::u16string address, location;
    SplitHyperLinkAddress(link.Target, address, location);
    const int32_t kind = HyperLinkTypeOfAddress(link.Target);
    // File paths are given as file:/// addresses.
    if (kind == 1 || kind == 2)
        address.erase(0, 8);
    uint32_t flags = 0;
    if (!address.empty() && kind != 3)
        flags |= HasMoniker | (kind == 2 ? MonikerAsText : IsAbsolute);
    if (!location.empty())
        flags |= HasLocation;
    if (!link.TargetFrame.empty())
        flags |= HasFrame;

    TLinkWriter w;
    w.Raw(StdLinkId);
    w.U32(2);
    w.U32(flags);
    if (flags & HasFrame)
        w.Counted(link.TargetFrame);
    if (flags & MonikerAsText)
        w.Counted(address);
    else if ((flags & HasMoniker) && kind == 1)
        WriteFileMoniker(w, address);
    else if (flags & HasMoniker)
        WriteUrlMoniker(w, address);
    if (flags & HasLocation)
        w.Counted(location);
    return w.Take();
}

} // namespace zv
