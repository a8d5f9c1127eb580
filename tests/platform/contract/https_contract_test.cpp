// The HTTPS client of every implementation against a local TLS server (https_test_server.h):
// what it sends, what it takes from a response, and what it refuses, each with its failure kind.
#include <chrono>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "contract/contract_fixtures.h"
#include "contract/https_test_server.h"
#include "contract/implementation.h"
#include "identity/build_settings.h"
#include "platform/failure.h"
#include "update/bounded_download.h"

namespace orvel::contract {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kHost(kApprovedServerHost);
// Far below the client's own 180-second wait for headers.
constexpr auto kAtOnce = 10s;

// The letters of update_server.py's "pattern" rule.
std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i * 31 % 26);
  return text;
}

// The client and what it serves, for one case.
class HttpsCase {
 public:
  explicit HttpsCase(const Implementation& implementation) : platform_(implementation.create()) {}

  // Starts the server; false, with the reason, where it cannot be had.
  bool Start(std::string& why_not) {
    server_ = StartHttpsTestServer(why_not);
    return server_ != nullptr;
  }
  void Serve(const std::string& rules_json) { server_->Serve(rules_json); }
  Uri Address(const std::string& path, const std::string& authority = kHost) {
    return *platform_->uris().ParseAbsolute("https://" + authority + path);
  }
  // The download as the installer makes it: its client, its Accept header, its size checks.
  std::string Download(const std::string& path, std::int32_t limit) {
    const auto client = CreateHttpClient(*platform_);
    const auto bytes = DownloadBounded(*platform_, *client, Address(path), limit);
    return std::string(bytes.begin(), bytes.end());
  }
  // A request of the implementation's own client, returning once the headers have arrived.
  std::unique_ptr<HttpResponse> Send(const Uri& address, std::chrono::seconds timeout = 30s) {
    HttpClientSettings settings;
    settings.request_timeout = timeout;
    client_ = platform_->https().CreateClient(settings);
    request_ = client_->CreateGetRequest(address);
    return request_->Send();
  }
  // The whole body, in reads of the given size.
  static std::string ReadAll(HttpResponse& response, std::size_t read_size) {
    const auto body = response.OpenBody();
    std::vector<std::uint8_t> chunk(read_size);
    std::string text;
    while (const std::size_t count = body->Read(chunk)) {
      text.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return text;
  }

  Platform& platform() { return *platform_; }
  HttpClient& client() { return *client_; }
  HttpsTestServer& server() { return *server_; }

 private:
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<HttpsTestServer> server_;
  std::unique_ptr<HttpClient> client_;
  std::unique_ptr<HttpRequest> request_;
};

template <typename Kind, typename Action>
std::string FailureOf(Action action) {
  try {
    action();
  } catch (const Kind& failure) {
    return failure.what();
  }
  ADD_FAILURE() << "no failure of the expected kind";
  return "";
}

// A case against the server, which starts before the case does. Where the implementation cannot
// hold the case, or no server can be had, the case is skipped here, so that no case reaches a
// server that is not there.
template <typename Contract>
class Served : public Contract {
 protected:
  void SetUp() override {
    Contract::SetUp();
    if (this->IsSkipped()) return;
    std::string why_not;
    if (!this->Start(why_not)) GTEST_SKIP() << why_not;
  }
};

using HttpsContract = Served<ContractCase<HttpsCase>>;

TEST_P(HttpsContract, DownloadsAFileOfExactlyTheLimit) {
  Serve(R"({"/file": {"pattern": )" + std::to_string(kManifestDownloadLimit) + "}}");
  EXPECT_EQ(Download("/file", kManifestDownloadLimit), Pattern(kManifestDownloadLimit));
  EXPECT_EQ(server().Requests(), std::vector<std::string>{"GET /file"});
}

// What goes on the wire: HTTP/1.1, the one Accept header with both media ranges, and no
// offer of a content encoding, cookies or credentials.
TEST_P(HttpsContract, SendsTheRequestAsAsked) {
  Serve(R"({"/echo": {"echo_request": true}})");
  const std::string request = Download("/echo", kManifestDownloadLimit);
  EXPECT_TRUE(request.starts_with("GET /echo HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("\nAccept: application/octet-stream, application/appinstaller;q=0.9\n"),
            std::string::npos)
      << request;
  EXPECT_EQ(request.find("Accept:"), request.rfind("Accept:")) << request;
  for (const char* absent : {"Accept-Encoding:", "Cookie:", "Authorization:"}) {
    EXPECT_EQ(request.find(absent), std::string::npos) << request;
  }
}

// A cookie that the server sets is not sent back, and a redirect is the response itself.
TEST_P(HttpsContract, NeitherKeepsCookiesNorFollowsRedirects) {
  Serve(R"({"/cookie": {"echo_request": true,
                                      "headers": {"Set-Cookie": "session=1; Path=/"}},
                          "/moved": {"status": 302, "location": "/cookie"}})");
  const auto first = Send(Address("/cookie"));
  EXPECT_EQ(HttpsCase::ReadAll(*first, 3).find("Cookie:"), std::string::npos);
  const auto second = client().CreateGetRequest(Address("/cookie"));
  const auto again = second->Send();
  EXPECT_EQ(HttpsCase::ReadAll(*again, 3).find("Cookie:"), std::string::npos);
  const auto redirect = Send(Address("/moved"));
  EXPECT_EQ(redirect->StatusCode(), 302);
  EXPECT_EQ(redirect->ContentLength(), 0);
  EXPECT_EQ(server().Requests(),
            (std::vector<std::string>{"GET /cookie", "GET /cookie", "GET /moved"}));
}

