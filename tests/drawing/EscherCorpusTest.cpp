// Every drawing of the corpus's binary workbooks reads into a complete tree,
// the drawing groups write back to the bytes they were read from, and the
// pictures equal the ones Apache POI extracts from the same files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/ZuraVezException.h"
#include "TestData.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/EscherWriting.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

const std::string kCorpus = zvtest::TestDataDir() + "biff8/";

std::vector<uint8_t> Concat(const TMiscRecordList& records, size_t prefix)
{
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < records.Count(); ++i)
        for (const TxBaseRecord* p = dynamic_cast<const TxBaseRecord*>(records[i]); p; p = p->GetContinue()) {
            const size_t skip = p == records[i] ? prefix : 0;
            out.insert(out.end(), p->Data.begin() + static_cast<std::ptrdiff_t>(std::min(skip, p->Data.size())),
                       p->Data.end());
        }
    return out;
}

// Records written to a stream, read back as a kept list: CONTINUE records
// join the record before them.
std::unique_ptr<TMiscRecordList> ParseRecords(const std::vector<uint8_t>& bytes)
{
    auto list = std::make_unique<TMiscRecordList>();
    TxBaseRecord* last = nullptr;
    for (size_t pos = 0; pos + 4 <= bytes.size();) {
        const int32_t id = bytes[pos] | (bytes[pos + 1] << 8);
        const size_t size = bytes[pos + 2] | (bytes[pos + 3] << 8);
        std::vector<uint8_t> data(bytes.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(pos + 4 + size));
        pos += 4 + size;
        if (id == 0x3C && last) {
            TxBaseRecord* tail = last;
            while (tail->GetContinue())
                tail = tail->GetContinue();
            tail->AddContinue(MakeRecord<TContinueRecord>(std::move(data)));
            continue;
        }
        auto r = MakeRecord<TxBaseRecord>(id, std::move(data));
        last = r.get();
        list->Add(std::move(r));
    }
    return list;
}

std::vector<std::string> Walk(const TEscherRecord* root)
{
    std::vector<std::string> out;
    if (root)
        ForEachEscherRecord(*root, [&](const TEscherRecord& r, int depth) {
            out.push_back(std::to_string(depth) + " " + std::to_string(r.Id) + " " + std::to_string(r.Pre) + " " +
                          std::to_string(r.Length));
        });
    return out;
}

const char* KindName(TXlsImgType kind)
{
    static const char* names[] = {"emf", "wmf", "jpeg", "png", "dib", "pict", "tiff", "gif", "unknown"};
    return names[static_cast<int>(kind)];
}

std::map<std::string, std::vector<std::string>> ExpectedPictures()
{
    std::map<std::string, std::vector<std::string>> out;
    std::ifstream f(zvtest::TestData("drawing/pictures.tsv"));
    EXPECT_TRUE(f.good());
    for (std::string line; std::getline(f, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        out[line.substr(0, tab)].push_back(line.substr(tab + 1));
    }
    return out;
}

TEST(EscherCorpus, DrawingsLoadAndPicturesEqualAnIndependentReader)
{
    auto expected = ExpectedPictures();
    int drawings = 0, pictures = 0, opened = 0;
    // The BIFF8 workbooks of the manifest, the encrypted ones with their
    // passwords (those whose scheme is refused or whose password is unknown
    // do not open, which other tests cover).
    for (const auto& row : zvtest::ManifestRows()) {
        const std::string& path = row[0];
        const bool encrypted = path.rfind("encrypted/", 0) == 0;
        const bool biff8 = row[1] == "biff8" || row[1].rfind("encrypted-biff8", 0) == 0;
        if (!biff8 || !(path.rfind("biff8/", 0) == 0 || encrypted) || !path.ends_with(".xls"))
            continue;
        const std::string name = std::filesystem::path(path).filename().string();
        SCOPED_TRACE(path);
        TXlsFile file;
        file.Protection.OpenPassword = Utf8ToUtf16(row[5]);
        try {
            file.OpenFile(Utf8ToUtf16(zvtest::TestData(path)), FileFormatAutomatic);
        } catch (const EZuraVezException& e) {
            EXPECT_TRUE(encrypted) << e.what();
            continue;
        }
        opened += encrypted;
        TWorkbook& book = file.Workbook();
        TDrawingGroup group(TDrawingGroup::SheetGroupId, 0);
        TDrawingGroup hfGroup(TDrawingGroup::HeaderFooterGroupId, 14);
        ASSERT_NO_THROW(group.LoadFromRecords(book.Globals->DrawingGroup));
        ASSERT_NO_THROW(hfGroup.LoadFromRecords(book.Globals->HeaderImageGroup));

        // The group written back holds the OfficeArt bytes it came from.
        if (group.Root()) {
            TEscherMemoryStream out;
            group.SaveToStream(out);
            auto again = ParseRecords(out.Bytes);
            EXPECT_EQ(Concat(*again, 0), Concat(book.Globals->DrawingGroup, 0));
        }

        for (int32_t i = 0; i < book.Sheets->Count(); ++i) {
            TSheet* sheet = book.Sheets->GetSheet(i);
            if (!sheet->Drawing || sheet->Drawing->Count() == 0)
                continue;
            TEscherDrawingTree tree;
            ASSERT_NO_THROW(tree.LoadFromRecords(*sheet->Drawing, group, sheet->IsChart())) << "sheet " << i;
            if (!tree.Root())
                continue;
            ++drawings;
            EXPECT_TRUE(tree.Root()->IsLoaded());
            // Written in pieces with the client data between them and read
            // again, the tree is the same.
            TEscherMemoryStream out;
            tree.SaveToStream(out);
            auto again = ParseRecords(out.Bytes);
            TEscherDrawingTree reread;
            ASSERT_NO_THROW(reread.LoadFromRecords(*again, group, sheet->IsChart()));
            EXPECT_EQ(Walk(reread.Root()), Walk(tree.Root())) << "sheet " << i;
            EXPECT_EQ(reread.Cache()->ObjCache.size(), tree.Cache()->ObjCache.size());
        }

        std::vector<std::string> ours;
        TEscherBStoreRecord* store = group.GetBStore();
        for (int32_t i = 1; store && i <= store->GetCount(); ++i) {
            TBytes bytes;
            const TXlsImgType kind = store->GetEntry(i)->SaveBlip(&bytes);
            if (kind == TXlsImgType::Unknown && bytes.empty())
                continue;  // an entry without a picture
            // POI gives the bytes without the file headers the engine adds.
            size_t skip = kind == TXlsImgType::Bmp ? 14 : kind == TXlsImgType::Wmf ? 22 : 0;
            ASSERT_GE(bytes.size(), skip);
            const uLong crc = crc32(crc32(0, nullptr, 0), bytes.data() + skip, static_cast<uInt>(bytes.size() - skip));
            char buf[64];
            std::snprintf(buf, sizeof buf, "%08lx", crc);
            ours.push_back(std::to_string(ours.size() + 1) + "\t" + KindName(kind) + "\t" +
                           std::to_string(bytes.size() - skip) + "\t" + buf);
            ++pictures;
        }
        EXPECT_EQ(ours, expected[name]);
        expected.erase(name);
    }
    EXPECT_TRUE(expected.empty()) << "files of the expected list not in the corpus";
    EXPECT_GE(drawings, 16);
    EXPECT_GE(opened, 8);  // encrypted workbooks read with their passwords
    EXPECT_EQ(pictures, 16);
}

} // namespace
} // namespace zv

