#include "update/package_file_name_pattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace orvel {
namespace {

// An empty group means that the name must not match at all.
struct NameCase {
  const char* name;
  std::string file_name;
  std::optional<std::string> group;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class PackageFileNamePatternTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PackageFileNamePatternTest, MatchesTheWholeName) {
  const auto group = PackageFileNamePattern::Instance().Match(GetParam().file_name);
  // The matched group is copied into a std::string so that both sides have the same optional type,
  // and a missing match compares equal only to nullopt.
  EXPECT_EQ(group ? std::optional<std::string>(*group) : std::nullopt, GetParam().group);
}

// The group comes back as written: 0099 keeps its zeros. The EmptyRun name ends in an extra x,
// which makes it as long as the shortest valid name, so a length check alone cannot refuse it.
INSTANTIATE_TEST_SUITE_P(
    Names, PackageFileNamePatternTest,
    ::testing::Values(
        NameCase{"Shortest", "Orvel-PrivateTest-0.0.0-x64.msix", "0.0.0"},
        NameCase{"Typical", "Orvel-PrivateTest-1.2.3-x64.msix", "1.2.3"},
        NameCase{"LongRuns", "Orvel-PrivateTest-2026.1221.0099-x64.msix", "2026.1221.0099"},
        NameCase{"Empty", "", std::nullopt},
        NameCase{"OneShortOfShortest", "Orvel-PrivateTest-0.0-x64.msix", std::nullopt},
        NameCase{"FourParts", "Orvel-PrivateTest-1.2.3.4-x64.msix", std::nullopt},
        NameCase{"EmptyRun", "Orvel-PrivateTest-1..3-x64.msixx", std::nullopt},
        NameCase{"LetterInRun", "Orvel-PrivateTest-1.2a.3-x64.msix", std::nullopt},
        NameCase{"NonAsciiDigit", "Orvel-PrivateTest-1.2.\xd9\xa3-x64.msix", std::nullopt},
        NameCase{"LowerCasePrefix", "orvel-privatetest-1.2.3-x64.msix", std::nullopt},
        NameCase{"UpperCaseExtension", "Orvel-PrivateTest-1.2.3-x64.MSIX", std::nullopt},
        NameCase{"OtherArchitecture", "Orvel-PrivateTest-1.2.3-arm64.msix", std::nullopt},
        NameCase{"OtherExtension", "Orvel-PrivateTest-1.2.3-x64.appx", std::nullopt},
        NameCase{"TextBefore", "xOrvel-PrivateTest-1.2.3-x64.msix", std::nullopt},
        NameCase{"TextAfter", "Orvel-PrivateTest-1.2.3-x64.msix.cer", std::nullopt},
        NameCase{"TrailingNewLine", "Orvel-PrivateTest-1.2.3-x64.msix\n", std::nullopt},
        NameCase{"Escaped", "Orvel-PrivateTest-1.2.3-x64%2Emsix", std::nullopt},
        NameCase{"SignInRun", "Orvel-PrivateTest-+1.2.3-x64.msix", std::nullopt}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A long run of digits that never completes is read once, not retried from every position.
TEST(PackageFileNamePatternInstanceTest, LongNearMissEndsQuickly) {
  // 1048576 digits, then one dot and one digit, so the third run and the ending are lacking. No
  // clock is read: rescanning the rest from every digit would take about 2^39 steps, and the test
  // would visibly hang.
  const std::string name = "Orvel-PrivateTest-" + std::string(1 << 20, '1') + ".2";
  EXPECT_FALSE(PackageFileNamePattern::Instance().Match(name).has_value());
}

}  // namespace
}  // namespace orvel
