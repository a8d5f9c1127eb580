// The WinHTTP client against the sandbox's TLS server (tests/windows/run.sh names its host in
// ORVEL_TEST_HTTPS_HOST; without it these tests are skipped).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/failure.h"
#include "platform/platform.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;

// client_ is declared after platform_ and so destroyed before it. A skip in SetUp also keeps the
// test body from running, so host_ is never empty there.
class WindowsHttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* host = std::getenv("ORVEL_TEST_HTTPS_HOST");
    if (host == nullptr || *host == '\0') GTEST_SKIP() << "no test server";
    host_ = host;
  }

  // The client is kept in the fixture so that it outlives the returned response, while the request
  // ends with this call. Each call replaces the client, so the tests finish with one response
  // before they ask for the next.
  std::unique_ptr<HttpResponse> Get(const std::string& path,
                                    const HttpClientSettings& settings = {}) {
    client_ = platform_->https().CreateClient(settings);
    auto request = client_->CreateGetRequest(Address(path));
    request->AddHeader("Accept", "application/octet-stream, application/appinstaller;q=0.9");
    return request->Send();
  }

  Uri Address(const std::string& path, const std::string& port = "") {
    return *platform_->uris().ParseAbsolute("https://" + host_ + port + path);
  }

  // A read of 0 bytes marks the end of the body. With three bytes at a time "hello" needs at least
  // two reads before that, so the joining of partial reads is tested too.
  static std::string ReadAll(HttpResponse& response) {
    const auto body = response.OpenBody();
    std::string text;
    std::uint8_t buffer[3];  // small, so that the reads are several
    while (const std::size_t got = body->Read(buffer)) text.append(buffer, buffer + got);
    return text;
  }

  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
  std::unique_ptr<HttpClient> client_;
  std::string host_;
};

TEST_F(WindowsHttpsTest, SendsTheOneHeaderAndReadsTheDeclaredBody) {
  const auto response = Get("/test/echo-headers");
  EXPECT_EQ(response->StatusCode(), 200);
  const std::string headers = ReadAll(*response);
  EXPECT_EQ(response->ContentLength(), static_cast<std::int64_t>(headers.size()));
  // The line break belongs to the searched text: it shows that the value ends there and that
  // nothing was added to the header.
  EXPECT_NE(headers.find("Accept: application/octet-stream, application/appinstaller;q=0.9\n"),
            std::string::npos)
      << headers;
  EXPECT_EQ(headers.find("Accept-Encoding"), std::string::npos) << headers;
  EXPECT_EQ(headers.find("Cookie"), std::string::npos) << headers;
}

TEST_F(WindowsHttpsTest, NeitherKeepsCookiesNorFollowsRedirects) {
  client_ = platform_->https().CreateClient({});
  // Both requests use the same client, since a cookie kept from the first answer could only show
  // up in the second request.
  for (const char* path : {"/test/echo-headers", "/test/echo-headers"}) {
    auto request = client_->CreateGetRequest(Address(path));
    const auto response = request->Send();
    EXPECT_EQ(ReadAll(*response).find("Cookie:"), std::string::npos);
  }
  const auto redirect = Get("/test/redirect");
  // The redirect itself must arrive as the response; a client that followed it would report the
  // status of the target.
  EXPECT_EQ(redirect->StatusCode(), 302);
  EXPECT_EQ(redirect->ContentLength(), 0);
}

TEST_F(WindowsHttpsTest, TakesTheBodyAsSent) {
  const auto response = Get("/test/gzip");
  // The body begins with gzip's two marker bytes but does not go on as gzip, so a client that
  // tried to unpack it could not return this text.
  EXPECT_EQ(ReadAll(*response), "\x1f\x8b not really gzip");
  const auto chunked = Get("/test/chunked");
  // A chunked body declares no length, which is reported as no value and so differs from the 0 of
  // the empty redirect.
  EXPECT_EQ(chunked->ContentLength(), std::nullopt);
  EXPECT_EQ(ReadAll(*chunked), "hello");
}

TEST_F(WindowsHttpsTest, ABodyShorterThanDeclaredIsAnInputOutputFailure) {
  const auto response = Get("/test/short-body");
  EXPECT_EQ(response->ContentLength(), 10);
  // The headers arrive intact, so Send succeeds and the declared length of 10 can be read. Only
  // reading the body shows that bytes are missing, and ReadAll must not return the shorter text as
  // complete.
  EXPECT_THROW(ReadAll(*response), InputOutputFailure);
}

TEST_F(WindowsHttpsTest, HeadersLaterThanTheTimeOutAreAnHttpTimeout) {
  HttpClientSettings settings;
  settings.request_timeout = 2s;
  // The failure has to come out of Get itself, while it still waits for the headers and no
  // response exists.
  EXPECT_THROW(Get("/test/slow-headers", settings), HttpTimeoutFailure);
}

TEST_F(WindowsHttpsTest, NoServerAndAnUntrustedServerAreConnectionFailures) {
  client_ = platform_->https().CreateClient({});
  // Nothing is expected to answer on this port. A refused connection and a refused certificate
  // raise the same kind, so callers can't tell them apart by type.
  EXPECT_THROW(client_->CreateGetRequest(Address("/", ":444"))->Send(), ConnectionFailure);
  // The sandbox serves a certificate of a CA that the system does not trust on this port.
  EXPECT_THROW(client_->CreateGetRequest(Address("/", ":8443"))->Send(), ConnectionFailure);
}

}  // namespace
}  // namespace orvel
