/*
 * Checks that the comparison answers by length and content whichever operand comes first, and that
 * wiping overwrites a whole buffer in place without shortening it.
 */
#include "trust/constant_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct ComparisonCase {
  const char* name;
  Bytes a;
  Bytes b;
  bool equal;
};
void PrintTo(const ComparisonCase& test, std::ostream* out) { *out << test.name; }

class ConstantTimeEqualsTest : public ::testing::TestWithParam<ComparisonCase> {};

TEST_P(ConstantTimeEqualsTest, ComparesWholeEncodings) {
  EXPECT_EQ(ConstantTimeEquals(GetParam().a, GetParam().b), GetParam().equal);
  // The operands are swapped so that a shorter input is tried on either side; a loop bounded by
  // one operand's length would give itself away here.
  EXPECT_EQ(ConstantTimeEquals(GetParam().b, GetParam().a), GetParam().equal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConstantTimeEqualsTest,
    ::testing::Values(ComparisonCase{"Same", {1, 2, 3, 4}, {1, 2, 3, 4}, true},
                      ComparisonCase{"BothEmpty", {}, {}, true},
                      ComparisonCase{"FirstByte", {9, 2, 3, 4}, {1, 2, 3, 4}, false},
                      ComparisonCase{"LastByte", {1, 2, 3, 4}, {1, 2, 3, 5}, false},
                      ComparisonCase{"OneBit", {1, 2, 3, 4}, {1, 2, 0x83, 4}, false},
                      ComparisonCase{"Prefix", {1, 2, 3}, {1, 2, 3, 4}, false},
                      ComparisonCase{"EmptyAgainstOne", {}, {0}, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The fill is nonzero, so every zero found was written by the wipe. The length is 16384 + 1, which
// leaves one byte over for a wipe that works in even blocks.
TEST(WipeBytesTest, ZeroesEveryByteAndKeepsTheLength) {
  Bytes bytes(16385, 0xA5);
  WipeBytes(bytes);
  EXPECT_EQ(bytes.size(), 16385u);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace orvel
