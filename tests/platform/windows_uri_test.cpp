// The address parser: the parts of an absolute address and its normalised form.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace orvel {
namespace {

struct UriCase {
  const char* text;
  const char* absolute;  // null when the text is no absolute address
  const char* host = "";
  int port = 0;
  const char* path = "";
  const char* user_info = "";
  const char* query = "";
  const char* fragment = "";
};

void PrintTo(const UriCase& value, std::ostream* out) { *out << '"' << value.text << '"'; }

class WindowsUriTest : public ::testing::TestWithParam<UriCase> {};

TEST_P(WindowsUriTest, SplitsAndNormalises) {
  const UriCase& expected = GetParam();
  const auto uri = CreateSystemPlatform()->uris().ParseAbsolute(expected.text);
  if (expected.absolute == nullptr) {
    EXPECT_FALSE(uri.has_value()) << uri->absolute;
    return;
  }
  ASSERT_TRUE(uri.has_value());
  EXPECT_EQ(uri->absolute, expected.absolute);
  EXPECT_EQ(uri->host, expected.host);
  EXPECT_EQ(uri->port, expected.port);
  EXPECT_EQ(uri->path, expected.path);
  EXPECT_EQ(uri->user_info, expected.user_info);
  EXPECT_EQ(uri->query, expected.query);
  EXPECT_EQ(uri->fragment, expected.fragment);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, WindowsUriTest,
    ::testing::Values(
        // The cases that the shared table of both backends (uri_test.cpp) leaves out.
        UriCase{"http://h:80/x/..", "http://h/", "h", 80, "/"},
        UriCase{"https://h/a/../../b", "https://h/b", "h", 443, "/b"},
        UriCase{"https://h/a|/%2f", "https://h/a%7C/%2f", "h", 443, "/a%7C/%2f"},
        UriCase{"https://[::1]:8443/x", "https://[::1]:8443/x", "[::1]", 8443, "/x"},
        UriCase{"https://h:8x/", nullptr}, UriCase{"1https://h/", nullptr},
        UriCase{"https://h/\x01", nullptr}, UriCase{"https://h<>/", nullptr}));

}  // namespace
}  // namespace orvel