// A declared encoding is not undone, and a chunked body declares no length.
TEST_P(HttpsContract, TakesTheBodyAsSent) {
  Serve(R"({"/gzip": {"body": "not really gzip",
                                    "headers": {"Content-Encoding": "gzip"}},
                          "/chunked": {"body": "hello", "chunked": true}})");
  const auto encoded = Send(Address("/gzip"));
  EXPECT_EQ(HttpsCase::ReadAll(*encoded, 3), "not really gzip");
  const auto chunked = Send(Address("/chunked"));
  EXPECT_EQ(chunked->ContentLength(), std::nullopt);
  EXPECT_EQ(HttpsCase::ReadAll(*chunked, 3), "hello");
}

TEST_P(HttpsContract, SmallReadsTakeTheWholeBody) {
  Serve(R"({"/file": {"pattern": 50000}})");
  const auto response = Send(Address("/file"));
  EXPECT_EQ(response->StatusCode(), 200);
  EXPECT_EQ(response->ContentLength(), 50000);
  EXPECT_EQ(HttpsCase::ReadAll(*response, 777), Pattern(50000));
}

TEST_P(HttpsContract, BodyThatEndsEarlyIsAnInputOutputFailure) {
  Serve(R"({"/short": {"body": "0123456789", "short_body": 6}})");
  const auto response = Send(Address("/short"));
  EXPECT_EQ(response->ContentLength(), 10);
  EXPECT_THROW(HttpsCase::ReadAll(*response, 3), InputOutputFailure);
  EXPECT_FALSE(
      FailureOf<InputOutputFailure>([&] { Download("/short", kManifestDownloadLimit); }).empty());
}

TEST_P(HttpsContract, BytesBeyondTheDeclaredLengthAreNotTaken) {
  Serve(R"({"/extra": {"body": "0123456789", "extra_body": 5}})");
  EXPECT_EQ(Download("/extra", kManifestDownloadLimit), "0123456789");
}

TEST_P(HttpsContract, HeadersThatDoNotArriveAreAnHttpTimeout) {
  Serve(R"({"/stall": {"stall_headers": true}})");
  const auto start = Clock::now();
  EXPECT_THROW(Send(Address("/stall"), 2s), HttpTimeoutFailure);
  EXPECT_LT(Clock::now() - start, kAtOnce);
}

// Send returns with the headers while the server still holds back the rest of the body; a
// read gets what has come, and the next one, which gets nothing, times out.
TEST_P(HttpsContract, BodyIsStreamedAndAStalledReadTimesOut) {
  Serve(R"({"/slow": {"body": "0123456789", "stall_body_after": 4}})");
  const auto response = Send(Address("/slow"), 2s);
  EXPECT_EQ(response->StatusCode(), 200);
  EXPECT_EQ(response->ContentLength(), 10);
  const auto body = response->OpenBody();
  std::vector<std::uint8_t> chunk(4);
  EXPECT_EQ(body->Read(chunk), 4u);
  EXPECT_THROW(body->Read(chunk), HttpTimeoutFailure);
}

// A read returns the bytes that have come without waiting to fill its buffer.
TEST_P(HttpsContract, AReadTakesWhatHasCome) {
  Serve(R"({"/slow": {"body": "0123456789", "stall_body_after": 4}})");
  const auto response = Send(Address("/slow"), 2s);
  const auto body = response->OpenBody();
  std::vector<std::uint8_t> chunk(16384);
  std::size_t received = 0;
  EXPECT_THROW(
      {
        while (const std::size_t count = body->Read(chunk)) received += count;
      },
      HttpTimeoutFailure);
  EXPECT_EQ(received, 4u);
}

INSTANTIATE_TEST_SUITE_P(, HttpsContract, ::testing::ValuesIn(ImplementationsOf(Facility::kHttps)),
                         ImplementationName());

