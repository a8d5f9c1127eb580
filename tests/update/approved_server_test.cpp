#include "update/approved_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "identity/build_settings.h"
#include "platform/text.h"
#include "support/fake_platform.h"

namespace orvel {
namespace {

struct AddressCase {
  const char* name;
  // "HOST" stands for the approved host, "LOUDHOST" for it in capitals.
  std::string address;
  bool approved;
  friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }
};

std::string WithHost(std::string text) {
  std::string loud(kApprovedServerHost);
  for (char& c : loud) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  for (const auto& [placeholder, host] :
       {std::pair<std::string, std::string>{"LOUDHOST", loud},
        std::pair<std::string, std::string>{"HOST", AsciiLower(kApprovedServerHost)}}) {
    const auto at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), host);
  }
  return text;
}

class ApprovedServerTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ApprovedServerTest, JudgesTheAddress) {
  test_support::FakePlatform platform;
  const auto address = platform.uris().ParseAbsolute(WithHost(GetParam().address));
  ASSERT_TRUE(address.has_value());
  if (GetParam().approved) {
    EXPECT_NO_THROW(ValidateServiceUri(platform, *address));
  } else {
    try {
      ValidateServiceUri(platform, *address);
      FAIL() << "approved " << address->absolute;
    } catch (const InvalidOperationFailure& failure) {
      EXPECT_STREQ(failure.what(), "The installer received an unapproved server address.");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ApprovedServerTest,
    ::testing::Values(AddressCase{"Plain", "https://HOST/orvel-private/updates/Orvel.appinstaller",
                                  true},
                      AddressCase{"AnyPath", "https://HOST/somewhere/else.bin", true},
                      AddressCase{"RootPath", "https://HOST", true},
                      AddressCase{"SchemeInCapitals", "HTTPS://HOST/a", true},
                      AddressCase{"HostInCapitals", "https://LOUDHOST/a", true},
                      AddressCase{"ExplicitPort443", "https://HOST:443/a", true},
                      AddressCase{"PlainHttp", "http://HOST/a", false},
                      AddressCase{"HttpOnPort443", "http://HOST:443/a", false},
                      AddressCase{"OtherPort", "https://HOST:8443/a", false},
                      AddressCase{"OtherHost", "https://updates.example.test/a", false},
                      AddressCase{"HostAsSuffix", "https://evil.HOST/a", false},
                      AddressCase{"HostWithSuffix", "https://HOST.evil.test/a", false},
                      AddressCase{"UserInformation", "https://user@HOST/a", false},
                      AddressCase{"UserAndPassword", "https://user:secret@HOST/a", false},
                      AddressCase{"Query", "https://HOST/a?x=1", false},
                      AddressCase{"Fragment", "https://HOST/a#part", false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The rule judges the parts it is given, not only what the parser would make of a text.
TEST(ApprovedServerPartsTest, EachPartIsJudgedOnItsOwn) {
  test_support::FakePlatform platform;
  const Uri approved =
      *platform.uris().ParseAbsolute("https://" + std::string(kApprovedServerHost));
  EXPECT_NO_THROW(ValidateServiceUri(platform, approved));
  Uri loud_host = approved;
  for (char& c : loud_host.host) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  EXPECT_NO_THROW(ValidateServiceUri(platform, loud_host));
  for (const auto& change : std::vector<std::function<void(Uri&)>>{
           [](Uri& u) { u.scheme = "HTTPS"; },
           [](Uri& u) { u.port = 80; },
           [](Uri& u) { u.query = "q"; },
           [](Uri& u) { u.fragment = "f"; },
           [](Uri& u) { u.user_info = "u"; },
       }) {
    Uri address = approved;
    change(address);
    EXPECT_THROW(ValidateServiceUri(platform, address), InvalidOperationFailure)
        << address.scheme << " " << address.port;
  }
}

}  // namespace
}  // namespace orvel
