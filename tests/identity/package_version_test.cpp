#include "identity/package_version.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvel {
namespace {

struct ParseCase {
  std::string text;
  std::optional<std::vector<std::int32_t>> parts;  // nothing: not a version
};
// Prints the text quoted, so control characters and stray spaces in a failing case can be seen.
void PrintTo(const ParseCase& test, std::ostream* out) {
  *out << ::testing::PrintToString(test.text);
}

class PackageVersionParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PackageVersionParseTest, ReadsTheTextForm) {
  const auto version = PackageVersion::Parse(GetParam().text);
  if (!GetParam().parts) {
    // The streamed text is evaluated only when the expectation fails, that is, when a version is
    // present, so the arrow never meets an empty optional.
    EXPECT_FALSE(version.has_value()) << version->ToString();
  } else {
    // Must stop the test here, because the next line dereferences the result.
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->parts(), *GetParam().parts);
  }
}

// White space around a part, leading zeros, a plus sign and -0 are accepted; -1, a doubled sign, a
// space after the sign and an empty part are not. 2147483647 is the largest part and one more
// fails instead of wrapping. Bytes outside ASCII count neither as spaces nor as digits. One
// literal is split because "\xa02" would be read as a single escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, PackageVersionParseTest,
    ::testing::Values(ParseCase{"1.2.3.0", std::vector<std::int32_t>{1, 2, 3, 0}},
                      ParseCase{"2.5", std::vector<std::int32_t>{2, 5}},
                      ParseCase{"2.5.1", std::vector<std::int32_t>{2, 5, 1}},
                      ParseCase{"01.002.3.0", std::vector<std::int32_t>{1, 2, 3, 0}},
                      ParseCase{" \t1 .\n2\v.\f3\r.0 ", std::vector<std::int32_t>{1, 2, 3, 0}},
                      ParseCase{"+1.-0.3.0", std::vector<std::int32_t>{1, 0, 3, 0}},
                      ParseCase{"2147483647.0", std::vector<std::int32_t>{2147483647, 0}},
                      ParseCase{"2147483648.0", std::nullopt},
                      ParseCase{"99999999999999999999.0", std::nullopt},
                      ParseCase{"1", std::nullopt}, ParseCase{"1.2.3.4.5", std::nullopt},
                      ParseCase{"1.-1", std::nullopt}, ParseCase{"1.2a", std::nullopt},
                      ParseCase{"1..2", std::nullopt}, ParseCase{"1.2.", std::nullopt},
                      ParseCase{"", std::nullopt}, ParseCase{"1.+ 2", std::nullopt},
                      ParseCase{"1.+-2", std::nullopt},
                      ParseCase{"1.\xc2\xa0"
                                "2",
                                std::nullopt},
                      ParseCase{"\xd9\xa1.2", std::nullopt}));

TEST(PackageVersionTest, OrdersPartByPartWithAnAbsentPartBelowZero) {
  // Dereferences without a check, so only texts that parse may be passed.
  const auto v = [](const char* text) { return *PackageVersion::Parse(text); };
  EXPECT_LT(v("2.5.1"), v("2.5.1.0"));
  EXPECT_LT(v("2.5.1.0"), v("2.5.2"));
  EXPECT_LT(v("2.5.9.9"), v("2.10.0.0"));
  EXPECT_EQ(v("1.2.3.0"), v("01.2.3.0"));
  EXPECT_GT(v("3.0"), v("2.99.99.99"));
}

// Leading zeros are lost, as the parts are numbers, but the number of parts is kept: 2.5 is not
// filled up to 2.5.0.0.
TEST(PackageVersionTest, WritesItsPartsWithDots) {
  EXPECT_EQ(PackageVersion::Parse("007.0.10.0")->ToString(), "7.0.10.0");
  EXPECT_EQ(PackageVersion::Parse("2.5")->ToString(), "2.5");
}

}  // namespace
}  // namespace orvel
