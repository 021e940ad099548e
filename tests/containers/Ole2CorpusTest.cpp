// Every compound file of the shared corpus opens, lists its streams and reads
// them the same way through whole-stream and piecewise reads.
#include "containers/Ole2File.h"
#include "core/ZuraVezException.h"
#include "platform/Stream.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include "TestData.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace zv;

namespace {

const std::string kCorpus = zvtest::TestDataDir();

struct TCorpusFile {
    std::string path;
    std::string format;
};

bool IsCompoundFormat(const std::string& f)
{
    return (f.rfind("biff5", 0) == 0 && f != "biff5-raw") || f.rfind("biff8", 0) == 0 || f.rfind("biff?", 0) == 0 ||
           f.rfind("encrypted-biff", 0) == 0 || f.rfind("encrypted-ooxml", 0) == 0 || f.rfind("ole-", 0) == 0;
}

std::vector<TCorpusFile> CompoundFiles()
{
    std::vector<TCorpusFile> files;
    std::ifstream manifest(zvtest::TestData("MANIFEST.tsv"));
    std::string line;
    std::getline(manifest, line);  // column names
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        TCorpusFile f;
        std::getline(fields, f.path, '\t');
        std::getline(fields, f.format, '\t');
        if (IsCompoundFormat(f.format))
            files.push_back(f);
    }
    // The SPSS exports the utility exists for; they are not in the manifest.
    for (const char* dir : {"spss/xls", "spss/biff5"}) {
        for (const auto& e : std::filesystem::directory_iterator(zvtest::TestData(dir)))
            if (e.path().extension() == ".xls")
                files.push_back({std::string(dir) + "/" + e.path().filename().string(), dir[5] == 'x' ? "biff8" : "biff5"});
    }
    return files;
}

bool IsEdge(const TCorpusFile& f) { return f.path.rfind("edge/", 0) == 0; }

// The selected stream read in pieces of an awkward size.
TBytes ReadInPieces(TOle2File& file)
{
    file.SetPosition(0);
    TBytes out(static_cast<size_t>(file.GetSize()));
    for (size_t at = 0; at < out.size(); at += 1000)
        file.Read(out.data() + at, static_cast<int64_t>(std::min<size_t>(1000, out.size() - at)));
    return out;
}

} // namespace

TEST(Ole2Corpus, EveryCompoundFileOpensAndListsItsStreams)
{
    const std::vector<TCorpusFile> files = CompoundFiles();
    ASSERT_GE(files.size(), 70u) << "too few compound files in " << kCorpus;
    for (const TCorpusFile& c : files) {
        SCOPED_TRACE(c.path + " (" + c.format + ")");
        TFileStream stream(kCorpus + c.path);
        if (c.format == "ole-damaged") {
            EXPECT_THROW(TOle2File::TryOpen(stream), EZuraVezXlsAdapterException);
            continue;
        }
        std::unique_ptr<TOle2File> file = TOle2File::TryOpen(stream);
        ASSERT_NE(file, nullptr);
        const std::vector<TOle2StreamInfo> streams = file->ListStreams();
        ASSERT_FALSE(streams.empty());

        if (c.format.rfind("encrypted-ooxml", 0) == 0) {
            EXPECT_TRUE(file->SelectStream(u"EncryptionInfo", true));
            ASSERT_TRUE(file->SelectStream(u"EncryptedPackage", true));
            uint8_t size[8];
            file->Read(size, 8);  // the package size, then the encrypted package
            EXPECT_LE(size[0] | size[1] << 8 | size[2] << 16, file->GetSize() - 8);
        } else {
            // The BIFF stream, whatever the case of its name.
            ASSERT_TRUE(file->SelectStream(u"Workbook", true) || file->SelectStream(u"Book", true));
            uint8_t bof[2];
            file->Read(bof, 2);
            if (c.format != "ole-unknown-bof") {
                EXPECT_EQ(bof[0] | bof[1] << 8, 0x0809);
            }
        }

        // Every listed stream reads alike whole and in pieces. Fuzzed files
        // may fail on a stream, but only with a coded error.
        for (const TOle2StreamInfo& s : streams) {
            SCOPED_TRACE(Utf16ToUtf8(s.Path));
            ASSERT_TRUE(file->SelectStream(s.SelectPath, true));
            try {
                // A chain shorter than the stored size caps it (one writer
                // stores 7848 for a 6144-byte encrypted package).
                const TBytes whole = file->ReadSelectedStream();
                EXPECT_EQ(static_cast<int64_t>(whole.size()), file->GetSize());
                EXPECT_LE(file->GetSize(), s.Size);
                EXPECT_EQ(ReadInPieces(*file), whole);
            } catch (const EZuraVezXlsAdapterException&) {
                EXPECT_TRUE(IsEdge(c)) << "a sound file failed";
            }
        }
    }
}
