// The paths a run wrote: each once, in the order first written, whatever
// the folders, the lengths of the names and the number of them.
#include "app/written_paths.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace app {
namespace {

TEST(WrittenPaths, EachPathOnceInTheOrderFirstWritten) {
    WrittenPaths paths;
    std::vector<std::string> expected;
    std::set<std::string> seen;
    // Names up to 300 characters (a length of two 7-bit groups), in three
    // folders and none, each written up to three times: some 40,000 paths,
    // many blocks of text.
    const std::string folders[] = {"C:\\TKR\\", "C:\\PRN\\", "D:\\A\\B/", ""};
    for (int i = 0; i < 30000; ++i) {
        const int n = (i * 7919) % 13000;
        const std::string path = folders[n % 4] + std::to_string(n) +
                                 std::string(static_cast<size_t>(n % 300), 'X') + ".TKR";
        const bool fresh = seen.insert(path).second;
        if (fresh) expected.push_back(path);
        ASSERT_EQ(paths.add(path), fresh) << path;
    }
    // Spelt otherwise is another path.
    EXPECT_TRUE(paths.add("c:\\tkr\\0.TKR"));
    expected.push_back("c:\\tkr\\0.TKR");
    EXPECT_EQ(paths.size(), expected.size());
    std::vector<std::string> listed;
    paths.forEach([&](const std::string& p) { listed.push_back(p); });
    EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace app
