// Speed of the XML pull reader on sheet-like XML generated in memory, against
// a plain byte scan of the same bytes. Prints MB/s; never fails.
#include "containers/XmlReader.h"
#include "ByteView.h"
#include "platform/Stream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace zv;

namespace {

// Turns a zero-based index into column letters. Letters have no zero digit, hence the c - 1 in
// both steps: 0 gives A, 25 gives Z, and 26 becomes 27, which yields A, then 1, which yields A
// again: AA.
std::string ColumnName(int c)
{
    std::string s;
    for (++c; c > 0; c = (c - 1) / 26)
        s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
    return s;
}

std::vector<uint8_t> MakeSheet(size_t targetBytes)
{
    std::string x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<dimension ref=\"A1:J1\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>";
    // The spare 4096 bytes take the last row, which may run past the target, and the closing tags,
    // so the string does not have to grow while it is filled.
    x.reserve(targetBytes + 4096);
    // The size is tested before each row, so the last row is always complete and the XML well
    // formed; the result is at least targetBytes long.
    for (int row = 1; x.size() < targetBytes; ++row) {
        const std::string r = std::to_string(row);
        x += "<row r=\"" + r + "\" spans=\"1:10\" x14ac:dyDescent=\"0.25\">";
        for (int col = 0; col < 10; ++col) {
            const std::string ref = ColumnName(col) + r;
            // Ten columns give each of the five cell kinds twice per row: shared string index,
            // styled fraction, styled whole number, formula with its value, and inline text. The
            // inline text carries a two-byte UTF-8 character and an entity, so the reader has to
            // decode and not just copy.
            switch (col % 5) {
            case 0: x += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(row % 977) + "</v></c>"; break;
            case 1: x += "<c r=\"" + ref + "\" s=\"3\"><v>" + std::to_string(row * 1.37) + "</v></c>"; break;
            case 2: x += "<c r=\"" + ref + "\" s=\"7\"><v>" + std::to_string(40000 + row % 3000) + "</v></c>"; break;
            case 3: x += "<c r=\"" + ref + "\"><f>A" + r + "*2</f><v>" + std::to_string(row * 2) + "</v></c>"; break;
            default: x += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>caf\xC3\xA9 &amp; co " + r + "</t></is></c>"; break;
            }
        }
        x += "</row>";
    }
    x += "</sheetData><pageMargins left=\"0.7\" right=\"0.7\"/></worksheet>";
    return std::vector<uint8_t>(x.begin(), x.end());
}

// Walks the sheet the way a loader would: cell attributes and values.
size_t ReadSheet(const std::vector<uint8_t>& bytes)
{
    zvbench::TByteView s(bytes);
    TXmlReader r(s);
    // Adds up text lengths, so the values read are really used. The same bytes must give the same
    // sum, which makes a change in the reader's results visible between runs.
    size_t checksum = 0;
    while (r.NextTag()) {
        if (r.IsEndTag())
            continue;
        const std::u16string_view local = r.LocalName();
        if (local == u"c") {
            checksum += r.GetAttribute(u"r").size() + r.GetAttribute(u"s").size() + r.GetAttribute(u"t").size();
        } else if (local == u"v" || local == u"t" || local == u"f") {
            // In <f>A1*2</f><v>2</v> reading the formula already leaves the reader on the v tag.
            // Going back to NextTag would skip that value, so the inner loop takes neighbouring
            // values until another tag or an end tag turns up.
            checksum += r.ReadValueView().size();
            // ReadValue moved on to the next tag already.
            while (!r.IsEndTag() && (r.LocalName() == u"v" || r.LocalName() == u"t" || r.LocalName() == u"f"))
                checksum += r.ReadValueView().size();
        }
    }
    return checksum;
}

// A lower bound for the work: one pass over the bytes without decoding. Each '<' counts, so start
// and end tags are both in the figure.
size_t ScanBytes(const std::vector<uint8_t>& bytes)
{
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), static_cast<uint8_t>('<')));
}

// Keeps the fastest of three runs, the one least disturbed by other work on the machine. The
// result goes out to the caller, who prints it, so the measured work cannot be dropped as unused.
template <typename F>
double BestSeconds(F&& f, size_t& result)
{
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        result = f();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        best = std::min(best, d.count());
    }
    return best;
}

} // namespace

int main()
{
    const std::vector<uint8_t> sheet = MakeSheet(100u << 20);
    // The sheet is made once for both measurements, and a megabyte is 1 << 20 bytes here, as in
    // the target size above.
    const double mb = static_cast<double>(sheet.size()) / (1 << 20);
    size_t readResult = 0, scanResult = 0;
    const double readSecs = BestSeconds([&] { return ReadSheet(sheet); }, readResult);
    const double scanSecs = BestSeconds([&] { return ScanBytes(sheet); }, scanResult);
    std::printf("sheet-like XML: %.1f MB\n", mb);
    std::printf("pull reader:    %8.1f MB/s  (%.3f s, checksum %zu)\n", mb / readSecs, readSecs, readResult);
    std::printf("plain byte scan:%8.1f MB/s  (%.3f s, %zu tags)\n", mb / scanSecs, scanSecs, scanResult);
    return 0;
}
