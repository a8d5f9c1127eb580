#include "update/bounded_download.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "identity/build_settings.h"
#include "support/fake_platform.h"

namespace orvel {
namespace {

using test_support::FakePlatform;
using test_support::ScriptedResponse;

constexpr char kAccept[] = "application/octet-stream, application/appinstaller;q=0.9";

std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t value = 'x') {
  return std::vector<std::uint8_t>(count, value);
}

class BoundedDownloadTest : public ::testing::Test {
 protected:
  Uri Address(const std::string& text) { return *platform_.uris().ParseAbsolute(text); }
  Uri ApprovedAddress() {
    return Address("https://" + std::string(kApprovedServerHost) + "/orvel-private/file.bin");
  }
  void Answer(ScriptedResponse response) {
    platform_.fake_https.respond = [response](const Uri&) { return response; };
  }
  std::vector<std::uint8_t> Download(std::int32_t limit) {
    const auto client = CreateHttpClient(platform_);
    return DownloadBounded(platform_, *client, ApprovedAddress(), limit);
  }
  // Downloads and returns the failure's message, checking its kind.
  template <typename Kind>
  std::string FailureOf(std::int32_t limit) {
    try {
      Download(limit);
    } catch (const Kind& failure) {
      return failure.what();
    }
    ADD_FAILURE() << "no failure of the expected kind";
    return "";
  }
  // The releases of one download, in the order they happened.
  std::vector<std::string> Releases() const {
    std::vector<std::string> releases;
    for (const auto& event : platform_.log.events()) {
      if (event == "body stream released" || event == "response released" ||
          event == "request released") {
        releases.push_back(event);
      }
    }
    return releases;
  }
  bool BodyWasRead() const { return platform_.log.Contains("body read"); }

  FakePlatform platform_;
};

const std::vector<std::string> kAllReleased = {"body stream released", "response released",
                                               "request released"};
const std::vector<std::string> kResponseReleased = {"response released", "request released"};

TEST_F(BoundedDownloadTest, ClientHasFixedSettings) {
  Answer(ScriptedResponse::WithBody(Bytes(1)));
  const auto client = CreateHttpClient(platform_);
  ASSERT_TRUE(platform_.fake_https.last_settings.has_value());
  const HttpClientSettings& settings = *platform_.fake_https.last_settings;
  EXPECT_FALSE(settings.follow_redirects);
  EXPECT_FALSE(settings.automatic_decompression);
  EXPECT_FALSE(settings.use_cookies);
  EXPECT_EQ(settings.request_timeout, std::chrono::seconds(180));
}

TEST_F(BoundedDownloadTest, ReturnsTheBodyAndReleasesEverythingInReverseOrder) {
  std::vector<std::uint8_t> body = Bytes(40000);
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7);
  Answer(ScriptedResponse::WithBody(body));

  EXPECT_EQ(Download(kManifestDownloadLimit), body);

  ASSERT_EQ(platform_.fake_https.requests.size(), 1u);
  const auto& request = platform_.fake_https.requests[0];
  EXPECT_EQ(request.address, ApprovedAddress());
  ASSERT_EQ(request.headers.size(), 1u);
  EXPECT_EQ(request.headers[0].first, "Accept");
  EXPECT_EQ(request.headers[0].second, kAccept);
  // One 16,384-byte chunk serves every read.
  for (const auto size : platform_.fake_https.body_read_sizes) EXPECT_EQ(size, 16384u);
  EXPECT_TRUE(platform_.log.ContainsInOrder(
      {"request created: " + ApprovedAddress().absolute,
       "header added: Accept: " + std::string(kAccept),
       "request sent: " + ApprovedAddress().absolute, "body stream opened", "body read",
       "body stream released", "response released", "request released"}));
  EXPECT_EQ(Releases(), kAllReleased);
}

TEST_F(BoundedDownloadTest, ShortReadsDoNotEndTheBody) {
  ScriptedResponse response;
  response.content_length = 6;
  response.body_pieces = {{'a'}, {'b', 'c'}, {'d'}, {'e', 'f'}};
  Answer(response);
  EXPECT_EQ(Download(kCertificateDownloadLimit),
            (std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}));
}

TEST_F(BoundedDownloadTest, RefusedAddressSendsNothing) {
  Answer(ScriptedResponse::WithBody(Bytes(1)));
  const auto client = CreateHttpClient(platform_);
  for (const std::string& text :
       {"http://" + std::string(kApprovedServerHost) + "/a", std::string("https://other.test/a"),
        "https://" + std::string(kApprovedServerHost) + ":8443/a"}) {
    try {
      DownloadBounded(platform_, *client, Address(text), kManifestDownloadLimit);
      FAIL() << text;
    } catch (const InvalidOperationFailure& failure) {
      EXPECT_STREQ(failure.what(), "The installer received an unapproved server address.");
    }
  }
  EXPECT_TRUE(platform_.fake_https.requests.empty());
}

class StatusTest : public BoundedDownloadTest, public ::testing::WithParamInterface<int> {};

TEST_P(StatusTest, AnythingButOkIsRefusedWithoutReadingTheBody) {
  ScriptedResponse response = ScriptedResponse::WithBody(Bytes(10));
  response.status = GetParam();
  Answer(response);
  EXPECT_EQ(FailureOf<InvalidOperationFailure>(kManifestDownloadLimit),
            "The Orvel server returned HTTP " + std::to_string(GetParam()) + ".");
  EXPECT_FALSE(BodyWasRead());
  EXPECT_EQ(Releases(), kResponseReleased);
  // A redirect's target is never asked for.
  EXPECT_EQ(platform_.fake_https.requests.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Statuses, StatusTest,
                         ::testing::Values(201, 204, 206, 301, 302, 304, 307, 308, 404, 500));

struct LengthCase {
  const char* name;
  std::int32_t limit;
  std::optional<std::int64_t> declared;
  friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }
};