// Responses that the installer's download refuses, with the text it shows; only the one
// request is made (a redirect's target is never asked for).
struct RefusedResponse {
  const char* name;
  const char* rule;
  const char* message;
  friend void PrintTo(const RefusedResponse& row, std::ostream* os) { *os << row.name; }
};

const RefusedResponse kRefusedResponses[] = {
    {"NotFound", R"({"status": 404, "body": "not found"})", "The Orvel server returned HTTP 404."},
    {"Redirect", R"({"status": 302, "location": "/target"})",
     "The Orvel server returned HTTP 302."},
    {"NoLength", R"({"content_length": null, "body": "abc"})",
     "The Orvel server returned an invalid installer file size."},
    {"LongerThanTheLimit", R"({"content_length": 16385, "body": "abc"})",
     "The Orvel server returned an invalid installer file size."},
};

using HttpsRefusedResponses = Served<ContractTable<HttpsCase, RefusedResponse>>;

TEST_P(HttpsRefusedResponses, AreRefusedWithTheirText) {
  Serve(std::string(R"({"/answer": )") + row().rule + R"(, "/target": {"body": "x"}})");
  EXPECT_EQ(
      FailureOf<InvalidOperationFailure>([&] { Download("/answer", kCertificateDownloadLimit); }),
      row().message);
  EXPECT_EQ(server().Requests(), std::vector<std::string>{"GET /answer"});
}

INSTANTIATE_TEST_SUITE_P(, HttpsRefusedResponses,
                         ImplementationsWithRows(Facility::kHttps, kRefusedResponses),
                         ImplementationAndRowName());

// No usable connection, or an answer that is no response to the request: a connection failure
// before the headers are complete, at once rather than at the time-out, the body never read.
struct FailedConnection {
  const char* name;
  const char* rule;            // for the path "/answer"
  const char* host = nullptr;  // the approved host unless named
  const char* port = "";
  friend void PrintTo(const FailedConnection& row, std::ostream* os) { *os << row.name; }
};

const FailedConnection kFailedConnections[] = {
    {"NoServer", "{}", nullptr, ":444"},
    {"NameNotInTheCertificate", "{}", "wrong-name.test"},
    {"UntrustedCertificate", "{}", nullptr, ":8443"},
    // A client that kept either length would read a body that the response left undefined.
    {"TwoContentLengths", R"({"body": "0123456789", "earlier_content_length": 5})"},
    {"SwitchingProtocolsThenBytesThenClose",
     R"({"switching_protocols": "bytes of another protocol"})"},
    {"SwitchingProtocolsThenClose", R"({"switching_protocols": ""})"},
};

using HttpsFailedConnections = Served<ContractTable<HttpsCase, FailedConnection>>;

TEST_P(HttpsFailedConnections, AreConnectionFailuresAtOnce) {
  Serve(std::string(R"({"/answer": )") + row().rule + "}");
  const auto address =
      Address("/answer", (row().host == nullptr ? kHost : row().host) + std::string(row().port));
  const auto start = Clock::now();
  EXPECT_FALSE(FailureOf<ConnectionFailure>([&] { Send(address); }).empty());
  EXPECT_LT(Clock::now() - start, kAtOnce);
}

INSTANTIATE_TEST_SUITE_P(, HttpsFailedConnections,
                         ImplementationsWithRows(Facility::kHttps, kFailedConnections),
                         ImplementationAndRowName());

// Settings that every client refuses rather than honour differently from another.
struct RefusedSetting {
  const char* name;
  bool HttpClientSettings::*setting;
  friend void PrintTo(const RefusedSetting& row, std::ostream* os) { *os << row.name; }
};

const RefusedSetting kRefusedSettings[] = {
    {"FollowRedirects", &HttpClientSettings::follow_redirects},
    {"AutomaticDecompression", &HttpClientSettings::automatic_decompression},
    {"UseCookies", &HttpClientSettings::use_cookies},
};

class HttpsRefusedSettings
    : public ::testing::TestWithParam<std::tuple<Implementation, RefusedSetting>> {};

TEST_P(HttpsRefusedSettings, AreNotSupported) {
  const auto& [implementation, row] = GetParam();
  ORVEL_SKIP_WHERE_NOT_HELD(implementation);
  const auto platform = implementation.create();
  HttpClientSettings settings;
  settings.*row.setting = true;
  EXPECT_THROW(platform->https().CreateClient(settings), NotSupportedFailure);
}

INSTANTIATE_TEST_SUITE_P(, HttpsRefusedSettings,
                         ImplementationsWithRows(Facility::kHttps, kRefusedSettings),
                         ImplementationAndRowName());

}  // namespace
}  // namespace orvel::contract