namespace zv {
namespace {

// The drawing group and the first sheet drawing of a workbook with pictures,
// cut short and with bytes changed: every load ends in a coded error or a
// tree, and every picture of a tree comes out or raises a coded error.
TEST(EscherCorpus, DamagedDrawingsGiveCodedErrors)
{
    TXlsFile file;
    file.OpenFile(Utf8ToUtf16(kCorpus + "poi__SimpleWithImages-mac.xls"), FileFormatAutomatic);
    TWorkbook& book = file.Workbook();
    const std::vector<uint8_t> group = Concat(book.Globals->DrawingGroup, 0);
    ASSERT_GT(group.size(), 1000u);
    std::vector<uint8_t> sheet;
    for (int32_t i = 0; i < book.Sheets->Count() && sheet.empty(); ++i)
        if (book.Sheets->GetSheet(i)->Drawing)
            sheet = Concat(*book.Sheets->GetSheet(i)->Drawing, 0);
    ASSERT_FALSE(sheet.empty());

    auto tryLoad = [](const std::vector<uint8_t>& groupBytes, const std::vector<uint8_t>& sheetBytes) {
        TMiscRecordList groupList, sheetList;
        // Pieces of at most 8224 bytes, as a workbook carries them.
        auto split = [](TMiscRecordList& list, int32_t id, const std::vector<uint8_t>& bytes) {
            for (size_t pos = 0; pos < bytes.size(); pos += 8224)
                list.Add(MakeRecord<TxBaseRecord>(
                    id, std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), pos + 8224)))));
        };
        split(groupList, 0xEB, groupBytes);
        split(sheetList, 0xEC, sheetBytes);
        try {
            TDrawingGroup g(TDrawingGroup::SheetGroupId, 0);
            g.LoadFromRecords(groupList);
            for (int32_t i = 1; g.GetBStore() && i <= g.GetBStore()->GetCount(); ++i) {
                TBytes out;
                try {
                    g.GetBStore()->GetEntry(i)->SaveBlip(&out);
                } catch (const EZuraVezException&) {
                }
            }
            TEscherDrawingTree tree;
            tree.LoadFromRecords(sheetList, g, false);
        } catch (const EZuraVezException&) {
        }
    };
    for (size_t n = 0; n < group.size(); n += group.size() / 400 + 1)
        tryLoad(std::vector<uint8_t>(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(n)), sheet);
    for (size_t n = 0; n < sheet.size(); ++n)
        tryLoad(group, std::vector<uint8_t>(sheet.begin(), sheet.begin() + static_cast<std::ptrdiff_t>(n)));
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245 + 12345; };
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> g = group, s = sheet;
        for (int k = 0; k < 3; ++k) {
            g[next() % g.size()] = static_cast<uint8_t>(next() >> 16);
            s[next() % s.size()] = static_cast<uint8_t>(next() >> 16);
        }
        tryLoad(g, s);
    }
}

} // namespace
} // namespace zv
