// The address parser of this build, whichever backend it is: the same cases hold for both.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/platform.h"

namespace orvel {
namespace {

using namespace std::string_literals;

struct ParsedCase {
  const char* name;
  std::string text;
  Uri expected;
  friend void PrintTo(const ParsedCase& c, std::ostream* os) { *os << c.name; }
};

class UriTest : public ::testing::TestWithParam<ParsedCase> {
 protected:
  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
};

TEST_P(UriTest, FillsEveryPart) {
  const auto uri = platform_->uris().ParseAbsolute(GetParam().text);
  ASSERT_TRUE(uri.has_value());
  const Uri& expected = GetParam().expected;
  EXPECT_EQ(uri->scheme, expected.scheme);
  EXPECT_EQ(uri->user_info, expected.user_info);
  EXPECT_EQ(uri->host, expected.host);
  EXPECT_EQ(uri->port, expected.port);
  EXPECT_EQ(uri->path, expected.path);
  EXPECT_EQ(uri->query, expected.query);
  EXPECT_EQ(uri->fragment, expected.fragment);
  EXPECT_EQ(uri->absolute, expected.absolute);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UriTest,
    ::testing::Values(ParsedCase{"Plain",
                                 "https://updates.orvel.test/a/b.msix",
                                 {"https", "", "updates.orvel.test", 443, "/a/b.msix", "", "",
                                  "https://updates.orvel.test/a/b.msix"}},
                      ParsedCase{"SchemeAndHostInCapitals",
                                 "HTTPS://Updates.ORVEL.Test/Path/File",
                                 {"https", "", "updates.orvel.test", 443, "/Path/File", "", "",
                                  "https://updates.orvel.test/Path/File"}},
                      ParsedCase{"ExplicitDefaultPort",
                                 "https://updates.orvel.test:443/a",
                                 {"https", "", "updates.orvel.test", 443, "/a", "", "",
                                  "https://updates.orvel.test/a"}},
                      ParsedCase{"OtherPort",
                                 "https://updates.orvel.test:8443/a",
                                 {"https", "", "updates.orvel.test", 8443, "/a", "", "",
                                  "https://updates.orvel.test:8443/a"}},
                      ParsedCase{"HttpDefaultPort",
                                 "http://updates.orvel.test/a",
                                 {"http", "", "updates.orvel.test", 80, "/a", "", "",
                                  "http://updates.orvel.test/a"}},
                      ParsedCase{"UserInformation",
                                 "https://me:secret@updates.orvel.test/a",
                                 {"https", "me:secret", "updates.orvel.test", 443, "/a", "", "",
                                  "https://me:secret@updates.orvel.test/a"}},
                      ParsedCase{"QueryAndFragment",
                                 "https://updates.orvel.test/a?x=1&y=2#part",
                                 {"https", "", "updates.orvel.test", 443, "/a", "x=1&y=2", "part",
                                  "https://updates.orvel.test/a?x=1&y=2#part"}},
                      ParsedCase{"EmptyQueryAndFragment",
                                 "https://updates.orvel.test/a?#",
                                 {"https", "", "updates.orvel.test", 443, "/a", "", "",
                                  "https://updates.orvel.test/a"}},
                      ParsedCase{"NoPath",
                                 "https://updates.orvel.test",
                                 {"https", "", "updates.orvel.test", 443, "/", "", "",
                                  "https://updates.orvel.test/"}},
                      ParsedCase{"DotSegments",
                                 "https://updates.orvel.test/a/./b/../c/",
                                 {"https", "", "updates.orvel.test", 443, "/a/c/", "", "",
                                  "https://updates.orvel.test/a/c/"}},
                      ParsedCase{"EscapesKeptAsWritten",
                                 "https://updates.orvel.test/a%2Fb%41",
                                 {"https", "", "updates.orvel.test", 443, "/a%2Fb%41", "", "",
                                  "https://updates.orvel.test/a%2Fb%41"}},
                      ParsedCase{"NonAsciiEscaped",
                                 "https://updates.orvel.test/caf\xc3\xa9",
                                 {"https", "", "updates.orvel.test", 443, "/caf%C3%A9", "", "",
                                  "https://updates.orvel.test/caf%C3%A9"}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

class UriRefusalTest : public ::testing::TestWithParam<std::string> {
 protected:
  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
};

TEST_P(UriRefusalTest, IsNoAbsoluteAddress) {
  EXPECT_FALSE(platform_->uris().ParseAbsolute(GetParam()).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UriRefusalTest,
    ::testing::Values("", "/orvel-private/packages/a.msix", "a.msix", "updates.orvel.test/a",
                      "//updates.orvel.test/a", "https:///a", "https:/updates.orvel.test/a",
                      "https://", " https://updates.orvel.test/", "https://updates.orvel.test/a b",
                      "https://updates.orvel.test:99999/", "https://updates.orvel.test/a\0b"s,
                      "https://updates.orvel.test\0.x/"s));

}  // namespace
}  // namespace orvel
