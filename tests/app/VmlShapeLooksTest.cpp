// The VML shapes of corpus workbooks (comment boxes, buttons, check boxes,
// lists, pictures) against their XML: tests/data/vml/vmlshapes.tsv is made
// by tests/data/vml/make_expected.py from the packages' VML and comments
// parts, not through the engine.
#include <gtest/gtest.h>

#include "CorpusDump.h"
#include "TestData.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/WorkbookDump.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace {

// The dump's objectlook fields after the section word: sheet and the rest.
std::vector<std::string> ObjectLooks(const std::string& path)
{
    std::istringstream dump(zvtest::CorpusDump(zvtest::TestData(path)));
    std::vector<std::string> looks;
    for (std::string line; std::getline(dump, line);)
        if (line.starts_with("objectlook\t"))
            looks.push_back(line.substr(std::string("objectlook\t").size()));
    return looks;
}

std::string TypeOf(const std::string& look)
{
    // sheet, cells, type, ...
    const size_t a = look.find('\t'), b = look.find('\t', a + 1);
    return look.substr(b + 1, look.find('\t', b + 1) - b - 1);
}

} // namespace

TEST(VmlShapeLooks, CorpusShapesMatchTheirXml)
{
    std::ifstream in(zvtest::TestData("vml/vmlshapes.tsv"));
    std::map<std::string, std::vector<std::string>> expected;
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        expected[line.substr(0, tab)].push_back(line.substr(tab + 1));
    }
    ASSERT_GE(expected.size(), 10u);
    for (auto& [path, want] : expected) {
        SCOPED_TRACE(path);
        std::vector<std::string> got = ObjectLooks(path);
        // Every VML shape is there with its look ...
        std::vector<std::string> missing;
        std::multiset<std::string> have(got.begin(), got.end());
        for (const std::string& w : want) {
            const auto found = have.find(w);
            if (found == have.end())
                missing.push_back(w);
            else
                have.erase(found);
        }
        EXPECT_EQ(missing, std::vector<std::string>{});
        // ... and no other control or comment box: the rest are DrawingML
        // shapes and pictures (types 30 and 8).
        for (const std::string& extra : have)
            EXPECT_TRUE(TypeOf(extra) == "30" || TypeOf(extra) == "8") << extra;
    }
}
