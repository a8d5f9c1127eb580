// The address parser: the parts of an absolute address, its normalised form, and the texts that
// are no absolute address. Every implementation gives the same answer for each row, and the
// normalised form read again gives the same address and the same approved-server verdict.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "contract/implementation.h"
#include "platform/failure.h"
#include "update/approved_server.h"

namespace orvel::contract {
namespace {

using namespace std::string_literals;

struct ParsedRow {
  const char* name;
  std::string text;
  Uri expected;
  friend void PrintTo(const ParsedRow& row, std::ostream* os) { *os << row.name; }
};

// The parts in Uri's order: scheme, user information, host, port, path, query, fragment,
// normalised form.
const ParsedRow kParsedRows[] = {
    {"Plain",
     "https://updates.orvel.test/a/b.msix",
     {"https", "", "updates.orvel.test", 443, "/a/b.msix", "", "",
      "https://updates.orvel.test/a/b.msix"}},
    {"SchemeAndHostInCapitals",
     "HTTPS://Updates.ORVEL.Test/Path/File",
     {"https", "", "updates.orvel.test", 443, "/Path/File", "", "",
      "https://updates.orvel.test/Path/File"}},
    {"ExplicitDefaultPort",
     "https://updates.orvel.test:443/a",
     {"https", "", "updates.orvel.test", 443, "/a", "", "", "https://updates.orvel.test/a"}},
    {"OtherPort",
     "https://updates.orvel.test:8443/a",
     {"https", "", "updates.orvel.test", 8443, "/a", "", "", "https://updates.orvel.test:8443/a"}},
    {"HttpDefaultPort",
     "http://updates.orvel.test/a",
     {"http", "", "updates.orvel.test", 80, "/a", "", "", "http://updates.orvel.test/a"}},
    {"EmptyPortIsTheDefault", "https://h:/x", {"https", "", "h", 443, "/x", "", "", "https://h/x"}},
    {"LeadingZerosInThePort",
     "https://h:000443/",
     {"https", "", "h", 443, "/", "", "", "https://h/"}},
    {"SchemeWithoutDefaultPort", "foo://h/x", {"foo", "", "h", -1, "/x", "", "", "foo://h/x"}},
    {"PortZeroOfSchemeWithoutDefault",
     "foo://h:0/x",
     {"foo", "", "h", 0, "/x", "", "", "foo://h:0/x"}},
    {"SchemeOfEveryKindOfCharacter",
     "A1+b-c.D://h/",
     {"a1+b-c.d", "", "h", -1, "/", "", "", "a1+b-c.d://h/"}},
    {"UserInformation",
     "https://me:secret@updates.orvel.test/a",
     {"https", "me:secret", "updates.orvel.test", 443, "/a", "", "",
      "https://me:secret@updates.orvel.test/a"}},
    {"EmptyUserInformation", "https://@h/", {"https", "", "h", 443, "/", "", "", "https://h/"}},
    {"UnsafeUserInformationEscaped",
     "https://u<>\xc3\xa9@h/",
     {"https", "u%3C%3E%C3%A9", "h", 443, "/", "", "", "https://u%3C%3E%C3%A9@h/"}},
    {"QueryAndFragment",
     "https://updates.orvel.test/a?x=1&y=2#part",
     {"https", "", "updates.orvel.test", 443, "/a", "x=1&y=2", "part",
      "https://updates.orvel.test/a?x=1&y=2#part"}},
    {"EmptyQueryAndFragment",
     "https://updates.orvel.test/a?#",
     {"https", "", "updates.orvel.test", 443, "/a", "", "", "https://updates.orvel.test/a"}},
    {"LaterQuestionMarksAndHashesKept",
     "https://h/a?b?c#d#e?f",
     {"https", "", "h", 443, "/a", "b?c", "d#e?f", "https://h/a?b?c#d#e?f"}},
    {"NoPath",
     "https://updates.orvel.test",
     {"https", "", "updates.orvel.test", 443, "/", "", "", "https://updates.orvel.test/"}},
    {"DotSegments",
     "https://updates.orvel.test/a/./b/../c/",
     {"https", "", "updates.orvel.test", 443, "/a/c/", "", "", "https://updates.orvel.test/a/c/"}},
    {"DotSegmentsToTheRoot", "http://h:80/x/..", {"http", "", "h", 80, "/", "", "", "http://h/"}},
    {"DotSegmentsAboveTheRoot",
     "https://h/a/../../b",
     {"https", "", "h", 443, "/b", "", "", "https://h/b"}},
    {"EscapedDotsAreNoDotSegments",
     "https://h/a/%2e%2E/b",
     {"https", "", "h", 443, "/a/%2e%2E/b", "", "", "https://h/a/%2e%2E/b"}},
    {"EscapesKeptAsWritten",
     "https://updates.orvel.test/a%2Fb%41",
     {"https", "", "updates.orvel.test", 443, "/a%2Fb%41", "", "",
      "https://updates.orvel.test/a%2Fb%41"}},
    {"UnsafeCharactersEscaped",
     "https://h/a|/%2f\\\"",
     {"https", "", "h", 443, "/a%7C/%2f%5C%22", "", "", "https://h/a%7C/%2f%5C%22"}},
    {"NonAsciiEscaped",
     "https://updates.orvel.test/caf\xc3\xa9",
     {"https", "", "updates.orvel.test", 443, "/caf%C3%A9", "", "",
      "https://updates.orvel.test/caf%C3%A9"}},
    {"HostOfEveryKindOfCharacter",
     "https://a-b_c~d.9/",
     {"https", "", "a-b_c~d.9", 443, "/", "", "", "https://a-b_c~d.9/"}},
    {"NumericHostKeptAsWritten",
     "https://0x7F.1/",
     {"https", "", "0x7f.1", 443, "/", "", "", "https://0x7f.1/"}},
    {"Ipv6LiteralWithPort",
     "https://[::1]:8443/x",
     {"https", "", "[::1]", 8443, "/x", "", "", "https://[::1]:8443/x"}},
    {"Ipv6LiteralKeptAsWritten",
     "https://[0:0::FFFF:1.2.3.4]/",
     {"https", "", "[0:0::ffff:1.2.3.4]", 443, "/", "", "", "https://[0:0::ffff:1.2.3.4]/"}},
    {"Ipv6LiteralInFull",
     "https://[1:2:3:4:5:6:7:8]/",
     {"https", "", "[1:2:3:4:5:6:7:8]", 443, "/", "", "", "https://[1:2:3:4:5:6:7:8]/"}},
    {"Ipv6LiteralAllLeftOut",
     "https://[::]/",
     {"https", "", "[::]", 443, "/", "", "", "https://[::]/"}},
};

struct RefusedRow {
  const char* name;
  std::string text;
  friend void PrintTo(const RefusedRow& row, std::ostream* os) { *os << row.name; }
};

const RefusedRow kRefusedRows[] = {
    {"Empty", ""},
    {"AbsolutePath", "/orvel-private/packages/a.msix"},
    {"FileName", "a.msix"},
    {"NoScheme", "updates.orvel.test/a"},
    {"NetworkPathReference", "//updates.orvel.test/a"},
    {"SchemeStartsWithADigit", "1https://h/"},
    {"SchemeStartsWithAPlus", "+a://h/"},
    {"SchemeWithAnUnsafeCharacter", "ht_tps://h/"},
    {"NoAuthority", "https:h"},
    {"OneSlash", "https:/updates.orvel.test/a"},
    {"ThreeSlashes", "https:///a"},
    {"NothingAfterTheSlashes", "https://"},
    {"LeadingSpace", " https://updates.orvel.test/"},
    {"SpaceInThePath", "https://updates.orvel.test/a b"},
    {"SpaceInTheQuery", "https://h/?a b"},
    {"ControlByte", "https://h/\x01"},
    {"DeleteByte", "https://h/\x7f"},
    {"NulInThePath", "https://updates.orvel.test/a\0b"s},
    {"NulInTheHost", "https://updates.orvel.test\0.x/"s},
    {"PortAboveTheRange", "https://updates.orvel.test:99999/"},
    {"PortJustAboveTheRange", "https://h:65536/"},
    {"PortWithALetter", "https://h:8x/"},
    {"SecondPort", "https://h:1:2/"},
    {"EmptyHostBeforeAPort", "https://:443/"},
    {"EmptyHostAfterUserInformation", "https://u@/"},
    {"TwoUserInformationSeparators", "https://a@b@h/"},
    {"UnsafeCharactersInTheHost", "https://h<>/"},
    {"SubDelimiterInTheHost", "https://a!b/"},
    {"PlusInTheHost", "https://a+b/"},
    {"NonAsciiHost", "https://caf\xc3\xa9.test/"},
    {"BackslashInTheHost", "https://h\\evil/"},
    // A host in escapes is refused rather than decoded: decoded once, "%2575" would give an
    // escape that decodes to another host when the normalised form is read again.
    {"EscapedHost", "https://%75pdates.orvel.test/x"},
    {"EscapedEscapeInTheHost", "https://%2575pdates.orvel.test/x"},
    {"EscapedSlashInTheHost", "https://h%2fevil/"},
    {"LonePercentHost", "https://%/x"},
    {"Ipv6Zone", "https://[fe80::1%25eth0]/"},
    {"IpFuture", "https://[v1.x]/"},
    {"Ipv6OnlyColons", "https://[:::]/"},
    {"Ipv6TooManyGroups", "https://[1:2:3:4:5:6:7:8:9]/"},
    {"Ipv6TooFewGroups", "https://[1:2:3]/"},
    {"Ipv6TwoLeftOutRuns", "https://[1::2::3]/"},
    {"Ipv6GroupTooLong", "https://[12345::]/"},
    {"Ipv6TrailingColon", "https://[1:2:3:4:5:6:7:]/"},
    {"Ipv6BadIpv4Part", "https://[::1.2.3.256]/"},
    {"Ipv6Ipv4PartWithLeadingZero", "https://[::1.2.3.04]/"},
    {"EmptyIpLiteral", "https://[]/"},
    {"UnclosedIpLiteral", "https://[::1/"},
    {"TextAfterAnIpLiteral", "https://[::1]x/"},
};

bool Approved(Platform& platform, const Uri& address) {
  try {
    ValidateServiceUri(platform, address);
    return true;
  } catch (const InvalidOperationFailure&) {
    return false;
  }
}

void ExpectSameParts(const Uri& actual, const Uri& expected) {
  EXPECT_EQ(actual.scheme, expected.scheme);
  EXPECT_EQ(actual.user_info, expected.user_info);
  EXPECT_EQ(actual.host, expected.host);
  EXPECT_EQ(actual.port, expected.port);
  EXPECT_EQ(actual.path, expected.path);
  EXPECT_EQ(actual.query, expected.query);
  EXPECT_EQ(actual.fragment, expected.fragment);
  EXPECT_EQ(actual.absolute, expected.absolute);
}

class AddressContract : public ::testing::TestWithParam<std::tuple<Implementation, ParsedRow>> {
 protected:
  const ParsedRow& row() const { return std::get<1>(GetParam()); }
  std::unique_ptr<Platform> platform_ = std::get<0>(GetParam()).create();
};

TEST_P(AddressContract, FillsEveryPart) {
  ORVEL_SKIP_WHERE_NOT_HELD(std::get<0>(GetParam()));
  const auto uri = platform_->uris().ParseAbsolute(row().text);
  ASSERT_TRUE(uri.has_value());
  ExpectSameParts(*uri, row().expected);
}

TEST_P(AddressContract, NormalisedFormGivesTheSameAddressAndVerdict) {
  ORVEL_SKIP_WHERE_NOT_HELD(std::get<0>(GetParam()));
  const auto uri = platform_->uris().ParseAbsolute(row().text);
  ASSERT_TRUE(uri.has_value());
  const auto again = platform_->uris().ParseAbsolute(uri->absolute);
  ASSERT_TRUE(again.has_value()) << uri->absolute;
  ExpectSameParts(*again, *uri);
  EXPECT_EQ(Approved(*platform_, *again), Approved(*platform_, *uri));
}

INSTANTIATE_TEST_SUITE_P(, AddressContract,
                         ImplementationsWithRows(Facility::kAddresses, kParsedRows),
                         ImplementationAndRowName());

class AddressRefusalContract
    : public ::testing::TestWithParam<std::tuple<Implementation, RefusedRow>> {};

TEST_P(AddressRefusalContract, IsNoAbsoluteAddress) {
  ORVEL_SKIP_WHERE_NOT_HELD(std::get<0>(GetParam()));
  const auto uri =
      std::get<0>(GetParam()).create()->uris().ParseAbsolute(std::get<1>(GetParam()).text);
  EXPECT_FALSE(uri.has_value()) << uri->absolute;
}

INSTANTIATE_TEST_SUITE_P(, AddressRefusalContract,
                         ImplementationsWithRows(Facility::kAddresses, kRefusedRows),
                         ImplementationAndRowName());

}  // namespace
}  // namespace orvel::contract
