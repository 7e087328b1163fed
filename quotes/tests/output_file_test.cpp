// The buffered output file: whatever mix of line lengths is written, the file
// holds exactly those lines, however they fall on the buffer's boundaries.
#include "quotes/output_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/dos_fs.h"
#include "tests/support/temp_dir.h"

namespace quotes {
namespace {

TEST(OutputFile, KeepsEveryByteAcrossTheBufferBoundaries) {
    tally_test::TempDir tmp;
    host::DosFs fs({{'C', tmp.path()}});
    std::mt19937 rng(64);
    // Empty lines, short lines, lines just under and over the buffer and
    // lines several buffers long, in a random order.
    constexpr size_t kBuffer = OutputFile::kBufferBytes;
    const size_t lengths[] = {0,    1,       55,          4095,        4096,
                              4097, kBuffer, kBuffer - 1, kBuffer + 1, 3 * kBuffer + 7};
    std::string expected;
    OutputFile file;
    ASSERT_EQ(file.open(fs, "C:\\OUT.TXT", host::OpenMode::CreateTruncate), 0);
    for (int i = 0; i < 3000; ++i) {
        const size_t length = i % 4 == 0 ? lengths[rng() % std::size(lengths)] : rng() % 80;
        std::string line(length, ' ');
        for (char& c : line) c = static_cast<char>('a' + rng() % 26);
        if (rng() % 2 == 0) {
            file.writeLine(line);
            expected += line + "\r\n";
        } else {
            file.write(line);
            expected += line;
        }
    }
    file.writeLine({});  // an empty view without data
    expected += "\r\n";
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(tmp.read("OUT.TXT"), expected);
}

}  // namespace
}  // namespace quotes
