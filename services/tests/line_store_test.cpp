/*
 * Exercises numbered stores of text lines that share one fixed pool of memory. A store must be
 * created before lines can be put or fetched, and its budget pays for both an index and the
 * strings. The fixture's helpers wrap the calls that hand back results through reference
 * parameters, so that a test can compare them in one expression. Several expected values are byte
 * counts, so they depend on the exact cost of the index and of each string.
 */
#include "services/line_store.h"

#include <gtest/gtest.h>

namespace services {
namespace {

using namespace linestore;

struct LineStoreTest : ::testing::Test {
    LineStore stores{64 * 1024};

    int16_t open(int16_t op, int16_t store, int32_t& budget, int16_t highest) {
        // No expected code is -99, so a call that leaves the result unset fails the comparison.
        int16_t result = -99;
        LineStoreOpen(stores, op, store, budget, highest, result);
        return result;
    }
    // The budget is a copy, so what the call writes back is lost; tests that check it call open
    // directly.
    int16_t create(int16_t store, int32_t budget, int16_t highest) {
        return open(kCreate, store, budget, highest);
    }
    int16_t op(int16_t operation, int16_t store) {
        int32_t budget = 0;
        return open(operation, store, budget, 0);
    }
    int16_t put(int16_t store, int16_t index, std::string_view text) {
        int16_t result = -99;
        LineStorePut(stores, store, index, text, result);
        return result;
    }
    // Fetches into a buffer of `size` x's; returns the buffer, length and result.
    std::string get(int16_t store, int16_t index, size_t size, int16_t& length, int16_t& result) {
        // The x's tell bytes the call left alone from blanks it filled in, and the buffer's size
        // sets where a line is cut.
        std::string buffer(size, 'x');
        LineStoreGet(stores, length, store, index, buffer, result);
        return buffer;
    }
};

TEST_F(LineStoreTest, CreateReportsTheBytesStillFree) {
    int32_t budget = 1001;  // rounded up to 1008
    EXPECT_EQ(open(kCreate, 1, budget, 10), kOk);
    // The index takes 256 bytes plus 5 for each element, and element 0 counts: a highest index of
    // 10 means 11 elements, 311 bytes, leaving 697.
    EXPECT_EQ(budget, 1008 - (256 + 5 * 11));
    EXPECT_EQ(stores.freeMemory(), 64 * 1024 - 1008);
}

TEST_F(LineStoreTest, PutAndGetFillOrCutToTheBuffer) {
    ASSERT_EQ(create(1, 20000, 2000), kOk);
    ASSERT_EQ(put(1, 1, "HELLO"), kOk);
    ASSERT_EQ(put(1, 2, "A LINE LONGER THAN THE BUFFER"), kOk);
    int16_t length = -1, result = -1;
    EXPECT_EQ(get(1, 1, 10, length, result), "HELLO     ");
    EXPECT_EQ(length, 5);
    EXPECT_EQ(result, kOk);
    EXPECT_EQ(get(1, 2, 10, length, result), "A LINE LON");
    EXPECT_EQ(length, 10);
    // Never stored: all blanks, length 0.
    EXPECT_EQ(get(1, 3, 80, length, result), std::string(80, ' '));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(result, kOk);
    // Replaced.
    ASSERT_EQ(put(1, 1, "BYE"), kOk);
    EXPECT_EQ(get(1, 1, 4, length, result), "BYE ");
    // Bytes above 127 and NUL are kept.
    ASSERT_EQ(put(1, 0, std::string("\0\xC4\xFF", 3)), kOk);
    EXPECT_EQ(get(1, 0, 3, length, result), std::string("\0\xC4\xFF", 3));
}

TEST_F(LineStoreTest, ErrorsOfPutAndGet) {
    ASSERT_EQ(create(2, 1000, 5), kOk);
    // With a highest index of 5, elements 0 to 5 exist; a negative index gets the same code as one
    // that is too high.
    EXPECT_EQ(put(2, 6, "X"), kIndexAbove);
    EXPECT_EQ(put(2, -1, "X"), kIndexAbove);
    EXPECT_EQ(put(3, 0, "X"), kNoSuchStore);
    EXPECT_EQ(put(21, 0, "X"), kNoSuchStore);
    EXPECT_EQ(put(0, 0, "X"), kNoSuchStore);
    int16_t length = -1, result = -1;
    EXPECT_EQ(get(2, 6, 4, length, result), "xxxx") << "an error leaves the buffer";
    EXPECT_EQ(result, kIndexAbove);
    EXPECT_EQ(length, 0);
    get(4, 0, 4, length, result);
    EXPECT_EQ(result, kNoSuchStore);
}

TEST_F(LineStoreTest, FullStoreRefusesAndKeepsWhatItHas) {
    // 512 bytes: index 256 + 5 * 4 = 276, leaving 236 for strings.
    ASSERT_EQ(create(1, 512, 3), kOk);
    const std::string big(200, 'B');  // 203
    ASSERT_EQ(put(1, 0, big), kOk);
    EXPECT_EQ(put(1, 1, std::string(31, 'C')), kStoreFull);  // 34 > 33 left
    ASSERT_EQ(put(1, 1, std::string(30, 'C')), kOk);         // exactly full
    // Each string costs 3 bytes beyond its text, so even an empty one needs room: 203 + 33 has
    // used up all 236.
    EXPECT_EQ(put(1, 2, ""), kStoreFull);
    int16_t length = 0, result = 0;
    EXPECT_EQ(get(1, 0, 200, length, result), big);
    // Replacing an element gives its room back.
    ASSERT_EQ(put(1, 0, "b"), kOk);
    // The strings now take 4 + 33 = 37 bytes, leaving 199, and the new one needs 153.
    EXPECT_EQ(put(1, 2, std::string(150, 'D')), kOk);
}

TEST_F(LineStoreTest, EmptyReleaseAndReleaseAll) {
    ASSERT_EQ(create(1, 2000, 10), kOk);
    ASSERT_EQ(create(2, 2000, 10), kOk);
    ASSERT_EQ(put(1, 1, "ONE"), kOk);
    const int32_t freeBefore = stores.freeMemory();

    EXPECT_EQ(op(kEmpty, 1), kOk);
    int16_t length = -1, result = -1;
    EXPECT_EQ(get(1, 1, 3, length, result), "   ");
    EXPECT_EQ(length, 0);
    // Emptying drops the strings but the store still holds its 2000 bytes, so it can be filled
    // again without being created.
    EXPECT_EQ(stores.freeMemory(), freeBefore) << "emptying keeps the memory";
    EXPECT_EQ(put(1, 1, "AGAIN"), kOk);

    EXPECT_EQ(op(kRelease, 1), kOk);
    EXPECT_EQ(stores.freeMemory(), freeBefore + 2000);
    EXPECT_EQ(put(1, 1, "X"), kNoSuchStore);
    EXPECT_EQ(op(kRelease, 1), kNoSuchStore);
    EXPECT_EQ(op(kEmpty, 1), kNoSuchStore);

    EXPECT_EQ(op(kReleaseAll, 0), kOk);
    EXPECT_EQ(stores.freeMemory(), 64 * 1024);
    EXPECT_EQ(put(2, 1, "X"), kNoSuchStore);
}

TEST_F(LineStoreTest, CreateFailures) {
    EXPECT_EQ(create(1, 0, 10), kZeroBudget);
    EXPECT_EQ(create(1, 300, 10), kIndexTooBig);         // 311 > 304
    EXPECT_EQ(create(1, 1000000, 13050), kIndexTooBig);  // 13,051 elements
    // The element count is within the limit here, but 62,500 bytes round up to 62,512 and the
    // index alone needs 256 + 5 * 13,050 = 65,506.
    EXPECT_EQ(create(1, 1000000 / 16, 13049), kIndexTooBig);
    EXPECT_EQ(create(21, 1000, 10), kBadCall);
    EXPECT_EQ(create(0, 1000, 10), kBadCall);

    int32_t budget = 100000;  // more than the 64 KB there are
    EXPECT_EQ(open(kCreate, 1, budget, 10), kNoMemory);
    // On kNoMemory the budget comes back in units of 16 bytes, not in bytes as after a success:
    // 65,536 / 16 = 4096.
    EXPECT_EQ(budget, 64 * 1024 / 16) << "the largest block, in paragraphs";
    EXPECT_EQ(stores.freeMemory(), 64 * 1024);

    EXPECT_EQ(op(4, 1), kBadCall);
    EXPECT_EQ(op(8, 1), kBadCall);
    EXPECT_EQ(op(kCreateExpanded, 1), kNoMemory);
    EXPECT_EQ(op(kReleaseExpanded, 1), kNoMemory);
}

TEST_F(LineStoreTest, CreatingAgainNeedsNoMoreThanTheStoreHas) {
    ASSERT_EQ(create(1, 2000, 10), kOk);
    ASSERT_EQ(put(1, 1, "OLD"), kOk);
    // The pool has ample room for 4000 bytes, yet an existing store is not enlarged.
    EXPECT_EQ(create(1, 4000, 10), kNoMemory) << "exists with a smaller allocation";
    int32_t budget = 1000;
    EXPECT_EQ(open(kCreate, 1, budget, 20), kOk);
    // The smaller request of 1000 keeps the whole 2000-byte block, so 2000 - 361 = 1639 bytes are
    // free for strings. The old lines are gone and the new highest index applies.
    EXPECT_EQ(budget, 2000 - (256 + 5 * 21)) << "within the memory it had";
    int16_t length = -1, result = -1;
    EXPECT_EQ(get(1, 1, 3, length, result), "   ");
    EXPECT_EQ(put(1, 20, "NEW"), kOk);
    EXPECT_EQ(stores.freeMemory(), 64 * 1024 - 2000);
}

// The viewer's use: 1,999 lines of a file in store 1.
TEST(LineStoreUse, HoldsAFileOfNineteenNinetyNineLines) {
    LineStore stores;
    int32_t budget = 400000;
    int16_t result = -1;
    LineStoreOpen(stores, kCreate, 1, budget, 2000, result);
    ASSERT_EQ(result, kOk);
    for (int16_t k = 1; k < 2000; ++k) {
        // The longest lines have 9 + 70 = 79 characters, one short of the 80-byte buffer used
        // below.
        LineStorePut(stores, 1, k, "LINE " + std::to_string(k) + std::string(70, '.'), result);
        ASSERT_EQ(result, kOk) << k;
    }
    std::string buffer(80, ' ');
    int16_t length = 0;
    LineStoreGet(stores, length, 1, 1999, buffer, result);
    EXPECT_EQ(buffer.substr(0, 10), "LINE 1999.");
    EXPECT_EQ(length, 79);
    EXPECT_EQ(buffer[79], ' ');
}

}  // namespace
}  // namespace services
