#include "trust/enhanced_key_usage.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/failure.h"

namespace orvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Encoded identifiers.
const Bytes kCodeSigning = {0x06, 0x08, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x03};
const Bytes kServerAuth = {0x06, 0x08, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x01};
const Bytes kAnyPurpose = {0x06, 0x04, 0x55, 0x1D, 0x25, 0x00};
const Bytes kCodeSigningParent = {0x06, 0x07, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03};
const Bytes kCodeSigningChild = {0x06, 0x09, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x03, 0x01};
const Bytes kPaddedSubIdentifier = {0x06, 0x09, 0x2B, 0x06, 0x01, 0x05,
                                    0x05, 0x07, 0x03, 0x80, 0x03};
const Bytes kUnfinishedSubIdentifier = {0x06, 0x02, 0x2B, 0x86};
const Bytes kEmptyIdentifier = {0x06, 0x00};
const Bytes kInteger = {0x02, 0x01, 0x05};

Bytes Sequence(const std::vector<Bytes>& elements) {
  Bytes content;
  for (const auto& element : elements)
    content.insert(content.end(), element.begin(), element.end());
  Bytes value;
  value.reserve(content.size() + 2);
  value.push_back(0x30);
  value.push_back(static_cast<std::uint8_t>(content.size()));
  for (const auto byte : content) value.push_back(byte);
  return value;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct UsageCase {
  const char* name;
  Bytes value;
  std::optional<bool> lists_code_signing;  // nothing: the value does not decode
};
void PrintTo(const UsageCase& test, std::ostream* out) { *out << test.name; }

class ListsCodeSigningUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ListsCodeSigningUsageTest, ReadsTheValue) {
  const auto& expected = GetParam().lists_code_signing;
  if (expected) {
    EXPECT_EQ(ListsCodeSigningUsage(GetParam().value), *expected);
  } else {
    EXPECT_THROW(ListsCodeSigningUsage(GetParam().value), CryptographicFailure);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ListsCodeSigningUsageTest,
    ::testing::Values(
        UsageCase{"CodeSigningAlone", Sequence({kCodeSigning}), true},
        UsageCase{"CodeSigningAmongOthers", Sequence({kServerAuth, kCodeSigning, kAnyPurpose}),
                  true},
        UsageCase{"LongFormLength", Concat({0x30, 0x81, 0x0A}, kCodeSigning), true},
        UsageCase{"OthersOnly", Sequence({kServerAuth, kAnyPurpose}), false},
        UsageCase{"EmptyList", Sequence({}), false},
        UsageCase{"ParentIdentifier", Sequence({kCodeSigningParent}), false},
        UsageCase{"ChildIdentifier", Sequence({kCodeSigningChild}), false},
        // Nothing after the first match is decoded.
        UsageCase{"GarbageAfterMatch", Sequence({kCodeSigning, kInteger}), true},
        UsageCase{"GarbageBeforeMatch", Sequence({kInteger, kCodeSigning}), std::nullopt},
        UsageCase{"BytesAfterTheList", Concat(Sequence({kCodeSigning}), {0x00}), std::nullopt},
        UsageCase{"NotASequence", Concat({0x31, 0x0A}, kCodeSigning), std::nullopt},
        UsageCase{"Empty", {}, std::nullopt},
        UsageCase{"ShortList", {0x30, 0x0B, 0x06, 0x08}, std::nullopt},
        UsageCase{"IndefiniteLength", Concat(Concat({0x30, 0x80}, kCodeSigning), {0, 0}),
                  std::nullopt},
        UsageCase{"PaddedSubIdentifier", Sequence({kPaddedSubIdentifier}), std::nullopt},
        UsageCase{"UnfinishedSubIdentifier", Sequence({kUnfinishedSubIdentifier}), std::nullopt},
        UsageCase{"EmptyIdentifier", Sequence({kEmptyIdentifier}), std::nullopt}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

CertificateExtension Usage(const Bytes& value, bool critical = false) {
  return CertificateExtension{"2.5.29.37", critical, value};
}

TEST(HasCodeSigningUsageTest, GoesThroughEveryUsageExtensionInOrder) {
  const auto listing = Sequence({kCodeSigning});
  const auto other = Sequence({kServerAuth});
  const Bytes undecodable = {0x01};
  EXPECT_FALSE(HasCodeSigningUsage({}));
  EXPECT_TRUE(HasCodeSigningUsage({Usage(listing, true)}));
  EXPECT_TRUE(HasCodeSigningUsage({Usage(other), Usage(listing)}));
  EXPECT_FALSE(HasCodeSigningUsage({Usage(other), Usage(other)}));
  // The same value under another identifier is no usage list.
  EXPECT_FALSE(HasCodeSigningUsage({CertificateExtension{"2.5.29.15", false, listing}}));
  EXPECT_FALSE(HasCodeSigningUsage({CertificateExtension{"2.5.29.37.0", false, listing}}));
  // A later extension is not decoded once one matched; an earlier one that does not decode fails.
  EXPECT_TRUE(HasCodeSigningUsage({Usage(listing), Usage(undecodable)}));
  EXPECT_THROW(HasCodeSigningUsage({Usage(undecodable), Usage(listing)}), CryptographicFailure);
}

}  // namespace
}  // namespace orvel