class DeclaredLengthTest : public BoundedDownloadTest,
                           public ::testing::WithParamInterface<LengthCase> {};

TEST_P(DeclaredLengthTest, OutsideOneToTheLimitIsRefusedWithoutReadingTheBody) {
  ScriptedResponse response = ScriptedResponse::WithBody(Bytes(3));
  response.content_length = GetParam().declared;
  Answer(response);
  EXPECT_EQ(FailureOf<InvalidOperationFailure>(GetParam().limit),
            "The Orvel server returned an invalid installer file size.");
  EXPECT_FALSE(BodyWasRead());
  EXPECT_EQ(Releases(), kResponseReleased);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, DeclaredLengthTest,
    ::testing::Values(LengthCase{"ManifestOverLimit", kManifestDownloadLimit, 65537},
                      LengthCase{"CertificateOverLimit", kCertificateDownloadLimit, 16385},
                      LengthCase{"ManifestZero", kManifestDownloadLimit, 0},
                      LengthCase{"CertificateZero", kCertificateDownloadLimit, 0},
                      LengthCase{"Negative", kManifestDownloadLimit, -1},
                      LengthCase{"Huge", kManifestDownloadLimit, std::int64_t{1} << 40},
                      LengthCase{"NotDeclared", kManifestDownloadLimit, std::nullopt}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

class LimitTest : public BoundedDownloadTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(LimitTest, BodyOfExactlyTheLimitIsAccepted) {
  Answer(ScriptedResponse::WithBody(Bytes(static_cast<std::size_t>(GetParam()))));
  EXPECT_EQ(Download(GetParam()).size(), static_cast<std::size_t>(GetParam()));
}

TEST_P(LimitTest, FirstReadThatCrossesTheLimitFails) {
  ScriptedResponse response;
  response.content_length = GetParam();
  response.body_pieces = {Bytes(static_cast<std::size_t>(GetParam()) - 1), Bytes(2), Bytes(5)};
  Answer(response);
  EXPECT_EQ(FailureOf<InvalidOperationFailure>(GetParam()),
            "The Orvel server response exceeded its allowed size.");
  // The crossing read is the last one made.
  const std::size_t reads_to_reach = (static_cast<std::size_t>(GetParam()) - 1 + 16383) / 16384;
  EXPECT_EQ(platform_.fake_https.body_read_sizes.size(), reads_to_reach + 1);
  EXPECT_EQ(Releases(), kAllReleased);
}

INSTANTIATE_TEST_SUITE_P(Limits, LimitTest,
                         ::testing::Values(kManifestDownloadLimit, kCertificateDownloadLimit));

// A body shorter than declared, or longer but within the limit, never yields a result.
TEST_F(BoundedDownloadTest, BodyOfAnotherLengthThanDeclaredIsIncomplete) {
  for (const std::int64_t declared : {10, 4}) {
    platform_.log.Clear();
    ScriptedResponse response;
    response.content_length = declared;
    response.body_pieces = {Bytes(6)};
    Answer(response);
    EXPECT_EQ(FailureOf<InvalidOperationFailure>(kManifestDownloadLimit),
              "The Orvel server response was incomplete.");
    EXPECT_EQ(Releases(), kAllReleased);
  }
}

TEST_F(BoundedDownloadTest, FailureWhileSendingReleasesOnlyTheRequest) {
  for (const auto& failure :
       {std::make_exception_ptr(ConnectionFailure("could not resolve host")),
        std::make_exception_ptr(HttpTimeoutFailure("no response within 180 seconds"))}) {
    platform_.log.Clear();
    ScriptedResponse response;
    response.send_failure = failure;
    Answer(response);
    try {
      Download(kManifestDownloadLimit);
      FAIL();
    } catch (const Failure& raised) {
      // The client's own failure goes on unchanged.
      try {
        std::rethrow_exception(failure);
      } catch (const Failure& original) {
        EXPECT_EQ(typeid(raised), typeid(original));
        EXPECT_EQ(raised.message(), original.message());
      }
    }
    EXPECT_EQ(Releases(), std::vector<std::string>{"request released"});
  }
}

TEST_F(BoundedDownloadTest, FailureWhileReadingGoesOnAndReleasesEverything) {
  ScriptedResponse response;
  response.content_length = 100;
  response.body_pieces = {Bytes(30)};
  response.read_failure = std::make_exception_ptr(InputOutputFailure("connection reset"));
  Answer(response);
  EXPECT_EQ(FailureOf<InputOutputFailure>(kManifestDownloadLimit), "connection reset");
  EXPECT_EQ(Releases(), kAllReleased);
}

TEST_F(BoundedDownloadTest, BothDownloadsGoThroughOneClient) {
  Answer(ScriptedResponse::WithBody(Bytes(5)));
  const auto client = CreateHttpClient(platform_);
  DownloadBounded(platform_, *client, ApprovedAddress(), kManifestDownloadLimit);
  DownloadBounded(platform_, *client, ApprovedAddress(), kCertificateDownloadLimit);
  EXPECT_EQ(platform_.fake_https.requests.size(), 2u);
  EXPECT_FALSE(platform_.log.Contains("http client released"));
}

}  // namespace
}  // namespace orvel
